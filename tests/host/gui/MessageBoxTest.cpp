/*
 * Checks what a message box call shows and returns, at two levels. With the fixture's dialogs()
 * the answer is set beforehand and the request is read back from the record, so no window is
 * needed. With QtDialogDriver a real box or prompt opens, and a ModalWatch callback must inspect
 * and close it while the call blocks. Both levels run the same flag values, the first against
 * neutral button names and the second against the Portuguese captions.
 */
#include "GuiTestFixture.h"
#include "ModalWatch.h"

#include "app/TApplication.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/ModalResult.h"
#include "dialogs/QtDialogDriver.h"
#include "dialogs/TitleWidth.h"
#include "errors/HostError.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <ostream>

namespace {

// One row of the recorded-dialog test: the flags passed in, the button names they must lead to,
// and the modal result that is both given as the answer and expected back.
struct BoxCase
{
    // Combined as in the Windows MessageBox call: 0x123 is 0x100 (second button is the default) +
    // 0x20 (question icon) + 0x3 (Yes, No, Cancel); 0x124 ends in 0x4 instead, for Yes and No.
    int flags;
    QStringList buttons;
    int answer;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of BoxCase.
// std::dec undoes std::hex, or the answer would be printed in hexadecimal too.
void PrintTo(const BoxCase &c, std::ostream *os)
{
    *os << "flags 0x" << std::hex << c.flags << std::dec << " answer " << c.answer;
}

// WithParamInterface adds the parameter to a class that already has its fixture as a base;
// TestWithParam would bring in a second ::testing::Test.
class MessageBoxTest : public GuiTestFixture, public ::testing::WithParamInterface<BoxCase>
{
};

const QString question = QStringLiteral(
    "Existem cardápios fora da meta ou com restrição contratual. Deseja liberá-los?");

TEST_P(MessageBoxTest, AsksWithTheFlagsButtonsAndReturnsTheAnswer)
{
    const BoxCase &c = GetParam();
    TApplication &application = TApplication::instance();
    application.Title = QStringLiteral("Produção");
    // Set before the call, which has its answer by the time it returns.
    dialogs().answerResult(c.answer);

    const int result = application.MessageBox(question, application.Title, c.flags);

    EXPECT_EQ(result, c.answer);
    // An assertion that stops the test, because first() must not be called on an empty list.
    ASSERT_EQ(dialogs().shown().size(), 1);
    const ShownDialog &shown = dialogs().shown().first();
    EXPECT_EQ(shown.kind, DialogKind::MessageBox);
    EXPECT_EQ(shown.text, question);
    EXPECT_EQ(shown.title, QStringLiteral("Produção"));
    EXPECT_EQ(shown.flags, c.flags);
    EXPECT_EQ(shown.buttons, c.buttons);
    // No is the second button in both sets, so one expectation serves every row.
    EXPECT_EQ(shown.defaultButton, QStringLiteral("No"));
    EXPECT_EQ(shown.icon, QStringLiteral("question"));
}

// The lists are compared in order, so a change in the order of the buttons fails as well.
const QStringList yesNoCancel = {QStringLiteral("Yes"), QStringLiteral("No"),
                                 QStringLiteral("Cancel")};
const QStringList yesNo = {QStringLiteral("Yes"), QStringLiteral("No")};

// Each button of each set is answered once: three rows for 0x123 and two for 0x124.
INSTANTIATE_TEST_SUITE_P(Flags, MessageBoxTest,
                         ::testing::Values(BoxCase {0x123, yesNoCancel, mrYes},
                                           BoxCase {0x123, yesNoCancel, mrNo},
                                           BoxCase {0x123, yesNoCancel, mrCancel},
                                           BoxCase {0x124, yesNo, mrYes},
                                           BoxCase {0x124, yesNo, mrNo}));

class MessageBoxCaptionTest : public GuiTestFixture
{
};

TEST_F(MessageBoxCaptionTest, EmptyCaptionTakesTheApplicationTitle)
{
    TApplication &application = TApplication::instance();
    application.Title = QStringLiteral("Produção");
    dialogs().answerYes();
    EXPECT_EQ(application.MessageBox(question, QString(), 0x124), mrYes);
    ASSERT_EQ(dialogs().shown().size(), 1);
    EXPECT_EQ(dialogs().shown().first().title, QStringLiteral("Produção"));
}

TEST_F(MessageBoxCaptionTest, UnknownButtonsAreRefusedBeforeAnyDialog)
{
    // Differs from 0x124 only in its last digit, the part that chooses the buttons. The empty
    // record checked next shows that the exception came before a dialog was asked for.
    EXPECT_THROW(TApplication::instance().MessageBox(question, QString(), 0x127), EHostError);
    EXPECT_TRUE(dialogs().shown().isEmpty());
}

// The product's driver: a real message box, pressed by the test once it is up.
struct RealBoxCase
{
    int flags;
    QStringList captions; // button texts, in order
    int press; // index of the button pressed
    int expected;
};

void PrintTo(const RealBoxCase &c, std::ostream *os)
{
    *os << "flags 0x" << std::hex << c.flags << std::dec << " pressing button " << c.press;
}

// A class of its own, since a parameterized fixture has one parameter type and these rows carry
// captions and a button index.
class RealMessageBoxTest : public GuiTestFixture, public ::testing::WithParamInterface<RealBoxCase>
{
};

TEST_P(RealMessageBoxTest, ShowsTheBoxAndAnswersTheButtonPressed)
{
    const RealBoxCase &c = GetParam();
    ScopedDialogDriver real(&QtDialogDriver::instance());
    TApplication::instance().Title = QStringLiteral("Produção");

    QStringList captions;
    QString defaultCaption;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Runs while MessageBox below is blocked, so it has to close the box on every path for that
    // call to return.
    const ModalWatch<QMessageBox> watch([&](QMessageBox *box) {
        title = box->windowTitle();
        icon = box->icon();
        const QList<QAbstractButton *> buttons = box->buttons();
        // Gathered in the order of the row's captions, so that press counts along the expected
        // list however the box arranges its buttons. A caption that is missing leaves the list
        // shorter and fails the comparison below.
        QList<QAbstractButton *> ordered;
        for (const QString &caption : c.captions) {
            for (QAbstractButton *button : buttons) {
                if (button->text() == caption)
                    ordered << button;
            }
        }
        for (QAbstractButton *button : ordered)
            captions << button->text();
        if (box->defaultButton())
            defaultCaption = box->defaultButton()->text();
        // With three captions found, press 2 clicks Cancelar. If only two were found, 2 < 2 is
        // false and the box is rejected, so the test fails on its checks instead of hanging.
        if (c.press < ordered.size())
            ordered[c.press]->click();
        else
            box->reject();
    });

    const int result = TApplication::instance().MessageBox(question, QString(), c.flags);

    EXPECT_TRUE(watch.found());
    EXPECT_EQ(captions, c.captions);
    // text() keeps the ampersand that marks the shortcut key, so the expected captions carry it
    // too.
    EXPECT_EQ(defaultCaption, QStringLiteral("&Não"));
    EXPECT_EQ(title, QStringLiteral("Produção"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(result, c.expected);
}

const QStringList realYesNoCancel = {QStringLiteral("&Sim"), QStringLiteral("&Não"),
                                     QStringLiteral("Cancelar")};
const QStringList realYesNo = {QStringLiteral("&Sim"), QStringLiteral("&Não")};

INSTANTIATE_TEST_SUITE_P(Flags, RealMessageBoxTest,
                         ::testing::Values(RealBoxCase {0x123, realYesNoCancel, 0, mrYes},
                                           RealBoxCase {0x123, realYesNoCancel, 1, mrNo},
                                           RealBoxCase {0x123, realYesNoCancel, 2, mrCancel},
                                           RealBoxCase {0x124, realYesNo, 0, mrYes},
                                           RealBoxCase {0x124, realYesNo, 1, mrNo}));

// A box is as wide as its whole title needs, however short its text.
TEST_F(MessageBoxCaptionTest, ARealBoxIsWideEnoughForItsTitle)
{
    ScopedDialogDriver real(&QtDialogDriver::instance());
    const QString titles[] = {QStringLiteral("Erro"),
                              QStringLiteral("Erros da liberação de cardápios para produção")};
    for (const QString &title : titles) {
        SCOPED_TRACE(title.toStdString());
        // Both start at zero for each title, so a box that never opened cannot pass with the
        // measures of the one before.
        int width = 0;
        int needed = 0;
        const ModalWatch<QMessageBox> watch([&](QMessageBox *box) {
            width = box->width();
            needed = widthShowingTitle(box, box->windowTitle());
            box->accept();
        });
        DialogRequest request;
        request.kind = DialogKind::Error;
        request.title = title;
        // A text shorter than the titles, so that it is the title that calls for the width.
        request.text = QStringLiteral("Ok.");
        request.buttons = {QString::fromLatin1(DialogButtons::Ok)};
        DialogLayer::ask(request);
        // Must come before the comparison: with no box both values are 0, and 0 >= 0 would pass.
        ASSERT_GT(needed, 0) << "no box was shown";
        EXPECT_GE(width, needed);
    }
}

// The title prompt is as wide as its title needs too.
TEST_F(MessageBoxCaptionTest, ATextPromptIsWideEnoughForItsTitle)
{
    ScopedDialogDriver real(&QtDialogDriver::instance());
    int width = 0;
    int needed = 0;
    QString proposed;
    const ModalWatch<QInputDialog> watch([&](QInputDialog *prompt) {
        width = prompt->width();
        needed = widthShowingTitle(prompt, prompt->windowTitle());
        // Read before the next line replaces it, as this is the only sight of the value the
        // request proposed.
        proposed = prompt->textValue();
        prompt->setTextValue(QStringLiteral("Meu título"));
        prompt->accept();
    });
    DialogRequest request;
    request.kind = DialogKind::TextInput;
    request.title = QStringLiteral("Título do relatório de cardápios liberados");
    request.text = QStringLiteral("Título:");
    request.extra.insert(QStringLiteral("value"), QStringLiteral("Liberação"));
    const DialogAnswer answer = DialogLayer::ask(request);
    ASSERT_GT(needed, 0) << "no prompt was shown";
    EXPECT_GE(width, needed);
    EXPECT_EQ(proposed, QStringLiteral("Liberação"));
    EXPECT_EQ(answer.result, mrOk);
    EXPECT_EQ(answer.text, QStringLiteral("Meu título"));
}

} // namespace
