// GoogleTest main of every test: a HostApplication (offscreen unless the environment says
// otherwise), the locale from HOST_TEST_LOCALE, the build's programs found also when run on its
// own, and settings that never touch the user's files.

#include "TestLocations.h"

#include "app/HostApplication.h"
#include "context/HostSettings.h"
#include "core/FormatSettings.h"
#include "dialogs/ScriptedDialogDriver.h"

#include <QLocale>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("host-tests"));

    HostApplication application(argc, argv);
    TestLocations::applyDefaults();
    ::testing::InitGoogleTest(&argc, argv);

    const QLocale locale(qEnvironmentVariable("HOST_TEST_LOCALE", QStringLiteral("pt_BR")));
    QLocale::setDefault(locale);
    setFormatLocale(locale);

    QTemporaryDir settingsDir;
    if (!settingsDir.isValid()) {
        fprintf(stderr, "cannot create a temporary directory for the settings\n");
        return 2;
    }
    HostSettings::instance().reset();
    HostSettings::instance().setFileName(settingsDir.filePath(QStringLiteral("host.ini")));

    // Tests that script no dialogs still must never block on a modal window: every dialog outside
    // a fixture's own driver fails the test at once.
    ScriptedDialogDriver noDialogs;
    noDialogs.setFailureHandler(
        [](const QString &message) { ADD_FAILURE() << message.toStdString(); });

    return RUN_ALL_TESTS();
}
