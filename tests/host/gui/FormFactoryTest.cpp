/*
 * Checks how the application creates, shows and closes screens, both in an MDI area and without
 * one. CreateForm fills g_screen, and the handlers of the probe screen take their orders from
 * g_log and note there what happened, so the notes outlive the screen. Orders for the creation
 * must therefore be in g_log before CreateForm, those for closing before the close, and each table
 * row starts with a fresh log. The tests process events before they judge whether a screen is
 * gone, since its deletion may wait for the event loop.
 */
#include "GuiTestFixture.h"

#include "app/TApplication.h"
#include "dialogs/ModalResult.h"
#include "errors/HostError.h"
#include "forms/TfrmRotiGeral.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QShowEvent>

#include <optional>
#include <stdexcept>

namespace {

// Declared ahead because g_screen must come before the class whose FormCreate reads it.
class ProbeScreen;

// What the probe screen saw; lives outside the screen, which may be gone when it is read.
struct ProbeLog
{
    // The fields down to the gap are orders a test gives the screen; those after it are what the
    // screen reports back.
    bool refuse = false;
    bool failCreation = false;
    std::optional<TCloseAction> closeAction; // what the derived close handler decides
    bool failClose = false;

    int creations = 0;
    bool referenceSetAtCreation = false;
    int closes = 0;
    int activations = 0;
    bool shown = false;
};

ProbeLog g_log;
// A QPointer turns null when its object is destroyed, which is how the tests see that a screen is
// gone.
QPointer<ProbeScreen> g_screen;

class ProbeScreen : public TfrmRotiGeral
{
public:
    ProbeScreen()
    {
        setCaption(QStringLiteral("Tela de prova"));
        setScreenCode(QStringLiteral("TST001"));
        // Of the 477 px of width 422 go to the data area; the layout test finds the menu in the
        // remaining 55.
        setClientArea(QSize(477, 228), 422);
    }

    void FormCreate(QObject *sender) override
    {
        TfrmRotiGeral::FormCreate(sender);
        ++g_log.creations;
        // True only if the factory stored the pointer before it called FormCreate, so that code
        // run during creation can already use it.
        g_log.referenceSetAtCreation = g_screen.data() == this;
        if (g_log.failCreation)
            throw EHostError(QStringLiteral("falha na criação"));
        if (g_log.refuse) {
            Close();
            return;
        }
    }

    void FormClose(QObject *sender, TCloseAction &action) override
    {
        // The base handler chooses the action first, and a test's own choice then replaces it. The
        // count comes before the throw, so a failing close is counted too.
        TfrmRotiGeral::FormClose(sender, action);
        ++g_log.closes;
        if (g_log.failClose)
            throw std::runtime_error("falha ao fechar");
        if (g_log.closeAction)
            action = *g_log.closeAction;
    }

    void FormActivate(QObject *sender) override
    {
        TfrmRotiGeral::FormActivate(sender);
        ++g_log.activations;
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // Noted at the moment of showing, so even a brief appearance is caught that a later
        // visibility check would miss.
        g_log.shown = true;
        TfrmRotiGeral::showEvent(event);
    }
};

class FormFactoryTest : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        // Both globals outlive a test, so what the previous one left is cleared before the next
        // begins.
        g_log = ProbeLog();
        g_screen = nullptr;
    }

    // Goes through all widgets and not just the area's windows, so a screen that lost its window
    // but was not deleted is counted as well.
    static int probeWindows()
    {
        int count = 0;
        for (QWidget *widget : QApplication::allWidgets())
            count += qobject_cast<TfrmRotiGeral *>(widget) != nullptr;
        return count;
    }
};

TEST_F(FormFactoryTest, AssignsTheReferenceBeforeFormCreateAndShowsTheScreen)
{
    QMdiArea *area = mdiArea();
    TApplication::instance().CreateForm(g_screen);

    ASSERT_TRUE(g_screen);
    EXPECT_EQ(g_log.creations, 1);
    EXPECT_TRUE(g_log.referenceSetAtCreation);
    EXPECT_TRUE(g_screen->isVisible());
    ASSERT_NE(g_screen->subWindow(), nullptr);
    EXPECT_EQ(area->subWindowList(), QList<QMdiSubWindow *> {g_screen->subWindow()});
    EXPECT_EQ(area->activeSubWindow(), g_screen->subWindow());
    // Not an exact count, since showing a window may activate it more than once.
    EXPECT_GE(g_log.activations, 1);
    EXPECT_EQ(g_screen->subWindow()->windowTitle(), QStringLiteral("Tela de prova"));
    EXPECT_EQ(g_screen->lblCodTela->text(), QStringLiteral("TST001"));
}

TEST_F(FormFactoryTest, ScreenHasAFixedClientAreaAndTheBaseLayout)
{
    mdiArea();
    TApplication::instance().CreateForm(g_screen);
    ASSERT_TRUE(g_screen);
    QMdiSubWindow *sub = g_screen->subWindow();
    ASSERT_NE(sub, nullptr);

    EXPECT_EQ(g_screen->size(), QSize(477, 228));
    EXPECT_EQ(g_screen->grbDadosRel->geometry(), QRect(0, 0, 422, 228));
    EXPECT_EQ(g_screen->panMenu->geometry(), QRect(422, 0, 55, 228));
    EXPECT_EQ(g_screen->panBotoes->height(), TfrmRotiGeral::buttonPanelHeight);
    // QRect::bottom() is top plus height minus one, so a panel that ends flush with the 228 px
    // area has its bottom at 227.
    EXPECT_EQ(g_screen->panBotoes->geometry().bottom(), 227);
    EXPECT_EQ(g_screen->sbtConfirma->parentWidget(), g_screen->panBotoes);
    EXPECT_EQ(g_screen->sbtHelp->parentWidget(), g_screen->panHelp);
    EXPECT_EQ(g_screen->panHelp->parentWidget(), g_screen->panMenu);

    // The resize asks for 300 by 200 px more; afterwards both the frame and the screen must have
    // their former sizes.
    const QSize frame = sub->size();
    sub->resize(frame + QSize(300, 200));
    processEvents();
    EXPECT_EQ(g_screen->size(), QSize(477, 228));
    EXPECT_EQ(sub->size(), frame);
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// One way for a screen to drop out during FormCreate. Close() passes through FormClose once, while
// an exception leaves creation without it, hence 1 and 0 expected closes.
struct RefusalCase
{
    const char *name;
    bool refuse;
    bool failCreation;
    int expectedCloses;
};

TEST_F(FormFactoryTest, ScreenThatRefusesItselfIsNeverShown)
{
    const RefusalCase cases[] = {
        {"closes during creation", true, false, 1},
        {"creation fails", false, true, 0},
    };
    QMdiArea *area = mdiArea();
    for (const RefusalCase &c : cases) {
        g_log = ProbeLog();
        g_log.refuse = c.refuse;
        g_log.failCreation = c.failCreation;

        bool failed = false;
        try {
            TApplication::instance().CreateForm(g_screen);
        } catch (const EHostError &) {
            failed = true;
        }
        processEvents();

        // Only the failed creation reaches the caller as an exception; after a Close() in
        // FormCreate the call returns normally and the null pointer is the sign.
        EXPECT_EQ(failed, c.failCreation) << c.name;
        EXPECT_EQ(g_log.creations, 1) << c.name;
        EXPECT_TRUE(g_log.referenceSetAtCreation) << c.name;
        EXPECT_TRUE(g_screen.isNull()) << c.name;
        EXPECT_FALSE(g_log.shown) << c.name;
        EXPECT_EQ(g_log.closes, c.expectedCloses) << c.name;
        EXPECT_TRUE(area->subWindowList().isEmpty()) << c.name;
        EXPECT_EQ(probeWindows(), 0) << c.name;
    }
}

// staysOpen asks whether the screen still exists, staysVisible whether it can be seen; caHide
// tells them apart, as it leaves a hidden screen. An empty action keeps the base handler's choice,
// which the first two rows expect to end the screen.
struct CloseCase
{
    const char *name;
    bool throughSubWindow; // the user's close button, or the screen's Close()
    std::optional<TCloseAction> action;
    bool failClose;
    bool staysOpen;
    bool staysVisible;
};

TEST_F(FormFactoryTest, CloseRunsTheCloseHandlerAndFollowsItsAction)
{
    const CloseCase cases[] = {
        {"Close(), base action", false, std::nullopt, false, false, false},
        {"close button, base action", true, std::nullopt, false, false, false},
        {"caNone keeps it", false, caNone, false, true, true},
        {"caHide hides it", true, caHide, false, true, false},
        {"failing handler keeps it", false, std::nullopt, true, true, true},
    };
    QMdiArea *area = mdiArea();
    for (const CloseCase &c : cases) {
        g_log = ProbeLog();
        TApplication::instance().CreateForm(g_screen);
        ASSERT_TRUE(g_screen) << c.name;
        g_log.closeAction = c.action;
        g_log.failClose = c.failClose;
        // Only the failing handler leads to an error dialog, so only that row has an answer
        // queued.
        if (c.failClose)
            dialogs().answerOk();

        if (c.throughSubWindow)
            g_screen->subWindow()->close();
        else
            g_screen->Close();
        processEvents();

        EXPECT_EQ(g_log.closes, 1) << c.name;
        EXPECT_EQ(!g_screen.isNull(), c.staysOpen) << c.name;
        EXPECT_EQ(area->subWindowList().size(), c.staysOpen ? 1 : 0) << c.name;
        if (g_screen) {
            // isVisibleTo looks at the widgets from the screen up to the area, so the result does
            // not depend on whether the area itself is on screen.
            EXPECT_EQ(g_screen->isVisibleTo(area), c.staysVisible) << c.name;
        }
        if (c.failClose) {
            EXPECT_EQ(dialogs().texts().value(0), QStringLiteral("falha ao fechar")) << c.name;
        }

        dialogs().clear();
        // Rows that keep their screen would otherwise leave a subwindow that the next row counts
        // as its own.
        TApplication::instance().destroyForms();
        processEvents();
        ASSERT_TRUE(area->subWindowList().isEmpty());
    }
}

TEST_F(FormFactoryTest, WithoutMdiAreaTheScreenIsAWindowOfItsOwn)
{
    // No mdiArea() call comes first in this test, so the screen has to become a top-level window,
    // and its caption appears as its own title.
    TApplication::instance().CreateForm(g_screen);
    ASSERT_TRUE(g_screen);
    EXPECT_TRUE(g_screen->isWindow());
    EXPECT_TRUE(g_screen->isVisible());
    EXPECT_EQ(g_screen->windowTitle(), QStringLiteral("Tela de prova"));
    ASSERT_TRUE(showAndActivate(g_screen));
    EXPECT_GE(g_log.activations, 1);

    g_screen->Close();
    processEvents();
    EXPECT_TRUE(g_screen.isNull());
    EXPECT_EQ(g_log.closes, 1);
}

} // namespace
