#pragma once

#include "host_export.h"

#include <QList>
#include <QPointF>
#include <QRectF>

// Where the detail lines of a report fell on its pages, in points from the paper's top left
// corner, so that a place of a page names the row whose line shows there.
class HOST_EXPORT ReportLineMap
{
public:
    void clear() { m_lines.clear(); }
    void add(int page, const QRectF &area, int row);

    // The row shown at point of page (1-based), -1 where no detail line is.
    int rowAt(int page, const QPointF &point) const;
    // The area of that line; empty where no detail line is.
    QRectF areaAt(int page, const QPointF &point) const;

private:
    struct Line
    {
        int page;
        QRectF area;
        int row;
    };

    const Line *lineAt(int page, const QPointF &point) const;

    QList<Line> m_lines;
};
