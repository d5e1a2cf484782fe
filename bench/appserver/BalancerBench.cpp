// Throughput of the cost check (Verif_RestricaoCusto with "S" on the demo central) on PostgreSQL
// with 1, 4 and 16 clients, against one server instance and against two behind nginx with the
// sample configuration (target: 16 clients on two instances at least 12x one client), and the
// peak memory of an instance under that load. Then one instance with the database threads it
// picks for the machine, 1 to 64 clients, with the CPU the database used (targets: 16 clients
// at least 14x one client on a 16-core machine; 64 clients keep at least 0.9 x the cores busy
// in the database).
//
//   bench_appserver_balancer [seconds per run, default 5]

#include "AppServerProcess.h"
#include "BalancedInstances.h"
#include "PostgresInstance.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// A date as the number of days since 30 December 1899, the OLE form the call's date arguments use:
// 1 January 1900 becomes 2.
double oleDate(QDate day)
{
    return double(QDate(1899, 12, 30).daysTo(day));
}

// Returns the session token. A failed login ends the whole benchmark, since no run could be
// measured without a session.
std::string login(int port, const QString &password)
{
    httplib::Client client("127.0.0.1", port);
    const auto answer = client.Post(
        "/login",
        nlohmann::json {{"operator", "ADMIN"}, {"password", password.toStdString()}}.dump(),
        "application/json");
    if (!answer || answer->status != 200) {
        std::fprintf(stderr, "login failed\n");
        std::exit(1);
    }
    return nlohmann::json::parse(answer->body)["session"];
}

// The fields of /proc/PID/stat after the command's closing parenthesis, from the state on.
QList<QByteArray> statFields(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

double tickSeconds(long ticks)
{
    return double(ticks) / double(::sysconf(_SC_CLK_TCK));
}

// CPU seconds (user and system) of one process, its threads included.
double processCpuSeconds(qint64 pid)
{
    const QList<QByteArray> fields = statFields(QString::number(pid));
    return fields.size() < 13 ? 0 : tickSeconds(fields[11].toLong() + fields[12].toLong());
}

// CPU seconds the cluster has used: the postmaster with the backends it has reaped, and the
// backends still running.
double clusterCpuSeconds(const PostgresInstance &postgres)
{
    QFile pidFile(postgres.directory() + QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return -1;
    const long postmaster = pidFile.readLine().trimmed().toLong();
    long ticks = 0;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() < 15)
            continue;
        if (pid.toLong() == postmaster)
            ticks += fields[11].toLong() + fields[12].toLong() + fields[13].toLong()
                + fields[14].toLong();
        else if (fields[1].toLong() == postmaster)
            ticks += fields[11].toLong() + fields[12].toLong();
    }
    return tickSeconds(ticks);
}

// Where the machine's cores went during a run, in cores kept busy on average.
struct CoresUsed
{
    double database = 0;
    double server = 0;
    double clients = 0;
};

// What a run watches for CoresUsed: the cluster and the instance the clients call.
struct Watched
{
    const PostgresInstance *cluster = nullptr;
    qint64 server = 0;
    CoresUsed *used = nullptr;
};

// Checks a second through `port` with `clients` kept-alive clients for `seconds`; what `watched`
// names, the cores each part kept busy meanwhile (the clients' logins not counted).
double checksPerSecond(int port, int clients, int seconds, const QString &password,
                       const Watched &watched = {})
{
    const QDate today = QDate::currentDate();
    const QDate month(today.year(), today.month(), 1);
    std::vector<std::string> bodies;
    for (int i = 0; i < clients; ++i)
        bodies.push_back(nlohmann::json {
            {"session", login(port, password)},
            {"object", "CDP31400.rdmLibCardProd"},
            {"method", "Verif_RestricaoCusto"},
            {"args",
             {"T",
              "T",
              {{"date", oleDate(month)}},
              {{"date", oleDate(month.addMonths(1).addDays(-1))}},
              "S",
              "ADMIN",
              {{"int", 1}},
              "0100"}}}.dump());
    std::atomic<long> done {0};
    std::atomic<long> failed {0};
    const CoresUsed before {watched.cluster ? clusterCpuSeconds(*watched.cluster) : 0,
                            processCpuSeconds(watched.server), processCpuSeconds(::getpid())};
    const auto begin = std::chrono::steady_clock::now();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(60, 0);
            while (std::chrono::steady_clock::now() < until) {
                const auto answer =
                    client.Post("/call", bodies[std::size_t(i)], "application/json");
                ++(answer && answer->status == 200 ? done : failed);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    if (watched.used) {
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        watched.used->database =
            watched.cluster ? (clusterCpuSeconds(*watched.cluster) - before.database) / wall : 0;
        watched.used->server = (processCpuSeconds(watched.server) - before.server) / wall;
        watched.used->clients = (processCpuSeconds(::getpid()) - before.clients) / wall;
    }
    if (failed > 0)
        std::fprintf(stderr, "%ld calls failed\n", failed.load());
    return double(done) / seconds;
}

// Reads the highest resident memory the process has reached so far from Linux's /proc. Gives -1
// when the file cannot be opened or has no such line.
long peakMemoryKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line looks like "VmHWM:   12345 kB": dropping six characters, trimming and splitting
        // at the space leaves 12345.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').constFirst().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
#ifdef APPSERVER_DEFAULT_BIN
    if (qEnvironmentVariableIsEmpty("APPSERVER_BIN"))
        qputenv("APPSERVER_BIN", APPSERVER_DEFAULT_BIN);
#endif
    PostgresInstance postgres;
    if (!postgres.isRunning()) {
        std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(postgres.errorString()));
        return 1;
    }
    AppServerProcess::Options options;
    options.postgres = &postgres;
    options.extraServeArguments = {QStringLiteral("--max-connections-per-address"),
                                   QStringLiteral("1000")};
    AppServerProcess first(options);
    if (!first.isRunning()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(first.errorString()));
        return 1;
    }
    SecondInstance second(first, first.directory() + QStringLiteral("/second.log"));
    if (!second.start()) {
        std::fprintf(stderr, "the second instance did not start\n");
        return 1;
    }
    const int balancerPort = freePort();
    Nginx nginx(balancerPort, first.port(), second.port());
    if (!nginx.ready()) {
        std::fprintf(stderr, "nginx: %s\n", qPrintable(nginx.output()));
        return 1;
    }

    std::printf("Verif_RestricaoCusto(\"S\") of the demo central on PostgreSQL, %d s per run\n",
                seconds);
    std::printf("%8s %18s %8s %22s %8s\n", "clients", "one instance /s", "x 1",
                "two behind nginx /s", "x 1");
    double single = 0;
    for (const int clients : {1, 4, 16}) {
        const double one = checksPerSecond(second.port(), clients, seconds, first.demoPassword());
        const double two = checksPerSecond(balancerPort, clients, seconds, first.demoPassword());
        if (clients == 1)
            single = one;
        std::printf("%8d %18.1f %7.1fx %22.1f %7.1fx\n", clients, one, one / single, two,
                    two / single);
    }
    std::printf("peak memory of an instance: %ld KiB (VmHWM)\n", peakMemoryKiB(second.processId()));
    std::printf("(target: 16 clients on two instances >= 12x one client on one)\n\n");

    const unsigned cores = std::thread::hardware_concurrency();
    std::printf("one instance, database threads as it picks them on this machine (%u cores)\n",
                cores);
    std::printf("%8s %12s %8s %14s %12s %12s\n", "clients", "checks /s", "x 1", "database CPU",
                "server CPU", "client CPU");
    double alone = 0;
    for (const int clients : {1, 4, 16, 64}) {
        CoresUsed used;
        const double rate = checksPerSecond(second.port(), clients, seconds, first.demoPassword(),
                                            {&postgres, second.processId(), &used});
        if (clients == 1)
            alone = rate;
        std::printf("%8d %12.1f %7.1fx %14.2f %12.2f %12.2f\n", clients, rate, rate / alone,
                    used.database, used.server, used.clients);
    }
    std::printf("(CPU in cores kept busy on average)\n");
    std::printf("(targets: 16 clients >= 14x one client on 16 cores; 64 clients >= %.1f cores in "
                "the database)\n",
                0.9 * cores);
    return 0;
}
