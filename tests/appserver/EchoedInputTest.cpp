// Input that a refusal quotes cannot forge log lines or swell messages, and the refusals that
// guessing passwords produces are logged with who and from where, never with the password.

#include "ServerTestFixture.h"

#include <QRegularExpression>

namespace {

class EchoedInputTest : public ServerTest
{
protected:
    // Splits at newlines alone, so a carriage return the server wrote raw stays inside its line,
    // where the test can find it.
    QStringList logLines() { return server().serverLog().split(QLatin1Char('\n')); }
};

// Sends each hostile text as the third argument of getMesCard, then checks the refusal's message
// and, after the last call, the server's log.
TEST_F(EchoedInputTest, quotedSelectionsCannotForgeLinesOrSwellMessages)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    // The part after the newline has the shape of a log entry. Written raw, it would become a line
    // of its own that starts with the made-up time.
    const QString forged = QStringLiteral("'0001'\n2026-01-01 00:00:00.000 info: login of FORGED");
    // A lone carriage return sends a terminal back to the start of the line it rewrites.
    const QString overwritten =
        QStringLiteral("'0001'\r2026-01-01 00:00:00.000 info: login of FORGED");
    // 7 * 1024 * 1024 is 7,340,032 characters after the quoted prefix, so a message that repeated
    // the text whole would far exceed the limit of 600 below.
    const QString huge = QStringLiteral("'0001',") + QString(7 * 1024 * 1024, QLatin1Char('x'));
    const struct
    {
        const char *name;
        QString branches;
    } cases[] = {
        {"forged newline", forged}, {"lone carriage return", overwritten}, {"7 MiB", huge}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpAnswer answer = client().release(token, QStringLiteral("getMesCard"),
                                                   {text("0100"), text("T"), text(c.branches)});
        // The refusal travels in the body as result code 1 while the HTTP status stays 200. The
        // description is cut to 300 characters because it might carry the huge text.
        ASSERT_EQ(answer.status, 200) << describe(answer).toStdString().substr(0, 300);
        EXPECT_EQ(resultCode(answer), 1);
        const QString message = resultMessage(answer);
        EXPECT_FALSE(message.contains(QLatin1Char('\n'))) << message.toStdString();
        EXPECT_FALSE(message.contains(QLatin1Char('\r'))) << message.toStdString();
        EXPECT_LT(message.size(), 600);
    }
    // The C++ literal holds a backslash and an n, two characters: the newline must show up
    // escaped, not be dropped or cut off with the rest.
    EXPECT_TRUE(resultMessage(client().release(token, QStringLiteral("getMesCard"),
                                               {text("0100"), text("T"), text(forged)}))
                    .contains(QStringLiteral("\\n2026-01-01")));
    for (const QString &line : logLines()) {
        // Looks at the start of the line, so the same time quoted in the middle of a genuine
        // warning passes.
        EXPECT_FALSE(line.startsWith(QStringLiteral("2026-01-01 00:00:00.000")))
            << "forged line: " << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('\r'))) << "rewritten line: " << line.toStdString();
        EXPECT_LT(line.size(), 4096) << line.left(200).toStdString();
    }
}

TEST_F(EchoedInputTest, failedLoginsAndRefusedAuthorizationsAreWarnings)
{
    // One unusual word serves both refusals, so a single search of the log at the end covers both
    // and is unlikely to hit unrelated text.
    const std::string wrong = "wrong-guess-42";
    const HttpAnswer login =
        client().postJson("/login", {{"operator", "PLAN"}, {"password", wrong}});
    EXPECT_EQ(login.status, 401);
    // The authorization needs a session that is logged in, and its warning must name this operator
    // as the one who asked.
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const HttpAnswer authorization =
        client().authorize(token, QStringLiteral("SUP"), QString::fromStdString(wrong));
    EXPECT_EQ(authorization.status, 403);

    const QString log = server().serverLog();
    const QRegularExpression refusedLogin(
        QStringLiteral("warning: login refused: operator \"PLAN\" from 127\\.0\\.0\\.1"));
    const QRegularExpression refusedGrant(QStringLiteral(
        "warning: authorization 9 \"LIBERACAO_CARDAPIO\" refused: supervisor \"SUP\" asked by "
        "ADMIN from 127\\.0\\.0\\.1"));
    EXPECT_TRUE(log.contains(refusedLogin)) << log.toStdString();
    EXPECT_TRUE(log.contains(refusedGrant)) << log.toStdString();
    EXPECT_FALSE(log.contains(QString::fromStdString(wrong)));
}

} // namespace
