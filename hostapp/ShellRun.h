#pragma once

#include <QStringList>

#include <optional>

// Answers what needs no display before the GUI application exists: --help, --version and a
// command line that does not parse. Returns the exit code when it answered, nothing when the
// shell is to run.
std::optional<int> answerCommandLine(int argc, char **argv);

// The shell from its arguments to its exit code: settings, locale, login, main window, the module
// to open, then either the event loop or a screenshot. Needs the HostApplication to exist.
int runShell(const QStringList &arguments);

// The application's title.
QString shellTitle();
