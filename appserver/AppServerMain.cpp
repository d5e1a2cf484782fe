/*
 * Runs the server from its arguments to its exit code. An administration command is handed off at
 * once; otherwise the options are parsed, the schema is migrated and, if serving is asked for, the
 * methods are registered, the port is bound and the server listens until it stops. The signal
 * callback and the main thread share three atomics: the server pointer, the stop request and the
 * mark that stop() was sent. The server's own exit codes are 0 for a normal end, 1 for a database
 * or listening failure and 2 for bad options.
 */
#include "appserver/AppServerMain.h"

#include "appserver/AdminCommand.h"
#include "appserver/CostBreakdown.h"
#include "appserver/CostTypeList.h"
#include "appserver/DatabaseConnections.h"
#include "appserver/DatabasePool.h"
#include "appserver/DemoData.h"
#include "appserver/HttpServer.h"
#include "appserver/Log.h"
#include "appserver/PrivateFiles.h"
#include "appserver/ReleaseService.h"
#include "appserver/SchemaMigrations.h"
#include "appserver/ReleaseHistory.h"
#include "appserver/ServerConfig.h"
#include "appserver/ServiceRegistry.h"
#include "appserver/SessionStore.h"
#include "appserver/SignalWatcher.h"
#include "appserver/SqlExecution.h"

#include <QDate>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <optional>

namespace {

// Migration comes first, so the demo data meets the current schema. A DatabaseError is left to the
// caller, which turns it into exit code 1.
int prepareDatabase(const ServerConfig &config, DatabaseConnections &connections)
{
    const QSqlDatabase database = connections.forCurrentThread();
    const int found = SchemaMigrations::migrate(database);
    Log::info(QStringLiteral("database %1, schema version %2 (was %3)")
                  .arg(config.database.describe())
                  .arg(SchemaMigrations::latestVersion())
                  .arg(found));
    if (config.initDemo) {
        // A false result is no failure: start-up goes on with the data already there.
        if (DemoData::fill(database, config.demoPassword, config.passwordIterations,
                           QDate::currentDate()))
            Log::info(QStringLiteral("demo dataset filled"));
        else
            Log::warning(QStringLiteral("the database holds data already; demo dataset not "
                                        "filled"));
    }
    return 0;
}

// The database threads when none were asked for; false when the database cannot be asked.
bool sizePoolForMachine(ServerConfig &config, DatabaseConnections &connections)
{
    try {
        config.threads = DatabasePool::defaultThreads(connections.forCurrentThread(),
                                                      QThread::idealThreadCount());
        return true;
    } catch (const DatabaseError &error) {
        Log::error(
            QStringLiteral("%1 (%2)").arg(QString::fromUtf8(error.what()), error.driverText()));
        return false;
    }
}

} // namespace

int runAppServer(const QStringList &arguments, const QProcessEnvironment &environment)
{
    PrivateFiles::restrictUmask();
    // Decided first, so a command ends here without reaching the migration, signal handling and
    // serving below.
    if (AdminCommand::isCommand(arguments))
        return AdminCommand::run(arguments, environment);
    const ConfigParseResult parsed = parseServerConfig(arguments, environment);
    if (parsed.outcome == ConfigParseResult::Outcome::ShowHelp
        || parsed.outcome == ConfigParseResult::Outcome::ShowVersion) {
        std::fputs(parsed.text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parsed.outcome == ConfigParseResult::Outcome::Error) {
        std::fprintf(stderr, "appserver: %s\n(see --help)\n",
                     parsed.text.toLocal8Bit().constData());
        return 2;
    }
    ServerConfig config = parsed.config;
    // Level and instance name are set before the warnings are logged, so those already follow
    // them.
    Log::setLevel(config.logLevel);
    Log::setInstanceName(config.instanceName);
    for (const QString &warning : parsed.warnings)
        Log::warning(warning);

    // Signals are routed to a thread before the worker threads exist, so they inherit the mask.
    std::atomic<HttpServer *> running {nullptr};
    // The flags and the pointer are declared before the watcher, so on every return path they are
    // destroyed after it and its callback finds them alive.
    std::atomic<bool> stopRequested {false};
    std::atomic<bool> stopSent {false};
    std::optional<SignalWatcher> signalWatcher;
    signalWatcher.emplace([&](int signal) {
        if (signal != 0) {
            Log::info(QStringLiteral("signal %1: stopping").arg(signal));
            stopRequested = true;
        }
        // A signal may come before the server runs; then only stopRequested is kept, and a later
        // call, even with 0, can send the stop. stopSent is exchanged last in the condition, so it
        // is set only when the server is running and stop() is called once at most.
        HttpServer *server = running.load();
        if (stopRequested && server && server->isRunning() && !stopSent.exchange(true))
            server->stop();
    });

    DatabaseConnections connections(config.database);
    try {
        prepareDatabase(config, connections);
    } catch (const DatabaseError &error) {
        Log::error(
            QStringLiteral("%1 (%2)").arg(QString::fromUtf8(error.what()), error.driverText()));
        return 1;
    }
    if (!config.serve)
        return 0;
    // Has to precede the server's construction, since it writes config.threads.
    if (config.threadsFollowMachine && !sizePoolForMachine(config, connections))
        return 1;

    ServiceRegistry registry;
    registry.addObject(ReleaseService::objectName, ReleaseService::methods());
    registry.addObject(
        ReleaseService::objectName,
        {ReleaseHistory::method(config.historyReaderGroups), CostBreakdown::method()});
    registry.addObject(CostTypeList::objectName, CostTypeList::methods());
    const SessionStore sessions(config.sessionTtlSeconds, config.passwordIterations);

    HttpServer server(config, connections, sessions, registry);
    const int port = server.bind(config.listenAddress, config.port);
    if (port <= 0) {
        Log::error(QStringLiteral("cannot listen on %1:%2: %3")
                       .arg(config.listenAddress)
                       .arg(config.port)
                       .arg(server.bindError()));
        return 1;
    }
    // Published only after bind() succeeded; until then the callback sees null and just records
    // the request.
    running = &server;
    std::printf("listening on %s:%d\n", config.listenAddress.toLocal8Bit().constData(), port);
    // A piped stdout is usually block-buffered, so without the flush a process waiting for this
    // line might not see it.
    std::fflush(stdout);
    Log::info(QStringLiteral("listening on %1:%2 with %3 network and %4 database threads")
                  .arg(config.listenAddress)
                  .arg(port)
                  .arg(config.ioThreads)
                  .arg(config.threads));
    bool ok = true;
    if (!stopRequested)
        ok = server.listen();
    signalWatcher.reset(); // joins its thread before the server goes away
    running = nullptr;
    Log::info(QStringLiteral("stopped"));
    // A stop during start-up skips listen() and leaves ok true; a false listen() counts as failure
    // only when no stop was requested.
    return ok || stopRequested ? 0 : 1;
}
