#pragma once

#include "dialogs/DialogLayer.h"
#include "host_export.h"

#include <QDialog>

#include <exception>
#include <functional>
#include <memory>

namespace Ui {
class CredentialsDialog;
}

// The real dialog behind DialogKind::Login and DialogKind::Authorization: a code (the operator,
// or the supervisor who authorizes) and a password.
class CredentialsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CredentialsDialog(const DialogRequest &request);
    ~CredentialsDialog() override;

    // The builder the Qt dialog driver runs for a login or an authorization request.
    static DialogAnswer ask(const DialogRequest &request);
    // Registers that builder with the Qt dialog driver for both kinds, once.
    HOST_EXPORT static void registerBuilders();

    void accept() override;

private:
    DialogAnswer typedAnswer() const;
    void fitToTexts();

    std::unique_ptr<Ui::CredentialsDialog> m_ui;
    std::function<QString(const DialogAnswer &)> m_check;
    // A failure of the check, passed on once the dialog has closed.
    std::exception_ptr m_failure;
};
