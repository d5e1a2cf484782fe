#include "GuiTestFixture.h"

#include "dialogs/CredentialsDialog.h"
#include "dialogs/ModalResult.h"
#include "dialogs/QtDialogDriver.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

// The real login / authorization dialog, answered by typing into it as a user would.
class CredentialsDialogTest : public GuiTestFixture
{
protected:
    // Runs the request through the Qt driver; when the dialog shows, hands it to act.
    DialogAnswer askReal(const DialogRequest &request, const std::function<void(QDialog *)> &act)
    {
        ScopedDialogDriver real(&QtDialogDriver::instance());
        CredentialsDialog::registerBuilders();
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            m_found = true;
            act(dialog);
        });
        poll.start();
        return DialogLayer::ask(request);
    }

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
        label = dialog->findChild<QLabel *>(QStringLiteral("lblCodigo"))->text();
        proposed = code->text();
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
        dialog->findChild<QLineEdit *>(QStringLiteral("edtSenha"))->setText(QStringLiteral("x"));
        dialog->reject();
    });
    EXPECT_TRUE(m_found);
    EXPECT_EQ(shownText, QStringLiteral("Autorizar a liberação"));
    EXPECT_EQ(answer.result, mrCancel);
    EXPECT_TRUE(answer.secondText.isEmpty());
}

} // namespace
