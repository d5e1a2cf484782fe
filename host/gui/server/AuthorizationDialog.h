#pragma once

#include "dialogs/DialogLayer.h"

#include <QDialog>

#include <memory>

namespace Ui {
class AuthorizationDialog;
}

// The real dialog behind DialogKind::Authorization: a supervisor's code and password.
class AuthorizationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AuthorizationDialog(const DialogRequest& request);
    ~AuthorizationDialog() override;

    // The builder the Qt dialog driver runs for an authorization request.
    static DialogAnswer ask(const DialogRequest& request);
    // Registers that builder with the Qt dialog driver, once.
    static void registerBuilder();

private:
    std::unique_ptr<Ui::AuthorizationDialog> m_ui;
};
