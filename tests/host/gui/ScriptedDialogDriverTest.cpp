/*
 * Drives a ScriptedDialogDriver through MessageDlg and DialogLayer::ask and checks both its
 * answers and its failures. A test queues answers on the inner driver, or none when the lack of
 * one is the point, then raises dialogs and reads back what was recorded. An answer that is absent
 * or does not fit reaches the failure handler and also leaves the dialog call as
 * UnscriptedDialogError. The inner driver is the current one from its construction until its
 * destruction, which hands the role back to the fixture's driver.
 */
#include "GuiTestFixture.h"

#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"
#include "dialogs/UnscriptedDialogError.h"
#include "errors/EventGuard.h"
#include "messages/MessageDlg.h"

#include <QStandardItemModel>

#include <functional>
#include <memory>

namespace {

// A driver nested inside the fixture's, whose failures are recorded instead of failing the test.
class ScriptedDialogDriverTest : public GuiTestFixture
{
protected:
    // The base goes first, so the fixture's driver is already in place when the inner one takes
    // over. The handler writes to m_failures through this, which is why the driver must not
    // outlive the list.
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        m_inner = std::make_unique<ScriptedDialogDriver>();
        m_inner->setFailureHandler([this](const QString &message) { m_failures << message; });
    }
    // Reverse order of SetUp: the inner driver goes while the fixture's is still there to be
    // restored. The reset does nothing if a test has already destroyed the driver itself.
    void TearDown() override
    {
        m_inner.reset();
        GuiTestFixture::TearDown();
    }

    // The model goes in by address, so the caller's model has to live until the ask returns.
    static DialogRequest lookup(QAbstractItemModel *model)
    {
        DialogRequest request;
        request.kind = DialogKind::Lookup;
        request.title = QStringLiteral("Central");
        request.model = model;
        request.keyColumn = QStringLiteral("CDFILIAL");
        request.emptyMessage = QStringLiteral("Não há filial cadastrada.");
        return request;
    }

    // Gives the rows 0 and 1, so 2 is the first index past the end. The header labels come back as
    // the recorded columns, and CDFILIAL is also the key column that lookup() names. The model
    // owns the items.
    static void fillCentrals(QStandardItemModel &model)
    {
        model.setHorizontalHeaderLabels({QStringLiteral("CDFILIAL"), QStringLiteral("NMFILIAL")});
        model.appendRow({new QStandardItem(QStringLiteral("0001")),
                         new QStandardItem(QStringLiteral("Central Norte"))});
        model.appendRow({new QStandardItem(QStringLiteral("0002")),
                         new QStandardItem(QStringLiteral("Central Sul"))});
    }

    std::unique_ptr<ScriptedDialogDriver> m_inner;
    QStringList m_failures;
};

TEST_F(ScriptedDialogDriverTest, UnscriptedDialogFailsAtOnce)
{
    // Stays false only if the exception leaves from MessageDlg itself, before the caller's next
    // statement.
    bool after = false;
    EXPECT_THROW(
        {
            MessageDlg(QStringLiteral("Central não cadastrada."), mtInformation, mbOK, 0);
            after = true;
        },
        UnscriptedDialogError);
    EXPECT_FALSE(after);
    // An ASSERT, because first() below needs an entry to read.
    ASSERT_EQ(m_failures.size(), 1);
    EXPECT_TRUE(m_failures.first().contains(QStringLiteral("Information")));
    EXPECT_TRUE(m_failures.first().contains(QStringLiteral("Central não cadastrada.")));
    // The dialog is recorded even though nobody answered it.
    EXPECT_EQ(m_inner->texts(), QStringList {QStringLiteral("Central não cadastrada.")});
}

TEST_F(ScriptedDialogDriverTest, GuardDoesNotShowTheFailureAgain)
{
    // The exception of the unscripted dialog ends the body, so runGuarded returns false instead of
    // letting it through. A second dialog from the guard would have no answer either and would add
    // another failure.
    const bool completed = runGuarded([] {
        MessageDlg(QStringLiteral("Bloqueio realizado com sucesso."), mtInformation, mbOK, 0);
    });
    EXPECT_FALSE(completed);
    EXPECT_EQ(m_failures.size(), 1);
    // One request only: the guard did not ask the driver to show the failure as an error.
    EXPECT_EQ(m_inner->shown().size(), 1);
}

struct MismatchCase
{
    const char *name;
    // Queues the answer; ask then raises the dialog. Both take their object as a parameter, so the
    // table can be built once and run on a fresh model for each case.
    std::function<void(ScriptedDialogDriver &)> script;
    std::function<void(QStandardItemModel &)> ask;
    // True when the dialog must accept the answer: no exception and no recorded failure.
    bool fits;
};

TEST_F(ScriptedDialogDriverTest, AnswerThatDoesNotFitTheDialogFails)
{
    auto information = [](QStandardItemModel &) {
        MessageDlg(QStringLiteral("Liberação realizada com sucesso."), mtInformation, mbOK, 0);
    };
    auto confirmation = [](QStandardItemModel &) {
        MessageDlg(QStringLiteral("Confirma operação?"), mtConfirmation, mbYes | mbNo, 0);
    };
    auto pick = [](QStandardItemModel &model) {
        DialogLayer::ask(lookup(&model));
    };
    // An answer fits when the dialog offers that button, the row exists, and any expected kind
    // matches. Cancel fails on the confirmation because its buttons are only mbYes and mbNo; row 1
    // is the last of the two rows, so 2 fails.
    const MismatchCase cases[] = {
        {"OK for an OK dialog", [](ScriptedDialogDriver &d) { d.answerOk(); }, information, true},
        {"Yes for an OK dialog", [](ScriptedDialogDriver &d) { d.answerYes(); }, information,
         false},
        {"No for Yes/No", [](ScriptedDialogDriver &d) { d.answerNo(); }, confirmation, true},
        {"Cancel for Yes/No", [](ScriptedDialogDriver &d) { d.answerCancel(); }, confirmation,
         false},
        {"lookup row in range", [](ScriptedDialogDriver &d) { d.answerLookupRow(1); }, pick, true},
        {"lookup row past the end", [](ScriptedDialogDriver &d) { d.answerLookupRow(2); }, pick,
         false},
        {"lookup answer for a confirmation", [](ScriptedDialogDriver &d) { d.answerLookupRow(0); },
         confirmation, false},
        {"expected kind matches",
         [](ScriptedDialogDriver &d) { d.expect(DialogKind::Confirmation, DialogAnswer {mrYes}); },
         confirmation, true},
        {"expected kind differs",
         [](ScriptedDialogDriver &d) { d.expect(DialogKind::Warning, DialogAnswer {mrYes}); },
         confirmation, false},
    };
    for (const MismatchCase &c : cases) {
        // The driver is shared by the cases, so leftovers of one would count in the next.
        m_inner->clear();
        m_failures.clear();
        QStandardItemModel model;
        fillCentrals(model);
        c.script(*m_inner);
        bool thrown = false;
        try {
            c.ask(model);
        } catch (const UnscriptedDialogError &) {
            thrown = true;
        }
        EXPECT_EQ(thrown, !c.fits) << c.name;
        EXPECT_EQ(m_failures.size(), c.fits ? 0 : 1) << c.name;
        // An answer that does not fit is used up as well, so nothing is pending in either outcome.
        EXPECT_EQ(m_inner->pendingAnswers(), 0) << c.name;
    }
}

TEST_F(ScriptedDialogDriverTest, LookupRecordsTheRowsOfThatMoment)
{
    QStandardItemModel model;
    fillCentrals(model);
    m_inner->answerLookupRow(1);
    const DialogAnswer answer = DialogLayer::ask(lookup(&model));
    // Emptying the model before the checks proves that the record holds copies of the rows and not
    // a view of the model.
    model.clear();

    EXPECT_EQ(answer.result, mrOk);
    EXPECT_EQ(answer.row, 1);
    ASSERT_EQ(m_inner->shown().size(), 1);
    const ShownDialog &shown = m_inner->shown().first();
    EXPECT_EQ(shown.kind, DialogKind::Lookup);
    EXPECT_EQ(shown.title, QStringLiteral("Central"));
    EXPECT_EQ(shown.emptyMessage, QStringLiteral("Não há filial cadastrada."));
    EXPECT_EQ(shown.columns,
              (QStringList {QStringLiteral("CDFILIAL"), QStringLiteral("NMFILIAL")}));
    const QList<QStringList> rows = {
        {QStringLiteral("0001"), QStringLiteral("Central Norte")},
        {QStringLiteral("0002"), QStringLiteral("Central Sul")},
    };
    EXPECT_EQ(shown.rows, rows);
    EXPECT_TRUE(m_failures.isEmpty());
}

// A checked dialog stays open while its check refuses: each try takes the next answer and the
// refusals are recorded on the one dialog.
TEST_F(ScriptedDialogDriverTest, ACheckedDialogTakesTriesUntilTheCheckAccepts)
{
    struct Case
    {
        const char *name;
        QStringList passwords; // "cancel" answers Cancel
        // Not compared when fails is set, since ask then returns nothing; there it only keeps the
        // expected number of checks right.
        int result;
        int refusals;
        int shown; // dialogs seen, a failure included
        bool fails;
    };
    const Case cases[] = {
        {"accepted at once", {QStringLiteral("certa")}, mrOk, 0, 1, false},
        {"accepted on the third try",
         {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("certa")},
         mrOk,
         2,
         1,
         false},
        {"cancelled after a refusal",
         {QStringLiteral("a"), QStringLiteral("cancel")},
         mrCancel,
         1,
         1,
         false},
        {"no further try scripted", {QStringLiteral("a")}, mrCancel, 1, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_inner->clear();
        m_failures.clear();
        for (const QString &password : c.passwords) {
            DialogAnswer answer;
            answer.result = password == QLatin1String("cancel") ? mrCancel : mrOk;
            // The check looks at secondText alone, so the password decides each try.
            answer.text = QStringLiteral("SUP");
            answer.secondText = password;
            m_inner->expect(DialogKind::Authorization, answer);
        }
        DialogRequest request;
        request.kind = DialogKind::Authorization;
        int checks = 0;
        // An empty string accepts and any other text is the refusal. The counter shows how often
        // the driver really ran the check.
        request.check = [&checks](const DialogAnswer &typed) {
            ++checks;
            return typed.secondText == QLatin1String("certa") ? QString()
                                                              : QStringLiteral("Senha inválida.");
        };
        DialogAnswer answer;
        if (c.fails) {
            EXPECT_THROW(DialogLayer::ask(request), UnscriptedDialogError);
            EXPECT_EQ(m_failures.size(), 1);
        } else {
            answer = DialogLayer::ask(request);
            EXPECT_EQ(answer.result, c.result);
            EXPECT_TRUE(m_failures.isEmpty());
        }
        ASSERT_EQ(m_inner->shown().size(), c.shown);
        // Builds as many copies of the message as there were refusals. With 0 the list is empty,
        // which is also what a missing entry reads as.
        EXPECT_EQ(m_inner->shown().first().extra.value(QStringLiteral("refusals")).toStringList(),
                  QStringList(c.refusals, QStringLiteral("Senha inválida.")));
        // Each refusal is one check and an acceptance is one more; Cancel is never checked. The
        // third-try case gives 2 + 1 = 3, the cancelled one 1 + 0 = 1.
        EXPECT_EQ(checks, c.refusals + (c.result == mrOk ? 1 : 0));
        EXPECT_EQ(m_inner->pendingAnswers(), 0);
    }
}

TEST_F(ScriptedDialogDriverTest, AnswersInOrderAndRestoresThePreviousDriver)
{
    EXPECT_EQ(DialogLayer::driver(), m_inner.get());
    // The answers are used first in, first out: No goes to the first question and Yes to the
    // second.
    m_inner->answerNo().answerYes();
    EXPECT_EQ(MessageDlg(QStringLiteral("primeira"), mtConfirmation, mbYesNo, 0), mrNo);
    EXPECT_EQ(MessageDlg(QStringLiteral("segunda"), mtConfirmation, mbYesNo, 0), mrYes);
    EXPECT_EQ(m_inner->texts(),
              (QStringList {QStringLiteral("primeira"), QStringLiteral("segunda")}));

    // Destroyed here rather than in TearDown, so the handover can be observed.
    m_inner.reset();
    EXPECT_EQ(DialogLayer::driver(), &dialogs());
}

} // namespace
