// The cost check, the block and the release called as the desktop calls them (TNetConnection and
// the release service's call functions) on the real server process over loopback, against the
// floor of the same work run here on the server's own database, interleaved run by run.
// Usage: bench_appserver_wire [runs] [--postgres]

#include "BenchData.h"
#include "BenchPaths.h"
#include "PairedTiming.h"

#include "AppServerProcess.h"
#include "PostgresInstance.h"

#include "protocol/ReleaseServiceCalls.h"
#include "protocol/ServerObjectNames.h"

#include "context/LoginContext.h"
#include "net/ServerLogin.h"
#include "net/TNetConnection.h"

#include "core/DataPacket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

// The service answers with three parts: a code, a message and the payload. Code 0 hands back the
// payload, and any other code throws the message behind the method's name. The size is tested
// before parts[0] is read, and value(1) yields an empty Variant when there is no second part, so a
// short answer throws too instead of reading past the list.
Variant payloadOf(const Variant &raw, const char *method)
{
    const QList<Variant> parts = raw.toArray();
    if (parts.size() != 3 || parts[0].toInt() != 0)
        throw std::runtime_error(std::string(method) + ": "
                                 + parts.value(1).toText().toStdString());
    return parts[2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int runs = 11;
    bool postgres = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--postgres") == 0)
            postgres = true;
        else
            runs = std::max(3, std::atoi(argv[i]));
    }
#ifdef APPSERVER_DEFAULT_BIN
    // A path already in the environment wins; the one built in fills the gap only when the
    // variable is unset or empty. It is set before the server process is created.
    if (qEnvironmentVariableIsEmpty("APPSERVER_BIN"))
        qputenv("APPSERVER_BIN", APPSERVER_DEFAULT_BIN);
#endif
    // Declared before the server, so that the PostgreSQL instance is destroyed after the process
    // that uses it. The options hold only a plain pointer to it.
    std::unique_ptr<PostgresInstance> instance;
    AppServerProcess::Options options;
    if (postgres) {
        instance = std::make_unique<PostgresInstance>();
        if (!instance->isRunning()) {
            std::fprintf(stderr, "PostgreSQL did not start: %s\n",
                         qPrintable(instance->errorString()));
            return 1;
        }
        options.postgres = instance.get();
    }
    AppServerProcess server(options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "the application server did not start: %s\n",
                     qPrintable(server.errorString()));
        return 1;
    }

    // The benchmark's own connection to the server's database, for the data and the floors.
    QSqlDatabase database;
    // Both branches reach the very database the server has open, by name or by file, so the rows
    // written here are the ones it answers from. The connection has a name of its own and leaves
    // Qt's default connection alone.
    if (postgres) {
        database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench"));
        database.setHostName(instance->host());
        database.setPort(instance->port());
        database.setUserName(instance->user());
        database.setPassword(instance->password());
        database.setDatabaseName(server.databaseName());
    } else {
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
        database.setDatabaseName(server.databasePath());
    }
    if (!database.open()) {
        std::fprintf(stderr, "cannot open the server's database: %s\n",
                     qPrintable(database.lastError().text()));
        return 1;
    }
    // The data is filled for the same operator that logs in and makes the calls. Nothing here
    // migrates the schema or creates the operator; both are expected in the server's database.
    const QString op = QStringLiteral("ADMIN");
    const std::vector<int> branchCounts = {50, 100, 200};
    int status = 0;
    try {
        QElapsedTimer timer;
        timer.start();
        const qint64 itemRows = BenchData::fill(database, branchCounts, op);
        // The branch counts are spelled out in this text, so a change to branchCounts must be made
        // here too.
        std::printf("%s, the real server process over loopback, called through TNetConnection; "
                    "centrals of 50, 100, 200 branches x %d services x %d days x %d items beside "
                    "the demo data (%lld item rows, shuffled, generated in %.1f s); %d runs\n\n",
                    postgres ? "PostgreSQL" : "SQLite", BenchData::servicesPerBranch,
                    BenchData::month.daysInMonth(), BenchData::itemsPerDay, itemRows,
                    double(timer.elapsed()) / 1000.0, runs);

        LoginContext context;
        context.operatorCode = op;
        context.serverHost = server.host();
        context.serverPort = server.port();
        // The login comes first because its token belongs in the context, which is set before the
        // connection opens. The token is needed again for the logout at the end.
        context.sessionToken = serverLogin(server.host(), server.port(), op, server.demoPassword());
        setLoginContext(context);
        TNetConnection connection;
        connection.setServerName(LibCardProdServerName);
        connection.setHost(server.host());
        connection.setPort(server.port());
        connection.Open();

        // The last central, index 2, which has 200 branches.
        const QString central = BenchData::centralCode(int(branchCounts.size() - 1));
        BenchPaths::Calls calls;
        calls.check = [&](const QString &flag) {
            // Named strings made anew for each call: even if a call wrote to its arguments, the
            // next run would start from the same values.
            QString branches = QStringLiteral("T");
            QString services = QStringLiteral("T");
            return payloadOf(Verif_RestricaoCusto(connection, branches, services, BenchData::month,
                                                  BenchData::lastDay(), flag, op, 1, central),
                             "Verif_RestricaoCusto");
        };
        // payloadOf throws on a refused release, so a failed call ends the benchmark instead of
        // being counted as a fast one.
        calls.release = [&](const DataPacket &cleared) {
            QString flag = QStringLiteral("S");
            return payloadOf(Exec_Liberacao(connection, Variant::fromPacket(cleared),
                                            BenchData::month, op, flag),
                             "Exec_Liberacao")
                .toInt();
        };
        printHeader();
        BenchPaths::aggregates(database, branchCounts, op, runs);
        BenchPaths::serverPaths(database, central, op, calls, runs);
        connection.Close();
        serverLogout(server.host(), server.port(), context.sessionToken);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        status = 1;
    }
    // Closed before main returns, while the server and its database are still there.
    database.close();
    return status;
}
