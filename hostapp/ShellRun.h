#pragma once

#include <QStringList>

// The shell from its arguments to its exit code: settings, locale, login, main window, the module
// to open, then either the event loop or a screenshot. Needs the HostApplication to exist.
int runShell(const QStringList &arguments);

// The application's title.
QString shellTitle();
