// The server's connection on any bytes a client may send, through a stream in memory: the parser
// with the server's limits, the framing checks, the dispatch and the answers. Whatever comes in,
// no failure escapes the connection and every byte that goes out is a sequence of whole HTTP
// answers with a status the server gives, each (but 100 Continue) a JSON object with "ok".

#include "FuzzSupport.h"

#include "appserver/ConnectionLimits.h"
#include "appserver/DatabaseConnections.h"
#include "appserver/HttpConnection.h"
#include "appserver/Log.h"
#include "appserver/RequestHandler.h"
#include "appserver/SchemaMigrations.h"
#include "appserver/ServerConfig.h"
#include "appserver/ServiceRegistry.h"
#include "appserver/SessionStore.h"
#include "appserver/TransportContext.h"
#include "appserver/WorkerPool.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <boost/asio/io_context.hpp>
#include <boost/beast/_experimental/test/stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <set>
#include <thread>

using FuzzStream = boost::beast::test::stream;

// No sockets and no timers in memory: the input's end is the client's close.
template<>
struct StreamTransport<FuzzStream>
{
    static std::string peerAddress(FuzzStream &) { return "192.0.2.1"; }
    static void expiresAfter(FuzzStream &, std::chrono::steady_clock::duration) { }
    static void shutdownSend(FuzzStream &stream) { stream.close(); }
    static void close(FuzzStream &stream) { stream.close(); }
};

#include "appserver/HttpConnectionImpl.h"

template class HttpConnection<FuzzStream>;

namespace {

struct Harness
{
    QTemporaryDir dir;
    ServerConfig config;
    std::unique_ptr<DatabaseConnections> connections;
    std::unique_ptr<SessionStore> sessions;
    ServiceRegistry registry;
    std::unique_ptr<RequestHandler> handler;
    std::unique_ptr<WorkerPool> pool;
};

Harness *g_harness = nullptr;

[[noreturn]] void fail(const char *what, const std::string &output)
{
    std::fprintf(stderr, "%s\n--- the server wrote:\n%.2000s\n", what, output.c_str());
    std::abort();
}

// The answers the server wrote, one after the other, up to the end of its output.
void checkAnswers(const std::string &output)
{
    namespace http = boost::beast::http;
    static const std::set<unsigned> statuses = {100, 200, 400, 401, 403, 404, 405,
                                                413, 417, 429, 431, 500, 501, 503};
    std::string_view rest(output);
    while (!rest.empty()) {
        http::response_parser<http::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        boost::beast::error_code error;
        std::size_t used = 0;
        while (!error && !parser.is_done() && used < rest.size())
            used += parser.put(boost::asio::buffer(rest.data() + used, rest.size() - used), error);
        if (error || !parser.is_done())
            fail("the server wrote something that is not a whole HTTP answer", output);
        rest.remove_prefix(used);
        const auto &answer = parser.get();
        if (!statuses.count(answer.result_int()))
            fail("the server answered with a status it never gives", output);
        if (answer.result_int() == 100)
            continue;
        const nlohmann::json body = nlohmann::json::parse(answer.body(), nullptr, false);
        if (!body.is_object() || !body.contains("ok") || !body["ok"].is_boolean()
            || body["ok"].get<bool>() != (answer.result_int() == 200))
            fail("an answer's body is not the protocol's JSON", output);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    Log::setLevel(LogLevel::Error);
    g_harness = new Harness;
    DatabaseSettings settings;
    settings.path = g_harness->dir.filePath(QStringLiteral("fuzz.db"));
    g_harness->connections = std::make_unique<DatabaseConnections>(settings);
    SchemaMigrations::migrate(g_harness->connections->forCurrentThread());
    g_harness->sessions = std::make_unique<SessionStore>(3600, minimumPasswordIterations);
    g_harness->handler = std::make_unique<RequestHandler>(
        *g_harness->connections, *g_harness->sessions, g_harness->registry);
    g_harness->pool = std::make_unique<WorkerPool>(1, 4);
    // The fuzzer ends with exit(): the database thread must be gone before the statics are.
    std::atexit([] { g_harness->pool->stop(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    boost::asio::io_context io;
    TransportContext context {g_harness->config, *g_harness->handler, *g_harness->pool,
                              ConnectionLimits(8, 8)};
    // The stream's peer is a trusted proxy, so that X-Forwarded-For is read too.
    QString unused;
    context.proxies.parse({QStringLiteral("192.0.2.0/24")}, unused);
    FuzzStream server(io);
    FuzzStream client(io);
    server.connect(client);
    server.append(bytesView(data, size));
    server.close_remote(); // the client's end of sending, once everything is read
    ConnectionLimits::Admission admission;
    auto ticket = context.limits.admit("192.0.2.1", admission);
    auto connection = std::make_shared<HttpConnection<FuzzStream>>(std::move(server), context,
                                                                   std::move(ticket), false);
    connection->start(1);
    connection.reset();
    io.run();
    // The database thread may still be destroying the connection, which uses the context: a
    // job after it runs once it is done.
    for (;;) {
        std::promise<void> passed;
        std::future<void> done = passed.get_future();
        if (g_harness->pool->tryPost([&passed] { passed.set_value(); })) {
            done.wait();
            break;
        }
        std::this_thread::yield();
    }
    if (context.connectionFailures > 0)
        fail("a failure escaped the connection's handlers", std::string(client.str()));
    checkAnswers(std::string(client.str()));
    return 0;
}
