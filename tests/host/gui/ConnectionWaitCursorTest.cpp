#include "FakeHttpServer.h"

#include "GuiTestFixture.h"

#include "errors/HostError.h"
#include "net/TNetConnection.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <thread>

namespace {

// The cursor shape the application shows over every window; Qt::ArrowCursor when none is set.
Qt::CursorShape applicationCursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

using ConnectionWaitCursor = GuiTestFixture;

// A call that lasts shows the wait cursor after a short moment, the window repaints meanwhile, and
// the cursor is gone again however the call ends. A quick one never shows it.
TEST_F(ConnectionWaitCursor, ShownWhileALongCallWaitsAndRestoredOnEveryPath)
{
    enum class Ending { Answer, ServerError, Timeout };
    struct Case
    {
        const char *name;
        int answerAfterMs;
        Ending ending;
        bool shownLate;
    };
    const Case cases[] = {
        {"quick answer", 20, Ending::Answer, false},
        {"slow answer", 900, Ending::Answer, true},
        {"slow failure", 900, Ending::ServerError, true},
        {"timeout", 3000, Ending::Timeout, true},
    };
    FakeHttpServer server;
    TNetConnection connection;
    connection.setServerName(QStringLiteral("CDP31400.rdmLibCardProd"));
    connection.setHost(QStringLiteral("127.0.0.1"));
    connection.setPort(server.port());
    auto *window = new PaintCounter; // deleted by the fixture
    window->resize(200, 100);
    ASSERT_TRUE(showAndActivate(window));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler("/call", [c](const FakeHttpServer::Request &request) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.answerAfterMs));
            if (c.ending == Ending::ServerError)
                return FakeHttpServer::Reply {500, "{}"};
            return FakeHttpServer::callAnswer(nullptr, request.body["args"]);
        });
        connection.setTimeout(c.ending == Ending::Timeout ? 1200 : 10000);
        connection.Open();

        Qt::CursorShape early = Qt::BlankCursor;
        Qt::CursorShape late = Qt::BlankCursor;
        int paintsBefore = 0;
        QTimer::singleShot(TNetConnection::waitCursorDelayMs / 5, [&] {
            early = applicationCursor();
            paintsBefore = window->paints;
            window->update();
        });
        QTimer::singleShot(TNetConnection::waitCursorDelayMs * 2 + 100,
                           [&] { late = applicationCursor(); });

        bool failed = false;
        try {
            connection.call(QStringLiteral("lento"), {});
        } catch (const EHostError &) {
            failed = true;
        }
        EXPECT_EQ(failed, c.ending != Ending::Answer);
        EXPECT_EQ(applicationCursor(), Qt::ArrowCursor) << "restored at the end";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        if (c.shownLate) {
            EXPECT_EQ(early, Qt::ArrowCursor) << "not at once";
            EXPECT_EQ(late, Qt::WaitCursor);
            EXPECT_GT(window->paints, paintsBefore) << "the window repaints during the wait";
        }
        // Let the timers of a quick call run out; they must not set the cursor afterwards.
        GuiTestFixture::processEvents();
        const auto until = std::chrono::steady_clock::now()
            + std::chrono::milliseconds(TNetConnection::waitCursorDelayMs * 2 + 200);
        while (std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        connection.Close();
    }
}

} // namespace
