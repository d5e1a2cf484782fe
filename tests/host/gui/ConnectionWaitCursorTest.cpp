#include "FakeHttpServer.h"

#include "GuiTestFixture.h"

#include "busy/BusyIndicator.h"
#include "errors/HostError.h"
#include "net/TNetConnection.h"

#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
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

// A stand-in server whose calls answer after the given time, and a connection to it.
class SlowCall : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        connection.setServerName(QStringLiteral("CDP31400.rdmLibCardProd"));
        connection.setHost(QStringLiteral("127.0.0.1"));
        connection.setPort(server.port());
        connection.Open();
    }
    void TearDown() override
    {
        connection.Close();
        DeactiveShowAvi();
        GuiTestFixture::TearDown();
    }
    void answerAfter(int milliseconds)
    {
        server.setHandler("/call", [milliseconds](const FakeHttpServer::Request &request) {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            return FakeHttpServer::callAnswer(nullptr, request.body["args"]);
        });
    }

    FakeHttpServer server;
    TNetConnection connection;
};

// Whoever starts the call, the user sees that the application waits: the busy animation over the
// window he acts in, unless the caller runs one of its own, which is left as it is.
TEST_F(SlowCall, ALongCallShowsTheBusyAnimationOverTheActiveWindowUnlessOneRuns)
{
    const QString own = QStringLiteral("Processando dados no servidor...");
    const QString callers = QStringLiteral("Verificando custos...");
    auto *window = new QWidget; // deleted by the fixture
    window->resize(400, 300);
    ASSERT_TRUE(showAndActivate(window));
    for (const bool callerRunsOne : {false, true}) {
        SCOPED_TRACE(callerRunsOne ? "the caller runs one" : "none runs");
        if (callerRunsOne)
            ActiveShowAvi(window, 1, callers);
        answerAfter(TNetConnection::waitCursorDelayMs * 4);
        bool early = true;
        bool late = false;
        QString lateText;
        QWidget *lateWindow = nullptr;
        QTimer::singleShot(TNetConnection::waitCursorDelayMs / 5,
                           [&] { early = busyIndicatorActive() && busyIndicatorText() == own; });
        QTimer::singleShot(TNetConnection::waitCursorDelayMs * 2 + 100, [&] {
            late = busyIndicatorActive();
            lateText = busyIndicatorText();
            lateWindow = busyIndicatorWidget() ? busyIndicatorWidget()->window() : nullptr;
        });

        connection.call(QStringLiteral("lento"), {});

        EXPECT_FALSE(early) << "not at once";
        EXPECT_TRUE(late);
        EXPECT_EQ(lateText, callerRunsOne ? callers : own);
        EXPECT_EQ(lateWindow, window);
        EXPECT_EQ(busyIndicatorActive(), callerRunsOne) << "the caller's stays, its own goes";
        if (callerRunsOne) {
            EXPECT_EQ(busyIndicatorText(), callers);
        }
        DeactiveShowAvi();
    }
}

// Clicks, keys and shortcuts given while a call waits are thrown away: neither during the wait nor
// once it is over do they reach the window.
TEST_F(SlowCall, InputGivenDuringTheWaitHasNoEffectAfterwards)
{
    auto *window = new QWidget; // deleted by the fixture
    auto *layout = new QVBoxLayout(window);
    auto *button = new QPushButton(QStringLiteral("Confirmar"), window);
    auto *edit = new QLineEdit(window);
    layout->addWidget(button);
    layout->addWidget(edit);
    int clicks = 0;
    int shortcuts = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), window);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    ASSERT_TRUE(showAndActivate(window));
    edit->setFocus();
    // The same input works when no call waits.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    processEvents();
    ASSERT_EQ(clicks, 1);
    ASSERT_EQ(edit->text(), QStringLiteral("ab"));
    ASSERT_EQ(shortcuts, 1);

    answerAfter(600);
    bool sent = false;
    QTimer::singleShot(100, [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseDClick(button, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("cd"));
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        // What an input method commits (an accented letter typed through it, say).
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("é"));
        QCoreApplication::sendEvent(edit, &composed);
        sent = true;
    });
    connection.call(QStringLiteral("lento"), {});
    processEvents();

    EXPECT_TRUE(sent);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    EXPECT_EQ(shortcuts, 1);

    // Once the call is over the window takes input again.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClicks(edit, QStringLiteral("e"));
    processEvents();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(edit->text(), QStringLiteral("abe"));
}

} // namespace
