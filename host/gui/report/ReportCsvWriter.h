#pragma once

#include "host_export.h"
#include "report/ReportDefinition.h"
#include "report/ReportTable.h"

#include <QHash>
#include <QString>

class QIODevice;

// The report's rows as CSV: UTF-8 with a byte order mark, ';' between values, a header line with
// the headings of the group fields, of the columns and of the parameters the definition puts in the
// file, one line per row with the same values. A value holding ';', '"' or a line break is quoted,
// its quotes doubled.
HOST_EXPORT void writeReportCsv(QIODevice &device, const ReportDefinition &definition,
                                const ReportTable &table,
                                const QHash<QString, QString> &parameters = {});
