// Prints the cost of a call through TNetConnection (worker thread, local event loop, JSON
// encoding and decoding, write-back) next to the floor: the same request posted with a bare
// kept-alive httplib::Client on the same server, answer left unparsed.
//
//   bench_net_roundtrip [calls per round, default 2000] [rounds, default 5]

#include "AppServerProcess.h"

#include "ReleaseServiceCalls.h"
#include "ServerObjectNames.h"

#include "context/LoginContext.h"
#include "net/ServerLogin.h"
#include "net/TNetConnection.h"

#include "VariantJson.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per call of one round.
template<class Call>
double timeRound(int calls, Call call)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < calls; ++i)
        call();
    return double(timer.nsecsElapsed()) / 1000.0 / calls;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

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
        context.sessionToken = serverLogin(server.host(), server.port(), context.operatorCode,
                                           server.demoPassword());
        setLoginContext(context);

        TNetConnection connection;
        connection.setServerName(LibCardProdServerName);
        connection.setHost(server.host());
        connection.setPort(server.port());
        connection.Open();
        const QString code = QStringLiteral("LRCD");
        const auto viaConnection = [&] { getAutorizacao(connection, code); };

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

        timeRound(200, viaConnection);
        timeRound(200, viaRawHttp);
        std::vector<double> connectionTimes;
        std::vector<double> rawTimes;
        for (int round = 0; round < rounds; ++round) {
            connectionTimes.push_back(timeRound(calls, viaConnection));
            rawTimes.push_back(timeRound(calls, viaRawHttp));
        }

        const double connectionUs = median(connectionTimes);
        const double rawUs = median(rawTimes);
        std::printf("getAutorizacao(\"LRCD\") round trip, %d rounds of %d calls, request %zu "
                    "bytes, answer %zu bytes\n",
                    rounds, calls, body.size(), answerBytes);
        std::printf("  TNetConnection        %9.1f us/call (median of rounds)\n", connectionUs);
        std::printf("  raw httplib::Client   %9.1f us/call (median of rounds)\n", rawUs);
        std::printf("  ratio                 %9.2fx (target <= 2x)\n", connectionUs / rawUs);
        connection.Close();
        serverLogout(server.host(), server.port(), context.sessionToken);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
