/*
 * Asks for a supervisor's code and password in a modal form and returns them in the answer's two
 * texts. A request can fill in the code beforehand, and a cancelled dialog returns neither text.
 */
#include "server/AuthorizationDialog.h"

#include "ui_AuthorizationDialog.h"

#include "dialogs/ModalResult.h"
#include "dialogs/QtDialogDriver.h"

#include <QApplication>
#include <QPushButton>

AuthorizationDialog::AuthorizationDialog(const DialogRequest& request)
    : QDialog(request.parent ? request.parent : QApplication::activeWindow())
    , m_ui(std::make_unique<Ui::AuthorizationDialog>())
{
    m_ui->setupUi(this);
    if (!request.title.isEmpty())
        setWindowTitle(request.title);
    m_ui->lblTexto->setText(request.text);
    m_ui->edtSupervisor->setText(request.extra.value(QStringLiteral("supervisor")).toString());
    // The form must hold both standard buttons, as button() returns null for one it lacks.
    m_ui->btnBotoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    m_ui->btnBotoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(m_ui->btnBotoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->btnBotoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

AuthorizationDialog::~AuthorizationDialog()
{
    // ask() has copied the password by now, and the field still exists: child widgets are deleted
    // later, by the base class destructor.
    m_ui->edtSenha->clear();
}

DialogAnswer AuthorizationDialog::ask(const DialogRequest& request)
{
    AuthorizationDialog dialog(request);
    DialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted) {
        answer.result = mrCancel;
        return answer;
    }
    answer.result = mrOk;
    // Only the code is trimmed; blanks in a password may belong to it.
    answer.text = dialog.m_ui->edtSupervisor->text().trimmed();
    answer.secondText = dialog.m_ui->edtSenha->text();
    return answer;
}

void AuthorizationDialog::registerBuilder()
{
    // A builder that is already set for this kind is kept.
    if (!QtDialogDriver::hasBuilder(DialogKind::Authorization))
        QtDialogDriver::setBuilder(DialogKind::Authorization, &AuthorizationDialog::ask);
}
