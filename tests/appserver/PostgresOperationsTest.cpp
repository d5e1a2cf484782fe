// What a site running on PostgreSQL meets: instances that start together on a fresh database,
// two demo fills at once, the database restarting under calls, and the readiness check.

#include "ServerBackend.h"
#include "ServerClient.h"

#include "AppServerProcess.h"
#include "PostgresInstance.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The environment for a server process: the test's own, with its PostgreSQL settings replaced.
QProcessEnvironment serverEnvironment(const PostgresInstance &instance)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The client library reads PG variables such as PGHOST as defaults, so those of the
    // developer's shell could change the connection. keys() returns a separate list, which makes
    // removing inside the loop possible. PGPASSWORD must be inserted after the loop, or it would
    // be removed too.
    for (const QString &key : environment.keys()) {
        if (key.startsWith(QLatin1String("PG")))
            environment.remove(key);
    }
    environment.insert(QStringLiteral("PGPASSWORD"), instance.password());
    environment.insert(QStringLiteral("APPSERVER_DEMO_PASSWORD"), QStringLiteral("demo-Pass-1"));
    return environment;
}

// Carries no password; the process gets it from serverEnvironment, so the two must be used
// together.
QStringList databaseArguments(const PostgresInstance &instance, const QString &name)
{
    return {QStringLiteral("--db-driver"), QStringLiteral("QPSQL"),
            QStringLiteral("--db-host"),   instance.host(),
            QStringLiteral("--db-port"),   QString::number(instance.port()),
            QStringLiteral("--db-name"),   name,
            QStringLiteral("--db-user"),   instance.user()};
}

struct Finished
{
    // Stays -1 after a timeout or a crash, so a check for 0 fails in those cases too.
    int exitCode = -1;
    QString output; // stdout and stderr
};

// Starts every command line at once and waits for all of them.
std::vector<Finished> runTogether(const PostgresInstance &instance,
                                  const std::vector<QStringList> &commands)
{
    // QProcess can be neither copied nor moved, hence the pointers.
    std::vector<std::unique_ptr<QProcess>> processes;
    // All processes are started before the first wait; waiting inside this loop would run them one
    // after another and test no overlap.
    for (const QStringList &arguments : commands) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(serverEnvironment(instance));
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(AppServerProcess::serverBinary(), arguments);
        processes.push_back(std::move(process));
    }
    std::vector<Finished> results;
    for (const auto &process : processes) {
        Finished finished;
        // The two minutes count for each process from its turn. A crash also ends in the else
        // branch, where kill has nothing left to do.
        if (process->waitForFinished(120000) && process->exitStatus() == QProcess::NormalExit)
            finished.exitCode = process->exitCode();
        else
            process->kill();
        finished.output = QString::fromUtf8(process->readAll());
        results.push_back(finished);
    }
    return results;
}

// Runs a query that must return a row and gives its first value. On failure the test is marked as
// failed and the returned variant is invalid.
QVariant scalar(const PostgresInstance &instance, const QString &database, const QString &sql)
{
    QVariant value;
    // The name is the same for every call on one database, so the connection must be removed
    // before the next call.
    const QString name = QStringLiteral("operations-test-") + database;
    {
        // The query and the handle must be gone before removeDatabase, hence the scope; the value
        // is held outside it.
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        connection.setHostName(instance.host());
        connection.setPort(instance.port());
        connection.setDatabaseName(database);
        connection.setUserName(instance.user());
        connection.setPassword(instance.password());
        EXPECT_TRUE(connection.open());
        QSqlQuery query(connection);
        if (query.exec(sql) && query.next())
            value = query.value(0);
        else
            ADD_FAILURE() << sql.toStdString();
    }
    QSqlDatabase::removeDatabase(name);
    return value;
}

} // namespace

// Four servers start on one empty database, and the version table must then read as one full
// sequence. Versions 1, 2, 3 have count 3 and maximum 3, which is complete; 1, 2, 4 have maximum 4
// for a count of 3, and 1, 2, 2 have maximum 2 for a count of 3, so both are gaps.
TEST(PostgresOperationsTest, instancesStartingTogetherOnAFreshDatabaseAllMigrateOnce)
{
    PostgresInstance *instance = serverTestPostgres();
    ASSERT_TRUE(instance && instance->isRunning());
    // A race need not show on the first try, so it is run three times, each on a new database.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const QString database = instance->createDatabase();
        ASSERT_FALSE(database.isEmpty()) << instance->errorString().toStdString();
        std::vector<std::unique_ptr<QProcess>> servers;
        for (int i = 0; i < 4; ++i) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(serverEnvironment(*instance));
            process->setProcessChannelMode(QProcess::MergedChannels);
            // Port 0 lets the system choose a free port, so the four servers don't compete for
            // one.
            process->start(AppServerProcess::serverBinary(),
                           databaseArguments(*instance, database)
                               + QStringList {QStringLiteral("--listen"),
                                              QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                              QStringLiteral("0")});
            servers.push_back(std::move(process));
        }
        for (const auto &process : servers) {
            QByteArray output;
            QDeadlineTimer deadline(60000);
            EXPECT_TRUE(process->waitForStarted(30000));
            // Output is gathered in short waits until the ready line appears, the minute is over
            // or the process has ended, so a server that dies early fails without the full wait.
            while (!output.contains("listening on") && !deadline.hasExpired()
                   && process->state() == QProcess::Running) {
                process->waitForReadyRead(100);
                output += process->readAll();
            }
            // Takes what arrived between the last read and the end of the loop, often the error of
            // a process that just ended.
            output += process->readAll();
            EXPECT_TRUE(output.contains("listening on")) << output.toStdString();
            // PostgreSQL reports "already exists" when an object is created twice, a sign that two
            // servers ran the same migration.
            EXPECT_FALSE(output.contains("already exists")) << output.toStdString();
            ::kill(pid_t(process->processId()), SIGTERM);
            // The signal just sent must lead to an orderly exit with code 0, not to death by the
            // signal.
            EXPECT_TRUE(process->waitForFinished(30000));
            EXPECT_EQ(process->exitCode(), 0) << output.toStdString();
        }
        // Every migration applied, in one unbroken run from the first.
        EXPECT_EQ(scalar(*instance, database,
                         QStringLiteral("SELECT CASE WHEN COUNT(*) > 1 AND MIN(NRVERSAO) = 1 AND "
                                        "MAX(NRVERSAO) = COUNT(*) THEN 'complete' ELSE 'gaps' END "
                                        "FROM SCHEMAVERSAO"))
                      .toString(),
                  QStringLiteral("complete"));
        // The servers have ended by now, so their sessions don't block the drop.
        instance->dropDatabase(database);
    }
}

TEST(PostgresOperationsTest, twoDemoFillsAtOnceFillOnce)
{
    PostgresInstance *instance = serverTestPostgres();
    ASSERT_TRUE(instance && instance->isRunning());
    const QString database = instance->createDatabase();
    ASSERT_FALSE(database.isEmpty()) << instance->errorString().toStdString();
    const QStringList arguments =
        QStringList {QStringLiteral("--init-demo")} + databaseArguments(*instance, database);
    // Both processes get the same arguments and start without waiting for each other.
    const std::vector<Finished> results = runTogether(*instance, {arguments, arguments});
    int filled = 0;
    for (const Finished &finished : results) {
        EXPECT_EQ(finished.exitCode, 0) << finished.output.toStdString();
        // Just one run may report a fill, yet both must exit with 0: finding the data already
        // there is no error.
        filled += finished.output.contains(QLatin1String("demo dataset filled")) ? 1 : 0;
    }
    EXPECT_EQ(filled, 1);
    EXPECT_EQ(scalar(*instance, database, QStringLiteral("SELECT COUNT(*) FROM OPERADOR")).toInt(),
              3);
    instance->dropDatabase(database);
}

TEST(PostgresOperationsTest, workersReconnectAfterTheDatabaseRestarts)
{
    // An instance of its own: restarting the shared one would cut the other tests' connections.
    PostgresInstance instance;
    ASSERT_TRUE(instance.isRunning()) << instance.errorString().toStdString();
    AppServerProcess::Options options;
    options.postgres = &instance;
    constexpr int threads = 4;
    options.extraServeArguments = {QStringLiteral("--threads"), QString::number(threads)};
    AppServerProcess server(options);
    ASSERT_TRUE(server.isRunning()) << server.errorString().toStdString();
    // This one token is used to the end, so it must stay valid through both database restarts.
    const QString token =
        ServerClient(server).login(QStringLiteral("ADMIN"), server.demoPassword());
    ASSERT_FALSE(token.isEmpty());

    // Each call on a connection of its own, several at once, so that every worker thread
    // holds a database connection.
    const auto callsAtOnce = [&](int count) {
        // Each thread writes only its own element of a vector that no longer grows, so no lock is
        // needed.
        std::vector<int> statuses(size_t(count), 0);
        std::vector<std::thread> callers;
        for (int i = 0; i < count; ++i) {
            // The index is captured by value because the loop goes on changing it; the rest is
            // captured by reference, which is sound because the threads are joined before the
            // function returns.
            callers.emplace_back([&, i] {
                ServerClient own(server);
                statuses[size_t(i)] =
                    own.release(token, QStringLiteral("getAutorizacao"), {text("LRCD")}).status;
            });
        }
        for (std::thread &caller : callers)
            caller.join();
        return statuses;
    };
    // Sixteen calls for four workers. A failure here ends the test, since the restarts would then
    // show nothing.
    for (int status : callsAtOnce(threads * 4))
        ASSERT_EQ(status, 200);
    ServerClient probe(server);
    EXPECT_EQ(probe.postJson("/ready", nlohmann::json::object()).status, 200);

    // Once with no call while the database is away, so that every worker's connection broke
    // unnoticed; once with calls going on, which may fail then, and only then.
    for (const bool underCalls : {false, true}) {
        SCOPED_TRACE(underCalls ? "calls while it is away" : "no call while it is away");
        // Atomic because the background thread reads it while this one sets it.
        std::atomic<bool> stop {false};
        // In the first pass the loop condition is false at once and the thread just ends. In the
        // second it calls without pause, and the answers are ignored because failures are allowed
        // during the outage.
        std::thread background([&] {
            while (underCalls && !stop) {
                ServerClient own(server);
                own.release(token, QStringLiteral("getAutorizacao"), {text("LRCD")});
            }
        });
        instance.stop();
        const HttpAnswer down = probe.postJson("/ready", nlohmann::json::object());
        EXPECT_EQ(down.status, 503) << describe(down).toStdString();
        // The default is true, so an answer without the field fails as well.
        EXPECT_EQ(down.body.value("ok", true), false);
        // Without its database the server isn't ready, but it must still answer a ping.
        EXPECT_EQ(ServerClient(server).postJson("/ping", nlohmann::json::object()).status, 200);
        // The result is kept and asserted only after the join. An assertion that returned earlier
        // would destroy a running std::thread, which terminates the whole test program; for the
        // same reason the checks above are EXPECT, not ASSERT.
        const bool started = instance.start();
        // Set only after the start attempt, so the calls go on while the database comes back.
        // After the join no background call overlaps the strict checks below.
        stop = true;
        background.join();
        ASSERT_TRUE(started) << instance.errorString().toStdString();

        // Three rounds of sixteen calls give all four workers ample chance to meet their broken
        // connection. Every call must succeed, the first one on such a connection too, so a worker
        // may not pass the loss on to its caller.
        for (int round = 0; round < 3; ++round) {
            for (int status : callsAtOnce(threads * 4))
                EXPECT_EQ(status, 200);
        }
        EXPECT_EQ(probe.postJson("/ready", nlohmann::json::object()).status, 200);
    }
    // The server must have lived through both outages and still stop in order.
    EXPECT_EQ(server.stop(), 0);
}
