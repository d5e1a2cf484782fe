#pragma once

#include "host_export.h"
#include "report/ReportDefinition.h"
#include "report/ReportPageTexts.h"
#include "report/ReportTable.h"

#include <QList>

class QPagedPaintDevice;
class QPainter;
class ReportLineMap;

// Lays a report out on the pages of a printer or PDF writer and paints them: the page header at
// the top of every page, the footer at its bottom, the group headings and the column headings
// kept with the first line that follows them, the group totals and the report total kept with
// the line before them, the headings of the groups a page continues repeated at its top (marked
// as continued) with the column headings, the legend after the last line. The layout follows the
// device's own page layout, so a preview whose user turns the page lays the report out again.
class HOST_EXPORT ReportPainter
{
public:
    ReportPainter(const ReportDefinition &definition, const ReportTable &table,
                  const ReportPageTexts &texts);

    // Paints the pages on the device, with a painter begun on it (the first page is the
    // device's current one): every page, or from firstPage to lastPage (1-based, 0 for no
    // bound), as a printer dialog's range asks. Returns the number of pages the report has.
    // With lines, it is filled afresh with the detail lines of the pages painted.
    int paint(QPainter &painter, QPagedPaintDevice &device, int firstPage = 0, int lastPage = 0,
              ReportLineMap *lines = nullptr) const;
    // Begins a painter on the device and paints; -1 when the device cannot be painted on (a file
    // that cannot be written).
    int paint(QPagedPaintDevice &device, int firstPage = 0, int lastPage = 0,
              ReportLineMap *lines = nullptr) const;

private:
    enum class ItemKind {
        GroupHeading,
        ColumnHeadings,
        Detail,
        GroupTotal,
        ReportTotal,
        Gap,
        LegendTitle,
        LegendLine
    };
    struct Item
    {
        ItemKind kind;
        int index; // row (a group total's last row) or legend line
        int level;
        int first = 0; // a group total's first row
    };
    struct Page
    {
        int first;
        int end;
        // What a page that starts within groups repeats at its top: the headings of that many
        // outer groups, with the values of row, and the column headings.
        int continuedLevels = 0;
        int continuedRow = 0;
        bool repeatColumnHeadings = false;
    };

    // The report's lines in order, made from the rows as the layout reaches them.
    class Items;

    const ReportDefinition &m_definition;
    const ReportTable &m_table;
    const ReportPageTexts &m_texts;
};
