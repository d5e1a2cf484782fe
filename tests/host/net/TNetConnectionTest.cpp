/*
 * Checks how TNetConnection opens, sends calls, writes arguments back and reports failures, using
 * local servers in place of the real one. The fixture stores a known session token and aims a
 * closed connection at a FakeHttpServer, whose replies to /ping and /call a test can replace
 * through handlers. Opening goes through /ping and method calls through /call, so counting
 * requests per path shows what really left the connection. Failures must arrive as EHostError, and
 * failureOf turns them into text to compare. Tests for silent or garbled peers use a bare
 * QTcpServer instead.
 */
#include "FakeHttpServer.h"

#include "GuiTestFixture.h"

#include "context/LoginContext.h"
#include "errors/HostError.h"
#include "net/TNetConnection.h"

#include "core/VariantJson.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// The message of the EHostError an action raises; fails the test when it raises none.
template<class Action>
QString failureOf(Action action)
{
    try {
        action();
    } catch (const EHostError &error) {
        return error.message();
    }
    // ADD_FAILURE records the failure without leaving the function, so the caller goes on with an
    // empty message.
    ADD_FAILURE() << "no EHostError was raised";
    return QString();
}

// Builds the argument list a server would send back after changing its text parameters: ["a", 7]
// with suffix "+" becomes ["a+", 7]. Values that are not strings pass unchanged.
nlohmann::json textArgsWithSuffix(const nlohmann::json &args, const std::string &suffix)
{
    nlohmann::json changed = args;
    for (auto &arg : changed) {
        if (arg.is_string())
            arg = arg.get<std::string>() + suffix;
    }
    return changed;
}

class TNetConnectionTest : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        LoginContext context = loginContext();
        // Must be in the login context before the first call, as the connection itself is given no
        // token; the call test expects this value in the request.
        context.sessionToken = QStringLiteral("token-123");
        setLoginContext(context);
        connection.setServerName(QStringLiteral("CDP31400.rdmLibCardProd"));
        connection.setHost(QStringLiteral("127.0.0.1"));
        connection.setPort(server.port());
    }

    // Declared before the connection so that it is destroyed after it, and the connection never
    // outlives its server.
    FakeHttpServer server;
    TNetConnection connection;
};

TEST_F(TNetConnectionTest, BeforeConnectRunsAtEveryConnectBeforeTheConnectionOpens)
{
    FakeHttpServer second;
    QList<int> ports = {server.port(), second.port()};
    int runs = 0;
    // Takes away the fixture's usable port, so the open can succeed only with the port the handler
    // sets.
    connection.setPort(0);
    connection.setBeforeConnect([&](QObject *sender) {
        EXPECT_EQ(sender, &connection);
        EXPECT_FALSE(connection.Connected());
        // Gives the first server's port on the first run and the second's on the next. A third run
        // would read past the list, so the handler must run just twice.
        connection.setPort(ports[runs++]);
    });

    connection.Open();
    EXPECT_TRUE(connection.Connected());
    connection.Open(); // already open: no new connect
    connection.Close();
    EXPECT_FALSE(connection.Connected());
    connection.setConnected(true);

    // Two, though there were three requests to connect: the repeated Open on an open connection
    // does not count, while setConnected(true) after Close does.
    EXPECT_EQ(runs, 2);
    // The second connect went where the handler pointed it that time.
    EXPECT_EQ(server.requestsTo("/ping").size(), 1);
    EXPECT_EQ(second.requestsTo("/ping").size(), 1);
    connection.Close(); // before the second server goes away
}

TEST_F(TNetConnectionTest, AFailingBeforeConnectLeavesTheConnectionClosed)
{
    connection.setBeforeConnect(
        [](QObject *) { throw EHostError(QStringLiteral("sem servidor")); });
    EXPECT_EQ(failureOf([&] { connection.Open(); }), QStringLiteral("sem servidor"));
    EXPECT_FALSE(connection.Connected());
    // The handler runs before anything is sent, so its exception must prevent even the /ping.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TNetConnectionTest, CallSendsSessionObjectMethodAndArgumentsInOrder)
{
    connection.Open();
    QString byValue = QStringLiteral("T");
    connection.call(QStringLiteral("metodo"),
                    {byValue, qint32(7), 1.5, true, QDate(2026, 3, 1), Variant()});

    const QList<FakeHttpServer::Request> calls = server.requestsTo("/call");
    ASSERT_EQ(calls.size(), 1);
    const nlohmann::json &body = calls[0].body;
    EXPECT_EQ(body["session"], "token-123");
    EXPECT_EQ(body["object"], "CDP31400.rdmLibCardProd");
    EXPECT_EQ(body["method"], "metodo");
    // Text, booleans and null travel as plain JSON, while integers, floats and dates carry a type
    // tag. The date is a count of days from 30 December 1899: 1 January 2026 is day 46023, and 31
    // + 28 days later 1 March is 46082.
    const nlohmann::json expected = nlohmann::json::parse(
        R"(["T", {"int": 7}, {"float": 1.5}, true, {"date": 46082.0}, null])");
    EXPECT_EQ(body["args"], expected);
}

TEST_F(TNetConnectionTest, ByReferenceArgumentsAreWrittenBackAndByValueOnesAreNot)
{
    // The reply changes every text argument, including the one passed by value, so only the client
    // can decide which variables receive the new text.
    server.setHandler("/call", [](const FakeHttpServer::Request &request) {
        return FakeHttpServer::callAnswer(nullptr, textArgsWithSuffix(request.body["args"], "+"));
    });
    connection.Open();
    QString filiais = QStringLiteral("'0001'");
    QString servicos = QStringLiteral("T");
    QString central = QStringLiteral("0001");
    Variant variant(QStringLiteral("v"));

    connection.call(QStringLiteral("metodo"),
                    {central, byRef(filiais), byRef(servicos), byRef(variant)});

    EXPECT_EQ(filiais, QStringLiteral("'0001'+"));
    EXPECT_EQ(servicos, QStringLiteral("T+"));
    EXPECT_EQ(variant, Variant(QStringLiteral("v+")));
    EXPECT_EQ(central, QStringLiteral("0001"));
}

TEST_F(TNetConnectionTest, AClosedConnectionOpensItselfForACall)
{
    int runs = 0;
    // Sets no address, so the call's implicit open uses the host and port from the fixture.
    connection.setBeforeConnect([&](QObject *) { ++runs; });
    connection.call(QStringLiteral("metodo"), {});
    EXPECT_TRUE(connection.Connected());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(server.requestsTo("/call").size(), 1);
}

struct BadAnswer
{
    const char *name;
    int status;
    std::string body;
    const char *expected; // part of the failure's text
};

TEST_F(TNetConnectionTest, AnswersThatBreakTheProtocolRaiseAndWriteNothingBack)
{
    // A well-formed result with code 0 and no message, so that the cases built on it fail only for
    // their missing or wrong args.
    const std::string okResult = R"("result": {"array": [{"int": 0}, "", null]})";
    // The call sends two arguments, so "args" with one entry is too short. Positions in messages
    // count from 0: "argumento 1" is the second argument, the by-reference text that comes back as
    // an integer.
    const std::vector<BadAnswer> cases = {
        {"not JSON", 200, "<html>oops</html>", "não é um objeto JSON"},
        {"a JSON array", 200, "[1, 2]", "não é um objeto JSON"},
        {"no ok", 200, "{" + okResult + R"(, "args": ["a", "b"]})", "\"ok\""},
        {"ok false", 200, R"({"ok": false, "error": {"code": "x", "message": "Recusado."}})",
         "Recusado."},
        {"server error with text", 500, "Internal Server Error", "HTTP 500"},
        {"session refused", 401,
         R"({"ok": false, "error": {"code": "session", "message": "Sessão expirada."}})",
         "Sessão expirada."},
        {"no result", 200, R"({"ok": true, "args": ["a", "b"]})", "\"result\""},
        {"malformed result", 200, R"({"ok": true, "result": 5, "args": ["a", "b"]})",
         "Resposta inválida"},
        {"no args", 200, R"({"ok": true, )" + okResult + "}", "\"args\""},
        {"args too short", 200, R"({"ok": true, )" + okResult + R"(, "args": ["a"]})",
         "\"args\" tem 1"},
        {"text back as integer", 200,
         R"({"ok": true, )" + okResult + R"(, "args": ["a", {"int": 3}]})", "argumento 1"},
        {"malformed arg", 200, R"({"ok": true, )" + okResult + R"(, "args": ["a", {"x": 1}]})",
         "Resposta inválida"},
    };
    connection.Open();
    for (const BadAnswer &bad : cases) {
        SCOPED_TRACE(bad.name);
        // Holds bad by reference, which is valid only within this round; the next round or the
        // reset after the loop replaces the handler before another call is made.
        server.setHandler("/call", [&](const FakeHttpServer::Request &) {
            return FakeHttpServer::Reply {bad.status, bad.body};
        });
        QString byRef1 = QStringLiteral("antes");
        const QString message = failureOf([&] {
            connection.call(QStringLiteral("metodo"), {QStringLiteral("a"), byRef(byRef1)});
        });
        EXPECT_TRUE(message.contains(QString::fromUtf8(bad.expected))) << message.toStdString();
        // Several cases offer "b" for this argument, so an unchanged value shows that the whole
        // answer is checked before anything is written back.
        EXPECT_EQ(byRef1, QStringLiteral("antes"));
    }
    // The connection survives bad answers.
    server.setHandler("/call", FakeHttpServer::Handler());
    EXPECT_NO_THROW(connection.call(QStringLiteral("metodo"), {}));
}

struct ThrowCase
{
    const char *name;
    bool throwException;
    int code;
    bool raises;
};

TEST_F(TNetConnectionTest, ThrowExceptionDecidesWhoRaisesARefusalInTheResult)
{
    // The HTTP exchange and "ok" succeed in all four cases; the refusal is the non-zero code
    // inside the result. It becomes an exception only when throwException is on.
    const std::vector<ThrowCase> cases = {
        {"refusal, connection raises", true, 3, true},
        {"refusal, handed to the caller", false, 3, false},
        {"success, connection on", true, 0, false},
        {"success, connection off", false, 0, false},
    };
    connection.Open();
    for (const ThrowCase &c : cases) {
        SCOPED_TRACE(c.name);
        connection.setThrowException(c.throwException);
        server.setHandler("/call", [&](const FakeHttpServer::Request &request) {
            nlohmann::json code = nlohmann::json::object({{"int", c.code}});
            // The result is an array of code, message and payload: [3, "Mês fechado.", "x"] for a
            // refusal and [0, "", "x"] for success.
            nlohmann::json result = {
                {"array", nlohmann::json::array({code, c.code ? "Mês fechado." : "", "x"})}};
            nlohmann::json answer = {
                {"ok", true}, {"result", result}, {"args", request.body["args"]}};
            return FakeHttpServer::Reply {200, answer.dump()};
        });
        if (c.raises) {
            EXPECT_EQ(failureOf([&] { connection.call(QStringLiteral("m"), {}); }),
                      QStringLiteral("Mês fechado."));
        } else {
            const Variant raw = connection.call(QStringLiteral("m"), {});
            ASSERT_EQ(raw.type(), Variant::Type::Array);
            // With raising off, the caller gets the refusal code and the payload untouched and has
            // to check the code itself.
            EXPECT_EQ(raw.toArray().at(0).toInt(), c.code);
            EXPECT_EQ(raw.toArray().at(2), Variant(QStringLiteral("x")));
        }
    }
}

TEST_F(TNetConnectionTest, AnUnreachableServerGivesAClearErrorAndStaysClosed)
{
    // Listening on port 0 obtains a free port from the system; closing the probe leaves a port
    // number where nobody answers.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int freePort = probe.serverPort();
    probe.close();
    connection.setPort(freePort);

    const QString message = failureOf([&] { connection.Open(); });
    EXPECT_TRUE(message.contains(QStringLiteral("não está acessível"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::number(freePort)));
    EXPECT_FALSE(connection.Connected());
}

TEST_F(TNetConnectionTest, ASilentServerTimesOutWithAClearError)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> accepted;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            accepted.append(socket); // kept open, never answered
    });
    connection.setPort(silent.serverPort());
    // In milliseconds; the message expected below gives the same limit in seconds, 0.3.
    connection.setTimeout(300);

    const QString message = failureOf([&] { connection.Open(); });
    EXPECT_TRUE(message.contains(QStringLiteral("não respondeu em 0.3 s")))
        << message.toStdString();
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(accepted.isEmpty()); // the wait ran the event loop
}

TEST_F(TNetConnectionTest, ACallThatOutlastsTheTimeoutFailsAndTheNextOneWorks)
{
    server.setHandler("/call", [](const FakeHttpServer::Request &request) {
        // Only "lento" is held up, for 800 ms against a timeout of 200 ms, so the later "rapido"
        // can succeed with the same handler.
        if (request.body["method"] == "lento")
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        return FakeHttpServer::callAnswer(nullptr, request.body["args"]);
    });
    connection.Open();
    connection.setTimeout(200);
    const QString message = failureOf([&] { connection.call(QStringLiteral("lento"), {}); });
    EXPECT_TRUE(message.contains(QStringLiteral("não respondeu"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("lento")));

    // Leaves ample time for the next call even if the server is still busy with the first, which
    // may sleep for about 600 ms after the client gave up.
    connection.setTimeout(5000);
    EXPECT_NO_THROW(connection.call(QStringLiteral("rapido"), {}));
}

TEST_F(TNetConnectionTest, APeerThatSendsGarbageGivesAClearError)
{
    QTcpServer garbage;
    ASSERT_TRUE(garbage.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&garbage, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = garbage.nextPendingConnection()) {
            // Waits for the request before answering, so the garbage arrives as a reply to it. The
            // socket as context object ends the lambda's connection together with the socket.
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("\x01\x02 garbage\r\n\r\n");
                socket->disconnectFromHost();
            });
        }
    });
    connection.setPort(garbage.serverPort());

    const QString message = failureOf([&] { connection.Open(); });
    EXPECT_TRUE(message.contains(QStringLiteral("interrompida"))) << message.toStdString();
    EXPECT_FALSE(connection.Connected());
}

TEST_F(TNetConnectionTest, AnHttpServerThatIsNotTheApplicationServerIsRefusedAtConnect)
{
    server.setHandler("/ping", [](const FakeHttpServer::Request &) {
        // Status 200 alone must not count as a successful ping; the body has to be the application
        // server's own answer.
        return FakeHttpServer::Reply {200, "<html>It works!</html>"};
    });
    const QString message = failureOf([&] { connection.Open(); });
    EXPECT_TRUE(message.contains(QStringLiteral("Resposta inválida"))) << message.toStdString();
    EXPECT_FALSE(connection.Connected());
}

TEST_F(TNetConnectionTest, TheEventLoopRunsDuringACallAndASecondCallIsRefused)
{
    server.setHandler("/call", [](const FakeHttpServer::Request &request) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return FakeHttpServer::callAnswer(nullptr, request.body["args"]);
    });
    connection.Open();
    bool timerRan = false;
    bool busyInside = false;
    QString nested;
    // Fires at 50 ms, while the reply is held back for 300 ms, so the lambda runs inside the outer
    // call's wait.
    QTimer::singleShot(50, [&] {
        timerRan = true;
        busyInside = connection.busy();
        nested = failureOf([&] { connection.call(QStringLiteral("outro"), {}); });
        // Close must raise as well while a call is waiting, because failureOf fails the test when
        // nothing is raised.
        failureOf([&] { connection.Close(); });
    });

    connection.call(QStringLiteral("lento"), {});

    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(busyInside);
    EXPECT_TRUE(nested.contains(QStringLiteral("aguarda resposta"))) << nested.toStdString();
    EXPECT_FALSE(connection.busy());
    EXPECT_TRUE(connection.Connected());
    // The nested call was refused on the client side, so only the outer one reached the server.
    EXPECT_EQ(server.requestsTo("/call").size(), 1);
}

TEST_F(TNetConnectionTest, DeletingTheConnectionDuringACallEndsTheCallWithAnError)
{
    server.setHandler("/call", [](const FakeHttpServer::Request &request) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        return FakeHttpServer::callAnswer(nullptr, request.body["args"]);
    });
    // QPointer turns null when the object is deleted, which lets the test check the deletion
    // without touching freed memory.
    QPointer<TNetConnection> doomed = new TNetConnection;
    doomed->setServerName(QStringLiteral("X.Y"));
    doomed->setHost(QStringLiteral("127.0.0.1"));
    doomed->setPort(server.port());
    doomed->Open();
    // Deletes the connection while its own call is still waiting for the 500 ms reply. After the
    // wait, the call may use nothing of the object and can only raise.
    QTimer::singleShot(50, [&] { delete doomed.data(); });

    const QString message = failureOf([&] { doomed->call(QStringLiteral("lento"), {}); });
    EXPECT_TRUE(message.contains(QStringLiteral("destruída"))) << message.toStdString();
    EXPECT_TRUE(doomed.isNull());
}

} // namespace
