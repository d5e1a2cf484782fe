/*
 * Works out the width each visible column needs, as the larger of its heading and its widest cell,
 * and compares it with the width the view gives it.
 */
#include "ColumnFitCheck.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

QStringList columnsCutOff(const QTableView &table)
{
    QStringList found;
    // A view without a model has nothing to cut off.
    const QAbstractItemModel *model = table.model();
    if (!model)
        return found;
    const QStyle *style = table.style();
    // An item's text and its check box each keep a margin at both sides; the grid takes a pixel.
    const int itemMargins =
        2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1);
    const int grid = table.showGrid() ? 1 : 0;
    const int headerMargins = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &table);
    const int checkWidth = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &table);
    const QFontMetrics cells(table.font());
    const QFontMetrics headings(table.horizontalHeader()->font());
    for (int column = 0; column < model->columnCount(); ++column) {
        // A hidden column has width 0 and would be reported every time.
        if (table.isColumnHidden(column))
            continue;
        const QString heading = model->headerData(column, Qt::Horizontal).toString();
        int needed = headings.horizontalAdvance(heading) + headerMargins;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            int value = cells.horizontalAdvance(index.data().toString()) + itemMargins + grid;
            if (index.data(Qt::CheckStateRole).isValid())
                value += checkWidth + itemMargins;
            // With a focus margin of 2, itemMargins is 2 * (2 + 1) = 6. A text of 40 px with the
            // grid then needs 40 + 6 + 1 = 47, and a check box of 13 px adds 13 + 6, which makes
            // 66.
            needed = qMax(needed, value);
        }
        if (table.columnWidth(column) < needed)
            found << QStringLiteral("%1: needs %2 px of %3")
                         .arg(heading)
                         .arg(needed)
                         .arg(table.columnWidth(column));
    }
    // The scroll bar has a range only when the columns together are wider than the viewport.
    if (table.horizontalScrollBar()->maximum() > 0)
        found << QStringLiteral("sideways scrolling");
    return found;
}
