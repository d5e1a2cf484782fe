#pragma once

#include "host_export.h"
#include "report/ReportDefinition.h"
#include "report/ReportPageTexts.h"
#include "report/ReportTable.h"

#include <QList>

class QPagedPaintDevice;
class QPainter;

// Lays a report out on the pages of a printer or PDF writer and paints them: the page header at
// the top of every page, the footer at its bottom, the group headings and the column headings
// kept with the first line that follows them, the column headings repeated where a page starts
// within a group, the legend after the last line. The layout follows the device's own page
// layout, so a preview whose user turns the page lays the report out again.
class HOST_EXPORT ReportPainter
{
public:
    ReportPainter(const ReportDefinition &definition, const ReportTable &table,
                  const ReportPageTexts &texts);

    // Paints the pages on the device, with a painter begun on it (the first page is the
    // device's current one): every page, or from firstPage to lastPage (1-based, 0 for no
    // bound), as a printer dialog's range asks. Returns the number of pages the report has.
    int paint(QPainter &painter, QPagedPaintDevice &device, int firstPage = 0,
              int lastPage = 0) const;
    // Begins a painter on the device and paints; -1 when the device cannot be painted on (a file
    // that cannot be written).
    int paint(QPagedPaintDevice &device, int firstPage = 0, int lastPage = 0) const;

private:
    enum class ItemKind { GroupHeading, ColumnHeadings, Detail, Gap, LegendTitle, LegendLine };
    struct Item
    {
        ItemKind kind;
        int index; // row, group level or legend line
        int level;
    };
    struct Page
    {
        int first;
        int end;
        bool repeatHeadings;
    };

    QList<Item> items() const;

    const ReportDefinition &m_definition;
    const ReportTable &m_table;
    const ReportPageTexts &m_texts;
};
