// A widget application on a real X display: clicks made with the X server's own input (xdotool)
// while a server call waits. Prints the clicks the button took from a click given when no call
// waits (it must take it) and from one given during the call (it must not, neither then nor
// after the call). Exits 2 when the display or xdotool cannot be used.

#include "FakeHttpServer.h"

#include "net/TNetConnection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// The X server delivers input in order: once a click is counted, every click given before it
// has been delivered too.
bool clickAndWaitUntilCounted(const int &clicks)
{
    const int before = clicks;
    if (!xdotool({QStringLiteral("click"), QStringLiteral("1")}))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (clicks == before && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return clicks > before;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    FakeHttpServer server;
    server.setHandler("/call", [](const FakeHttpServer::Request &request) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        return FakeHttpServer::callAnswer(nullptr, request.body["args"]);
    });
    TNetConnection connection;
    connection.setServerName(QStringLiteral("CDP31400.rdmLibCardProd"));
    connection.setHost(QStringLiteral("127.0.0.1"));
    connection.setPort(server.port());

    QPushButton button(QStringLiteral("Confirmar"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    button.setGeometry(100, 100, 300, 200);
    button.show();
    if (!QTest::qWaitForWindowExposed(&button)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 2;
    }
    const QPoint centre = button.mapToGlobal(button.rect().center());
    if (!xdotool(
            {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())})
        || !clickAndWaitUntilCounted(clicks)) {
        std::fprintf(stderr, "no click of xdotool reached the button\n");
        return 2;
    }
    const int clicksWithoutCall = clicks;

    bool clickedDuringCall = false;
    QTimer::singleShot(200, [&] {
        clickedDuringCall = xdotool({QStringLiteral("click"), QStringLiteral("1")});
    });
    try {
        connection.call(QStringLiteral("lento"), {});
    } catch (const std::exception &error) {
        std::fprintf(stderr, "the call failed: %s\n", error.what());
        return 1;
    }
    const int clicksAfterCall = clicks;
    if (!clickedDuringCall || !clickAndWaitUntilCounted(clicks)) {
        std::fprintf(stderr, "no click could be given during or after the call\n");
        return 2;
    }
    // Less the click given after the call to flush the queue.
    std::printf("without call %d\nduring call %d\n", clicksWithoutCall,
                clicks - 1 - clicksWithoutCall);
    std::fprintf(stderr, "clicks carried out during the wait itself: %d\n",
                 clicksAfterCall - clicksWithoutCall);
    return 0;
}
