#pragma once

#include "release_history_export.h"

#include <QPointer>

class TfrmHistLiberacao;

// The release history screen CDP31402.
//
// The open history screen; a QPointer, so it never refers to a screen that no longer exists.
RELEASE_HISTORY_C_EXPORT QPointer<TfrmHistLiberacao> frmHistLiberacao;

// Opens the history screen once and brings it to the front; later calls only bring it forward.
RELEASE_HISTORY_C_EXPORT void CriaHistLiberacao();

// Closes the history screen, when one is open, before the library goes.
void closeHistory();

RELEASE_HISTORY_C_EXPORT void Cli_cdp31402_Initialization();
RELEASE_HISTORY_C_EXPORT void Cli_cdp31402_Finalization();
