// Two server instances on one PostgreSQL database behind nginx, with the sample configuration:
// sessions work whichever instance answers, and while one instance is stopped and started again
// the calls go on through the other.

#include "BalancedInstances.h"
#include "PostgresInstance.h"
#include "ServerBackend.h"
#include "ServerClient.h"
#include "ServerTestFixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <memory>

namespace {

class BalancerTest : public ServerTest
{
protected:
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        options.extraServeArguments = {QStringLiteral("--max-connections-per-address"),
                                       QStringLiteral("1000")};
        return options;
    }
};

TEST_F(BalancerTest, callsGoOnWhileOneInstanceStopsAndStartsAgain)
{
    ASSERT_NE(server().postgres(), nullptr);
    QTemporaryDir dir;
    SecondInstance second(server(), dir.filePath(QStringLiteral("second.log")));
    ASSERT_TRUE(second.start());
    const int port = freePort();
    Nginx nginx(port, server().port(), second.port());
    ASSERT_TRUE(nginx.ready()) << nginx.output().toStdString();

    httplib::Client balanced("127.0.0.1", port);
    balanced.set_keep_alive(true);
    balanced.set_read_timeout(60, 0);
    const auto post = [&](const std::string &path, const nlohmann::json &body) {
        HttpAnswer answer;
        if (auto result = balanced.Post(path, body.dump(), "application/json")) {
            answer.status = result->status;
            answer.body = nlohmann::json::parse(result->body, nullptr, false);
        }
        return answer;
    };
    const HttpAnswer login = post(
        "/login", {{"operator", "ADMIN"}, {"password", server().demoPassword().toStdString()}});
    ASSERT_EQ(login.status, 200);
    const std::string token = login.body["session"];
    const nlohmann::json months = {{"session", token},
                                   {"object", "CDP31400.rdmLibCardProd"},
                                   {"method", "getMesCard"},
                                   {"args", {"0100", "T", "T"}}};
    const auto callMany = [&](int calls) {
        int failed = 0;
        for (int i = 0; i < calls; ++i) {
            const HttpAnswer answer = post("/call", months);
            // A failure is an answer the caller can tell from success, never a false success.
            if (answer.status != 200) {
                ++failed;
                EXPECT_TRUE(answer.status == 0 || answer.status >= 500) << answer.status;
            } else {
                EXPECT_EQ(answer.body["result"]["array"][0]["int"], 0);
            }
        }
        return failed;
    };

    // The session made on one instance serves on both.
    EXPECT_EQ(callMany(40), 0);
    EXPECT_GT(second.callsLogged(), 0);
    EXPECT_GT(server().serverLog().count(QStringLiteral("getMesCard by ADMIN")), 0);

    EXPECT_EQ(second.stop(), 0);
    EXPECT_LE(callMany(40), 1); // at most the one caught in the stop
    ASSERT_TRUE(second.start());
    const int before = second.callsLogged();
    int failed = 0;
    for (int i = 0; i < 20 && second.callsLogged() == before; ++i) // nginx retries it in 2 s
        failed += callMany(10);
    EXPECT_EQ(failed, 0);
    EXPECT_GT(second.callsLogged(), before) << "the restarted instance got no call";
}

} // namespace
