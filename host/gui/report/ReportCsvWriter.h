#pragma once

#include "host_export.h"
#include "report/ReportDefinition.h"
#include "report/ReportTable.h"

class QIODevice;

// The report's rows as CSV: UTF-8, ';' between values, a header line with the headings of the
// group fields and then of the columns, one line per row with the same values. A value holding
// ';', '"' or a line break is quoted, its quotes doubled.
HOST_EXPORT void writeReportCsv(QIODevice &device, const ReportDefinition &definition,
                                const ReportTable &table);
