/*
 * Checks how the settings file, the command line and the built-in defaults combine into the host's
 * settings. A test writes an INI file, parses a command line that names it, loads both and reads
 * the outcome. The settings object is one instance shared by the whole process, so a test must
 * load its own file before it reads anything. Refusals are checked through the return value and
 * the error text.
 */
#include "GuiTestFixture.h"
#include "hostapp/ShellOptions.h"
#include "hostapp/ShellSettings.h"

#include "context/HostSettings.h"
#include "context/LoginContext.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

class ShellSettingsTest : public GuiTestFixture
{
protected:
    // The path is the same on each call and WriteOnly truncates, so a later call replaces the
    // earlier content. The file is closed on return, before anyone loads it. EXPECT is used
    // because a fatal ASSERT cannot stand in a function that returns a value.
    QString writeIni(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("hostapp.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    // A command line that does not parse is reported as a failure of the test, so the cases below
    // may only use options the parser itself accepts.
    ShellOptions optionsFor(const QStringList &arguments)
    {
        const ShellOptionsResult result =
            parseShellOptions(QStringList {QStringLiteral("hostapp")} + arguments);
        EXPECT_EQ(result.status, ShellOptionsResult::Ok) << result.message.toStdString();
        return result.options;
    }

    QTemporaryDir m_dir;
};

// The values differ from those the override test passes as options, so each check there can tell
// which source won.
const QByteArray iniContent = "[server]\nhost=10.0.0.5\nport=9000\n"
                              "[branch]\ncode=0002\nname=Filial Dois\nmode=branch\n"
                              "[login]\noperator=MARIA\n"
                              "[modules]\ndir=/opt/modulos\n";

TEST_F(ShellSettingsTest, CommandLineOverridesTheFileKeyByKey)
{
    const QString ini = writeIni(iniContent);
    HostSettings &settings = HostSettings::instance();
    QString error;
    // Only the port, the operator and the branch mode are given as options. The branch mode goes
    // from "branch" in the file to "central", so an ignored option would show as branch mode still
    // on.
    ASSERT_TRUE(loadShellSettings(
        settings,
        optionsFor({QStringLiteral("--config"), ini, QStringLiteral("--server-port"),
                    QStringLiteral("9100"), QStringLiteral("--operator"), QStringLiteral("JOSE"),
                    QStringLiteral("--branch-mode"), QStringLiteral("central")}),
        &error))
        << error.toStdString();

    EXPECT_EQ(settings.fileName(), ini);
    EXPECT_EQ(settings.serverHost(), QStringLiteral("10.0.0.5")); // file
    EXPECT_EQ(settings.serverPort(), 9100); // option
    EXPECT_EQ(settings.operatorCode(), QStringLiteral("JOSE")); // option
    EXPECT_FALSE(settings.isBranchMode()); // option
    EXPECT_EQ(settings.branchCode(), QStringLiteral("0002")); // file
    EXPECT_EQ(settings.modulesDir(), QStringLiteral("/opt/modulos"));
}

TEST_F(ShellSettingsTest, DatabaseOptionsAreTheServers)
{
    // Each key has a value in the file that differs from its option, so a setting still read from
    // the file would be noticed.
    const QString ini = writeIni("[database]\ndriver=QSQLITE\nhost=file-host\nport=5000\n"
                                 "name=file-db\nuser=file-user\n");
    HostSettings &settings = HostSettings::instance();
    QString error;
    ASSERT_TRUE(loadShellSettings(
        settings,
        optionsFor({QStringLiteral("--config"), ini, QStringLiteral("--db-driver"),
                    QStringLiteral("QPSQL"), QStringLiteral("--db-host"),
                    QStringLiteral("db.local"), QStringLiteral("--db-port"), QStringLiteral("5433"),
                    QStringLiteral("--db-name"), QStringLiteral("cdp"), QStringLiteral("--db-user"),
                    QStringLiteral("cdp")}),
        &error))
        << error.toStdString();
    EXPECT_EQ(settings.databaseDriver(), QStringLiteral("QPSQL"));
    EXPECT_EQ(settings.databaseHost(), QStringLiteral("db.local"));
    EXPECT_EQ(settings.databasePort(), 5433);
    EXPECT_EQ(settings.databaseName(), QStringLiteral("cdp"));
    EXPECT_EQ(settings.databaseUser(), QStringLiteral("cdp"));
}

TEST_F(ShellSettingsTest, RefusedValuesFailWithAReason)
{
    // The parser lets "QFOO" through, and loading is what refuses it. The error names the source
    // of the bad value: the option for the driver, and the section and key for port 99999, which
    // is above 65535 and comes from the file.
    const struct
    {
        QByteArray ini;
        QStringList arguments;
        const char *mentions;
    } cases[] = {
        {iniContent, {QStringLiteral("--db-driver"), QStringLiteral("QFOO")}, "--db-driver"},
        {"[server]\nport=99999\n", {}, "server/port"},
    };
    for (const auto &current : cases) {
        SCOPED_TRACE(current.mentions);
        const QString ini = writeIni(current.ini);
        QString error;
        EXPECT_FALSE(loadShellSettings(
            HostSettings::instance(),
            optionsFor(QStringList {QStringLiteral("--config"), ini} + current.arguments), &error));
        EXPECT_TRUE(error.contains(QLatin1String(current.mentions))) << error.toStdString();
    }
}

TEST_F(ShellSettingsTest, ModulesFolderDefaultsToTheOneBesideTheProgramFolder)
{
    const QString ini = writeIni("[login]\noperator=ADMIN\n");
    // The test environment may set MODULES_DIR, so it is removed to leave only the default in
    // play.
    const QByteArray savedEnv = qgetenv("MODULES_DIR");
    qunsetenv("MODULES_DIR");
    QString error;
    const bool loaded = loadShellSettings(HostSettings::instance(),
                                          optionsFor({QStringLiteral("--config"), ini}), &error);
    // The variable is put back before the first assertion that can end the test, because later
    // tests in this process read it to find the modules.
    qputenv("MODULES_DIR", savedEnv);
    ASSERT_TRUE(loaded) << error.toStdString();
    EXPECT_EQ(HostSettings::instance().modulesDir(), defaultModulesDir());
    EXPECT_TRUE(defaultModulesDir().endsWith(QStringLiteral("/modules")));
    // A "modules" folder inside the program folder would also pass the check above, so that place
    // is ruled out here.
    EXPECT_NE(defaultModulesDir(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/modules"));
}

} // namespace
