// A program without a GUI (a QCoreApplication, as the wire benchmark is) that makes a call
// long enough for the connection's wait signs, and sets the screen cursor. Prints "ok" when all
// went through; a crash ends it by a signal.

#include "FakeHttpServer.h"

#include "app/ScreenCursor.h"
#include "net/TNetConnection.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int callMs = argc > 1 ? std::atoi(argv[1]) : 300;
    try {
        FakeHttpServer server;
        server.setHandler("/call", [callMs](const FakeHttpServer::Request &request) {
            std::this_thread::sleep_for(std::chrono::milliseconds(callMs));
            return FakeHttpServer::callAnswer(nullptr, request.body["args"]);
        });
        TNetConnection connection;
        connection.setServerName(QStringLiteral("CDP31400.rdmLibCardProd"));
        connection.setHost(QStringLiteral("127.0.0.1"));
        connection.setPort(server.port());
        connection.call(QStringLiteral("lento"), {QStringLiteral("T")});
        setScreenCursor(crHourGlass);
        setScreenCursor(crDefault);
        connection.Close();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    std::printf("ok\n");
    return 0;
}
