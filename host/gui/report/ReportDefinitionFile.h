#pragma once

#include "host_export.h"
#include "report/ReportDefinition.h"

#include <QString>

#include <optional>

// Definitions live in the reports folder as <code>.json. A code that is not a plain file name
// (letters, digits, '_', '-') names no file there, so nothing outside the folder is ever read.
HOST_EXPORT QString reportDefinitionPath(const QString &reportsDir, const QString &code);

// The definition of a report code; nothing when the file is missing or cannot be read. A file
// that reads but is malformed, or declares another code, raises ReportDefinitionError.
HOST_EXPORT std::optional<ReportDefinition> readReportDefinitionFile(const QString &reportsDir,
                                                                     const QString &code);
