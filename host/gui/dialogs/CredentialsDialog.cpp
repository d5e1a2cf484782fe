/*
 * Asks for a code and a password, for a login or for an authorization, and returns them as a
 * DialogAnswer. ask() builds the dialog, runs it and reads the fields after it closes. OK goes
 * through accept(), where the caller's check may refuse the entry and keep the dialog open. An
 * exception from the check is stored in m_failure, closes the dialog and is raised again by ask().
 */
#include "dialogs/CredentialsDialog.h"

#include "ui_CredentialsDialog.h"

#include "dialogs/ModalResult.h"
#include "dialogs/QtDialogDriver.h"
#include "dialogs/TitleWidth.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>

#include <algorithm>

CredentialsDialog::CredentialsDialog(const DialogRequest &request)
    : QDialog(request.parent ? request.parent : QApplication::activeWindow())
    , m_ui(std::make_unique<Ui::CredentialsDialog>())
    , m_check(request.check)
{
    m_ui->setupUi(this);
    const bool login = request.kind == DialogKind::Login;
    setWindowTitle(!request.title.isEmpty() ? request.title
                       : login              ? QStringLiteral("Login")
                                            : QStringLiteral("Autorização"));
    m_ui->lblCodigo->setText(login ? QStringLiteral("&Operador") : QStringLiteral("&Supervisor"));
    // A login proposes the operator in its text; an authorization explains itself there.
    if (login) {
        m_ui->lblTexto->hide();
        m_ui->edtCodigo->setText(request.text);
    } else {
        m_ui->lblTexto->setText(request.text);
        m_ui->edtCodigo->setText(request.extra.value(QStringLiteral("supervisor")).toString());
    }
    m_ui->lblRecusa->hide();
    // With a code already proposed, only the password is left to type.
    if (!m_ui->edtCodigo->text().isEmpty())
        m_ui->edtSenha->setFocus();
    m_ui->btnBotoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    m_ui->btnBotoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(m_ui->btnBotoes, &QDialogButtonBox::accepted, this, &CredentialsDialog::accept);
    connect(m_ui->btnBotoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Set before fitToTexts, since the height of wrapped texts depends on the width.
    setMinimumWidth(std::max({minimumWidth(), width(), widthShowingTitle(this, windowTitle())}));
    fitToTexts();
}

void CredentialsDialog::fitToTexts()
{
    // Wrapped texts take the height their lines need, which the form's fixed size does not give.
    layout()->activate();
    // The dialog never shrinks: at height 180, texts that need 210 give 210, and texts that need
    // 150 leave it at 180.
    resize(width(), std::max(height(), heightForWidth(width())));
}

CredentialsDialog::~CredentialsDialog()
{
    m_ui->edtSenha->clear();
}

DialogAnswer CredentialsDialog::typedAnswer() const
{
    DialogAnswer answer;
    answer.result = mrOk;
    // Outer spaces are cut from the code, but the password is kept exactly as typed.
    answer.text = m_ui->edtCodigo->text().trimmed();
    answer.secondText = m_ui->edtSenha->text();
    return answer;
}

void CredentialsDialog::accept()
{
    // Without a check, OK accepts whatever was typed, empty fields included.
    if (!m_check) {
        QDialog::accept();
        return;
    }
    QString refusal;
    try {
        DialogAnswer answer = typedAnswer();
        refusal = m_check(answer);
        answer.secondText.fill(QChar(u'\0'));
    } catch (...) {
        // Nothing may cross the event loop: the failure goes on once exec has returned.
        m_failure = std::current_exception();
        QDialog::reject();
        return;
    }
    if (refusal.isEmpty()) {
        QDialog::accept();
        return;
    }
    // The refusal stands in the dialog, so that the code stays and only the password is typed
    // again.
    m_ui->lblRecusa->setText(refusal);
    m_ui->lblRecusa->show();
    fitToTexts();
    // A blank code sends the user back to the code field; otherwise the password is selected, so
    // that typing replaces it.
    QLineEdit *retry =
        m_ui->edtCodigo->text().trimmed().isEmpty() ? m_ui->edtCodigo : m_ui->edtSenha;
    retry->setFocus(Qt::OtherFocusReason);
    retry->selectAll();
}

DialogAnswer CredentialsDialog::ask(const DialogRequest &request)
{
    CredentialsDialog dialog(request);
    DialogAnswer answer;
    const int result = dialog.exec();
    // Tested before the result, because a stored failure ended the dialog with reject and would
    // otherwise read as a cancel.
    if (dialog.m_failure)
        std::rethrow_exception(dialog.m_failure);
    if (result != QDialog::Accepted) {
        answer.result = mrCancel;
        return answer;
    }
    return dialog.typedAnswer();
}

void CredentialsDialog::registerBuilders()
{
    for (const DialogKind kind : {DialogKind::Login, DialogKind::Authorization}) {
        // A builder already set for the kind is kept, so this does not replace one registered
        // earlier.
        if (!QtDialogDriver::hasBuilder(kind))
            QtDialogDriver::setBuilder(kind, &CredentialsDialog::ask);
    }
}
