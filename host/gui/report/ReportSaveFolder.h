#pragma once

#include "host_export.h"

#include <QString>

// The folder a report's save dialog starts in: the one the last report was saved to in this run
// (whichever report window saved it), else the user's documents folder, else the home folder;
// only folders that are there, since the dialog replaces a missing one with the program's working
// folder.
HOST_EXPORT QString reportSaveFolder();
// Remembers the folder of a file just saved.
HOST_EXPORT void rememberReportSaveFolder(const QString &savedFile);
