/*
 * Remembers where each detail line was drawn and finds the line under a point by a search through
 * them.
 */
#include "report/ReportLineMap.h"

void ReportLineMap::add(int page, const QRectF &area, int row)
{
    m_lines.append({page, area, row});
}

const ReportLineMap::Line *ReportLineMap::lineAt(int page, const QPointF &point) const
{
    // Lines of all pages share one list, so the page must match as well; areas repeat from page to
    // page.
    for (const Line &line : m_lines) {
        // Half open, so that the boundary of two lines belongs to the lower one only.
        if (line.page == page && point.x() >= line.area.left() && point.x() < line.area.right()
            && point.y() >= line.area.top() && point.y() < line.area.bottom())
            return &line;
    }
    return nullptr;
}

int ReportLineMap::rowAt(int page, const QPointF &point) const
{
    const Line *line = lineAt(page, point);
    return line ? line->row : -1;
}

QRectF ReportLineMap::areaAt(int page, const QPointF &point) const
{
    const Line *line = lineAt(page, point);
    return line ? line->area : QRectF();
}
