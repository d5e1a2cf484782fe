// The request handler on any body, against a temporary SQLite database with the demo data: every
// answer is a JSON object with "ok" and an HTTP status the protocol names. The first byte picks
// the endpoint; "$TOKEN" in the body stands for a live session of ADMIN.

#include "FuzzSupport.h"

#include "appserver/CostTypeList.h"
#include "appserver/DatabaseConnections.h"
#include "appserver/DemoData.h"
#include "appserver/Log.h"
#include "appserver/ReleaseService.h"
#include "appserver/RequestHandler.h"
#include "appserver/SchemaMigrations.h"
#include "appserver/ServiceRegistry.h"
#include "appserver/SessionStore.h"

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// What the inputs share, built once by LLVMFuzzerInitialize. The handler is constructed from the
// connections, the sessions and the registry of this same object, so they have to stay in place as
// long as it is used.
struct Harness
{
    QTemporaryDir dir;
    std::unique_ptr<DatabaseConnections> connections;
    std::unique_ptr<SessionStore> sessions;
    ServiceRegistry registry;
    std::unique_ptr<RequestHandler> handler;
    std::string token;
};

Harness *g_harness = nullptr;
const char *const paths[] = {"/call", "/login", "/authorize", "/logout",
                             "/ping", "/ready", "/other"};
const char *const password = "fuzz-password";

} // namespace

// The order matters: the tables must exist before the demo data is filled in, and the demo
// operators before the login that gets the token.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    Log::setLevel(LogLevel::Error);
    g_harness = new Harness;
    DatabaseSettings settings;
    settings.path = g_harness->dir.filePath(QStringLiteral("fuzz.db"));
    g_harness->connections = std::make_unique<DatabaseConnections>(settings);
    const QSqlDatabase database = g_harness->connections->forCurrentThread();
    SchemaMigrations::migrate(database);
    DemoData::fill(database, QString::fromLatin1(password), minimumPasswordIterations,
                   QDate::currentDate());
    g_harness->sessions = std::make_unique<SessionStore>(3600, minimumPasswordIterations);
    g_harness->registry.addObject(ReleaseService::objectName, ReleaseService::methods());
    g_harness->registry.addObject(CostTypeList::objectName, CostTypeList::methods());
    g_harness->handler = std::make_unique<RequestHandler>(
        *g_harness->connections, *g_harness->sessions, g_harness->registry);
    const HandlerAnswer login = g_harness->handler->handle(
        "/login", std::string(R"({"operator":"ADMIN","password":")") + password + "\"}",
        QStringLiteral("127.0.0.1"));
    // The token is read without a check: an answer with no text under "session" throws here,
    // before any input runs.
    g_harness->token = nlohmann::json::parse(login.body)["session"];
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // An empty input has no first byte to pick an endpoint with.
    if (size == 0)
        return 0;
    // The byte is taken modulo the seven paths, so every value picks one: 8 gives index 1,
    // "/login".
    const char *path = paths[data[0] % (sizeof paths / sizeof *paths)];
    std::string body(reinterpret_cast<const char *>(data) + 1, size - 1);
    // The search goes on behind the token just put in, so the loop ends even if a token contained
    // the placeholder itself.
    for (std::size_t at = body.find("$TOKEN"); at != std::string::npos;
         at = body.find("$TOKEN", at + g_harness->token.size()))
        body.replace(at, 6, g_harness->token);

    const HandlerAnswer answer =
        g_harness->handler->handle(path, body, QStringLiteral("127.0.0.1"));
    // With exceptions turned off, a body that is not JSON gives a discarded value, which then
    // fails the is_object test below.
    const nlohmann::json parsed = nlohmann::json::parse(answer.body, nullptr, false);
    const bool known = answer.status == 200 || answer.status == 400 || answer.status == 401
        || answer.status == 403 || answer.status == 404 || answer.status == 429
        || answer.status == 503;
    // "ok" must be true for status 200 and false for the others. The tests before it keep the
    // lookup from touching a body that is no object or lacks the key.
    if (!known || !parsed.is_object() || !parsed.contains("ok") || !parsed["ok"].is_boolean()
        || parsed["ok"].get<bool>() != (answer.status == 200)) {
        std::fprintf(stderr, "unexpected answer %d: %s\n", answer.status, answer.body.c_str());
        std::abort();
    }
    return 0;
}
