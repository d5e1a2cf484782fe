#include "FakeHttpServer.h"

#include "GuiTestFixture.h"

#include "busy/BusyIndicator.h"
#include "errors/HostError.h"
#include "net/TNetConnection.h"

#include <QCursor>
#include <QElapsedTimer>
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
#include <condition_variable>
#include <functional>
#include <mutex>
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

// Holds the stand-in server's answer until the test has seen what it waits for, so that no
// margin between a timer and the answer decides the outcome. The limit is only a backstop.
class AnswerGate
{
public:
    void open()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void close()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = false;
    }
    void await()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Runs check on the GUI thread every few milliseconds while a call waits, until it says done.
class Watch
{
public:
    explicit Watch(std::function<bool()> check)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this, check] {
            if (check())
                m_timer.stop();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

using ConnectionWaitCursor = GuiTestFixture;

// A call that lasts shows the wait cursor after a short moment, the window repaints meanwhile, and
// the cursor is gone again however the call ends. A quick one never shows it.
TEST_F(ConnectionWaitCursor, ShownWhileALongCallWaitsAndRestoredOnEveryPath)
{
    enum class Ending { Answer, ServerError, Timeout };
    // A slow call answers once the test has seen the wait cursor and a repaint; a timeout's
    // answer is held until the client has given up.
    struct Case
    {
        const char *name;
        Ending ending;
        bool shownLate;
    };
    const Case cases[] = {
        {"quick answer", Ending::Answer, false},
        {"slow answer", Ending::Answer, true},
        {"slow failure", Ending::ServerError, true},
        {"timeout", Ending::Timeout, true},
    };
    AnswerGate gate;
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
        gate.close();
        server.setHandler("/call", [c, &gate](const FakeHttpServer::Request &request) {
            if (c.shownLate)
                gate.await();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (c.ending == Ending::ServerError)
                return FakeHttpServer::Reply {500, "{}"};
            return FakeHttpServer::callAnswer(nullptr, request.body["args"]);
        });
        connection.setTimeout(c.ending == Ending::Timeout ? 1200 : 10000);
        connection.Open();

        Qt::CursorShape early = Qt::BlankCursor;
        Qt::CursorShape late = Qt::BlankCursor;
        int paintsBefore = 0;
        QElapsedTimer sinceCall;
        qint64 shownAfterMs = -1;
        bool started = false;
        // The first thing the wait runs: the call has just gone out.
        QTimer::singleShot(0, [&] {
            early = applicationCursor();
            paintsBefore = window->paints;
            window->update();
            started = true;
        });
        const Watch watch([&] {
            if (!started)
                return false;
            late = applicationCursor();
            if (late == Qt::WaitCursor && shownAfterMs < 0)
                shownAfterMs = sinceCall.elapsed();
            if (late != Qt::WaitCursor || window->paints <= paintsBefore)
                return false;
            if (c.ending != Ending::Timeout)
                gate.open();
            return true;
        });

        bool failed = false;
        sinceCall.start();
        try {
            connection.call(QStringLiteral("lento"), {});
        } catch (const EHostError &) {
            failed = true;
        }
        gate.open();
        EXPECT_EQ(failed, c.ending != Ending::Answer);
        EXPECT_EQ(applicationCursor(), Qt::ArrowCursor) << "restored at the end";
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        if (c.shownLate) {
            EXPECT_EQ(early, Qt::ArrowCursor) << "not at once";
            // Later only: a loaded machine may show it later, never sooner (the timer may be up
            // to a twentieth early).
            EXPECT_GE(shownAfterMs, TNetConnection::waitCursorDelayMs * 9 / 10) << shownAfterMs;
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
    // Calls answer once the gate opens.
    void answerWhenOpened()
    {
        gate.close();
        server.setHandler("/call", [this](const FakeHttpServer::Request &request) {
            gate.await();
            return FakeHttpServer::callAnswer(nullptr, request.body["args"]);
        });
    }

    AnswerGate gate;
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
        answerWhenOpened();
        bool early = true;
        bool late = false;
        QString lateText;
        QWidget *lateWindow = nullptr;
        QElapsedTimer sinceCall;
        qint64 shownAfterMs = -1;
        bool started = false;
        // The first thing the wait runs: the call has just gone out.
        QTimer::singleShot(0, [&] {
            early = busyIndicatorActive() && busyIndicatorText() == own;
            started = true;
        });
        // The wait cursor says the signs of a long call are up; the animation is noted then.
        const Watch watch([&] {
            if (!started || applicationCursor() != Qt::WaitCursor)
                return false;
            shownAfterMs = sinceCall.elapsed();
            late = busyIndicatorActive();
            lateText = busyIndicatorText();
            lateWindow = busyIndicatorWidget() ? busyIndicatorWidget()->window() : nullptr;
            gate.open();
            return true;
        });

        sinceCall.start();
        connection.call(QStringLiteral("lento"), {});

        EXPECT_FALSE(early) << "not at once";
        EXPECT_GE(shownAfterMs, TNetConnection::waitCursorDelayMs * 9 / 10) << shownAfterMs;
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

    answerWhenOpened();
    bool sent = false;
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseDClick(button, Qt::LeftButton);
        QTest::keyClicks(edit, QStringLiteral("cd"));
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
        // What an input method commits (an accented letter typed through it, say).
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("é"));
        QCoreApplication::sendEvent(edit, &composed);
        sent = true;
        // What was given still waits in the queue: the answer comes after it.
        QTimer::singleShot(0, [this] { gate.open(); });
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
