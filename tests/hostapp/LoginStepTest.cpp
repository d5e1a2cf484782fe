/*
 * Runs LoginStep against a live application server, with the user's answers queued in dialogs()
 * before each call. The fixture first points the shared HostSettings at that server and at a
 * device file in a temporary folder. The results are then read from several sides: the login
 * context, the dialogs recorded, the stored device token and the server's own database.
 */
#include "hostapp/LoginStep.h"
#include "DemoServerFixture.h"

#include "context/HostSettings.h"
#include "context/LoginContext.h"
#include "context/LoginDevices.h"
#include "dialogs/ModalResult.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// The shell's login against the real application server.
class LoginStepTest : public DemoServerFixture
{
protected:
    void SetUp() override
    {
        DemoServerFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would go on to use a server that may not be running.
        if (HasFatalFailure())
            return;
        HostSettings &settings = HostSettings::instance();
        settings.setServerHost(server().host());
        settings.setServerPort(server().port());
        settings.setOperatorCode(QStringLiteral("ADMIN"));
        settings.setBranchCode(QStringLiteral("0001"));
        // The devices subfolder does not exist yet in the new temporary folder; the token test can
        // find its file only if storing the token creates the folder.
        settings.setLoginDevicesFile(m_work.filePath(QStringLiteral("devices/login-devices.ini")));
    }

    QString storedDevice(const char *operatorCode)
    {
        return LoginDevices::token(HostSettings::instance().loginDevicesFile(),
                                   QLatin1String(operatorCode));
    }
    // Counts the operator's device rows directly in the server's SQLite file, over a named
    // connection opened and removed in each call. A failed open or query gives -1, which a caller
    // can tell from an operator without devices.
    int serverDevices(const char *operatorCode)
    {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("devices"));
        database.setDatabaseName(server().databasePath());
        int count = -1;
        if (database.open()) {
            // The query lives in this inner block so that it is destroyed before the connection is
            // removed.
            QSqlQuery query(database);
            query.prepare(QStringLiteral("SELECT COUNT(*) FROM DISPOSITIVO WHERE CDOPERADOR = ?"));
            query.addBindValue(QLatin1String(operatorCode));
            if (query.exec() && query.next())
                count = query.value(0).toInt();
        }
        // removeDatabase expects no open handle on the connection; assigning an empty one releases
        // it, so the name can be added again by the next call.
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("devices"));
        return count;
    }

    // Each call writes the same path and truncates it, so a later password replaces the earlier
    // one. The line end after the password is not part of it: the login with the right password
    // succeeds only if the reader drops it.
    QString passwordFile(const QString &password)
    {
        const QString path = m_work.filePath(QStringLiteral("senha"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(password.toUtf8() + "\n");
        return path;
    }

    QTemporaryDir m_work;
};

TEST_F(LoginStepTest, TheRightPasswordOpensASessionForTheOperator)
{
    dialogs().answerText(QStringLiteral("ADMIN"), server().demoPassword());
    QString error;
    ASSERT_TRUE(LoginStep(HostSettings::instance(), LoginCredentials(), &error))
        << error.toStdString();
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Login);
    EXPECT_EQ(dialogs().shown().first().text, QStringLiteral("ADMIN")); // proposed operator
    EXPECT_EQ(Operador(), QStringLiteral("ADMIN"));
    EXPECT_EQ(FiliProc(), QStringLiteral("0001"));
    EXPECT_EQ(WebPort(), server().port());
    EXPECT_FALSE(loginContext().sessionToken.isEmpty());
}

// The refusal stands in the login dialog, which stays open for the next password; no error box
// hides it.
TEST_F(LoginStepTest, AWrongPasswordIsRefusedInTheOpenDialogAndTriedAgain)
{
    // One dialog consumes both answers, which is why a single dialog is recorded below, with one
    // refusal in its extra data.
    dialogs().answerText(QStringLiteral("ADMIN"), QStringLiteral("errada"));
    dialogs().answerText(QStringLiteral("ADMIN"), server().demoPassword());
    QString error;
    ASSERT_TRUE(LoginStep(HostSettings::instance(), LoginCredentials(), &error))
        << error.toStdString();
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Login);
    EXPECT_EQ(dialogs().shown().first().extra.value(QStringLiteral("refusals")).toStringList(),
              QStringList {QStringLiteral("Operador ou senha inválidos.")});
    EXPECT_EQ(Operador(), QStringLiteral("ADMIN"));
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
}

TEST_F(LoginStepTest, RefusedOrCancelledLoginsLeaveNoOperator)
{
    const struct
    {
        const char *name;
        int refusals; // wrong passwords answered before the last step
        bool cancel; // the last step cancels instead of running out of attempts
        QStringList messages; // after the dialog
    } cases[] = {
        {"cancelled at once", 0, true, {}},
        {"cancelled after a refusal", 1, true, {}},
        {"every attempt refused",
         loginAttempts,
         false,
         {QStringLiteral("Operador ou senha inválidos.")}},
    };
    // With one refusal and a cancel, only the login dialog is recorded and no message follows.
    // When the attempts run out, loginAttempts wrong passwords are consumed by the dialog and the
    // queued OK then closes one message box, whose text is the expected entry.
    for (const auto &current : cases) {
        SCOPED_TRACE(current.name);
        // Rows share one recorder, so dialogs left from the row before would spoil the checks on
        // the first dialog and on the messages.
        dialogs().clear();
        for (int i = 0; i < current.refusals; ++i)
            dialogs().answerText(QStringLiteral("ADMIN"), QStringLiteral("errada"));
        if (current.cancel)
            dialogs().answerCancel();
        else
            dialogs().answerOk(); // the last refusal, once the dialog has closed
        QString error;
        EXPECT_FALSE(LoginStep(HostSettings::instance(), LoginCredentials(), &error));
        EXPECT_FALSE(error.isEmpty());
        ASSERT_FALSE(dialogs().shown().isEmpty());
        EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Login);
        QStringList messages;
        // Skips the login dialog itself and keeps the texts of what was shown after it.
        for (const ShownDialog &shown : dialogs().shown().mid(1))
            messages << shown.text;
        EXPECT_EQ(messages, current.messages);
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
        EXPECT_TRUE(Operador().isEmpty());
        EXPECT_TRUE(loginContext().sessionToken.isEmpty());
    }
}

TEST_F(LoginStepTest, APasswordFileLogsInWithoutAskingAndIsCheckedLikeTheDialog)
{
    QString error;
    // No answers are queued in this test: both outcomes must be reached without a dialog, the
    // refusal through the return value alone.
    EXPECT_TRUE(LoginStep(HostSettings::instance(),
                          LoginCredentials {passwordFile(server().demoPassword())}, &error))
        << error.toStdString();
    EXPECT_EQ(Operador(), QStringLiteral("ADMIN"));

    EXPECT_FALSE(LoginStep(HostSettings::instance(),
                           LoginCredentials {passwordFile(QStringLiteral("errada"))}, &error));
    // The first login had set ADMIN, so this shows that a refused login also clears the operator
    // of the session before it.
    EXPECT_TRUE(Operador().isEmpty());
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

TEST_F(LoginStepTest, TheDeviceTokenOfALoginIsKeptPrivatelyAndSentWithTheNextOne)
{
    // Counted first so that the checks hold whatever rows the database already has: with 2 devices
    // before, both logins must leave 3.
    const int before = serverDevices("PLAN");
    ASSERT_GE(before, 0);
    QString error;
    // Typed in lower case, yet the token is looked up under PLAN below, so the stored key is the
    // operator code in upper case.
    dialogs().answerText(QStringLiteral("plan"), server().demoPassword());
    ASSERT_TRUE(LoginStep(HostSettings::instance(), LoginCredentials(), &error))
        << error.toStdString();
    const QString first = storedDevice("PLAN");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, loginContext().sessionToken);
    struct stat status
    {
    };
    ASSERT_EQ(
        ::stat(QFile::encodeName(HostSettings::instance().loginDevicesFile()).constData(), &status),
        0);
    // The mask drops the file type bits; what remains must be read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(serverDevices("PLAN"), before + 1);

    // The next login sends it: the server replaces that device's token instead of adding one.
    dialogs().answerText(QStringLiteral("PLAN"), server().demoPassword());
    ASSERT_TRUE(LoginStep(HostSettings::instance(), LoginCredentials(), &error))
        << error.toStdString();
    const QString second = storedDevice("PLAN");
    EXPECT_FALSE(second.isEmpty());
    EXPECT_NE(second, first);
    // A new token with an unchanged count means the row was replaced; a login that did not send
    // the stored token would be expected to add a second one.
    EXPECT_EQ(serverDevices("PLAN"), before + 1);
}

} // namespace
