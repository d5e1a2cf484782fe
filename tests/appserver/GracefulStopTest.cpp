// A stop (SIGTERM) while releases are on their way: a request whose head has arrived is read
// and answered before its connection closes, so that no change is ever recorded without its
// answer; only requests not yet begun are refused.

#include "RawHttpClient.h"
#include "ServerTestFixture.h"

#include "core/VariantJson.h"

#include <signal.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Gives the tests the parts of a release they can interrupt: prepare makes menus ready,
// releaseRequest turns them into raw bytes, terminate signals the server, and the two counters
// show what reached the database.
class GracefulStopTest : public ServerTest
{
protected:
    // Returns an empty string on success and the described answer otherwise, so comparing it with
    // QString() prints the reason for a failure. The cleared menus are the second element of the
    // payload and are copied out only if the caller passes a packet.
    QString check(ServerClient &client, const QString &token, const QString &flag,
                  DataPacket *cleared = nullptr)
    {
        const HttpAnswer answer =
            client.release(token, QStringLiteral("Verif_RestricaoCusto"),
                           {text("T"), text("T"), date(thisMonth()), date(lastDay(thisMonth())),
                            text(flag), text("ADMIN"), integer(1), text("0100")});
        if (resultCode(answer) != 0)
            return describe(answer);
        if (cleared)
            *cleared = payload(answer).toArray().value(1).toPacket();
        return QString();
    }

    // Builds the HTTP text without sending it, so a test can cut it in two or time the signal
    // against it.
    static std::string releaseRequest(const QString &token, const DataPacket &menus)
    {
        json args = json::array();
        for (const Variant &arg :
             {packet(menus), date(thisMonth()), text("ADMIN"), text(QStringLiteral("S"))})
            args.push_back(variantToJson(arg));
        return RawHttpClient::post("/call",
                                   json {{"session", token.toStdString()},
                                         {"object", releaseObject.toStdString()},
                                         {"method", "Exec_Liberacao"},
                                         {"args", args}}
                                       .dump());
    }

    // Counts this month's menus marked as released in the table itself, independently of the audit
    // rows.
    int released()
    {
        return database()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM LIBCARDMES WHERE IDCARDLIBAGRE = 'S' "
                                   "AND DTMES = ?"),
                    {thisMonth().toString(Qt::ISODate)})
            .toInt();
    }

    // Counts the whole audit table, including rows from earlier steps, so callers take it before
    // and after and use the difference.
    int auditRows() { return database().count(QStringLiteral("LOGLIBCARD")); }

    // Menus blocked, then checked for release: the menus a release would change.
    DataPacket prepare(ServerClient &client, const QString &token)
    {
        // The block comes first so that the second check has menus to clear. These are non-fatal
        // checks: after a failure the packet returned may be empty.
        EXPECT_EQ(check(client, token, QStringLiteral("N")), QString());
        DataPacket cleared;
        EXPECT_EQ(check(client, token, QStringLiteral("S"), &cleared), QString());
        EXPECT_GT(cleared.rowCount(), 0);
        return cleared;
    }

    // Sends the signal and returns at once; the tests go on talking to the server while it stops.
    void terminate() { ::kill(pid_t(server().processId()), SIGTERM); }
};

TEST_F(GracefulStopTest, answersARequestWhoseHeadArrivedBeforeTheStop)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const DataPacket cleared = prepare(client(), token);
    // Taken after prepare, so rows written by its two checks do not count towards the release.
    const int audited = auditRows();
    const std::string request = releaseRequest(token, cleared);
    RawHttpClient raw;
    ASSERT_TRUE(raw.connect(server().port()));
    // The head and part of the body, then the stop, then the rest of the body.
    ASSERT_TRUE(raw.send(request.substr(0, request.size() - 10)));
    // Gives the server time to read the complete head before the signal. The second pause lets the
    // stop take effect while the last ten bytes of the body are still missing.
    std::this_thread::sleep_for(200ms);
    terminate();
    std::this_thread::sleep_for(300ms);
    raw.send(request.substr(request.size() - 10));
    RawHttpClient::Answer answer = raw.read(30s);
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.headers["connection"], "close");
    // The release must be complete, with one audit row for each menu sent, and not merely
    // answered.
    EXPECT_EQ(auditRows() - audited, cleared.rowCount());
    EXPECT_EQ(server().stop(), 0);
}

TEST_F(GracefulStopTest, refusesARequestNotBegunBeforeTheStop)
{
    RawHttpClient idle;
    ASSERT_TRUE(idle.connect(server().port()));
    // The empty line that ends an HTTP head is missing, so the server has no request to answer and
    // must close the connection instead of waiting for the rest.
    ASSERT_TRUE(idle.send("POST /ping HTTP/1.1\r\n")); // a head begun, not complete
    std::this_thread::sleep_for(200ms);
    terminate();
    EXPECT_TRUE(idle.waitClosed(10s));
    EXPECT_EQ(server().stop(), 0);
}

// Moves the signal across the release's run and accepts either outcome of a round, provided that
// the answer and the database agree.
TEST_F(GracefulStopTest, everyReleaseRecordedDuringAStopWasAnswered)
{
    int answered = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round ends with the server stopped, so the later ones start it again; the first
        // uses the one the fixture started.
        if (round > 0) {
            ASSERT_TRUE(server().restart()) << server().errorString().toStdString();
        }
        // A new client and login for each round, since the server was restarted in between.
        ServerClient own(server());
        const QString token = own.login(QStringLiteral("ADMIN"), server().demoPassword());
        ASSERT_FALSE(token.isEmpty());
        const DataPacket cleared = prepare(own, token);
        const int audited = auditRows();
        const int releasedBefore = released();
        RawHttpClient raw;
        ASSERT_TRUE(raw.connect(server().port()));
        ASSERT_TRUE(raw.send(releaseRequest(token, cleared)));
        // The stop lands before, during and after the release's transaction.
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
        terminate();
        const RawHttpClient::Answer answer = raw.read(30s);
        EXPECT_EQ(server().stop(), 0);
        const int recorded = auditRows() - audited;
        // Recorded rows demand a 200 and a full set: as many audit rows and newly released menus
        // as were sent. With no rows, a 200 would promise a change that never happened; any other
        // status, or none, is accepted.
        if (recorded > 0) {
            EXPECT_EQ(answer.status, 200) << "a release was recorded and its answer lost";
            EXPECT_EQ(recorded, cleared.rowCount());
            EXPECT_EQ(released() - releasedBefore, cleared.rowCount());
        } else {
            EXPECT_NE(answer.status, 200) << "a release was answered and not recorded";
        }
        answered += answer.status == 200;
    }
    // Without this the test could pass with each round refused, never having seen a release
    // survive the stop.
    EXPECT_GT(answered, 0);
}

} // namespace

namespace {

// Runs the server with a drain of two seconds, long enough for the test to make two requests after
// the signal.
class DrainTest : public ServerTest
{
protected:
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        options.extraServeArguments = {QStringLiteral("--drain-seconds"), QStringLiteral("2")};
        return options;
    }
};

TEST_F(DrainTest, answersReadyWith503AndServesOnForTheDrainThenStops)
{
    // A stop that comes while the server is still starting stops it at once, with nothing to
    // drain: the signal waits until it serves.
    ASSERT_EQ(client().postJson("/ping", json::object()).status, 200);
    // Taken before the signal, so the time measured at the end includes the whole drain. A server
    // that skipped it would finish well short of two seconds.
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(pid_t(server().processId()), SIGTERM);
    std::this_thread::sleep_for(200ms);
    {
        RawHttpClient raw;
        ASSERT_TRUE(raw.connect(server().port()));
        ASSERT_TRUE(raw.send(RawHttpClient::post("/ready", "{}")));
        RawHttpClient::Answer ready = raw.read(10s);
        EXPECT_EQ(ready.status, 503) << ready.body;
        EXPECT_EQ(json::parse(ready.body, nullptr, false)["error"].value("code", ""), "stopping");
    }
    // A new connection made after the signal: during the drain the server still accepts and
    // answers calls, although /ready already reports that it is stopping.
    RawHttpClient raw;
    ASSERT_TRUE(raw.connect(server().port()));
    ASSERT_TRUE(raw.send(RawHttpClient::post("/ping", R"({"echo":3})")));
    RawHttpClient::Answer ping = raw.read(10s);
    EXPECT_EQ(ping.status, 200);
    EXPECT_EQ(ping.headers["connection"], "close"); // the balancer keeps no connection to it
    EXPECT_EQ(server().stop(), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - signalled, 2s);
}

} // namespace
