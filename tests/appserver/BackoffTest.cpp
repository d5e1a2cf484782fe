// Password guessing on /login and /authorize meets a growing wait per name and per client
// address, the same for names that exist and names that do not, and the right password works
// again once the wait is over.

#include "RawHttpClient.h"
#include "ServerTestFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

class BackoffTest : public ServerTest
{
protected:
    BackoffTest()
    {
        QFile ini(m_dir.filePath(QStringLiteral("server.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[security]\nbackoff_free_failures=2\nbackoff_free_failures_per_address=6\n"
                      "backoff_first_delay=2\nbackoff_max_delay=4\n");
    }

    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        options.extraServeArguments = {QStringLiteral("--config"),
                                       m_dir.filePath(QStringLiteral("server.ini"))};
        return options;
    }

    HttpAnswer loginWith(const std::string &operatorCode, const std::string &password)
    {
        return client().postJson("/login", {{"operator", operatorCode}, {"password", password}});
    }

    static void expectBackoff(const HttpAnswer &answer)
    {
        EXPECT_EQ(answer.status, 429) << describe(answer).toStdString();
        EXPECT_EQ(answer.body["error"].value("code", ""), "backoff");
        EXPECT_NE(answer.body["error"].value("message", "").find("tente de novo em"),
                  std::string::npos)
            << describe(answer).toStdString();
    }

    // The right password, retried until the wait it was told is over (at most 15 s).
    template<class Attempt>
    int succeedsAfterTheWait(Attempt attempt)
    {
        const auto until = std::chrono::steady_clock::now() + 15s;
        HttpAnswer answer = attempt();
        while (answer.status == 429 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(500ms);
            answer = attempt();
        }
        return answer.status;
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(BackoffTest, wrongPasswordsOfOneOperatorMakeItWaitThenTheRightOneWorks)
{
    const std::string password = server().demoPassword().toStdString();
    for (const std::string name : {"PLAN", "NOBODY"}) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(loginWith(name, "wrong-guess").status, 401);
        // Even the right password waits: the wait is the operator's, not the guess's.
        expectBackoff(loginWith(name, password));
    }
    // Another operator from the same address is not held up.
    EXPECT_EQ(loginWith("ADMIN", password).status, 200);
    EXPECT_EQ(succeedsAfterTheWait([&] { return loginWith("PLAN", password); }), 200);
}

TEST_F(BackoffTest, guessesFromOneAddressMakeItWaitWhateverTheNames)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const QString password = server().demoPassword();
    // Different supervisors, so that no one name reaches its own limit.
    for (const char *name : {"SUP", "X1", "X2", "X3", "X4", "X5", "X6"})
        EXPECT_EQ(
            client().authorize(token, QString::fromLatin1(name), QStringLiteral("bad")).status,
            403);
    expectBackoff(client().authorize(token, QStringLiteral("X7"), QStringLiteral("bad")));
    expectBackoff(loginWith("PLAN", password.toStdString()));

    // Another address logs in meanwhile.
    RawHttpClient other;
    ASSERT_TRUE(other.connect(server().port(), "127.0.0.2"));
    ASSERT_TRUE(other.send(RawHttpClient::post(
        "/login", json {{"operator", "PLAN"}, {"password", password.toStdString()}}.dump())));
    EXPECT_EQ(other.read(30s).status, 200);

    EXPECT_EQ(succeedsAfterTheWait(
                  [&] { return client().authorize(token, QStringLiteral("SUP"), password); }),
              200);
}

} // namespace
