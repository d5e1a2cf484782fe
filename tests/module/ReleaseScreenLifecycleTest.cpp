/*
 * Drives the loaded module through its entry points and checks how the release screen and the
 * modal report are created, brought forward, refused, closed and destroyed. The tests compare what
 * the module says about itself with what the MDI area, the scripted dialogs and the screen cursor
 * show. A test that calls Finalize itself calls Initialize again afterwards, because the fixture's
 * teardown finalizes the module once more.
 */
#include "ModuleFixture.h"

#include "core/Variant.h"

#include "app/ScreenCursor.h"
#include "context/HostSettings.h"
#include "data/dtmDBGeral.h"
#include "dialogs/DialogButtons.h"
#include "errors/HostError.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>

namespace {

const QString refusalText = QStringLiteral("O sistema não utiliza cardápio padronizado.");

// Forwards to the scripted driver and notes the screen cursor each dialog was shown under.
class CursorProbe : public DialogDriver
{
public:
    explicit CursorProbe(DialogDriver &inner)
        : m_inner(inner)
        , m_installation(this)
    { }
    DialogAnswer ask(const DialogRequest &request) override
    {
        // Read before forwarding, so the note is taken while the dialog is being requested and not
        // after it has been answered.
        cursors.append(screenCursor());
        return m_inner.ask(request);
    }
    QList<int> cursors;

private:
    DialogDriver &m_inner;
    // Declared last, so it is constructed once the other members exist and destroyed before them;
    // the installed driver is therefore a complete object for as long as the installation lasts.
    ScopedDialogDriver m_installation;
};

class ReleaseScreenLifecycle : public ModuleFixture
{
};

TEST_F(ReleaseScreenLifecycle, FirstIniProcCreatesAndShowsOneScreen)
{
    ASSERT_FALSE(module().boCriado());
    module().IniProc()();

    EXPECT_TRUE(module().boCriado());
    QWidget *screen = module().frmLiberaCardProd();
    ASSERT_NE(screen, nullptr);
    // Comparing whole lists shows both that there is exactly one window and that it holds the very
    // widget the module reports; a size check would miss a different widget.
    EXPECT_EQ(releaseScreensInMdi(), QList<QWidget *> {screen});
    EXPECT_TRUE(screen->isVisible());
    ASSERT_NE(mdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(mdiArea()->activeSubWindow()->widget(), screen);
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

TEST_F(ReleaseScreenLifecycle, ScreenHasItsCaptionCodeAndLayout)
{
    module().IniProc()();
    QWidget *screen = module().frmLiberaCardProd();
    ASSERT_NE(screen, nullptr);

    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Liberação de Cardápio para Produção"));
    const auto *code = screen->findChild<QLabel *>(QStringLiteral("lblCodTela"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), QStringLiteral("CDP31400"));
    // The numbers below fit together: the group box takes 422 of the 477 pixels, the menu frame
    // starts at 422 and fills the remaining 55, and both are 228 high.
    EXPECT_EQ(screen->size(), QSize(477, 228));

    const auto *data = screen->findChild<QGroupBox *>(QStringLiteral("grbDadosRel"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->geometry(), QRect(0, 0, 422, 228));
    const auto *menu = screen->findChild<QFrame *>(QStringLiteral("panMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->geometry(), QRect(422, 0, 55, 228));

    const auto *print = screen->findChild<QToolButton *>(QStringLiteral("sbtImprimir"));
    ASSERT_NE(print, nullptr);
    ASSERT_NE(print->parentWidget(), nullptr);
    // geometry() is relative to the parent, so the button's coordinates mean something only once
    // its parent is known to be panBotoes.
    EXPECT_EQ(print->parentWidget()->objectName(), QStringLiteral("panBotoes"));
    EXPECT_EQ(print->geometry(), QRect(4, 56, 40, 21));
    EXPECT_EQ(print->toolTip(), QStringLiteral("Imprimir (Ctrl+P)"));
    EXPECT_TRUE(print->isVisible());
}

TEST_F(ReleaseScreenLifecycle, SecondIniProcBringsTheSameScreenForwardUnchanged)
{
    module().IniProc()();
    QPointer<QWidget> first = module().frmLiberaCardProd();
    ASSERT_TRUE(first);
    // A dynamic property belongs to this one object. Finding 42 later proves that the instance is
    // the same and kept its state, since a newly created screen would lack the property.
    first->setProperty("choiceMarker", 42);

    // Another child window takes the front.
    auto *other = mdiArea()->addSubWindow(new QWidget);
    other->show();
    mdiArea()->setActiveSubWindow(other);
    // Without this precondition the activation check after the second IniProc could pass although
    // IniProc had brought nothing forward.
    ASSERT_EQ(mdiArea()->activeSubWindow(), other);

    module().IniProc()();

    EXPECT_TRUE(module().boCriado());
    EXPECT_EQ(module().frmLiberaCardProd(), first.data());
    EXPECT_EQ(releaseScreensInMdi(), QList<QWidget *> {first.data()});
    ASSERT_NE(mdiArea()->activeSubWindow(), nullptr);
    EXPECT_EQ(mdiArea()->activeSubWindow()->widget(), first.data());
    EXPECT_EQ(first->property("choiceMarker").toInt(), 42);
}

TEST_F(ReleaseScreenLifecycle, AfterCloseTheNextIniProcCreatesAFreshScreen)
{
    module().IniProc()();
    QPointer<QWidget> first = module().frmLiberaCardProd();
    ASSERT_TRUE(first);
    first->setProperty("choiceMarker", 42);

    ASSERT_NE(first->parentWidget(), nullptr);
    first->parentWidget()->close(); // the user closes the child window
    // A widget released through deleteLater goes away only when events are handled, so the checks
    // for a null pointer come after this call.
    processEvents();

    EXPECT_FALSE(module().boCriado());
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(module().frmLiberaCardProd(), nullptr);
    EXPECT_TRUE(releaseScreensInMdi().isEmpty());

    module().IniProc()();
    EXPECT_TRUE(module().boCriado());
    QWidget *second = module().frmLiberaCardProd();
    ASSERT_NE(second, nullptr);
    // The allocator may reuse the address of the deleted screen, so the missing marker, not a
    // pointer comparison, shows that this is a new object.
    EXPECT_FALSE(second->property("choiceMarker").isValid());
    EXPECT_EQ(releaseScreensInMdi(), QList<QWidget *> {second});
}

TEST_F(ReleaseScreenLifecycle, RefusalShowsItsMessageEveryTimeAndLeavesNoScreen)
{
    setGeneralParameter(QStringLiteral("N"));
    // Two rounds show that a refusal leaves no state that silences the next call: the driver has 1
    // dialog on record after the first attempt and 2 after the second.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Queued before the call, because the dialog is asked for while IniProc is still running.
        dialogs().answerOk();
        module().IniProc()();
        processEvents();

        ASSERT_EQ(dialogs().shown().size(), attempt);
        const ShownDialog &shown = dialogs().shown().last();
        EXPECT_EQ(shown.kind, DialogKind::Information);
        EXPECT_EQ(shown.text, refusalText);
        EXPECT_EQ(shown.buttons, QStringList {QString::fromLatin1(DialogButtons::Ok)});
        EXPECT_FALSE(module().boCriado()) << "attempt " << attempt;
        EXPECT_EQ(module().frmLiberaCardProd(), nullptr) << "attempt " << attempt;
        EXPECT_TRUE(releaseScreensInMdi().isEmpty()) << "attempt " << attempt;
        EXPECT_EQ(screenCursor(), crDefault);
    }

    // Once the parameter allows it, the same entry opens the screen.
    setGeneralParameter(QStringLiteral("S"));
    module().IniProc()();
    EXPECT_TRUE(module().boCriado());
    EXPECT_NE(module().frmLiberaCardProd(), nullptr);
}

TEST_F(ReleaseScreenLifecycle, FailingCreationPassesOnAndLeavesNoScreen)
{
    // The path changes after the fixture has initialized the module, so the failure arises inside
    // IniProc and not in Initialize.
    loseLocalDatabase();
    try {
        module().IniProc()();
        // Reached only when IniProc returns normally. An exception of another type would not match
        // the handler below and would fail the test as uncaught.
        ADD_FAILURE() << "IniProc swallowed the creation failure";
    } catch (const EHostError &error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("Não foi possível abrir o banco de dados local")))
            << error.message().toStdString();
        EXPECT_FALSE(error.alreadyShown()) << "the host shows it";
    }
    processEvents();
    EXPECT_FALSE(module().boCriado());
    EXPECT_EQ(module().frmLiberaCardProd(), nullptr);
    EXPECT_TRUE(releaseScreensInMdi().isEmpty());
    EXPECT_EQ(screenCursor(), crDefault);
}

// The hourglass is up while the screen is made, and gone however IniProc ends.
TEST_F(ReleaseScreenLifecycle, CursorIsHourglassDuringCreationAndDefaultAfterEveryPath)
{
    // The two flags choose what is prepared before the calls. iniProcCalls is 2 where the first
    // call creates the screen and the second one finds it open.
    struct Path
    {
        const char *name;
        bool refused;
        bool failing;
        int iniProcCalls;
    };
    const Path paths[] = {
        {"creation", false, false, 1},
        {"bring to front", false, false, 2},
        {"refusal", true, false, 1},
        {"failure", false, true, 1},
    };
    // Kept because the failure row redirects the path, and the end of each round puts this value
    // back.
    const QString databasePath = HostSettings::instance().databasePath();
    for (const Path &path : paths) {
        SCOPED_TRACE(path.name);
        // A new probe per round starts with an empty list. It wraps the fixture's driver, so
        // answers queued on dialogs() still reach the dialogs.
        CursorProbe probe(dialogs());
        setGeneralParameter(path.refused ? QStringLiteral("N") : QStringLiteral("S"));
        if (path.failing)
            loseLocalDatabase();
        if (path.refused)
            dialogs().answerOk();
        for (int call = 0; call < path.iniProcCalls; ++call) {
            try {
                module().IniProc()();
            } catch (const EHostError &) {
                EXPECT_TRUE(path.failing) << "unexpected failure";
            }
            // Checked inside the loop, so that it also covers the state after the first of two
            // calls and after a caught failure.
            EXPECT_EQ(screenCursor(), crDefault);
        }
        if (path.refused) {
            // One entry means that exactly one dialog appeared, and its value that the hourglass
            // was still up at that moment.
            EXPECT_EQ(probe.cursors, QList<int> {crHourGlass});
        }
        // Undoes the round before the next one starts. The parameter, path and database object are
        // restored first, so that the module initializes again under normal conditions; Finalize
        // also removes the screen that a creating round left open.
        setGeneralParameter(QStringLiteral("S"));
        HostSettings::instance().setDatabasePath(databasePath);
        dtmDBGeral::reset();
        module().Finalize()();
        module().Initialize()();
    }
}

TEST_F(ReleaseScreenLifecycle, FinalizeClosesTheOpenScreenAtOnce)
{
    module().IniProc()();
    QPointer<QWidget> screen = module().frmLiberaCardProd();
    ASSERT_TRUE(screen);
    // The history too, opened through the module's further entry.
    reinterpret_cast<void (*)()>(module().symbol("CriaHistLiberacao"))();
    // The release screen and the history have one window each, so Finalize has more to close than
    // the screen the module reports.
    ASSERT_EQ(mdiArea()->subWindowList().size(), 2);

    module().Finalize()();

    // No event processing: the library may be unloaded right after Finalize.
    EXPECT_TRUE(screen.isNull());
    EXPECT_FALSE(module().boCriado());
    EXPECT_TRUE(mdiArea()->subWindowList().isEmpty());
    module().Initialize()();
}

TEST_F(ReleaseScreenLifecycle, InitializeAfterFinalizeStartsWithNoScreen)
{
    module().IniProc()();
    ASSERT_TRUE(module().boCriado());
    module().Finalize()();
    module().Initialize()();
    EXPECT_FALSE(module().boCriado());
    module().IniProc()();
    EXPECT_TRUE(module().boCriado());
    // One window and not two: the screen from before Finalize must not linger beside the new one.
    EXPECT_EQ(releaseScreensInMdi().size(), 1);
}

// Each call of the report entry opens a new modal report, which the module keeps referring to
// until the next call; the second one starts again before its first activation.
TEST_F(ReleaseScreenLifecycle, EveryReportOpeningMakesANewInstance)
{
    ASSERT_NE(module().CriaRelCardapio(), nullptr);
    struct Seen
    {
        // Turns null when the report is destroyed, which the checks after Finalize depend on.
        QPointer<QWidget> report;
        QString title;
    };
    QList<Seen> seen;
    // Closes the modal report once its first activation has run, noting what it showed.
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *report = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // A tick may come before a report exists or before its first activation has run. Returning
        // leaves the timer running, so the next tick, 5 ms later, looks again.
        if (!report || module().boPrimVez())
            return;
        seen.append({report, report->windowTitle()});
        report->reject();
    });
    // Started before the entry is called, because the modal report holds the call until it is
    // closed; the timer fires inside the report's own event loop.
    closer.start();

    for (int opening = 0; opening < 2; ++opening) {
        module().CriaRelCardapio()(false, Variant(), QStringLiteral("T"), 1);
        processEvents();
    }

    ASSERT_EQ(seen.size(), 2);
    // Different pointers prove two instances only together with the next check, since a null
    // pointer for a destroyed first report would differ as well.
    EXPECT_NE(seen.at(0).report, seen.at(1).report);
    EXPECT_TRUE(seen.at(0).report) << "a closed report stays with its owner";
    EXPECT_EQ(module().frmRelCardNLib(), seen.at(1).report.data());
    for (const Seen &report : seen) {
        EXPECT_EQ(report.title, QStringLiteral("Liberação de cardápio"));
        EXPECT_EQ(report.report->objectName(), QStringLiteral("TfrmRelCardNLib"));
    }
    EXPECT_FALSE(module().boPrimVez());

    // No report of the module outlives it: unloading destroys the closed ones too.
    module().Finalize()();
    EXPECT_TRUE(seen.at(0).report.isNull());
    EXPECT_TRUE(seen.at(1).report.isNull());
    EXPECT_EQ(module().frmRelCardNLib(), nullptr);
    module().Initialize()();
}

} // namespace
