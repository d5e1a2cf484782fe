#pragma once

#include "dialogs/ModalResult.h"
#include "host_export.h"

#include <QString>

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons of a message dialog, combined with |.
enum TMsgDlgBtn : unsigned {
    mbYes = 0x001,
    mbNo = 0x002,
    mbOK = 0x004,
    mbCancel = 0x008,
    mbAbort = 0x010,
    mbRetry = 0x020,
    mbIgnore = 0x040,
    mbAll = 0x080,
    mbNoToAll = 0x100,
    mbYesToAll = 0x200,
    mbHelp = 0x400
};
using TMsgDlgButtons = unsigned;

inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Shows a message dialog through the dialog layer and returns the modal result of the button
// pressed. The caption is the kind's ("Aviso", "Erro", "Informação", "Confirmação"; the
// application's title for mtCustom); the default button is the first of OK, Yes, Cancel, No
// that is offered. No buttons at all counts as OK. helpCtx is kept for the callers' sake; the
// host has no context help.
HOST_EXPORT int MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons,
                           int helpCtx = 0);
