#pragma once

#include "host_export.h"

#include <QString>

// Shows a message in the status bar of the application's main window (the one holding the MDI
// area), where it stays until another replaces it; nothing when there is no main window.
HOST_EXPORT void showStatusMessage(const QString &text);
