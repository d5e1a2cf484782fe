#include "dialogs/CredentialsDialog.h"

#include "ui_CredentialsDialog.h"

#include "dialogs/ModalResult.h"
#include "dialogs/QtDialogDriver.h"

#include <QApplication>
#include <QPushButton>

CredentialsDialog::CredentialsDialog(const DialogRequest &request)
    : QDialog(request.parent ? request.parent : QApplication::activeWindow())
    , m_ui(std::make_unique<Ui::CredentialsDialog>())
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
    if (!m_ui->edtCodigo->text().isEmpty())
        m_ui->edtSenha->setFocus();
    m_ui->btnBotoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    m_ui->btnBotoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(m_ui->btnBotoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->btnBotoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CredentialsDialog::~CredentialsDialog()
{
    m_ui->edtSenha->clear();
}

DialogAnswer CredentialsDialog::ask(const DialogRequest &request)
{
    CredentialsDialog dialog(request);
    DialogAnswer answer;
    if (dialog.exec() != QDialog::Accepted) {
        answer.result = mrCancel;
        return answer;
    }
    answer.result = mrOk;
    answer.text = dialog.m_ui->edtCodigo->text().trimmed();
    answer.secondText = dialog.m_ui->edtSenha->text();
    return answer;
}

void CredentialsDialog::registerBuilders()
{
    for (const DialogKind kind : {DialogKind::Login, DialogKind::Authorization}) {
        if (!QtDialogDriver::hasBuilder(kind))
            QtDialogDriver::setBuilder(kind, &CredentialsDialog::ask);
    }
}
