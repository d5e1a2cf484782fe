#pragma once

#include "host_export.h"
#include "report/ReportDefinition.h"
#include "report/ReportPageTexts.h"
#include "report/ReportTable.h"

class QIODevice;

// The report as UTF-8 text: the header's and footer's texts that name no page number at the top,
// then the groups with their headings, indented by level, each lowest group's lines under the
// column headings, in columns as wide as their widest text (never cut), each group ended by its
// total, then the report's total and the legend.
HOST_EXPORT void writeReportText(QIODevice &device, const ReportDefinition &definition,
                                 const ReportTable &table, const ReportPageTexts &texts);
