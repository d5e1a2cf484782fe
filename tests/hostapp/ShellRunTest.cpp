/*
 * Runs the whole shell in the test process, from command line to exit status, against a running
 * demo server. The fixture writes a settings file pointing at that server and a password file, and
 * the tests add their own options to that base. Results are judged from outside: the status
 * returned, the screenshot written, the module's call counters and whether a dialog appeared.
 * Files the fixture writes live in a temporary folder that goes away with it.
 */
#include "FixtureModules.h"
#include "DemoServerFixture.h"
#include "hostapp/ShellRun.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace {

// The shell logs in at a real application server, with the password read from a file as an
// unattended run does.
class ShellRunTest : public DemoServerFixture
{
protected:
    void SetUp() override
    {
        DemoServerFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // before server() is used.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_work.isValid());
        m_ini = m_work.filePath(QStringLiteral("hostapp.ini"));
        QFile file(m_ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The last arg() call fills both paths in a single pass, so a percent sign in the database
        // path is not taken for the next placeholder. The file is closed, and so flushed, when
        // SetUp returns.
        file.write(
            QStringLiteral("[server]\nhost=%1\nport=%2\n[database]\npath=%3\n"
                           "[login]\noperator=ADMIN\ndevices_file=%4\n[branch]\ncode=0001\n"
                           "mode=central\n")
                .arg(server().host())
                .arg(server().port())
                .arg(server().databasePath(), m_work.filePath(QStringLiteral("login-devices.ini")))
                .toUtf8());
        m_passwordFile = writePassword(QStringLiteral("password"), server().demoPassword());
    }
    // Returns the path of the new file, or a null string when it cannot be opened. The password is
    // followed by a line break.
    QString writePassword(const QString &name, const QString &password) const
    {
        const QString path = m_work.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(password.toUtf8() + "\n");
        return path;
    }
    // The extra options go last. The failure cases that give --password-file again count on the
    // later one replacing the fixture's.
    QStringList arguments(const QStringList &extra) const
    {
        return QStringList {QStringLiteral("hostapp"), QStringLiteral("--config"), m_ini,
                            QStringLiteral("--password-file"), m_passwordFile}
        + extra;
    }
    QString screenshotPath() const { return m_work.filePath(QStringLiteral("shot.png")); }

    QTemporaryDir m_work;
    QString m_ini;
    QString m_passwordFile;
};

TEST_F(ShellRunTest, ScreenshotRunOpensTheModuleAndFinalizesItOnExit)
{
    FixtureModules modules;
    const QString file = modules.install(QStringLiteral("CountingModule"), QStringLiteral("Demo"));
    const EntryCounters counters(file);
    ASSERT_TRUE(counters.isValid());

    const int status = runShell(
        arguments({QStringLiteral("--modules-dir"), modules.dir(), QStringLiteral("--open"),
                   QStringLiteral("Demo"), QStringLiteral("--screenshot"), screenshotPath()}));
    EXPECT_EQ(status, 0);
    // Exactly one call of each is expected: opening must not initialize twice, and leaving the
    // shell must finalize even though the test never asks for it.
    EXPECT_EQ(counters.initializeCalls(), 1);
    EXPECT_EQ(counters.iniProcCalls(), 1);
    EXPECT_EQ(counters.finalizeCalls(), 1);
    // QImage is null when the file is missing or cannot be decoded, so this proves that a readable
    // picture was written.
    EXPECT_FALSE(QImage(screenshotPath()).isNull());
}

TEST_F(ShellRunTest, ScreenshotOfTheReleaseModule)
{
    const int status =
        runShell(arguments({QStringLiteral("--modules-dir"), qEnvironmentVariable("MODULES_DIR"),
                            QStringLiteral("--open"), QStringLiteral("PKG_CDP31400"),
                            QStringLiteral("--screenshot"), screenshotPath()}));
    EXPECT_EQ(status, 0);
    const QImage image(screenshotPath());
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 477);
    EXPECT_GT(image.height(), 228);
}

// A run that cannot do what it was asked ends with a failure status, never 0.
TEST_F(ShellRunTest, FailuresEndWithAFailureStatus)
{
    FixtureModules modules;
    // A text file with a library's name gets as far as loading and is refused there, which differs
    // from a module that is absent.
    ASSERT_FALSE(modules.writeFile(QStringLiteral("X.so"), "texto").isEmpty());
    // Status 2 stands for a refused command line and 1 for a run that started and failed. The
    // blank operator overrides the ADMIN of the settings file.
    const struct
    {
        const char *name;
        QStringList extra;
        int status;
    } cases[] = {
        {"module that cannot load",
         {QStringLiteral("--modules-dir"), modules.dir(), QStringLiteral("--open"),
          QStringLiteral("X"), QStringLiteral("--screenshot"), screenshotPath()},
         1},
        {"bad option", {QStringLiteral("--server-port"), QStringLiteral("0")}, 2},
        {"no operator",
         {QStringLiteral("--operator"), QStringLiteral(" "), QStringLiteral("--screenshot"),
          screenshotPath()},
         1},
        {"wrong password",
         {QStringLiteral("--password-file"),
          writePassword(QStringLiteral("wrong"), QStringLiteral("errada")),
          QStringLiteral("--screenshot"), screenshotPath()},
         1},
        {"unreadable password file",
         {QStringLiteral("--password-file"), m_work.filePath(QStringLiteral("absent")),
          QStringLiteral("--screenshot"), screenshotPath()},
         1},
    };
    for (const auto &current : cases) {
        SCOPED_TRACE(current.name);
        EXPECT_EQ(runShell(arguments(current.extra)), current.status);
        // A dialog would leave an unattended run waiting for an answer, so the failure has to show
        // in the status alone.
        EXPECT_TRUE(dialogs().shown().isEmpty()) << "a headless run asked the user";
    }
}

TEST_F(ShellRunTest, HelpEndsWell)
{
    EXPECT_EQ(runShell(arguments({QStringLiteral("--help")})), 0);
}

} // namespace
