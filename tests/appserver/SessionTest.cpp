// Logins, sessions and authorizations: secrets are never stored or logged in the clear, and a
// wrong password or unknown operator looks the same.

#include "ServerTestFixture.h"

#include <QCryptographicHash>
#include <QFile>

// Drives a running server over HTTP and looks directly into its database and files to see what
// logins, sessions and authorizations leave behind. A login gives a token, the later calls carry
// that token, and the session row is found again through the token's SHA-256 in hex. Changing or
// counting rows behind the server's back is how the tests age a session and prove that a refusal
// stored nothing. Each test logs in for itself, or tries the logins it is about, so none needs
// another to have run before it.
class SessionTest : public ServerTest
{
};

TEST_F(SessionTest, loginAcceptsTheRightPasswordOnly)
{
    struct Case
    {
        QString operatorCode;
        bool rightPassword;
        int status;
    };
    // The code is matched without regard to case, as ADMIN and admin both pass. The rows with
    // rightPassword true but an unknown or empty code show that the shared demo password alone
    // opens nothing.
    const Case cases[] = {
        {QStringLiteral("ADMIN"), true, 200},  {QStringLiteral("admin"), true, 200},
        {QStringLiteral("ADMIN"), false, 401}, {QStringLiteral("NOBODY"), true, 401},
        {QStringLiteral(""), true, 401},       {QStringLiteral("SUP"), false, 401},
    };
    std::string refusalText;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operatorCode.toStdString());
        // The wrong password is the right one with one character more, so a comparison that
        // stopped at the end of the shorter text would let it through and fail here.
        const QString password = c.rightPassword ? server().demoPassword()
                                                 : server().demoPassword() + QStringLiteral("x");
        const HttpAnswer answer = client().postJson(
            "/login",
            {{"operator", c.operatorCode.toStdString()}, {"password", password.toStdString()}});
        EXPECT_EQ(answer.status, c.status) << describe(answer).toStdString();
        if (c.status == 200) {
            EXPECT_TRUE(answer.body.value("ok", false));
            // In seconds: 28800 / 3600 is eight hours.
            EXPECT_EQ(answer.body.value("expiresIn", 0), 28800);
            // 256 random bits, base64url without padding.
            EXPECT_EQ(answer.body.value("session", std::string()).size(), 43u);
        } else {
            EXPECT_EQ(answer.body["error"].value("code", std::string()), "login");
            const std::string message = answer.body["error"].value("message", std::string());
            EXPECT_EQ(message, "Operador ou senha inválidos.");
            // The first refusal sets the text that the later ones must repeat. This keeps unknown
            // operator and wrong password alike even if the literal above is changed.
            if (refusalText.empty())
                refusalText = message;
            EXPECT_EQ(message, refusalText);
        }
    }
}

TEST_F(SessionTest, storesNoSecretInTheClear)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    ASSERT_FALSE(token.isEmpty());
    // The same derivation as the stored column: SHA-256 over the token's UTF-8 bytes, as
    // lower-case hex. Finding exactly one row proves both that the session is stored and that it
    // is stored in this form.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(
        database()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM SESSAO WHERE DSTOKENHASH = ?"), {hash})
            .toInt(),
        1);
    for (const QVariantList &row : database().rows(
             QStringLiteral("SELECT DSSENHAHASH, DSSENHASALT, NRITERACOES FROM OPERADOR"))) {
        EXPECT_EQ(row[0].toString().size(), 64);
        EXPECT_EQ(row[1].toString().size(), 32);
        // A lower bound rather than an exact value, so the iteration count can be raised without
        // touching the test.
        EXPECT_GE(row[2].toInt(), 100000);
    }
    // Different salts: equal passwords do not give equal hashes.
    EXPECT_EQ(database().scalar(QStringLiteral("SELECT COUNT(DISTINCT DSSENHAHASH) FROM OPERADOR")),
              database().scalar(QStringLiteral("SELECT COUNT(*) FROM OPERADOR")));
    // Sends the token and a password once more by another call, so that the files searched below
    // also cover what an authorization writes.
    ASSERT_EQ(client().authorize(token, QStringLiteral("SUP"), server().demoPassword()).status,
              200);

    // The server is stopped before its files are read, so that what it writes while closing is
    // searched as well.
    server().stop();
    const QStringList files = server().storedFiles();
    ASSERT_FALSE(files.isEmpty());
    int read = 0;
    for (const QString &file : files) {
        QFile f(file);
        // A file that cannot be opened is passed over without a failure; the count of files read,
        // checked after the loop, keeps the search from passing on nothing.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        ++read;
        const QByteArray content = f.readAll();
        EXPECT_FALSE(content.contains(server().demoPassword().toUtf8())) << file.toStdString();
        EXPECT_FALSE(content.contains(token.toUtf8())) << file.toStdString();
    }
    // At least the log and the database itself.
    EXPECT_GE(read, 2);
}

TEST_F(SessionTest, refusesExpiredAndClosedSessions)
{
    // Three sessions of the same operator at once. One is aged, one logged out and one left alone,
    // so the last shows that neither change touches the operator's other sessions.
    const QString expired = loginAs(QStringLiteral("ADMIN"));
    const QString closed = loginAs(QStringLiteral("ADMIN"));
    const QString kept = loginAs(QStringLiteral("ADMIN"));
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(expired.toUtf8(), QCryptographicHash::Sha256).toHex());
    // An expiry of 1 lies in the past, so the session is over without any waiting. The row is
    // found by the token's hash because the token itself is not in the table.
    database().exec(QStringLiteral("UPDATE SESSAO SET DTEXPIRA = 1 WHERE DSTOKENHASH = ?"), {hash});
    EXPECT_EQ(client().postJson("/logout", {{"session", closed.toStdString()}}).status, 200);

    // Both tokens must fail alike, with 401 and the code "session", and on two different routes: a
    // method call and an authorization with a correct supervisor password.
    for (const QString &token : {expired, closed}) {
        const HttpAnswer answer =
            client().release(token, QStringLiteral("getAutorizacao"), {text("LRCD")});
        EXPECT_EQ(answer.status, 401) << describe(answer).toStdString();
        EXPECT_EQ(answer.body["error"].value("code", std::string()), "session");
        EXPECT_EQ(client().authorize(token, QStringLiteral("SUP"), server().demoPassword()).status,
                  401);
    }
    EXPECT_EQ(client().release(kept, QStringLiteral("getAutorizacao"), {text("LRCD")}).status, 200);
}

TEST_F(SessionTest, authorizationNeedsASupervisorOfAnAllowedGroup)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    struct Case
    {
        const char *name;
        QString supervisor;
        bool rightPassword;
        int kind;
        QString code;
        int status;
    };
    const QString code = QStringLiteral("LIBERACAO_CARDAPIO");
    // Each refused row changes one thing against the first row, which is granted, so a failure
    // points at the condition that was not checked.
    const Case cases[] = {
        {"supervisor", QStringLiteral("SUP"), true, 9, code, 200},
        {"supervisor in lower case", QStringLiteral("sup"), true, 9, code, 200},
        {"wrong password", QStringLiteral("SUP"), false, 9, code, 403},
        {"planner is not in the group", QStringLiteral("PLAN"), true, 9, code, 403},
        {"head office is not in the group", QStringLiteral("ADMIN"), true, 9, code, 403},
        {"unknown supervisor", QStringLiteral("GHOST"), true, 9, code, 403},
        {"other kind", QStringLiteral("SUP"), true, 8, code, 403},
        {"other code", QStringLiteral("SUP"), true, 9, QStringLiteral("LIBERACAO_OUTRA"), 403},
    };
    // Runs along with the cases: it reaches 2 after the first two and must stay there through the
    // six refusals. Comparing it with the table after each case shows that a refused request
    // leaves no row.
    int granted = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString password =
            c.rightPassword ? server().demoPassword() : QStringLiteral("wrong-password");
        const HttpAnswer answer = client().authorize(token, c.supervisor, password, c.kind, c.code);
        EXPECT_EQ(answer.status, c.status) << describe(answer).toStdString();
        EXPECT_EQ(answer.body.value("ok", false), c.status == 200);
        if (c.status == 200)
            ++granted;
        else
            EXPECT_EQ(answer.body["error"].value("code", std::string()), "authorize");
        EXPECT_EQ(database().count(QStringLiteral("SESSAOAUTORIZ")), granted);
    }
    // Both granted rows must carry 'SUP', although the second case sent "sup": the stored code is
    // the operator's own, not the text as typed. Nothing here uses an authorization up, so both
    // still have IDUSADO 'N'.
    EXPECT_EQ(database()
                  .scalar(QStringLiteral("SELECT COUNT(*) FROM SESSAOAUTORIZ WHERE "
                                         "CDSUPERVISOR = 'SUP' AND IDUSADO = 'N'"))
                  .toInt(),
              granted);
}
