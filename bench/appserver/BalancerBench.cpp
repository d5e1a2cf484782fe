// Throughput of the cost check (Verif_RestricaoCusto with "S" on the demo central) on PostgreSQL
// with 1, 4 and 16 clients, against one server instance and against two behind nginx with the
// sample configuration (target: 16 clients on two instances at least 12x one client), and the
// peak memory of an instance under that load.
//
//   bench_appserver_balancer [seconds per run, default 5]

#include "AppServerProcess.h"
#include "BalancedInstances.h"
#include "PostgresInstance.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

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

// Checks a second through `port` with `clients` kept-alive clients for `seconds`.
double checksPerSecond(int port, int clients, int seconds, const QString &password)
{
    const QDate today = QDate::currentDate();
    const QDate month(today.year(), today.month(), 1);
    std::vector<std::string> bodies;
    // Each client gets its own session and a ready request body covering the current month, from
    // its first to its last day. All logins are done before the clock starts, so they do not weigh
    // on the result.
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
    // One deadline for all threads. It is tested between calls, so a call begun before it still
    // counts when its answer comes later.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        // The index is copied because the loop changes it; the rest is captured by reference,
        // which holds because the threads are joined before this function returns.
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            // Sends small requests at once instead of letting TCP hold them back to merge them,
            // which would add waiting time to each call.
            client.set_tcp_nodelay(true);
            client.set_read_timeout(60, 0);
            while (std::chrono::steady_clock::now() < until) {
                const auto answer =
                    client.Post("/call", bodies[std::size_t(i)], "application/json");
                // No answer and any status but 200 both count as failed, so refused calls do not
                // raise the throughput.
                ++(answer && answer->status == 200 ? done : failed);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    if (failed > 0)
        std::fprintf(stderr, "%ld calls failed\n", failed.load());
    // 500 good calls in 5 seconds give 100.0. main() keeps seconds at 1 or more, so this does not
    // divide by zero.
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
    // atoi gives 0 for text that is not a number, which is raised to 1 second.
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
#ifdef APPSERVER_DEFAULT_BIN
    // The built-in path is only a fallback, and it must be set before the first AppServerProcess
    // is created.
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
    // The clients all connect from the same loopback address, so the limit per address has to
    // leave room for 16 of them at once.
    options.extraServeArguments = {QStringLiteral("--max-connections-per-address"),
                                   QStringLiteral("1000")};
    AppServerProcess first(options);
    if (!first.isRunning()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(first.errorString()));
        return 1;
    }
    // Built from the first instance, so it is declared after it. Locals are destroyed in reverse
    // order: nginx goes first, then the second instance, the first and PostgreSQL.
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
    // The rate of one client on one instance, the base of both "x 1" columns. The list must
    // therefore start with 1. With a base of 50, a rate of 600 prints as 12.0x.
    double single = 0;
    for (const int clients : {1, 4, 16}) {
        const double one = checksPerSecond(second.port(), clients, seconds, first.demoPassword());
        const double two = checksPerSecond(balancerPort, clients, seconds, first.demoPassword());
        if (clients == 1)
            single = one;
        std::printf("%8d %18.1f %7.1fx %22.1f %7.1fx\n", clients, one, one / single, two,
                    two / single);
    }
    // Read while the instance still runs, as its /proc entry goes away with the process. This
    // instance served the direct runs as well as its share behind nginx, so the peak covers both.
    std::printf("peak memory of an instance: %ld KiB (VmHWM)\n", peakMemoryKiB(second.processId()));
    std::printf("(target: 16 clients on two instances >= 12x one client on one)\n");
    return 0;
}
