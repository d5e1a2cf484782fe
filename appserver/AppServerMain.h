#pragma once

#include <QProcessEnvironment>
#include <QStringList>

// The whole program behind main(): options, schema, demo data, serving. Returns the exit code.
// Needs a QCoreApplication.
int runAppServer(const QStringList &arguments, const QProcessEnvironment &environment);
