// The transport against hostile and demanding clients: slow or idle connections never shut out
// the others, framing that two parties could read differently is refused before any body is
// read, bodies stay within the limit, pipelined requests are answered in order, and the limits
// on connections and queued work answer 503 with Retry-After.

#include "RawHttpClient.h"
#include "ServerTestFixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Speaks HTTP to the server byte by byte, so that requests can be malformed, cut short, trickled
// or held open. Small helpers build requests and parse answers; each fixture starts the server
// with the limits its tests are about, and the tests then watch the status, the error code and
// whether the connection is closed. Many of them end with an ordinary /ping, usually on a new
// connection, since a correct refusal is worth little if the server is harmed by it. Where
// connections must stay open, the clients are held in a vector, and dropping them is part of the
// test.
std::string pingRequest(int echo)
{
    return RawHttpClient::post("/ping", json {{"echo", echo}}.dump());
}

// Parsing is told not to throw: a body that is not JSON gives a discarded value, for which
// is_object() is false.
json bodyOf(const RawHttpClient::Answer &answer)
{
    return json::parse(answer.body, nullptr, false);
}

// Every field passed in must end with its own CRLF; the CRLF added here is then the empty line
// that ends the head. Content-Length or Transfer-Encoding are left to the caller, as they are what
// most callers vary.
std::string head(const std::string &fields)
{
    return "POST /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + "\r\n";
}

} // namespace

class TransportTest : public ServerTest
{
protected:
    AppServerProcess::Options options() const override
    {
        // The slow-client test alone opens 256 connections from one address, which the cap of 2000
        // leaves room for.
        AppServerProcess::Options options;
        // Every client of these tests comes from loopback; the cap has its own test below.
        options.extraServeArguments = {QStringLiteral("--max-connections-per-address"),
                                       QStringLiteral("2000"), QStringLiteral("--threads"),
                                       QStringLiteral("4")};
        return options;
    }
};

TEST_F(TransportTest, refusesAmbiguousFramingBeforeReadingTheBody)
{
    struct Case
    {
        const char *name;
        std::string request;
        int status;
        // Whether the server must hang up after its answer. It has to where it cannot tell where
        // the next request would begin.
        bool closes;
    };
    // Conflicting or unreadable lengths give 400, a coding the server does not know 501. 9437184
    // is 9 * 1024 * 1024, one MiB over the body limit, so it gets 413 and not the 100 it asks for.
    // The GET is framed clearly and has no body, so its connection stays usable after the 405.
    const Case cases[] = {
        {"two different lengths", head("Content-Length: 2\r\nContent-Length: 3\r\n") + "{}", 400,
         true},
        {"length and unknown coding",
         head("Transfer-Encoding: xchunked\r\nContent-Length: 2\r\n") + "{}", 400, true},
        {"length then chunked", head("Content-Length: 2\r\nTransfer-Encoding: chunked\r\n") + "{}",
         400, true},
        {"unknown coding", head("Transfer-Encoding: xchunked\r\n") + "2\r\n{}\r\n0\r\n\r\n", 501,
         true},
        {"coding before chunked", head("Transfer-Encoding: gzip, chunked\r\n") + "0\r\n\r\n", 501,
         true},
        {"chunked twice", head("Transfer-Encoding: chunked, chunked\r\n") + "0\r\n\r\n", 400, true},
        {"length not a number", head("Content-Length: 2x\r\n") + "{}", 400, true},
        {"announced body over the limit", head("Content-Length: 1000000000000000\r\n"), 413, true},
        {"continue asked for a body over the limit",
         head("Expect: 100-continue\r\nContent-Length: 9437184\r\n"), 413, true},
        {"unknown expectation", head("Expect: something\r\nContent-Length: 2\r\n") + "{}", 417,
         true},
        {"head over its limit", head("X-Big: " + std::string(20000, 'a') + "\r\n"), 431, true},
        {"not a POST", "GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 405, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case, since most of them end with the server closing it.
        RawHttpClient raw;
        ASSERT_TRUE(raw.connect(server().port()));
        ASSERT_TRUE(raw.send(c.request));
        const RawHttpClient::Answer answer = raw.read(20s);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        const json body = bodyOf(answer);
        // The default is the opposite of what is wanted, so an answer without "ok" fails too.
        EXPECT_EQ(body.value("ok", true), false) << answer.body;
        EXPECT_TRUE(body.contains("error")) << answer.body;
        if (c.closes)
            EXPECT_TRUE(raw.waitClosed(10s)) << "the connection stayed open";
        else
            EXPECT_FALSE(raw.waitClosed(200ms)) << "the connection was closed";
    }
    // The server must still answer an ordinary request after all the refusals.
    RawHttpClient normal;
    ASSERT_TRUE(normal.connect(server().port()));
    ASSERT_TRUE(normal.send(pingRequest(7)));
    const RawHttpClient::Answer answer = normal.read(20s);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(bodyOf(answer).value("echo", 0), 7);
}

TEST_F(TransportTest, continuesOnlyForABodyWithinTheLimit)
{
    RawHttpClient raw;
    ASSERT_TRUE(raw.connect(server().port()));
    // The head goes out alone. The ten bytes of {"echo":5} follow only after the 100 has been
    // read, so a server that waited silently for the body would fail at the first read.
    ASSERT_TRUE(raw.send(head("Expect: 100-continue\r\nContent-Length: 10\r\n")));
    EXPECT_EQ(raw.read(20s).status, 100);
    ASSERT_TRUE(raw.send(R"({"echo":5})"));
    const RawHttpClient::Answer answer = raw.read(20s);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(bodyOf(answer).value("echo", 0), 5);
}

TEST_F(TransportTest, cutsAChunkedBodyAtTheLimit)
{
    // One chunk of 1 MiB: 100000 is its size in hex. The content is spaces, which JSON allows
    // between tokens, so the 9 MiB body below is still valid JSON and can be refused for its size
    // alone.
    const std::string chunk = std::string("100000\r\n") + std::string(0x100000, ' ') + "\r\n";
    {
        SCOPED_TRACE("9 MiB");
        RawHttpClient raw;
        ASSERT_TRUE(raw.connect(server().port()));
        ASSERT_TRUE(raw.send(head("Transfer-Encoding: chunked\r\n") + "1\r\n{\r\n"));
        // Nine chunks pass the 8 MiB limit by one, yet are few enough to be sent in full, so the
        // 413 can be read afterwards.
        for (int i = 0; i < 9; ++i)
            ASSERT_TRUE(raw.send(chunk));
        // Not asserted: the server may have answered and closed before the end of the body is
        // sent.
        raw.send("1\r\n}\r\n0\r\n\r\n");
        const RawHttpClient::Answer answer = raw.read(30s);
        EXPECT_EQ(answer.status, 413);
        EXPECT_EQ(bodyOf(answer)["error"].value("code", ""), "too_large");
    }
    {
        // The server stops reading soon after the limit: it never takes the whole stream in.
        SCOPED_TRACE("256 MiB");
        RawHttpClient raw;
        ASSERT_TRUE(raw.connect(server().port()));
        ASSERT_TRUE(raw.send(head("Transfer-Encoding: chunked\r\n")));
        int sent = 0;
        // Ends when a send fails, which happens once the server no longer takes the stream.
        // Reaching 256 would mean that it had read everything to the end.
        while (sent < 256 && raw.send(chunk))
            ++sent;
        EXPECT_LT(sent, 256) << "the server read all of the body";
    }
    RawHttpClient normal;
    ASSERT_TRUE(normal.connect(server().port()));
    ASSERT_TRUE(normal.send(pingRequest(1)));
    EXPECT_EQ(normal.read(20s).status, 200);
}

TEST_F(TransportTest, answersPipelinedRequestsInOrder)
{
    RawHttpClient raw;
    ASSERT_TRUE(raw.connect(server().port()));
    // The middle one goes to a database thread; the others are answered without one.
    const std::string call = RawHttpClient::post(
        "/call", R"({"object":"VLR18000.rdmCustProd","method":"getTiposCusto","args":[]})");
    // All three go out in one write, before any answer is read. The second has no session and so
    // gets 401; the echoes 1 and 3 show that the third did not overtake it.
    ASSERT_TRUE(raw.send(pingRequest(1) + call + pingRequest(3)));
    const RawHttpClient::Answer first = raw.read(20s);
    const RawHttpClient::Answer second = raw.read(20s);
    const RawHttpClient::Answer third = raw.read(20s);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(bodyOf(first).value("echo", 0), 1);
    EXPECT_EQ(second.status, 401) << second.body;
    EXPECT_EQ(third.status, 200);
    EXPECT_EQ(bodyOf(third).value("echo", 0), 3);
}

TEST_F(TransportTest, slowAndIdleConnectionsDoNotShutOutOthers)
{
    // Together 320 connections are held while only four database threads exist. These 256 have
    // begun a head and never finish it; the idle ones send nothing at all.
    std::vector<std::unique_ptr<RawHttpClient>> trickling;
    std::vector<std::unique_ptr<RawHttpClient>> idle;
    for (int i = 0; i < 256; ++i) {
        trickling.push_back(std::make_unique<RawHttpClient>());
        // The slow, the idle and the normal clients use different loopback addresses, so the
        // server counts them apart.
        ASSERT_TRUE(trickling.back()->connect(server().port(), "127.0.0.2"));
        trickling.back()->send("POST /ping HTTP/1.1\r\n");
    }
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<RawHttpClient>());
        ASSERT_TRUE(idle.back()->connect(server().port(), "127.0.0.3"));
    }
    // Ends the trickling thread. The checks made while it runs are EXPECT and not ASSERT:
    // returning before the join would destroy a running std::thread and end the whole program.
    std::atomic<bool> done {false};
    std::thread trickle([&] {
        while (!done) {
            // While this thread runs it is the sole user of these clients; the main thread talks
            // through its own.
            for (auto &client : trickling)
                client->send("X-Slow: 1\r\n");
            // About one line a second, slept in steps of 100 ms so that the join does not have to
            // wait out a full second.
            for (int i = 0; i < 10 && !done; ++i)
                std::this_thread::sleep_for(100ms);
        }
    });

    const HttpAnswer ping = client().postJson("/ping", {{"echo", 2}});
    EXPECT_EQ(ping.status, 200) << describe(ping).toStdString();
    const QString token = loginAs(QStringLiteral("ADMIN"));
    // After a ping and a login, a call that reads from the database, so the whole way through the
    // server is tried while the others hold their connections.
    const HttpAnswer months =
        client().release(token, QStringLiteral("getMesCard"), {text("0100"), text("T"), text("T")});
    EXPECT_EQ(months.status, 200) << describe(months).toStdString();
    EXPECT_EQ(resultCode(months), 0);
    done = true;
    trickle.join();
}

// Progress is counted, not timed: while the first client makes its calls, every other one has
// its calls answered too, however slow the machine.
TEST_F(TransportTest, keptAliveClientsAllMakeProgress)
{
    constexpr int clients = 16;
    constexpr int callsEach = 40;
    QStringList tokens;
    // All the sessions are made before the first thread starts, so the logins take no part in the
    // race.
    for (int i = 0; i < clients; ++i)
        tokens << loginAs(QStringLiteral("ADMIN"));
    // Atomic because the thread that finishes first reads the counts of the others while they are
    // still rising.
    std::vector<std::atomic<int>> completed(clients);
    // Needs no atomic: each thread writes its own element and the main thread reads them after the
    // join.
    std::vector<int> failed(clients, 0);
    // Filled once, by the first client to finish; -1 marks that no snapshot was taken.
    std::vector<int> completedWhenFirstFinished(clients, -1);
    std::atomic<bool> firstFinished = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            ServerClient own(server());
            for (int call = 0; call < callsEach; ++call) {
                const HttpAnswer answer =
                    own.call(tokens[i], costObject, QStringLiteral("getTiposCusto"), {});
                if (answer.status == 200)
                    ++completed[size_t(i)];
                else
                    ++failed[size_t(i)];
            }
            // exchange returns the old value, so exactly one thread sees false and takes the
            // snapshot, even if two finish together. At that moment its own count plus its
            // failures is 40.
            if (!firstFinished.exchange(true)) {
                for (int other = 0; other < clients; ++other)
                    completedWhenFirstFinished[size_t(other)] = completed[size_t(other)];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    for (int i = 0; i < clients; ++i) {
        // One answered call is enough: the test asks that nobody is starved, not that the 16
        // clients get equal shares.
        EXPECT_GT(completedWhenFirstFinished[size_t(i)], 0)
            << "client " << i << " had no call answered while another made all its calls";
        EXPECT_EQ(completed[size_t(i)], callsEach) << "client " << i;
        EXPECT_EQ(failed[size_t(i)], 0) << "client " << i;
    }
}

TEST_F(TransportTest, aSecondServerOnThePortFailsClearly)
{
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    // The same host and port as the fixture's server, which is still running, so binding must
    // fail.
    second.start(AppServerProcess::serverBinary(),
                 {QStringLiteral("--listen"), server().host(), QStringLiteral("--port"),
                  QString::number(server().port()), QStringLiteral("--db"),
                  server().databasePath()});
    ASSERT_TRUE(second.waitForStarted(10000));
    // The second server has to end by itself. If it does not, it is killed and waited for before
    // the test fails, so that it is not left running.
    if (!second.waitForFinished(30000)) {
        second.kill();
        second.waitForFinished();
        FAIL() << "the second server kept running on a port in use";
    }
    const QString output = QString::fromLocal8Bit(second.readAll());
    EXPECT_NE(second.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("address in use"))) << output.toStdString();
    // Reporting that it listens and failing afterwards would mislead whoever reads the output.
    EXPECT_FALSE(output.contains(QStringLiteral("listening on"))) << output.toStdString();
    // The first one serves on.
    EXPECT_EQ(client().postJson("/ping", json::object()).status, 200);
}

// Short limits, so that the waits they cut are seen within the test.
class TransportTimeoutTest : public ServerTest
{
protected:
    // The keep-alive limit is given through a configuration file and the header limit as an
    // argument, both one second. The file is written here because it must exist before the server
    // reads it.
    TransportTimeoutTest()
    {
        QFile ini(m_dir.filePath(QStringLiteral("server.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[server]\nkeep_alive_timeout=1\n");
    }

    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        options.extraServeArguments = {QStringLiteral("--header-timeout"), QStringLiteral("1"),
                                       QStringLiteral("--config"),
                                       m_dir.filePath(QStringLiteral("server.ini"))};
        return options;
    }

private:
    // Declared in the fixture so that the file lives as long as the server that was started with
    // it.
    QTemporaryDir m_dir;
};

TEST_F(TransportTimeoutTest, closesAHeadNotCompleteInTime)
{
    RawHttpClient raw;
    ASSERT_TRUE(raw.connect(server().port()));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(raw.send("POST /ping HTTP/1.1\r\n"));
    bool closed = false;
    // waitClosed doubles as the pause between lines. A field arrives about every 200 ms, so the
    // connection is never quiet for a whole second: it is closed because the head as a whole takes
    // too long, not because of silence.
    while (!closed && std::chrono::steady_clock::now() - started < 20s) {
        raw.send("X-Slow: 1\r\n");
        closed = raw.waitClosed(200ms);
    }
    EXPECT_TRUE(closed) << "a trickling head kept its connection";
    // The limit is one second; 100 ms are allowed for clocks and for the time at which the server
    // began to count. An instant close would not be a timeout and fails here.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);
}

TEST_F(TransportTimeoutTest, closesAnIdleKeptAliveConnection)
{
    RawHttpClient raw;
    ASSERT_TRUE(raw.connect(server().port()));
    ASSERT_TRUE(raw.send(pingRequest(1)));
    ASSERT_EQ(raw.read(20s).status, 200);
    // Taken after the answer has been read, as the idle time begins there and not at the connect.
    const auto answered = std::chrono::steady_clock::now();
    EXPECT_TRUE(raw.waitClosed(20s)) << "an idle connection stayed open";
    EXPECT_GE(std::chrono::steady_clock::now() - answered, 900ms);
}

class ConnectionCapTest : public ServerTest
{
protected:
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        options.extraServeArguments = {QStringLiteral("--max-connections-per-address"),
                                       QStringLiteral("4")};
        return options;
    }
};

TEST_F(ConnectionCapTest, refusesConnectionsOverTheAddressCapWith503)
{
    // Keeps the four connections open; they send nothing and still count against the cap of four.
    std::vector<std::unique_ptr<RawHttpClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawHttpClient>());
        ASSERT_TRUE(held.back()->connect(server().port(), "127.0.0.2"));
    }
    RawHttpClient over;
    ASSERT_TRUE(over.connect(server().port(), "127.0.0.2"));
    ASSERT_TRUE(over.send(pingRequest(1)));
    RawHttpClient::Answer refused = over.read(20s);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.headers["retry-after"], "2");
    EXPECT_EQ(bodyOf(refused)["error"].value("code", ""), "busy");
    // The refused connection must not linger, or connections over the cap would hold resources all
    // the same.
    EXPECT_TRUE(over.waitClosed(10s));

    // Another address is served meanwhile, and the capped one once it closes a connection.
    RawHttpClient other;
    ASSERT_TRUE(other.connect(server().port(), "127.0.0.1"));
    ASSERT_TRUE(other.send(pingRequest(2)));
    EXPECT_EQ(other.read(20s).status, 200);
    // Destroying the client drops its connection and frees one place.
    held.pop_back();
    int status = 0;
    // The server learns of the close at its own pace, so the address is tried again every 100 ms,
    // up to 50 times. Each try uses a new connection, which goes away at the end of its round.
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        std::this_thread::sleep_for(100ms);
        RawHttpClient again;
        ASSERT_TRUE(again.connect(server().port(), "127.0.0.2"));
        again.send(pingRequest(3));
        status = again.read(20s).status;
    }
    EXPECT_EQ(status, 200);
}

class OverloadTest : public ServerTest
{
protected:
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        // One database thread and one waiting place, so a third login at the same time has nowhere
        // to go.
        options.extraServeArguments = {QStringLiteral("--threads"), QStringLiteral("1"),
                                       QStringLiteral("--queue-limit"), QStringLiteral("1")};
        return options;
    }
};

TEST_F(OverloadTest, answers503WithRetryAfterWhenTheDatabaseThreadsAreBusy)
{
    // Each login hashes a password for tens of milliseconds on the one database thread. Each
    // names another operator, so that no name reaches its back-off. A loaded machine may serve
    // one burst as fast as it arrives, so bursts are repeated, each from an address of its own
    // so that the address's back-off never counts.
    int busy = 0;
    // Stops after the first burst that met a 503, so busy counts the refusals of one burst and not
    // a sum over several.
    for (int burst = 1; burst <= 5 && busy == 0; ++burst) {
        SCOPED_TRACE("burst " + std::to_string(burst));
        const std::string source = "127.0.1." + std::to_string(burst);
        std::vector<std::unique_ptr<RawHttpClient>> clients;
        // All twelve connect before the first login is sent, so that the requests arrive close
        // together and the queue can fill.
        for (int i = 0; i < 12; ++i) {
            clients.push_back(std::make_unique<RawHttpClient>());
            ASSERT_TRUE(clients.back()->connect(server().port(), source));
        }
        for (std::size_t i = 0; i < clients.size(); ++i)
            ASSERT_TRUE(clients[i]->send(RawHttpClient::post(
                "/login",
                json {{"operator", "GUESS" + std::to_string(burst) + "_" + std::to_string(i)},
                      {"password", "wrong-password"}}
                    .dump())));
        // Every answer is awaited, so a burst is finished before the next one starts. Each login
        // ends in one of two ways: refused as busy, or worked through and answered 401 for its
        // unknown operator.
        for (auto &raw : clients) {
            RawHttpClient::Answer answer = raw->read(60s);
            if (answer.status == 503) {
                ++busy;
                EXPECT_EQ(answer.headers["retry-after"], "2");
                EXPECT_EQ(bodyOf(answer)["error"].value("code", ""), "busy");
            } else {
                EXPECT_EQ(answer.status, 401) << answer.body;
            }
        }
        // The queued one is always answered; the worker may not yet have taken the first.
        EXPECT_LE(busy, 11);
    }
    EXPECT_GE(busy, 1);
    EXPECT_EQ(client().postJson("/ping", json::object()).status, 200);
}

TEST_F(TransportTest, refusesOverLongFieldsInTheHeadAndTheTrailerAndServesOn)
{
    // The names and values here are several times the 20000 characters that the last case shows to
    // be too long already, so these cases go far beyond the limit rather than just past it.
    const std::string longName(65536, 'n');
    const std::string longValue(65535, 'a');
    std::string manyFields;
    // Short fields in great number: no single one is long, but from "X-0: b" to "X-9999: b" they
    // add up to more than 100,000 bytes.
    for (int i = 0; i < 10000; ++i)
        manyFields += "X-" + std::to_string(i) + ": b\r\n";
    // Ends right after the line of the last chunk, so whatever is appended is read as trailer
    // fields. Each case adds the empty line that closes the trailer.
    const std::string chunked = head("Transfer-Encoding: chunked\r\n") + "2\r\n{}\r\n0\r\n";
    struct Case
    {
        const char *name;
        std::string request;
    };
    const Case cases[] = {
        {"name in the head", head(longName + ": x\r\nContent-Length: 2\r\n") + "{}"},
        {"value in the head", head("X: " + longValue + "\r\nContent-Length: 2\r\n") + "{}"},
        {"count in the head", head(manyFields + "Content-Length: 2\r\n") + "{}"},
        {"name in the trailer", chunked + longName + ": x\r\n\r\n"},
        {"value in the trailer", chunked + "X: " + longValue + "\r\n\r\n"},
        {"count in the trailer", chunked + manyFields + "\r\n"},
        {"trailer over the head's limit", chunked + "X: " + std::string(20000, 'a') + "\r\n\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpClient raw;
        ASSERT_TRUE(raw.connect(server().port()));
        // Not asserted, because the server may refuse and close while the request is still on its
        // way.
        raw.send(c.request);
        const RawHttpClient::Answer answer = raw.read(20s);
        EXPECT_EQ(answer.status, 431) << answer.body;
        const json body = bodyOf(answer);
        EXPECT_TRUE(body.is_object() && body.value("ok", true) == false) << answer.body;
        EXPECT_TRUE(raw.waitClosed(10s)) << "the connection stayed open";

        // Checked after every case and on a new connection, so a crash is pinned to the request
        // that caused it.
        RawHttpClient after;
        ASSERT_TRUE(after.connect(server().port())) << "the server is down";
        ASSERT_TRUE(after.send(pingRequest(9)));
        EXPECT_EQ(after.read(20s).status, 200);
    }
    // A trailer within the limit is no fault.
    RawHttpClient small;
    ASSERT_TRUE(small.connect(server().port()));
    // The same body with a short trailer: what was refused above is the size, not the trailer as
    // such.
    ASSERT_TRUE(small.send(chunked + "X-Check: 1\r\n\r\n"));
    EXPECT_EQ(small.read(20s).status, 200);
}

namespace {

// The peak resident memory of a process, from /proc.
qint64 peakResidentBytes(qint64 pid)
{
    // The line wanted looks like "VmHWM: 12345 kB". The label's six characters are dropped and the
    // first word left is the number, so 12345 gives 12345 * 1024 bytes. A file that cannot be
    // opened or lacks the line gives -1.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLongLong() * 1024;
    }
    return -1;
}

} // namespace

TEST_F(TransportTest, countsChunkExtensionsAgainstTheBodyLimit)
{
    RawHttpClient raw;
    ASSERT_TRUE(raw.connect(server().port()));
    ASSERT_TRUE(raw.send(head("Transfer-Encoding: chunked\r\n")));
    // 300 chunks of one byte, each with 30,000 bytes of extension: 9 MB on the wire.
    const std::string chunk = "1;e=" + std::string(30000, 'x') + "\r\n \r\n";
    // A chunk is 30,009 bytes in all, so 300 make 9,002,700, more than the 8,388,608 of the limit,
    // while the data they carry is just 300 bytes. A server that counted data alone would answer
    // 200. The loop ends early if the server stops reading.
    for (int i = 0; i < 300 && raw.send(chunk); ++i) { }
    raw.send("0\r\n\r\n");
    const RawHttpClient::Answer answer = raw.read(30s);
    EXPECT_EQ(answer.status, 413) << answer.body;
    EXPECT_TRUE(raw.waitClosed(10s));
}

TEST_F(TransportTest, memoryStaysWithinTheLimitsUnderHugeExtensionsAndTrailers)
{
    const qint64 pid = server().processId();
    // The kernel's peak never falls during the life of a process, so the difference taken at the
    // end is how much this test raised it, even if the memory has been freed by then.
    const qint64 before = peakResidentBytes(pid);
    // Also catches the -1 of a peak that could not be read.
    ASSERT_GT(before, 0);
    const std::string piece(1024 * 1024, 'a');
    std::vector<std::thread> senders;
    std::atomic<int> answered {0};
    for (int i = 0; i < 4; ++i) {
        // i is copied, since the loop changes it while the threads run. Odd numbers send the
        // endless chunk line, even ones the endless trailer.
        senders.emplace_back([&, i] {
            RawHttpClient raw;
            if (!raw.connect(server().port()))
                return;
            // Half send one chunk line of 64 MiB of extension, half a trailer of 64 MiB.
            raw.send(head("Transfer-Encoding: chunked\r\n")
                     + (i % 2 ? std::string("1;e=") : std::string("2\r\n{}\r\n0\r\nX: ")));
            // 64 pieces of 1 MiB, or fewer if the server stops taking them, which ends the loop.
            for (int sent = 0; sent < 64 && raw.send(piece); ++sent) { }
            const int status = raw.read(20s).status;
            // Either refusal will do: one part of the input counts as body, the other as header
            // fields.
            if (status == 413 || status == 431)
                ++answered;
        });
    }
    for (std::thread &sender : senders)
        sender.join();
    // The four senders offer up to 256 MiB together, but the peak may rise by less than 4 * 9 = 36
    // MiB: a body of 8 MiB and 1 MiB of slack for each connection.
    const qint64 grown = peakResidentBytes(pid) - before;
    // Each connection may hold its read buffer and at most a body of the limit (8 MiB).
    EXPECT_LT(grown, 4 * 9 * 1024 * 1024) << "the server grew by " << grown << " bytes";
    EXPECT_EQ(answered, 4);
    EXPECT_EQ(client().postJson("/ping", json::object()).status, 200);
}

class ConnectionTotalTest : public ServerTest
{
protected:
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        // The total is three times the cap of one address, so a single address cannot use it up as
        // long as its refused connections are not counted.
        options.extraServeArguments = {QStringLiteral("--max-connections"), QStringLiteral("12"),
                                       QStringLiteral("--max-connections-per-address"),
                                       QStringLiteral("4")};
        return options;
    }
};

TEST_F(ConnectionTotalTest, oneAddressOverItsCapNeitherWaitsNorFillsTheTotal)
{
    std::vector<std::unique_ptr<RawHttpClient>> flood;
    // Four of the 40 are within the cap and 36 over it. If those waited or counted towards the
    // total of 12, the pings from the other address below would find no place.
    for (int i = 0; i < 40; ++i) {
        flood.push_back(std::make_unique<RawHttpClient>());
        ASSERT_TRUE(flood.back()->connect(server().port(), "127.0.0.2"));
    }
    // Those over the cap are answered without sending anything.
    RawHttpClient::Answer refused = flood.back()->read(5s);
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.headers["retry-after"], "2");
    // Five pings one after another, each on a new connection, so that one lucky place is not
    // enough to pass.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE("ping " + std::to_string(i));
        RawHttpClient other;
        ASSERT_TRUE(other.connect(server().port(), "127.0.0.3"));
        ASSERT_TRUE(other.send(pingRequest(i)));
        EXPECT_EQ(other.read(10s).status, 200);
    }
}

TEST_F(TransportTest, needsOneHostAndAcceptsTheAbsoluteForm)
{
    const std::string body = R"({"echo":4})";
    // Contains the empty line that ends the head, so it has to be the last field before the body.
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    struct Case
    {
        const char *name;
        std::string request;
        int status;
    };
    // HTTP/1.1 must name exactly one well-formed host, while 1.0 may leave it out. In the absolute
    // form the path is taken from the URL: the scheme may be in capitals, and neither the port nor
    // the query keeps it from reaching /ping.
    const Case cases[] = {
        {"no host", "POST /ping HTTP/1.1\r\n" + length + body, 400},
        {"two hosts", "POST /ping HTTP/1.1\r\nHost: a\r\nHost: b\r\n" + length + body, 400},
        {"a host with a space", "POST /ping HTTP/1.1\r\nHost: a b\r\n" + length + body, 400},
        {"absolute form",
         "POST http://127.0.0.1/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length + body, 200},
        {"absolute form with port and query",
         "POST HTTP://127.0.0.1:8400/ping?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8400\r\n" + length + body,
         200},
        {"HTTP/1.0 without a host", "POST /ping HTTP/1.0\r\n" + length + body, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpClient raw;
        ASSERT_TRUE(raw.connect(server().port()));
        ASSERT_TRUE(raw.send(c.request));
        const RawHttpClient::Answer answer = raw.read(20s);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        const json parsed = bodyOf(answer);
        ASSERT_TRUE(parsed.is_object()) << answer.body;
        EXPECT_EQ(parsed.value("ok", false), c.status == 200);
        // The echo proves that the body was read correctly and not merely that the route was
        // found; a refused head ends its connection.
        if (c.status == 200)
            EXPECT_EQ(parsed.value("echo", 0), 4);
        else
            EXPECT_TRUE(raw.waitClosed(10s));
    }
}

// A second server on the fixture's database, started under a low open-files limit.
TEST_F(TransportTest, matchesItsCapsToTheOpenFilesLimit)
{
    QProcess limited;
    // Runs in the child process before the server program is loaded, so the limit binds that
    // server alone and not the test, which needs many descriptors itself.
    limited.setChildProcessModifier([] {
        // The soft limit is 128 and the hard one 512. The message expected below names 512, so the
        // server must have raised its soft limit as far as it may.
        const rlimit low {128, 512};
        ::setrlimit(RLIMIT_NOFILE, &low);
    });
    limited.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 again lets the system choose; the port has to be read from the output.
    limited.start(AppServerProcess::serverBinary(),
                  {QStringLiteral("--listen"), server().host(), QStringLiteral("--port"),
                   QStringLiteral("0"), QStringLiteral("--db"), server().databasePath()});
    ASSERT_TRUE(limited.waitForStarted(10000));
    QString output;
    // The line break belongs to the pattern: output arrives in pieces, and without it a port cut
    // off in the middle would match with its first digits.
    static const QRegularExpression listening(QStringLiteral("listening on [^:]+:(\\d+)\n"));
    QRegularExpressionMatch match;
    // The assignment in the condition tests all the output gathered so far before each wait, up to
    // 100 waits of 100 ms.
    for (int i = 0; i < 100 && !(match = listening.match(output)).hasMatch(); ++i) {
        limited.waitForReadyRead(100);
        output += QString::fromLocal8Bit(limited.readAll());
    }
    ASSERT_TRUE(match.hasMatch()) << output.toStdString();
    const int port = match.captured(1).toInt();
    EXPECT_TRUE(output.contains(QStringLiteral("the open-files limit (512) allows")))
        << output.toStdString();
    // 10000 is the cap this server starts from, as none is given on its command line; it has to
    // come down to what the descriptors allow.
    EXPECT_TRUE(output.contains(QStringLiteral("max_connections lowered from 10000 to")))
        << output.toStdString();

    // More connections than descriptors: those over the cap are closed at once, the server
    // never runs out, and it serves again as they go.
    std::vector<std::unique_ptr<RawHttpClient>> held;
    for (int i = 0; i < 600; ++i) {
        held.push_back(std::make_unique<RawHttpClient>());
        held.back()->connect(port, "127.0.0." + std::to_string(2 + i % 200));
    }
    // Drops all the connections at once. The server needs a moment to notice, hence the repeated
    // attempts below.
    held.clear();
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        RawHttpClient again;
        // A failed connect or send just leads to the next attempt; the status keeps its last value
        // and the check after the loop decides.
        if (again.connect(port) && again.send(pingRequest(5)))
            status = again.read(5s).status;
        if (status != 200)
            std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(status, 200);
    limited.terminate();
    // The server must end on the terminate request. Its output is complete after that, so the
    // search for "accept failed" covers the whole run.
    EXPECT_TRUE(limited.waitForFinished(15000));
    output += QString::fromLocal8Bit(limited.readAll());
    EXPECT_FALSE(output.contains(QStringLiteral("accept failed"))) << output.toStdString();
}

// Behind a balancer on 127.0.0.1: its X-Forwarded-For names the clients.
class TrustedProxyTest : public ServerTest
{
protected:
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        // The cap of 2 is below the number of connections that the balancer's address opens in
        // these tests, so counting by the connection's address would fail them.
        options.extraServeArguments = {
            QStringLiteral("--trusted-proxies"), QStringLiteral("127.0.0.1"),
            QStringLiteral("--max-connections-per-address"), QStringLiteral("2")};
        return options;
    }

    // Logins that fail, because the server's log then names the address it took for the client.
    static std::string wrongLogin(const std::string &forwardedFor)
    {
        return RawHttpClient::post("/login", R"({"operator":"ADMIN","password":"wrong-one"})",
                                   "X-Forwarded-For: " + forwardedFor + "\r\n");
    }
};

TEST_F(TrustedProxyTest, takesTheClientFromTheTrustedProxyOnly)
{
    RawHttpClient proxied;
    ASSERT_TRUE(proxied.connect(server().port(), "127.0.0.1"));
    ASSERT_TRUE(proxied.send(wrongLogin("6.6.6.6, 198.51.100.7")));
    EXPECT_EQ(proxied.read(20s).status, 401);
    RawHttpClient direct;
    ASSERT_TRUE(direct.connect(server().port(), "127.0.0.2"));
    ASSERT_TRUE(direct.send(wrongLogin("198.51.100.9")));
    EXPECT_EQ(direct.read(20s).status, 401);

    const QString log = server().serverLog();
    EXPECT_TRUE(log.contains(QStringLiteral("from 198.51.100.7"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("from 127.0.0.2"))) << log.toStdString();
    // The two addresses that were merely claimed must appear nowhere in the log, not even beside
    // the right one.
    EXPECT_FALSE(log.contains(QStringLiteral("6.6.6.6"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("198.51.100.9"))) << log.toStdString();
}

TEST_F(TrustedProxyTest, capsTheForwardedClientsNotTheProxy)
{
    // The proxy holds more connections than one address may, each for another client.
    std::vector<std::unique_ptr<RawHttpClient>> connections;
    // Six connections from the proxy's address, three times the cap, and all must be accepted.
    for (int i = 0; i < 6; ++i) {
        connections.push_back(std::make_unique<RawHttpClient>());
        ASSERT_TRUE(connections.back()->connect(server().port(), "127.0.0.1"));
    }
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("client " + std::to_string(i));
        ASSERT_TRUE(connections[size_t(i)]->send(
            RawHttpClient::post("/ping", json {{"echo", i}}.dump(),
                                "X-Forwarded-For: 198.51.100." + std::to_string(10 + i) + "\r\n")));
        const RawHttpClient::Answer answer = connections[size_t(i)]->read(20s);
        EXPECT_EQ(answer.status, 200) << answer.body;
    }
    // One client's requests in flight at once are capped like its connections: requests whose
    // heads are in and whose bodies are not yet sent hold their places.
    std::vector<std::unique_ptr<RawHttpClient>> one;
    int busy = 0;
    // Three requests for one client, one more than the cap. The body of two bytes is announced but
    // held back, so none of them can finish and free its place.
    for (int i = 0; i < 3; ++i) {
        one.push_back(std::make_unique<RawHttpClient>());
        ASSERT_TRUE(one.back()->connect(server().port(), "127.0.0.1"));
        ASSERT_TRUE(one.back()->send("POST /ping HTTP/1.1\r\nHost: a\r\nX-Forwarded-For: "
                                     "198.51.100.99\r\nContent-Length: 2\r\n\r\n"));
    }
    // The connections are served side by side, so any one of the three may be the one over the
    // cap: it is answered at once, the others wait for their bodies.
    RawHttpClient::Answer refused;
    int refusedIndex = -1;
    const auto until = std::chrono::steady_clock::now() + 20s;
    // Asks the three connections in turn, 50 ms each. A status of 0 means that nothing has come
    // yet, so the first other status marks the refused one; after 20 seconds the search gives up.
    while (refusedIndex < 0 && std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 3 && refusedIndex < 0; ++i) {
            refused = one[size_t(i)]->read(50ms);
            if (refused.status != 0)
                refusedIndex = i;
        }
    }
    // Adds 1 only for a 503; any other early answer, or none, leaves 0 and fails the next line.
    busy += refused.status == 503;
    EXPECT_EQ(busy, 1) << refused.status << refused.body;
    EXPECT_EQ(bodyOf(refused)["error"].value("code", ""), "busy");
    // The two requests that kept their places get their bodies now and must finish normally, so
    // the refusal cost the client one request and not the others.
    for (int i = 0; i < 3; ++i) {
        if (i == refusedIndex)
            continue;
        ASSERT_TRUE(one[size_t(i)]->send("{}"));
        EXPECT_EQ(one[size_t(i)]->read(10s).status, 200);
    }
}
