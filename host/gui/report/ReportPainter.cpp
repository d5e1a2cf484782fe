#include "report/ReportPainter.h"

#include "report/ReportGlyphLine.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

struct Metrics
{
    QFont font;
    QFont bold;
    double lineHeight = 0;
    double ascent = 0;
    double indent = 0;
    double padding = 0;
    QRectF area;
};

Metrics metricsFor(const ReportDefinition &definition, QPaintDevice &device)
{
    Metrics metrics;
    metrics.font = QFont(definition.fontFamily);
    metrics.font.setPointSizeF(definition.fontSize);
    metrics.bold = metrics.font;
    metrics.bold.setBold(true);
    const QFontMetricsF fm(metrics.font, &device);
    metrics.lineHeight = fm.lineSpacing() * 1.15;
    metrics.ascent = fm.ascent() + (metrics.lineHeight - fm.lineSpacing()) / 2;
    metrics.indent = fm.averageCharWidth() * 2;
    metrics.padding = fm.averageCharWidth() / 2;
    metrics.area = QRectF(0, 0, device.width(), device.height());
    return metrics;
}

double bandHeight(const ReportBand &band, const Metrics &metrics)
{
    return metrics.lineHeight * band.fontScale;
}

double bandsHeight(const QList<ReportBand> &bands, const Metrics &metrics)
{
    double height = 0;
    for (const ReportBand &band : bands)
        height += bandHeight(band, metrics);
    return height;
}

} // namespace

ReportPainter::ReportPainter(const ReportDefinition &definition, const ReportTable &table,
                             const ReportPageTexts &texts)
    : m_definition(definition)
    , m_table(table)
    , m_texts(texts)
{ }

QList<ReportPainter::Item> ReportPainter::items() const
{
    QList<Item> items;
    const int groups = int(m_definition.groups.size());
    items.reserve(m_table.rowCount() + 8);
    for (int row = 0; row < m_table.rowCount(); ++row) {
        const int changed = firstChangedGroup(m_definition, m_table, row);
        if (changed < groups) {
            if (row > 0)
                items.append({ItemKind::Gap, 0, 0});
            for (int level = changed; level < groups; ++level)
                items.append({ItemKind::GroupHeading, row, level});
        }
        if (row == 0 || changed < groups)
            items.append({ItemKind::ColumnHeadings, row, groups});
        items.append({ItemKind::Detail, row, groups});
    }
    if (m_table.rowCount() == 0)
        items.append({ItemKind::ColumnHeadings, 0, groups});
    if (!m_definition.legend.isEmpty()) {
        items.append({ItemKind::Gap, 0, 0});
        if (!m_definition.legendTitle.isEmpty())
            items.append({ItemKind::LegendTitle, 0, 0});
        for (int i = 0; i < m_definition.legend.size(); ++i)
            items.append({ItemKind::LegendLine, i, 0});
    }
    return items;
}

int ReportPainter::paint(QPagedPaintDevice &device, int firstPage, int lastPage) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return -1;
    const int pages = paint(painter, device, firstPage, lastPage);
    painter.end();
    return pages;
}

int ReportPainter::paint(QPainter &painter, QPagedPaintDevice &device, int firstPage,
                         int lastPage) const
{
    const Metrics metrics = metricsFor(m_definition, device);
    const QList<Item> all = items();
    const double headerHeight = bandsHeight(m_definition.pageHeader, metrics);
    const double footerHeight = bandsHeight(m_definition.pageFooter, metrics);
    const double rule = metrics.lineHeight * 0.4;
    const double top = metrics.area.top() + headerHeight + (headerHeight > 0 ? rule : 0);
    const double bottom = metrics.area.bottom() - footerHeight - (footerHeight > 0 ? rule : 0);
    const double lineHeight = metrics.lineHeight;
    // At least one line fits on every page, whatever the margins.
    const double capacity = std::max(lineHeight, bottom - top);

    // Pagination: a heading (and the headings right after it) goes with the first line that
    // follows it; a page that starts within a group starts with the column headings again.
    QList<Page> pages;
    {
        Page page {0, 0, false};
        double used = 0;
        int i = 0;
        while (i < all.size()) {
            const Item &item = all.at(i);
            if (item.kind == ItemKind::Gap && used == 0) {
                ++i; // no gap at a page's top
                page.first = std::max(page.first, i);
                continue;
            }
            int blockEnd = i + 1;
            if (item.kind == ItemKind::GroupHeading || item.kind == ItemKind::ColumnHeadings
                || item.kind == ItemKind::LegendTitle || item.kind == ItemKind::Gap) {
                while (blockEnd < all.size() && all.at(blockEnd - 1).kind != ItemKind::Detail
                       && all.at(blockEnd - 1).kind != ItemKind::LegendLine)
                    ++blockEnd;
            }
            const double blockHeight = lineHeight * (blockEnd - i);
            if (used > 0 && used + blockHeight > capacity + 0.01) {
                page.end = i;
                pages.append(page);
                const bool continues = item.kind == ItemKind::Detail && capacity >= 2 * lineHeight;
                page = Page {i, i, continues};
                used = continues ? lineHeight : 0;
                continue;
            }
            used += lineHeight;
            ++i;
        }
        page.end = int(all.size());
        pages.append(page);
    }

    const int groups = int(m_definition.groups.size());
    const double contentLeft = metrics.area.left() + metrics.indent * groups;
    const double contentWidth = metrics.area.width() - metrics.indent * groups;
    int totalWidth = 0;
    for (const ReportColumn &column : m_definition.columns)
        totalWidth += column.width;
    QList<double> columnX;
    QList<double> columnW;
    double x = contentLeft;
    for (const ReportColumn &column : m_definition.columns) {
        const double width = contentWidth * column.width / totalWidth;
        columnX << x;
        columnW << width;
        x += width;
    }

    const QFontMetricsF plain(metrics.font, &device);
    ReportGlyphLine line(metrics.font, device);
    const QFontMetricsF boldMetrics(metrics.bold, &device);

    // Measuring shapes the text as drawing does, so it is done only where it matters: a left
    // aligned text that cannot overflow is drawn unmeasured, and the values that repeat down a
    // column (codes, amounts, dates, marks) are measured once.
    QHash<QString, double> plainAdvances;
    const double widestGlyph = plain.maxWidth();
    auto advanceOf = [&](const QString &text, const QFontMetricsF &fm) {
        if (&fm != &plain)
            return fm.horizontalAdvance(text);
        auto known = plainAdvances.constFind(text);
        if (known != plainAdvances.constEnd())
            return known.value();
        const double advance = fm.horizontalAdvance(text);
        if (plainAdvances.size() < 4096)
            plainAdvances.insert(text, advance);
        return advance;
    };
    auto drawCell = [&](const QString &text, int column, double baseline, const QFontMetricsF &fm) {
        if (text.isEmpty())
            return;
        const double room = columnW.at(column) - 2 * metrics.padding;
        const Qt::Alignment alignment = m_definition.columns.at(column).alignment;
        if ((alignment & Qt::AlignLeft) && &fm == &plain && text.size() * widestGlyph <= room) {
            painter.drawText(QPointF(columnX.at(column) + metrics.padding, baseline), text);
            return;
        }
        QString shown = text;
        double advance = advanceOf(shown, fm);
        if (advance > room) {
            shown = fm.elidedText(text, Qt::ElideRight, room);
            advance = fm.horizontalAdvance(shown);
        }
        double at = columnX.at(column) + metrics.padding;
        if (alignment & Qt::AlignRight)
            at = columnX.at(column) + columnW.at(column) - metrics.padding - advance;
        else if (alignment & Qt::AlignHCenter)
            at = columnX.at(column) + (columnW.at(column) - advance) / 2;
        painter.drawText(QPointF(at, baseline), shown);
    };
    auto drawHeadings = [&](double y) {
        painter.setFont(metrics.bold);
        for (int c = 0; c < m_definition.columns.size(); ++c)
            drawCell(m_definition.columns.at(c).heading, c, y + metrics.ascent, boldMetrics);
        const double lineY = y + lineHeight - rule * 0.25;
        painter.drawLine(QPointF(contentLeft, lineY), QPointF(metrics.area.right(), lineY));
        painter.setFont(metrics.font);
    };
    auto drawBand = [&](const ReportBand &band, double y, int page, int count) {
        QFont font = band.bold ? metrics.bold : metrics.font;
        font.setPointSizeF(m_definition.fontSize * band.fontScale);
        painter.setFont(font);
        const QRectF rect(metrics.area.left(), y, metrics.area.width(), bandHeight(band, metrics));
        const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
        if (!band.left.isEmpty())
            painter.drawText(rect, flags | Qt::AlignLeft, m_texts.expand(band.left, page, count));
        if (!band.center.isEmpty())
            painter.drawText(rect, flags | Qt::AlignHCenter,
                             m_texts.expand(band.center, page, count));
        if (!band.right.isEmpty())
            painter.drawText(rect, flags | Qt::AlignRight, m_texts.expand(band.right, page, count));
    };

    const int pageCount = int(pages.size());
    const int from = firstPage > 0 ? std::min(firstPage, pageCount) - 1 : 0;
    const int to = lastPage > 0 ? std::min(lastPage, pageCount) : pageCount;
    for (int p = from; p < std::max(to, from + 1); ++p) {
        if (p > from)
            device.newPage();
        const Page &page = pages.at(p);
        painter.setPen(Qt::black);

        double y = metrics.area.top();
        for (const ReportBand &band : m_definition.pageHeader) {
            drawBand(band, y, p + 1, pageCount);
            y += bandHeight(band, metrics);
        }
        if (headerHeight > 0)
            painter.drawLine(QPointF(metrics.area.left(), y + rule / 2),
                             QPointF(metrics.area.right(), y + rule / 2));
        double footerY = metrics.area.bottom() - footerHeight;
        if (footerHeight > 0)
            painter.drawLine(QPointF(metrics.area.left(), footerY - rule / 2),
                             QPointF(metrics.area.right(), footerY - rule / 2));
        for (const ReportBand &band : m_definition.pageFooter) {
            drawBand(band, footerY, p + 1, pageCount);
            footerY += bandHeight(band, metrics);
        }

        painter.setFont(metrics.font);
        y = top;
        if (page.repeatHeadings) {
            drawHeadings(y);
            y += lineHeight;
        }
        for (int i = page.first; i < page.end; ++i) {
            const Item &item = all.at(i);
            const double baseline = y + metrics.ascent;
            switch (item.kind) {
            case ItemKind::GroupHeading:
                painter.setFont(metrics.bold);
                painter.drawText(
                    QPointF(metrics.area.left() + metrics.indent * item.level, baseline),
                    groupHeading(m_definition, m_table, item.level, item.index));
                painter.setFont(metrics.font);
                break;
            case ItemKind::ColumnHeadings:
                drawHeadings(y);
                break;
            case ItemKind::Detail: {
                const QStringList &cells = m_table.cells.at(item.index);
                for (int c = 0; c < cells.size(); ++c) {
                    if (!line.addCell(cells.at(c), columnX.at(c) + metrics.padding,
                                      columnW.at(c) - 2 * metrics.padding,
                                      m_definition.columns.at(c).alignment))
                        drawCell(cells.at(c), c, baseline, plain);
                }
                line.draw(painter, baseline);
                break;
            }
            case ItemKind::Gap:
                break;
            case ItemKind::LegendTitle:
                painter.setFont(metrics.bold);
                painter.drawText(QPointF(metrics.area.left(), baseline), m_definition.legendTitle);
                painter.setFont(metrics.font);
                break;
            case ItemKind::LegendLine:
                painter.drawText(QPointF(metrics.area.left() + metrics.indent, baseline),
                                 m_definition.legend.at(item.index));
                break;
            }
            y += lineHeight;
        }
    }
    return pageCount;
}
