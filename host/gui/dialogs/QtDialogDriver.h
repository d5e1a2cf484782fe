#pragma once

#include "dialogs/DialogLayer.h"
#include "host_export.h"

#include <functional>
#include <map>

// Shows real Qt dialogs. Message kinds and the message box are QMessageBox; the other kinds are
// shown by builders that their components register (a kind without a builder is answered with
// mrCancel after telling the user that the dialog is not available).
class HOST_EXPORT QtDialogDriver : public DialogDriver
{
public:
    using Builder = std::function<DialogAnswer(const DialogRequest &)>;

    static QtDialogDriver &instance();

    DialogAnswer ask(const DialogRequest &request) override;

    // Registers (or, with an empty builder, removes) the widget builder of a kind.
    static void setBuilder(DialogKind kind, Builder builder);
    static bool hasBuilder(DialogKind kind);

private:
    DialogAnswer askMessage(const DialogRequest &request);

    std::map<DialogKind, Builder> m_builders;
};
