#pragma once

#include "host_export.h"
#include "report/ReportDefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDataSource;

// The rows of a report as its outputs write them: the data source's visible rows, in its order,
// each value already written in its field's format.
struct HOST_EXPORT ReportTable
{
    QString title;
    // Per row: the values of every group's fields, the outer group's first.
    QList<QStringList> groupCells;
    // Per row: one text per column.
    QList<QStringList> cells;
    // Per row: the value of the definition's count field, as a text.
    QStringList countKeys;

    int rowCount() const { return int(cells.size()); }
};

// Reads the rows without moving the dataset. A closed source gives no rows. A field the
// definition names that the rows lack raises ReportDefinitionError naming both. The title is
// the title field's value in the first row, else fallbackTitle, else the definition's text.
// groupThousands false writes numbers without thousands separators (for data files).
HOST_EXPORT ReportTable readReportTable(const ReportDefinition &definition, TDataSource &source,
                                        const QString &fallbackTitle, bool groupThousands = true);

// The heading of group level for a row: its text with {FIELD} replaced by the row's values.
HOST_EXPORT QString groupHeading(const ReportDefinition &definition, const ReportTable &table,
                                 int level, int row);
// The first group level whose fields differ from the previous row's (0 for the first row);
// the number of groups when none changed.
HOST_EXPORT int firstChangedGroup(const ReportDefinition &definition, const ReportTable &table,
                                  int row);
// The first group level that ends with row: the number of groups when the next row stays in
// every group, 0 after the last row.
HOST_EXPORT int firstEndingGroup(const ReportDefinition &definition, const ReportTable &table,
                                 int row);
// The counts of the rows first to last (inclusive) by the definition's count values, each as
// "label: n", joined by "; ".
HOST_EXPORT QString countsText(const ReportDefinition &definition, const ReportTable &table,
                               int first, int last);
// The total line of group level over its rows first to last; empty when the group has none.
HOST_EXPORT QString groupTotal(const ReportDefinition &definition, const ReportTable &table,
                               int level, int first, int last);
// The report's total line over every row; empty when the definition has none.
HOST_EXPORT QString reportTotal(const ReportDefinition &definition, const ReportTable &table);
