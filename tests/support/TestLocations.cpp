/*
 * Looks each location up afresh on every call, the environment first and a computed default
 * second; applyDefaults() writes the results back, so that code reading the variables directly
 * gets the same places.
 */
#include "TestLocations.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString fromEnvironment(const char *name, const QString &fallback)
{
    // A variable set to an empty string counts as unset, as in setIfUnset().
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString besideProgram(const QString &relative)
{
    // cleanPath() folds the "..": /b/bin with ../modules gives /b/modules.
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(relative));
}

void setIfUnset(const char *name, const QString &value)
{
    if (qEnvironmentVariableIsEmpty(name))
        qputenv(name, QFile::encodeName(value));
}

} // namespace

namespace TestLocations {

QString modulesDir()
{
    return fromEnvironment("MODULES_DIR", besideProgram(QStringLiteral("../modules")));
}

QString appServerBinary()
{
    return fromEnvironment("APPSERVER_BIN", besideProgram(QStringLiteral("appserver")));
}

QString reportsDir()
{
    return fromEnvironment("REPORTS_DIR", QStringLiteral(TEST_SOURCE_REPORTS_DIR));
}

void applyDefaults()
{
    setIfUnset("MODULES_DIR", modulesDir());
    setIfUnset("APPSERVER_BIN", appServerBinary());
    setIfUnset("REPORTS_DIR", reportsDir());
}

} // namespace TestLocations
