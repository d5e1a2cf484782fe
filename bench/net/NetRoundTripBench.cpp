// Prints the cost of a call through TNetConnection (its wait, JSON encoding and decoding,
// write-back) next to the floor: the same request posted with a bare kept-alive httplib::Client
// on the same server, answer left unparsed. Both the wall time and this process's CPU time per
// call are shown: a client that spins while it waits burns CPU the bare one does not.
//
// The two kinds of call alternate, so that both meet the same load on the machine; the figures
// are per call.
//
//   bench_net_roundtrip [calls of each kind, default 5000]

#include "AppServerProcess.h"

#include "protocol/ReleaseServiceCalls.h"
#include "protocol/ServerObjectNames.h"

#include "context/LoginContext.h"
#include "net/ServerLogin.h"
#include "net/TNetConnection.h"

#include "core/VariantJson.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Figures
{
    double median = 0;
    double p90 = 0;
    double mean = 0;
};

Figures figuresOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    Figures figures;
    figures.median = values[values.size() / 2];
    figures.p90 = values[values.size() * 9 / 10];
    double sum = 0;
    for (const double value : values)
        sum += value;
    figures.mean = sum / double(values.size());
    return figures;
}

double cpuMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1000.0;
}

// Microseconds one call takes, of the wall clock and of this process's CPU.
template<class Call>
double timeCall(Call call, std::vector<double> &cpu)
{
    QElapsedTimer timer;
    const double cpuBefore = cpuMicroseconds();
    timer.start();
    call();
    const double wall = double(timer.nsecsElapsed()) / 1000.0;
    cpu.push_back(cpuMicroseconds() - cpuBefore);
    return wall;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(10, std::atoi(argv[1])) : 5000;

#ifdef APPSERVER_DEFAULT_BIN
    if (qEnvironmentVariableIsEmpty("APPSERVER_BIN"))
        qputenv("APPSERVER_BIN", APPSERVER_DEFAULT_BIN);
#endif
    AppServerProcess server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "the application server did not start: %s\n",
                     qPrintable(server.errorString()));
        return 1;
    }

    try {
        LoginContext context;
        context.operatorCode = QStringLiteral("ADMIN");
        context.serverHost = server.host();
        context.serverPort = server.port();
        context.sessionToken =
            serverLogin(server.host(), server.port(), context.operatorCode, server.demoPassword());
        setLoginContext(context);

        TNetConnection connection;
        connection.setServerName(LibCardProdServerName);
        connection.setHost(server.host());
        connection.setPort(server.port());
        connection.Open();
        const QString code = QStringLiteral("LRCD");
        const auto viaConnection = [&] {
            getAutorizacao(connection, code);
        };

        // The very request the connection sends.
        nlohmann::json request;
        request["session"] = context.sessionToken.toStdString();
        request["object"] = LibCardProdServerName.toStdString();
        request["method"] = "getAutorizacao";
        request["args"] = nlohmann::json::array({variantToJson(Variant(code))});
        const std::string body = request.dump();
        httplib::Client raw(server.host().toStdString(), server.port());
        raw.set_keep_alive(true);
        raw.set_tcp_nodelay(true);
        std::size_t answerBytes = 0;
        const auto viaRawHttp = [&] {
            const httplib::Result result = raw.Post("/call", body, "application/json");
            if (!result || result->status != 200) {
                std::fprintf(stderr, "raw exchange failed\n");
                std::exit(1);
            }
            answerBytes = result->body.size();
        };

        for (int i = 0; i < 200; ++i) {
            viaConnection();
            viaRawHttp();
        }
        std::vector<double> connectionTimes;
        std::vector<double> rawTimes;
        std::vector<double> connectionCpu;
        std::vector<double> rawCpu;
        connectionTimes.reserve(std::size_t(calls));
        rawTimes.reserve(std::size_t(calls));
        for (int i = 0; i < calls; ++i) {
            connectionTimes.push_back(timeCall(viaConnection, connectionCpu));
            rawTimes.push_back(timeCall(viaRawHttp, rawCpu));
        }

        const Figures connectionUs = figuresOf(connectionTimes);
        const Figures rawUs = figuresOf(rawTimes);
        const Figures connectionCpuUs = figuresOf(connectionCpu);
        const Figures rawCpuUs = figuresOf(rawCpu);
        std::printf("getAutorizacao(\"LRCD\") round trip, %d calls of each kind, request %zu "
                    "bytes, answer %zu bytes\n",
                    calls, body.size(), answerBytes);
        std::printf("                       median us   p90 us  mean us\n");
        std::printf("  TNetConnection       %9.1f %8.1f %8.1f\n", connectionUs.median,
                    connectionUs.p90, connectionUs.mean);
        std::printf("  raw httplib::Client  %9.1f %8.1f %8.1f\n", rawUs.median, rawUs.p90,
                    rawUs.mean);
        std::printf("  ratio of medians     %9.2fx (target <= 2x)\n",
                    connectionUs.median / rawUs.median);
        std::printf("CPU time of this process per call\n");
        std::printf("                       median us   p90 us  mean us\n");
        std::printf("  TNetConnection       %9.1f %8.1f %8.1f\n", connectionCpuUs.median,
                    connectionCpuUs.p90, connectionCpuUs.mean);
        std::printf("  raw httplib::Client  %9.1f %8.1f %8.1f\n", rawCpuUs.median, rawCpuUs.p90,
                    rawCpuUs.mean);
        std::printf("  ratio of means       %9.2fx (target <= 1.2x)\n",
                    connectionCpuUs.mean / rawCpuUs.mean);
        connection.Close();
        serverLogout(server.host(), server.port(), context.sessionToken);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
