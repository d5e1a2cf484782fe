// Latencies of the real server process over loopback while other clients hold it: a normal
// client's /ping and getMesCard alone and beside 256 connections trickling their heads and 64
// idle ones (target: every call under 100 ms), and 16 kept-alive clients calling for 10 s
// (target: every client progresses, no client's worst call above 10x the median call).
//
//   bench_appserver_transport [samples per call kind, default 300]

#include "AppServerProcess.h"
#include "RawHttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Starts the application server as its own process and prints call latencies in milliseconds for
// three situations in turn: an unloaded server, one with many held connections, and one with
// parallel callers. The first two share one client, one login token and one prepared request body,
// so their figures differ only by the load beside them. The last gives each thread its own client
// and token and pools the samples once the threads have joined. Targets are printed beside the
// figures and do not affect the exit code; a failed login or call ends the process with 1.
struct Figures
{
    double median = 0;
    double p99 = 0;
    double max = 0;
};

// Needs at least one value. Sorts its own copy and picks by index without interpolating: 300
// samples give index 150 for the median, 297 for p99 and 299 for the maximum. Up to 100 samples,
// p99 is the same element as the maximum.
Figures figuresOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values[values.size() * 99 / 100], values.back()};
}

// Returns milliseconds. Anything but a 200 ends the whole process, so no sample stands for a
// refused or broken call.
double timedPost(httplib::Client &client, const char *path, const std::string &body)
{
    QElapsedTimer timer;
    timer.start();
    const auto result = client.Post(path, body, "application/json");
    if (!result || result->status != 200) {
        std::fprintf(stderr, "%s failed\n", path);
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

std::string login(httplib::Client &client, const QString &password)
{
    const auto result = client.Post(
        "/login",
        nlohmann::json {{"operator", "ADMIN"}, {"password", password.toStdString()}}.dump(),
        "application/json");
    if (!result || result->status != 200) {
        std::fprintf(stderr, "login failed\n");
        std::exit(1);
    }
    return nlohmann::json::parse(result->body)["session"];
}

std::string callBody(const std::string &token, const char *object, const char *method,
                     nlohmann::json args)
{
    // The nested braces become a JSON object because each inner pair starts with a string; a plain
    // list of strings such as {"0100", "T", "T"} becomes an array.
    return nlohmann::json {
        {"session", token}, {"object", object}, {"method", method}, {"args", std::move(args)}}
        .dump();
}

void printFigures(const char *what, const Figures &figures)
{
    std::printf("  %-34s %9.2f %9.2f %9.2f\n", what, figures.median, figures.p99, figures.max);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 10, so the sample lists are never
    // empty.
    const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
#ifdef APPSERVER_DEFAULT_BIN
    if (qEnvironmentVariableIsEmpty("APPSERVER_BIN"))
        qputenv("APPSERVER_BIN", APPSERVER_DEFAULT_BIN);
#endif
    AppServerProcess::Options options;
    options.extraServeArguments = {QStringLiteral("--max-connections-per-address"),
                                   QStringLiteral("2000")};
    AppServerProcess server(options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "the application server did not start: %s\n",
                     qPrintable(server.errorString()));
        return 1;
    }
    httplib::Client client(server.host().toStdString(), server.port());
    // Reusing the connection keeps TCP set-up out of the samples, and switching Nagle off keeps
    // small requests from waiting for an acknowledgement.
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const std::string token = login(client, server.demoPassword());
    const std::string months =
        callBody(token, "CDP31400.rdmLibCardProd", "getMesCard", {"0100", "T", "T"});

    auto measure = [&](const char *label) {
        std::vector<double> ping, call;
        // The two kinds alternate on one connection, each waiting for the previous answer, so both
        // meet the same load.
        for (int i = 0; i < samples; ++i) {
            ping.push_back(timedPost(client, "/ping", "{}"));
            call.push_back(timedPost(client, "/call", months));
        }
        std::printf("%s\n  %-34s %9s %9s %9s\n", label, "ms", "median", "p99", "max");
        printFigures("/ping", figuresOf(ping));
        printFigures("getMesCard", figuresOf(call));
    };
    measure("alone");

    std::vector<std::unique_ptr<RawHttpClient>> trickling, idle;
    for (int i = 0; i < 256; ++i) {
        trickling.push_back(std::make_unique<RawHttpClient>());
        trickling.back()->connect(server.port(), "127.0.0.2");
        // Ends the request line but not the head: without a blank line the server has no complete
        // request to answer.
        trickling.back()->send("POST /ping HTTP/1.1\r\n");
    }
    for (int i = 0; i < 64; ++i) {
        idle.push_back(std::make_unique<RawHttpClient>());
        idle.back()->connect(server.port(), "127.0.0.3");
    }
    std::atomic<bool> done {false};
    // Adds one more header line to every open head about every 200 ms, never the blank line that
    // would finish it. Only this thread touches the trickling clients while it runs.
    std::thread trickle([&] {
        while (!done) {
            for (auto &raw : trickling)
                raw->send("X-Slow: 1\r\n");
            std::this_thread::sleep_for(200ms);
        }
    });
    measure("beside 256 trickling heads and 64 idle connections (target: max < 100 ms)");
    // Flag, join, then clear: the thread walks the list by reference, so the clients may go only
    // after it has ended.
    done = true;
    trickle.join();
    trickling.clear();
    idle.clear();

    constexpr int clients = 16;
    // Sized before the threads start and not resized after, so each thread appends to its own
    // element without a lock.
    std::vector<std::vector<double>> latencies(clients);
    std::vector<std::thread> threads;
    // The logins first: their password hashing would otherwise stand in the first calls' way.
    std::vector<std::string> tokens;
    for (int i = 0; i < clients; ++i)
        tokens.push_back(login(client, server.demoPassword()));
    // One deadline for all clients. It is checked before each call, so a call begun just before it
    // still finishes and counts.
    const auto until = std::chrono::steady_clock::now() + 10s;
    for (int i = 0; i < clients; ++i) {
        // The index is captured by value because the loop goes on changing it; the rest is by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            httplib::Client own(server.host().toStdString(), server.port());
            own.set_keep_alive(true);
            own.set_tcp_nodelay(true);
            const std::string body = callBody(tokens[std::size_t(i)], "CDP31400.rdmLibCardProd",
                                              "getMesCard", {"0100", "T", "T"});
            while (std::chrono::steady_clock::now() < until)
                latencies[std::size_t(i)].push_back(timedPost(own, "/call", body));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    std::vector<double> all;
    std::size_t fewest = SIZE_MAX, most = 0;
    double worstRatio = 0;
    for (const auto &own : latencies) {
        fewest = std::min(fewest, own.size());
        most = std::max(most, own.size());
        all.insert(all.end(), own.begin(), own.end());
    }
    // Every call weighs the same here, so a client that got more calls through counts for more in
    // the median.
    const Figures overall = figuresOf(all);
    // Needs a second pass, as the pooled median is known only now. With a median of 4 ms and a
    // worst call of 30 ms the ratio is 7.5x.
    for (const auto &own : latencies)
        worstRatio =
            std::max(worstRatio, *std::max_element(own.begin(), own.end()) / overall.median);
    std::printf("16 kept-alive clients calling getMesCard for 10 s\n");
    std::printf("  calls per client: fewest %zu, most %zu (target: fewest > 0)\n", fewest, most);
    std::printf("  %-34s %9s %9s %9s\n", "ms", "median", "p99", "max");
    printFigures("getMesCard", overall);
    std::printf("  worst call / median: %.1fx (target <= 10x)\n", worstRatio);
    return 0;
}
