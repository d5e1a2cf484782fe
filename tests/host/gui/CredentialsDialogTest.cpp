/*
 * Drives the real credentials dialog through DialogLayer::ask and checks both the widgets and the
 * answer that comes back. Each test fills a DialogRequest and passes askReal a callback, which
 * runs while the dialog is open, finds widgets by object name, types, and closes it. Values read
 * from widgets are copied to locals and mostly checked after the dialog has closed. The tests
 * cover accepting, cancelling, a check that refuses or throws, and room for the texts.
 */
#include "GuiTestFixture.h"
#include "ModalWatch.h"

#include "dialogs/CredentialsDialog.h"
#include "dialogs/ModalResult.h"
#include "dialogs/QtDialogDriver.h"
#include "dialogs/TitleWidth.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>

namespace {

// The real login / authorization dialog, answered by typing into it as a user would.
class CredentialsDialogTest : public GuiTestFixture
{
protected:
    // Runs the request through the Qt driver; when the dialog shows, hands it to act.
    DialogAnswer askReal(const DialogRequest &request, const std::function<void(QDialog *)> &act)
    {
        // The driver, the builders and the watch must all be in place before ask, which returns
        // only once the dialog has closed.
        ScopedDialogDriver real(&QtDialogDriver::instance());
        CredentialsDialog::registerBuilders();
        const ModalWatch<QDialog> watch([&](QDialog *dialog) {
            m_found = true;
            // Focus is only held by a widget of the active window.
            EXPECT_TRUE(showAndActivate(dialog)) << "the dialog never became active";
            // act has to bring the dialog to a close by accept, reject or a click on OK that
            // passes or throws; otherwise the request stays open.
            act(dialog);
        });
        return DialogLayer::ask(request);
    }

    // Shows that the callback ran. Without it, a dialog that never appeared would skip the
    // expectations inside the callback unnoticed.
    bool m_found = false;
};

TEST_F(CredentialsDialogTest, ALoginProposesTheOperatorAndAnswersWhatWasTyped)
{
    DialogRequest request;
    request.kind = DialogKind::Login;
    request.text = QStringLiteral("ADMIN");
    QString proposed;
    QString label;
    const DialogAnswer answer = askReal(request, [&](QDialog *dialog) {
        auto *code = dialog->findChild<QLineEdit *>(QStringLiteral("edtCodigo"));
        auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("edtSenha"));
        // The text keeps its ampersand, with which Qt marks the shortcut letter, so the expected
        // label has it too.
        label = dialog->findChild<QLabel *>(QStringLiteral("lblCodigo"))->text();
        proposed = code->text();
        // The blanks are there to be trimmed: the answer below must hold "PLAN". Nothing here says
        // the same of the password.
        code->setText(QStringLiteral(" PLAN "));
        password->setText(QStringLiteral("segredo"));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        dialog->accept();
    });
    EXPECT_TRUE(m_found);
    EXPECT_EQ(proposed, QStringLiteral("ADMIN"));
    EXPECT_EQ(label, QStringLiteral("&Operador"));
    EXPECT_EQ(answer.result, mrOk);
    EXPECT_EQ(answer.text, QStringLiteral("PLAN"));
    EXPECT_EQ(answer.secondText, QStringLiteral("segredo"));
}

TEST_F(CredentialsDialogTest, CancellingAnAuthorizationAnswersCancelWithoutThePassword)
{
    DialogRequest request;
    request.kind = DialogKind::Authorization;
    request.text = QStringLiteral("Autorizar a liberação");
    QString shownText;
    const DialogAnswer answer = askReal(request, [&](QDialog *dialog) {
        shownText = dialog->findChild<QLabel *>(QStringLiteral("lblTexto"))->text();
        // Typed before cancelling, so that an empty secondText below means the password was
        // dropped and not merely never entered.
        dialog->findChild<QLineEdit *>(QStringLiteral("edtSenha"))->setText(QStringLiteral("x"));
        dialog->reject();
    });
    EXPECT_TRUE(m_found);
    EXPECT_EQ(shownText, QStringLiteral("Autorizar a liberação"));
    EXPECT_EQ(answer.result, mrCancel);
    EXPECT_TRUE(answer.secondText.isEmpty());
}

// A refused try stays in the dialog: the refusal shows there, the code stays, the password is
// selected for typing again, and the next OK asks the check again.
TEST_F(CredentialsDialogTest, ARefusedTryStaysOpenWithTheCodeAndThePasswordSelected)
{
    for (const DialogKind kind : {DialogKind::Login, DialogKind::Authorization}) {
        SCOPED_TRACE(dialogKindName(kind).toStdString());
        // Both rounds run in one fixture object, so the flag left by the login must not vouch for
        // the authorization.
        m_found = false;
        DialogRequest request;
        request.kind = kind;
        QStringList tried;
        // An empty return accepts what was typed; any other text is the refusal to show. Each call
        // is recorded as code/password.
        request.check = [&tried](const DialogAnswer &typed) {
            tried << typed.text + QLatin1Char('/') + typed.secondText;
            return typed.secondText == QLatin1String("certa")
                ? QString()
                : QStringLiteral("Operador ou senha inválidos.");
        };
        bool openAfterRefusal = false;
        QString refusalShown;
        QString codeAfterRefusal;
        QString selectedAfterRefusal;
        bool passwordFocused = false;
        const DialogAnswer answer = askReal(request, [&](QDialog *dialog) {
            auto *code = dialog->findChild<QLineEdit *>(QStringLiteral("edtCodigo"));
            auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("edtSenha"));
            auto *ok = dialog->findChild<QDialogButtonBox *>(QStringLiteral("btnBotoes"))
                           ->button(QDialogButtonBox::Ok);
            code->setText(QStringLiteral("SUP"));
            password->setText(QStringLiteral("errada"));
            // click() runs the handlers before it returns, so the state after the refusal can be
            // read in the next lines.
            ok->click();
            openAfterRefusal = dialog->isVisible();
            auto *refusal = dialog->findChild<QLabel *>(QStringLiteral("lblRecusa"));
            // A missing or hidden label gives an empty string, which fails the comparison below
            // instead of crashing here.
            refusalShown = refusal && refusal->isVisible() ? refusal->text() : QString();
            codeAfterRefusal = code->text();
            selectedAfterRefusal = password->selectedText();
            passwordFocused = password->hasFocus();
            // Replaces the whole text, as typing over the selection would. The check now accepts,
            // so the second OK closes the dialog.
            password->setText(QStringLiteral("certa"));
            ok->click();
        });
        EXPECT_TRUE(m_found);
        EXPECT_TRUE(openAfterRefusal);
        EXPECT_EQ(refusalShown, QStringLiteral("Operador ou senha inválidos."));
        EXPECT_EQ(codeAfterRefusal, QStringLiteral("SUP"));
        EXPECT_EQ(selectedAfterRefusal, QStringLiteral("errada"));
        EXPECT_TRUE(passwordFocused);
        // One check for each OK, in order. The second entry still has SUP although only the
        // password was entered again.
        EXPECT_EQ(tried, (QStringList {QStringLiteral("SUP/errada"), QStringLiteral("SUP/certa")}));
        EXPECT_EQ(answer.result, mrOk);
        EXPECT_EQ(answer.text, QStringLiteral("SUP"));
    }
}

// A failure of the check closes the dialog and comes out of the request, not out of the event
// loop.
TEST_F(CredentialsDialogTest, AFailingCheckClosesTheDialogAndPassesOn)
{
    DialogRequest request;
    request.kind = DialogKind::Authorization;
    // The return type must be spelled out: a lambda that only throws would be deduced to return
    // void and not fit the check.
    request.check = [](const DialogAnswer &) -> QString {
        throw std::runtime_error("servidor fora do ar");
    };
    // askReal returns what ask returns, so the exception has to travel from the click on OK out
    // through the request to get here.
    EXPECT_THROW(askReal(request,
                         [](QDialog *dialog) {
                             dialog->findChild<QLineEdit *>(QStringLiteral("edtCodigo"))
                                 ->setText(QStringLiteral("SUP"));
                             dialog->findChild<QDialogButtonBox *>(QStringLiteral("btnBotoes"))
                                 ->button(QDialogButtonBox::Ok)
                                 ->click();
                         }),
                 std::runtime_error);
    EXPECT_TRUE(m_found);
    // No modal dialog may be left behind, or it would block the windows of later tests.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The dialog is as large as its texts: the authorization's reason, in several lines, and a
// refusal shown later stand whole, and the title fits the window's bar.
TEST_F(CredentialsDialogTest, TheTextsStandWholeInTheDialog)
{
    DialogRequest request;
    request.kind = DialogKind::Authorization;
    request.title = QStringLiteral("Autorização");
    request.text = QStringLiteral("Autorização do supervisor para a liberação de cardápios fora da "
                                  "meta ou com restrição contratual.\nMês 12/2026, 4 cardápios.");
    // Refuses everything, with a text long enough to need more than one line in a narrow dialog.
    request.check = [](const DialogAnswer &) {
        return QStringLiteral("Supervisor ou senha inválidos: a senha digitada não confere com a "
                              "do supervisor informado.");
    };
    QStringList clipped;
    int width = 0;
    int needed = 0;
    askReal(request, [&](QDialog *dialog) {
        // Notes each visible label that is lower than its text needs at its present width. A label
        // 32 pixels high that needs 48 adds "shown lblTexto: 32 of 48 px". heightForWidth gives -1
        // for a label whose height does not depend on its width, and such a label passes. A label
        // that is absent or hidden is skipped, as the refusal may be before the first OK.
        const auto check = [&](const char *when) {
            for (const char *name : {"lblTexto", "lblRecusa"}) {
                const auto *label = dialog->findChild<QLabel *>(QLatin1String(name));
                if (label && label->isVisible()
                    && label->height() < label->heightForWidth(label->width()))
                    clipped << QStringLiteral("%1 %2: %3 of %4 px")
                                   .arg(QLatin1String(when), QLatin1String(name))
                                   .arg(label->height())
                                   .arg(label->heightForWidth(label->width()));
            }
        };
        check("shown");
        // Measured before the refusal, so the title must fit from the start and not just after the
        // dialog has grown.
        width = dialog->width();
        needed = widthShowingTitle(dialog, dialog->windowTitle());
        dialog->findChild<QLineEdit *>(QStringLiteral("edtCodigo"))->setText(QStringLiteral("SUP"));
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("btnBotoes"))
            ->button(QDialogButtonBox::Ok)
            ->click();
        // Qt lays widgets out again through posted events, so the new label has its final size
        // only after they have run.
        QApplication::processEvents();
        check("refused");
        // The refusal has left the dialog open, so it has to be closed here for ask to return.
        dialog->reject();
    });
    EXPECT_TRUE(m_found);
    // Joined so that a failure lists every clipped label with its sizes at once.
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(width, needed);
}

} // namespace
