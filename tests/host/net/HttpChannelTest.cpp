// The connection's own HTTP client against peers that frame their answers in every way HTTP
// allows, and against ones that trickle: the whole exchange has one deadline.

#include "ScriptedHttpPeer.h"

#include "GuiTestFixture.h"

#include "context/LoginContext.h"
#include "errors/HostError.h"
#include "net/TNetConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Returns the message of a failed Open, or an empty string when it succeeded. Exceptions other
// than EHostError pass through.
QString failureOf(TNetConnection &connection)
{
    try {
        connection.Open();
    } catch (const EHostError &error) {
        return error.message();
    }
    return QString();
}

class HttpChannelTest : public GuiTestFixture
{
protected:
    // No port is set here, since every peer brings its own.
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        connection.setServerName(QStringLiteral("CDP31400.rdmLibCardProd"));
        connection.setHost(QStringLiteral("127.0.0.1"));
    }

    TNetConnection connection;
};

TEST_F(HttpChannelTest, readsEveryFramingOfAnAnswer)
{
    struct Case
    {
        const char *name;
        std::string answer;
        // Needed for the answer without a length, whose body ends only when the peer closes.
        bool closeAfter;
    };
    // Every row carries the same 11-byte body. In the chunked one, size 4 with an extension to be
    // ignored gives {"ok and size 7 gives the rest, 4 + 7 = 11; the trailer after the 0 chunk must
    // be read past too.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}", false},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=1\r\n{\"ok\r\n"
         "7\r\n\":true}\r\n0\r\nX-Trailer: 1\r\n\r\n",
         false},
        {"interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}",
         false},
        {"until the end", "HTTP/1.0 200 OK\r\n\r\n{\"ok\":true}", true},
        {"byte by byte", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpPeer peer(
            {c.answer, std::string(c.name) == "byte by byte" ? 1u : 0u, 0ms, c.closeAfter});
        connection.setPort(peer.port());
        EXPECT_EQ(failureOf(connection), QString());
        EXPECT_TRUE(connection.Connected());
        // The same connection object serves the next case, which has to open afresh on another
        // port.
        connection.Close();
    }
}

TEST_F(HttpChannelTest, aKeptAliveConnectionTheServerClosedIsReplacedForTheNextCall)
{
    // Framed by length and not announced as the last, yet the peer closes after each answer,
    // as a server does at its idle limit.
    const std::string body = R"({"ok":true,"result":null,"args":[]})";
    ScriptedHttpPeer peer(
        {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, 0,
         0ms, true});
    connection.setPort(peer.port());
    ASSERT_EQ(failureOf(connection), QString());
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        // Let the peer's close arrive before the next request goes out.
        std::this_thread::sleep_for(50ms);
        EXPECT_NO_THROW(connection.call(QStringLiteral("metodo"), {}));
    }
    // One request from Open and one from each of the two calls: the reconnects neither lose a
    // request nor send one twice.
    EXPECT_EQ(peer.requests(), 3);
    EXPECT_TRUE(connection.Connected());
}

TEST_F(HttpChannelTest, refusesMalformedAnswers)
{
    // In order: two lengths that disagree, an unsupported transfer coding, a chunk size that is
    // not hexadecimal, a status that is not a number, a greeting that is not HTTP, and a body that
    // ends 9 bytes short of its 20.
    const std::string answers[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: 11\r\nContent-Length: 12\r\n\r\n{\"ok\":true}",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n{\"ok\":true}",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
        "HTTP/1.1 2x0 OK\r\nContent-Length: 11\r\n\r\n{\"ok\":true}",
        "SSH-2.0-OpenSSH_9.2\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n{\"ok\":true}",
    };
    for (const std::string &answer : answers) {
        SCOPED_TRACE(answer);
        // The peer closes after answering, so the short body ends in a broken exchange rather than
        // in a timeout.
        ScriptedHttpPeer peer({answer, 0, 0ms, true});
        connection.setPort(peer.port());
        const QString message = failureOf(connection);
        EXPECT_TRUE(message.contains(QStringLiteral("interrompida"))) << message.toStdString();
        EXPECT_FALSE(connection.Connected());
    }
}

TEST_F(HttpChannelTest, aTricklingAnswerEndsAtTheDeadline)
{
    // Each piece comes well within any per-read timeout; the whole would take 20 s.
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 200\r\n\r\n";
    // The head is 40 bytes and the body 200. At one byte every 100 ms, about 5 bytes of the head
    // are out after 500 ms. The second script has the head out at once and then sends 4 bytes at a
    // time, so the deadline falls inside the body.
    const std::string answer = head + std::string(200, ' ');
    const struct
    {
        const char *name;
        ScriptedHttpPeer::Script script;
        bool headSent; // the whole head was out before the deadline
    } cases[] = {
        {"trickling head", {answer, 1, 100ms, false, 0}, false},
        {"trickling body", {answer, 4, 100ms, false, head.size()}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpPeer peer(c.script);
        connection.setPort(peer.port());
        // In milliseconds; the failure text gives it as 0.5 s.
        connection.setTimeout(500);
        const auto started = std::chrono::steady_clock::now();
        const QString message = failureOf(connection);
        const auto elapsed = std::chrono::steady_clock::now() - started;
        EXPECT_TRUE(message.contains(QStringLiteral("não respondeu em 0.5 s")))
            << message.toStdString();
        // Slightly under 500 ms to allow for timer granularity, while the upper bound leaves room
        // for a loaded machine.
        EXPECT_GE(elapsed, 450ms);
        EXPECT_LT(elapsed, 10s);
        EXPECT_FALSE(connection.Connected());
        // Confirms that the deadline struck in the intended phase, head or body.
        EXPECT_EQ(peer.sentBytes() >= head.size(), c.headSent) << peer.sentBytes();
        // The trickled body alone would take about 5 s, 50 pieces at 100 ms, which is still under
        // the 10 s bound; the unsent bytes are what prove the early end.
        EXPECT_LT(peer.sentBytes(), answer.size());
    }
}

} // namespace
