/*
 * Checks that a failure thrown in a handler stops at the guard and is shown to the user no more
 * than once. It is tried at three places: runGuarded called directly, guardedConnect between a
 * signal and its handler, and the application around an object's event(). The dialogs are
 * scripted: a test queues the answers first, then runs the failing code, and last compares the
 * recorded dialogs with those it expects.
 */
#include "GuiTestFixture.h"

#include "app/TApplication.h"
#include "dialogs/ModalResult.h"
#include "dialogs/UnscriptedDialogError.h"
#include "errors/EventGuard.h"
#include "errors/HostError.h"
#include "forms/TfrmRotiGeral.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QToolButton>

#include <functional>
#include <stdexcept>

namespace {

// One way for a handler to end, with what the guard must make of it. An empty shownTexts means
// that no dialog may appear, and completes is the result expected from runGuarded.
struct GuardCase
{
    const char *name;
    std::function<void()> handler;
    QStringList shownTexts; // error dialogs expected, in order
    bool completes;
};

class EventGuardTest : public GuiTestFixture
{
};

TEST_F(EventGuardTest, ShowsEachEscapedFailureOnceAndSwallowsIt)
{
    // The second argument of EHostError marks the text as shown already, which keeps the guard
    // silent. MensErro must lead to exactly one dialog with either flag: with true it shows the
    // text itself before it throws, so the guard must not repeat it.
    const GuardCase cases[] = {
        {"completes", [] {}, {}, true},
        {"host error not shown yet",
         [] { throw EHostError(QStringLiteral("Central não cadastrada.")); },
         {QStringLiteral("Central não cadastrada.")},
         false},
        {"host error shown already",
         [] { throw EHostError(QStringLiteral("já mostrado"), true); },
         {},
         false},
        {"MensErro",
         [] { MensErro(QStringLiteral("Data deve ser informada."), true); },
         {QStringLiteral("Data deve ser informada.")},
         false},
        {"MensErro without showing",
         [] { MensErro(QStringLiteral("Serviço deve ser informado."), false); },
         {QStringLiteral("Serviço deve ser informado.")},
         false},
        {"std::exception",
         [] { throw std::runtime_error("conexão recusada"); },
         {QStringLiteral("conexão recusada")},
         false},
        {"anything", [] { throw 42; }, {unexpectedFailureText()}, false},
        {"unscripted dialog", [] { throw UnscriptedDialogError(QStringLiteral("x")); }, {}, false},
    };
    for (const GuardCase &c : cases) {
        // Each case is compared with the whole record, so the dialogs of the case before must be
        // gone.
        dialogs().clear();
        // As many answers are queued as dialogs are expected, so a silent case has none ready.
        for (qsizetype i = 0; i < c.shownTexts.size(); ++i)
            dialogs().expect(DialogKind::Error, DialogAnswer {mrOk});
        // Two separate outcomes: a failing handler must make runGuarded return false, and nothing
        // may reach the catch below.
        bool escaped = false;
        bool completed = false;
        try {
            completed = runGuarded(c.handler);
        } catch (...) {
            escaped = true;
        }
        EXPECT_FALSE(escaped) << c.name;
        EXPECT_EQ(completed, c.completes) << c.name;
        EXPECT_EQ(dialogs().texts(), c.shownTexts) << c.name;
        for (const ShownDialog &shown : dialogs().shown())
            EXPECT_EQ(shown.kind, DialogKind::Error) << c.name;
    }
}

TEST_F(EventGuardTest, MensErroShowsThenAbandonsTheOperation)
{
    dialogs().answerOk();
    bool after = false;
    try {
        MensErro(QStringLiteral("Central deve ser informada."), true);
        after = true;
    } catch (const EHostError &error) {
        // This mark is what lets a guard further out swallow the error without showing it a second
        // time.
        EXPECT_TRUE(error.alreadyShown());
        EXPECT_EQ(error.message(), QStringLiteral("Central deve ser informada."));
    }
    EXPECT_FALSE(after);
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().kind, DialogKind::Error);
    EXPECT_EQ(dialogs().shown().first().buttons, QStringList {QStringLiteral("OK")});
}

// A screen whose confirm handler refuses through MensErro, connected through the guard.
class RefusingScreen : public TfrmRotiGeral
{
public:
    RefusingScreen()
    {
        // The handler takes a QObject pointer although clicked carries a bool; guardedConnect
        // fills it with the object that sent the signal.
        guardedConnect(sbtConfirma, &QAbstractButton::clicked, this,
                       &RefusingScreen::sbtConfirmaClick);
    }
    void sbtConfirmaClick(QObject *sender)
    {
        senderSeen = sender;
        MensErro(QStringLiteral("Central deve ser informada."), true);
        // Reached only if MensErro returns instead of throwing.
        ranPastError = true;
    }
    QObject *senderSeen = nullptr;
    bool ranPastError = false;
};

TEST_F(EventGuardTest, RefusedHandlerLeavesTheScreenOpen)
{
    mdiArea();
    QPointer<RefusingScreen> screen;
    TApplication::instance().CreateForm(screen);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->isVisible());

    dialogs().answerOk();
    screen->sbtConfirma->click();
    EXPECT_EQ(dialogs().texts(), QStringList {QStringLiteral("Central deve ser informada.")});
    EXPECT_FALSE(screen->ranPastError);
    EXPECT_EQ(screen->senderSeen, screen->sbtConfirma);
    // A deletion put off to the event loop would take place here, so the checks after it also
    // catch a screen that was about to go.
    processEvents();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isVisible());

    // The next click runs the handler again: nothing was left half-done by the first.
    dialogs().answerOk();
    screen->sbtConfirma->click();
    // The record was not cleared between the clicks, so two entries mean one dialog for each.
    EXPECT_EQ(dialogs().texts().size(), 2);
}

TEST_F(EventGuardTest, GuardedConnectPassesSenderOrSignalArguments)
{
    QCheckBox box;
    QList<bool> states;
    int plain = 0;
    QObject *seenSender = nullptr;
    // Three shapes of handler on one signal: one takes its bool, one nothing, one the sender. Qt
    // calls slots in the order they were connected, so the first two have run before the last one
    // throws, and a single answer is enough.
    guardedConnect(&box, &QAbstractButton::toggled, &box, [&](bool on) { states << on; });
    guardedConnect(&box, &QAbstractButton::toggled, &box, [&] { ++plain; });
    guardedConnect(&box, &QAbstractButton::toggled, &box, [&](QObject *sender) {
        seenSender = sender;
        throw std::runtime_error("falhou");
    });
    dialogs().answerOk();
    box.setChecked(true);
    EXPECT_EQ(states, QList<bool> {true});
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(seenSender, &box);
    EXPECT_EQ(dialogs().texts(), QStringList {QStringLiteral("falhou")});
}

// Fails in event() itself and not in a connected handler, so no guardedConnect stands between the
// failure and the application.
class ThrowingObject : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("falha no evento");
        return QObject::event(event);
    }
};

TEST_F(EventGuardTest, ApplicationCatchesWhatEscapesAnEvent)
{
    ThrowingObject target;
    dialogs().answerOk();
    QEvent event(QEvent::User);
    bool escaped = false;
    try {
        // Delivered at once on this call stack, so an exception that got through would land in the
        // catch below.
        QCoreApplication::sendEvent(&target, &event);
    } catch (...) {
        escaped = true;
    }
    EXPECT_FALSE(escaped);

    dialogs().answerOk();
    // The same failure by way of the event queue. Qt takes over a posted event and deletes it,
    // hence the heap; the one sent above stays with the caller and can live on the stack.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs().texts(),
              (QStringList {QStringLiteral("falha no evento"), QStringLiteral("falha no evento")}));
}

} // namespace
