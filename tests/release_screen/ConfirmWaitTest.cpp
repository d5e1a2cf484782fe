// What the planner sees while the confirm's first call waits: the validation's service lookup
// (getPesqServ, "Todos" services) made slow by a relay in front of the demo server.

#include "DelayingProxy.h"
#include "RecordingReleaseService.h"
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "busy/BusyIndicator.h"
#include "components/TDateEditPlus.h"
#include "context/LoginContext.h"
#include "net/TNetConnection.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Paint events of a window's widgets.
class PaintCounter : public QObject
{
public:
    // Listens on the whole application rather than on the window, since paint events go to each
    // child widget separately. The window must outlive the counter.
    explicit PaintCounter(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    int paints = 0;

protected:
    // Only observes: the base class result is passed on, so no event is held back from its
    // receiver.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // The watched object need not be a widget, in which case the cast gives null and the
            // event isn't counted.
            auto *widget = qobject_cast<QWidget *>(watched);
            // The busy animation paints itself; what counts is the window under it.
            QWidget *busy = busyIndicatorWidget();
            if (widget && (widget == m_window || m_window->isAncestorOf(widget))
                && !(busy && (widget == busy || busy->isAncestorOf(widget))))
                ++paints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

using ConfirmWait = ReleaseScreenTest;

// Confirms with a slowed lookup while a timer samples the screen from within the wait, then checks
// that all signs of waiting are gone afterwards.
TEST_F(ConfirmWait, TheValidationsServiceLookupShowsTheBusyAnimationAndTheWaitCursor)
{
    // Six times the delay leaves room for both samples, taken at two and three times the delay
    // after the call was first seen held.
    const int lookupMs = TNetConnection::waitCursorDelayMs * 6;
    DelayingProxy proxy(server().port(), "getPesqServ", std::chrono::milliseconds(lookupMs));
    LoginContext context = loginContext();
    // The relay's port has to be in the login context before the screen opens, so that the
    // screen's calls pass through it.
    context.serverPort = proxy.port();
    setLoginContext(context);

    TfrmLiberaCardProd *screen = openScreenAwayFromCentral();
    ASSERT_NE(screen, nullptr);
    screen->medCdCentral->setText(QStringLiteral("0100"));
    screen->depMesCard->lineEdit()->setText(QStringLiteral("05/2024"));
    screen->rdgLiberaCardItems->button(0)->setChecked(true);
    ASSERT_TRUE(screen->rbtTodosServ->isChecked());
    // getPesqServ is recorded and still sent on to the server, which is why both the relay and the
    // service count it once.
    RecordingReleaseService service({QStringLiteral("getPesqServ")});
    // Refusing this call ends the confirm right after the validation; its message takes the answer
    // queued below.
    service.answer(QStringLiteral("Verif_RestricaoCusto"),
                   RecordingReleaseService::refusal(5, QStringLiteral("Verifique antes.")));
    dialogs().answerOk();

    QWidget *mainWindow = screen->window();
    PaintCounter counter(mainWindow);
    bool sampled = false;
    bool busy = false;
    QWidget *busyWindow = nullptr;
    Qt::CursorShape cursor = Qt::ArrowCursor;
    int paintsBefore = 0;
    int paintsDuring = -1;
    // Looked at once the lookup has been held well past the signs' delay, and again a little
    // later for the paints.
    QElapsedTimer held;
    QTimer watch;
    watch.setInterval(10);
    // Runs in the event loop while click() is still waiting. It first waits for the relay to hold
    // the call, then samples the signs once, and finally counts the paints and stops.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!held.isValid()) {
            if (proxy.delayed() > 0)
                held.start();
            return;
        }
        if (!sampled && held.elapsed() >= TNetConnection::waitCursorDelayMs * 2) {
            sampled = true;
            busy = busyIndicatorActive();
            busyWindow = busyIndicatorWidget() ? busyIndicatorWidget()->window() : nullptr;
            cursor = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape()
                                                       : Qt::ArrowCursor;
            paintsBefore = counter.paints;
            // Only schedules a repaint; it is carried out during the wait only if the window's
            // events are still being processed.
            screen->update();
        } else if (sampled && paintsDuring < 0
                   && held.elapsed() >= TNetConnection::waitCursorDelayMs * 3) {
            paintsDuring = counter.paints - paintsBefore;
            watch.stop();
        }
    });
    watch.start();

    // Returns once the confirm has ended, so the samples are complete when the checks begin.
    screen->sbtConfirma->click();

    EXPECT_EQ(proxy.delayed(), 1) << "the lookup was the slow call";
    ASSERT_TRUE(sampled);
    ASSERT_EQ(service.callsOf(QStringLiteral("getPesqServ")).size(), 1);
    EXPECT_TRUE(busy) << "no busy animation during the validation's lookup";
    EXPECT_EQ(busyWindow, mainWindow);
    EXPECT_EQ(cursor, Qt::WaitCursor);
    EXPECT_GT(paintsDuring, 0) << "the main window repaints during the wait";
    // The wait cursor and the animation must both be withdrawn once the call is over, even though
    // the confirm was refused.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(busyIndicatorActive());
    dialogs().clear();
    screen->Close();
    processEvents();
}

} // namespace
