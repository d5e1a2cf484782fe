// The cost check, the block and the release in the server's own process (the HTTP server on
// loopback, its database a temporary SQLite file), each against the floor of its work on the
// same file, interleaved run by run. Usage:
// bench_appserver_check [runs] [--release-only] [--branches N] [--postgres] [--key-order]

#include "BenchCaller.h"
#include "BenchData.h"
#include "BenchPaths.h"
#include "PairedTiming.h"
#include "PostgresInstance.h"

#include "appserver/DatabaseConnections.h"
#include "appserver/DemoData.h"
#include "appserver/HttpServer.h"
#include "appserver/Log.h"
#include "appserver/ReleaseService.h"
#include "appserver/SchemaMigrations.h"
#include "appserver/ServiceRegistry.h"
#include "appserver/SessionStore.h"
#include "appserver/SqlExecution.h"

#include "core/DataPacket.h"
#include "core/Variant.h"
#include "core/VariantJson.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

const QString benchOperator = QStringLiteral("BENCH");

// Arguments go by position, in the order the wire bench passes them by name: branches, services,
// first day, last day, flag, operator, an integer and the central. Only the flag and the central
// vary between calls, so a change of order here must follow the server method's own.
nlohmann::json checkArgs(const QString &central, const QString &flag)
{
    return {"T",
            "T",
            variantToJson(Variant::fromDate(BenchData::month)),
            variantToJson(Variant::fromDate(BenchData::lastDay())),
            flag.toStdString(),
            benchOperator.toStdString(),
            variantToJson(Variant::fromInt(1)),
            central.toStdString()};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Log::setLevel(LogLevel::Warning);
    int runs = 15;
    bool releaseOnly = false;
    bool postgres = false;
    bool keyOrder = false;
    std::vector<int> branchCounts = {50, 100, 200};
    // Whatever matches no option is read as the number of runs. atoi gives 0 for text that is not
    // a number, and the floor of 3 then applies: "20" gives 20 runs, "1" gives 3. The ++i in
    // --branches consumes its number, so it is not taken for the runs as well.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--release-only") == 0)
            releaseOnly = true;
        else if (std::strcmp(argv[i], "--postgres") == 0)
            postgres = true;
        else if (std::strcmp(argv[i], "--key-order") == 0)
            keyOrder = true;
        else if (std::strcmp(argv[i], "--branches") == 0 && i + 1 < argc)
            branchCounts = {std::max(1, std::atoi(argv[++i]))};
        else
            runs = std::max(3, std::atoi(argv[i]));
    }
    // The directory and the PostgreSQL instance are declared before the connections, so they are
    // destroyed after them and the database outlives its users.
    QTemporaryDir dir;
    DatabaseSettings settings;
    settings.path = dir.filePath(QStringLiteral("bench.db"));
    std::unique_ptr<PostgresInstance> instance;
    if (postgres) {
        instance = std::make_unique<PostgresInstance>();
        if (!instance->isRunning()) {
            std::fprintf(stderr, "PostgreSQL did not start: %s\n",
                         qPrintable(instance->errorString()));
            return 1;
        }
        settings.driver = QStringLiteral("QPSQL");
        settings.host = instance->host();
        settings.port = instance->port();
        settings.user = instance->user();
        settings.name = instance->createDatabase();
        // libpq reads PGPASSWORD when a connection names no password, and the settings filled
        // above carry none. It has to be in the environment before the first connection opens
        // below.
        qputenv("PGPASSWORD", instance->password().toUtf8());
    }
    DatabaseConnections connections(settings);
    QElapsedTimer timer;
    timer.start();
    qint64 itemRows = 0;
    const QSqlDatabase database = connections.forCurrentThread();
    try {
        // The tables must exist before the fill. An error here can simply return, since the server
        // thread has not been started yet.
        SchemaMigrations::migrate(database);
        itemRows = BenchData::fill(database, branchCounts, benchOperator, keyOrder);
        DemoData::createOperator(database, benchOperator, benchOperator,
                                 QStringLiteral("bench-password"), 100000);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench data: %s\n", error.what());
        return 1;
    }
    QStringList sizes;
    for (const int count : branchCounts)
        sizes << QString::number(count);
    std::printf("%s, in-process server; centrals of %s branches x %d services x "
                "%d days x %d items (%lld item rows, %s, generated in %.1f s); %d runs\n\n",
                postgres ? "PostgreSQL" : "SQLite", qPrintable(sizes.join(QStringLiteral(", "))),
                BenchData::servicesPerBranch, BenchData::month.daysInMonth(),
                BenchData::itemsPerDay, itemRows, keyOrder ? "written in key order" : "shuffled",
                double(timer.elapsed()) / 1000.0, runs);

    ServerConfig config;
    config.database = settings;
    ServiceRegistry registry;
    registry.addObject(ReleaseService::objectName, ReleaseService::methods());
    const SessionStore sessions(config.sessionTtlSeconds, config.passwordIterations);
    HttpServer server(config, connections, sessions, registry);
    // Port 0 lets the system choose a free port, and the number it chose comes back for the caller
    // to connect to.
    const int port = server.bind(QStringLiteral("127.0.0.1"), 0);
    // listen() holds its thread until the server stops, so it gets one of its own while this
    // thread plays the client. From here on main must not return early: destroying a thread that
    // was not joined ends the program, which is why a failure below only sets the status.
    std::thread serving([&server] { server.listen(); });
    int status = 0;
    try {
        BenchCaller caller(port);
        printHeader();
        if (!releaseOnly)
            BenchPaths::aggregates(database, branchCounts, benchOperator, runs);
        // Centrals are numbered in the order of branchCounts, so this is the last one: index 2,
        // with 200 branches, by default, and index 0 with --branches.
        const QString central = BenchData::centralCode(int(branchCounts.size() - 1));
        BenchPaths::Calls calls;
        // Both lambdas hold the caller and the central by reference, so they are valid only inside
        // this block.
        calls.check = [&](const QString &flag) {
            return caller.call("Verif_RestricaoCusto", checkArgs(central, flag));
        };
        calls.release = [&](const DataPacket &cleared) {
            return caller
                .call("Exec_Liberacao",
                      {variantToJson(Variant::fromPacket(cleared)),
                       variantToJson(Variant::fromDate(BenchData::month)),
                       benchOperator.toStdString(), "S"})
                .toInt();
        };
        BenchPaths::serverPaths(database, central, benchOperator, calls, runs);
        BenchPaths::releaseParts(database, central, benchOperator, runs);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        status = 1;
    }
    // stop() comes first because it makes listen() return; join() alone would wait forever.
    server.stop();
    serving.join();
    return status;
}
