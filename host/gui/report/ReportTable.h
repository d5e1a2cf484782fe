#pragma once

#include "host_export.h"
#include "report/ReportDefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class ReportTable;
class TDataSource;

// Reads the rows without moving the dataset. A closed source gives no rows. A field the
// definition names that the rows lack raises ReportDefinitionError naming both. The title is
// the title field's value in the first row, else fallbackTitle, else the definition's text.
// groupThousands false writes numbers without thousands separators (for data files).
HOST_EXPORT ReportTable readReportTable(const ReportDefinition &definition, TDataSource &source,
                                        const QString &fallbackTitle, bool groupThousands = true);

// The rows of a report as its outputs write them: the data source's visible rows, in its order,
// each value written in its field's format as an output asks for it. Only where the groups change
// and what each row counts as are kept, a few bytes a row, so that a report of any size holds no
// copy of its rows; the source must stay as it was read while the table is in use.
class HOST_EXPORT ReportTable
{
public:
    QString title;

    int rowCount() const { return int(m_changedGroup.size()); }
    // The text of a column of the detail line.
    QString cell(int row, int column) const;
    QStringList cells(int row) const;
    // The values of every group's fields, the outer group's first.
    QString groupCell(int row, int index) const;
    QStringList groupCells(int row) const;
    // The first group level whose fields differ from the previous row's (0 for the first row);
    // the number of groups when none changed.
    int firstChangedGroup(int row) const { return m_changedGroup.at(row); }
    // The index of the first of the definition's counts whose value the row's count field has;
    // -1 when none has it.
    int countOf(int row) const { return int(m_count.at(row)) - 1; }

private:
    friend ReportTable readReportTable(const ReportDefinition &, TDataSource &, const QString &,
                                       bool);
    struct Reader;

    std::shared_ptr<const Reader> m_reader;
    // A byte each: a definition has at most reportLevelLimit group levels and counts.
    QList<quint8> m_changedGroup;
    QList<quint8> m_count; // countOf + 1
};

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
