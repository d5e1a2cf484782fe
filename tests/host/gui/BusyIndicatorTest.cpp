/*
 * Checks the box that tells the user that work is going on: ActiveShowAvi puts it up,
 * DeactiveShowAvi takes it down, and the busyIndicator functions report its state, text, widget
 * and frame count. That state is global, so there is one indicator at a time, whichever window it
 * stands over. The fixture creates a screen for each test. The tests then follow the box through
 * local event loops, other threads, the deletion of its screen and modal windows.
 */
#include "GuiTestFixture.h"

#include "app/TApplication.h"
#include "busy/BusyIndicator.h"
#include "forms/TfrmRotiGeral.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <thread>

namespace {

const QString processing = QStringLiteral("Processando dados no servidor...");

class BusyIndicatorTest : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        mdiArea();
        TApplication::instance().CreateForm(m_screen);
        ASSERT_TRUE(m_screen);
    }

    // A QPointer becomes null when the screen is deleted, so it also tells whether the screen is
    // still alive.
    QPointer<TfrmRotiGeral> m_screen;
};

TEST_F(BusyIndicatorTest, StandsVisibleOverTheScreenWithItsText)
{
    EXPECT_FALSE(busyIndicatorActive());
    ActiveShowAvi(m_screen, 1, processing);

    EXPECT_TRUE(busyIndicatorActive());
    EXPECT_EQ(busyIndicatorText(), processing);
    QWidget *overlay = busyIndicatorWidget();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->parentWidget(), m_screen.data());
    // The overlay is a direct child of the screen, so its geometry is in the same coordinates as
    // the screen's rect.
    EXPECT_TRUE(m_screen->rect().contains(overlay->geometry()));
    // Above the screen's own controls: what lies at the centre is the indicator.
    QWidget *atCentre = m_screen->childAt(m_screen->rect().center());
    ASSERT_NE(atCentre, nullptr);
    // childAt may return a widget inside the overlay, which counts as the overlay too.
    EXPECT_TRUE(atCentre == overlay || overlay->isAncestorOf(atCentre));

    // A second call while the box is up changes its text; the count below makes sure that it does
    // not add another box.
    ActiveShowAvi(m_screen, 1, QStringLiteral("outra"));
    EXPECT_EQ(busyIndicatorText(), QStringLiteral("outra"));
    processEvents();
    EXPECT_EQ(m_screen->findChildren<QWidget *>(QStringLiteral("busyIndicator")).size(), 1);
}

TEST_F(BusyIndicatorTest, KeepsTurningInALocalEventLoopWithoutUserInput)
{
    ActiveShowAvi(m_screen, 1, processing);
    const int before = busyIndicatorFrames();
    // The loop runs for 400 ms with user input shut out, so the frames must be driven by other
    // events. Only an increase is checked, as the exact number depends on timing.
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    EXPECT_GT(busyIndicatorFrames(), before);
    EXPECT_TRUE(busyIndicatorActive());
}

TEST_F(BusyIndicatorTest, StopsFromAnywhereAndStoppingTwiceIsHarmless)
{
    // Each entry is one way of stopping. The loop below starts the indicator again for each, so it
    // also shows that a stopped indicator can be restarted.
    const struct
    {
        const char *name;
        std::function<void()> stop;
    } cases[] = {
        {"directly",
         [] {
             DeactiveShowAvi();
         }},
        {"twice",
         [] {
             DeactiveShowAvi();
             DeactiveShowAvi();
         }},
        {"from another thread",
         [] {
             std::thread worker([] { DeactiveShowAvi(); });
             // join makes sure that the call has been made; processEvents then lets anything
             // queued for this thread run before the state is checked.
             worker.join();
             processEvents();
         }},
        {"from a timer inside a local event loop",
         [] {
             QEventLoop loop;
             // The lambda may hold the loop by reference, because exec returns only after the
             // lambda has called quit.
             QTimer::singleShot(10, [&loop] {
                 DeactiveShowAvi();
                 loop.quit();
             });
             loop.exec(QEventLoop::ExcludeUserInputEvents);
         }},
    };
    for (const auto &c : cases) {
        ActiveShowAvi(m_screen, 1, processing);
        ASSERT_TRUE(busyIndicatorActive()) << c.name;
        c.stop();
        EXPECT_FALSE(busyIndicatorActive()) << c.name;
        // The widget is no longer reported as soon as the stop returns, but its absence among the
        // screen's children is checked only after events have run, which leaves room for a
        // deferred deletion.
        EXPECT_EQ(busyIndicatorWidget(), nullptr) << c.name;
        EXPECT_TRUE(busyIndicatorText().isEmpty()) << c.name;
        processEvents();
        EXPECT_TRUE(m_screen->findChildren<QWidget *>(QStringLiteral("busyIndicator")).isEmpty())
            << c.name;
    }
    DeactiveShowAvi(); // none running
    EXPECT_FALSE(busyIndicatorActive());
    // Stopping removed the box and left the screen alive.
    EXPECT_TRUE(m_screen);
}

TEST_F(BusyIndicatorTest, GoesWithTheScreen)
{
    ActiveShowAvi(m_screen, 1, processing);
    // The box is a child of the screen and is destroyed with it. The state must notice this, and a
    // later stop must not touch the destroyed widget.
    delete m_screen.data();
    processEvents();
    EXPECT_FALSE(busyIndicatorActive());
    DeactiveShowAvi();
    EXPECT_FALSE(busyIndicatorActive());
}

// The report's fetch names the release screen, which lies behind the modal report: the box goes
// where the user acts. A modal window that holds the screen keeps it over the screen.
TEST_F(BusyIndicatorTest, StandsOverTheModalWindowTheUserActsIn)
{
    auto *report = new QDialog; // deleted by the fixture
    report->setWindowModality(Qt::ApplicationModal);
    report->resize(500, 400);
    ASSERT_TRUE(showAndActivate(report));
    ASSERT_EQ(QApplication::activeModalWidget(), report);

    ActiveShowAvi(m_screen, 1, processing);
    ASSERT_NE(busyIndicatorWidget(), nullptr);
    // The screen was named in the call, but the box belongs to the modal report, the only window
    // that accepts input now.
    EXPECT_EQ(busyIndicatorWidget()->window(), report);
    EXPECT_TRUE(busyIndicatorWidget()->isVisible());
    EXPECT_TRUE(report->rect().contains(busyIndicatorWidget()->geometry()));
    DeactiveShowAvi();

    // Here the window named in the call is itself the modal one, so there is nothing to redirect.
    ActiveShowAvi(report, 1, processing);
    ASSERT_NE(busyIndicatorWidget(), nullptr);
    EXPECT_EQ(busyIndicatorWidget()->parentWidget(), report);
    DeactiveShowAvi();
    // Hiding is enough to end the modal state, after which the box goes to the named screen again.
    report->hide();
    processEvents();

    ActiveShowAvi(m_screen, 1, processing);
    ASSERT_NE(busyIndicatorWidget(), nullptr);
    EXPECT_EQ(busyIndicatorWidget()->parentWidget(), m_screen.data()) << "no modal window left";
    DeactiveShowAvi();
}

TEST_F(BusyIndicatorTest, WithoutScreenItIsAWindowOfItsOwn)
{
    ActiveShowAvi(nullptr, 1, processing);
    QWidget *overlay = busyIndicatorWidget();
    ASSERT_NE(overlay, nullptr);
    // With no screen to be placed on, the box must be a top-level widget and still be visible.
    EXPECT_TRUE(overlay->isWindow());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_EQ(busyIndicatorText(), processing);
    DeactiveShowAvi();
    EXPECT_FALSE(busyIndicatorActive());
}

} // namespace
