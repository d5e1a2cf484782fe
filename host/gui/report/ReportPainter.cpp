/*
 * Lays a report out as pages and draws them. Items turns the rows into a stream of lines of equal
 * height, made on demand. A first pass walks the stream to fix where each page starts and ends; a
 * second makes the same stream again and draws the pages asked for. The layout comes first because
 * headers and footers may name the page count. Both passes share the metrics, band heights and
 * line height, and a change that reaches only one of them makes lines miss their places.
 */
#include "report/ReportPainter.h"

#include "report/ReportGlyphLine.h"
#include "report/ReportLineMap.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// Sizes in the device's own units, so they hold only for the device they were measured on.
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
    // No ligatures: a PDF's "filial" must be found by a search for it, and read back as typed.
    metrics.font.setStyleStrategy(QFont::PreferNoShaping);
    // Copied after the size and strategy are set, so that bold text keeps both.
    metrics.bold = metrics.font;
    metrics.bold.setBold(true);
    const QFontMetricsF fm(metrics.font, &device);
    // The extra 15% is split evenly above and below the text: a spacing of 100 gives a line of 115
    // and moves the baseline down by 7.5.
    metrics.lineHeight = fm.lineSpacing() * 1.15;
    metrics.ascent = fm.ascent() + (metrics.lineHeight - fm.lineSpacing()) / 2;
    metrics.indent = fm.averageCharWidth() * 2;
    metrics.padding = fm.averageCharWidth() / 2;
    metrics.area = QRectF(0, 0, device.width(), device.height());
    return metrics;
}

// The scale applies to the definition's size, so 1.5 on 8 points gives 12.
QFont bandFont(const ReportBand &band, const ReportDefinition &definition, const Metrics &metrics)
{
    QFont font = band.bold ? metrics.bold : metrics.font;
    font.setPointSizeF(definition.fontSize * band.fontScale);
    return font;
}

// A band as high as its longest text needs once wrapped to the page's width: a header that names
// a long selection goes on in further lines instead of running off the page.
QList<double> bandHeights(const QList<ReportBand> &bands, const ReportDefinition &definition,
                          const ReportPageTexts &texts, const Metrics &metrics,
                          const QPaintDevice &device)
{
    QList<double> heights;
    for (const ReportBand &band : bands) {
        const QFontMetricsF fm(bandFont(band, definition, metrics),
                               const_cast<QPaintDevice *>(&device));
        int lines = 1;
        for (const QString *part : {&band.left, &band.center, &band.right}) {
            if (part->isEmpty())
                continue;
            // Page numbers measured at their widest.
            const QString text = texts.expand(*part, 99999, 99999);
            // The rectangle is practically endless downwards, so wrapping is limited by the width
            // alone.
            const QRectF needed = fm.boundingRect(QRectF(0, 0, metrics.area.width(), 1e9),
                                                  Qt::TextWordWrap | Qt::AlignLeft, text);
            // The small allowance keeps rounding from adding a line: a height of 2.004 lines
            // counts as 2, one of 2.3 as 3. The three texts share the band's rectangle, so the
            // tallest sets its height.
            lines = std::max(lines, int(std::ceil(needed.height() / fm.lineSpacing() - 0.01)));
        }
        heights << metrics.lineHeight * band.fontScale * lines;
    }
    return heights;
}

double sum(const QList<double> &values)
{
    double total = 0;
    for (double value : values)
        total += value;
    return total;
}

} // namespace

ReportPainter::ReportPainter(const ReportDefinition &definition, const ReportTable &table,
                             const ReportPageTexts &texts)
    : m_definition(definition)
    , m_table(table)
    , m_texts(texts)
{ }

// Only the lines from the first one still needed to the furthest one looked at are held, so that
// laying out a report of any size holds a few of its lines at a time.
class ReportPainter::Items
{
public:
    Items(const ReportDefinition &definition, const ReportTable &table)
        : m_definition(definition)
        , m_table(table)
        , m_groupFirstRow(definition.groups.size(), 0)
    { }

    // Whether the report has a line i, made as far as that when it was not yet.
    bool has(int i)
    {
        // One call of makeNext may add several lines or, after the last row of a report without
        // total and legend, none; m_ended stops the loop in that case.
        while (m_base + int(m_held.size()) <= i && !m_ended)
            makeNext();
        return i < m_base + int(m_held.size());
    }
    const Item &at(int i)
    {
        has(i);
        return m_held.at(std::size_t(i - m_base));
    }
    // Lines before i are not asked for again.
    void release(int i)
    {
        // The mark may run ahead of what has been made. append then counts those lines without
        // holding them, which is how drawing from a later page skips the earlier ones.
        m_released = std::max(m_released, i);
        while (!m_held.empty() && m_base < m_released) {
            m_held.pop_front();
            ++m_base;
        }
    }

private:
    void append(const Item &item)
    {
        if (m_held.empty() && m_base < m_released)
            ++m_base; // never asked for: skipped on the way to a later page
        else
            m_held.push_back(item);
    }

    // The lines of the next row, or what follows the last one.
    void makeNext()
    {
        // With two levels, a row after the first that changes only the inner one gives a gap, the
        // inner heading, the column headings and the detail line, then the totals of the groups
        // that end with it.
        const int groups = int(m_definition.groups.size());
        const int row = m_nextRow;
        if (row >= m_table.rowCount()) {
            // A report without rows still shows its column headings.
            if (m_table.rowCount() == 0)
                append({ItemKind::ColumnHeadings, 0, groups});
            if (!m_definition.total.isEmpty())
                append({ItemKind::ReportTotal, 0, 0});
            if (!m_definition.legend.isEmpty()) {
                append({ItemKind::Gap, 0, 0});
                if (!m_definition.legendTitle.isEmpty())
                    append({ItemKind::LegendTitle, 0, 0});
                // For a legend line the index is a place in the legend, not a row.
                for (int i = 0; i < m_definition.legend.size(); ++i)
                    append({ItemKind::LegendLine, i, 0});
            }
            m_ended = true;
            return;
        }
        const int changed = firstChangedGroup(m_definition, m_table, row);
        if (changed < groups) {
            if (row > 0)
                append({ItemKind::Gap, 0, 0});
            for (int level = changed; level < groups; ++level) {
                append({ItemKind::GroupHeading, row, level});
                // Remembered until the group ends, when its total needs the first row as well as
                // the last.
                m_groupFirstRow[level] = row;
            }
        }
        // The test for row 0 gives a report without groups its column headings.
        if (row == 0 || changed < groups)
            append({ItemKind::ColumnHeadings, row, groups});
        append({ItemKind::Detail, row, groups});
        // Totals run from the innermost group outwards, the reverse of the headings. Levels whose
        // total text is empty add no line, so they take no height either.
        for (int level = groups - 1; level >= firstEndingGroup(m_definition, m_table, row);
             --level) {
            if (!m_definition.groups.at(level).total.isEmpty())
                append({ItemKind::GroupTotal, row, level, m_groupFirstRow.at(level)});
        }
        ++m_nextRow;
    }

    // Definition and table are held by reference and must outlive this object.
    const ReportDefinition &m_definition;
    const ReportTable &m_table;
    QList<int> m_groupFirstRow;
    std::deque<Item> m_held;
    int m_base = 0; // the index of the first line held
    int m_released = 0;
    int m_nextRow = 0;
    bool m_ended = false;
};

// Returns -1 when the device cannot be opened for painting, which the callers report as a failure;
// otherwise the page count of the whole report, even when only a range was drawn.
int ReportPainter::paint(QPagedPaintDevice &device, int firstPage, int lastPage,
                         ReportLineMap *lines) const
{
    QPainter painter;
    if (!painter.begin(&device))
        return -1;
    const int pages = paint(painter, device, firstPage, lastPage, lines);
    painter.end();
    return pages;
}

int ReportPainter::paint(QPainter &painter, QPagedPaintDevice &device, int firstPage, int lastPage,
                         ReportLineMap *lines) const
{
    const Metrics metrics = metricsFor(m_definition, device);
    Items all(m_definition, m_table);
    const QList<double> headerHeights =
        bandHeights(m_definition.pageHeader, m_definition, m_texts, metrics, device);
    const QList<double> footerHeights =
        bandHeights(m_definition.pageFooter, m_definition, m_texts, metrics, device);
    const double headerHeight = sum(headerHeights);
    const double footerHeight = sum(footerHeights);
    // The strip between a band block and the lines, with the ruling in its middle. With a line of
    // 100 and a header of 200, the ruling is at 220 and the lines start at 240.
    const double rule = metrics.lineHeight * 0.4;
    const double top = metrics.area.top() + headerHeight + (headerHeight > 0 ? rule : 0);
    const double bottom = metrics.area.bottom() - footerHeight - (footerHeight > 0 ? rule : 0);
    const double lineHeight = metrics.lineHeight;
    // At least one line fits on every page, whatever the margins.
    const double capacity = std::max(lineHeight, bottom - top);
    const int groupCount = int(m_definition.groups.size());

    // Pagination: a heading (and the headings right after it) goes with the first line that
    // follows it, and the totals after a line go with it; a page that starts within groups
    // starts with their headings again, and with the column headings before a line.
    auto isLeading = [](ItemKind kind) {
        return kind == ItemKind::GroupHeading || kind == ItemKind::ColumnHeadings
            || kind == ItemKind::LegendTitle || kind == ItemKind::Gap;
    };
    // Returns the index after the last line that must share a page with line i. From a group
    // heading followed by column headings, a detail line, a group total and the report total, it
    // is i + 5; from a detail line followed by another detail line, i + 1.
    auto blockEnd = [&](int i) {
        int end = i + 1;
        if (isLeading(all.at(i).kind)) {
            // Runs through the first detail or legend line, so a heading is not left alone at the
            // foot of a page. Where neither follows, it stops at the report's end.
            while (all.has(end) && all.at(end - 1).kind != ItemKind::Detail
                   && all.at(end - 1).kind != ItemKind::LegendLine)
                ++end;
        }
        const ItemKind last = all.at(end - 1).kind;
        if (last == ItemKind::Detail || last == ItemKind::GroupTotal) {
            while (all.has(end)
                   && (all.at(end).kind == ItemKind::GroupTotal
                       || all.at(end).kind == ItemKind::ReportTotal))
                ++end;
        }
        return end;
    };
    // Decides which headings a page starting at line i repeats, by what that line is.
    auto continuationOf = [&](int i) {
        Page page {i, i};
        const Item &item = all.at(i);
        switch (item.kind) {
        case ItemKind::Detail:
            // A detail line lies within every group, so all their headings come back, and the
            // column headings with them.
            page.continuedLevels = groupCount;
            page.repeatColumnHeadings = true;
            break;
        case ItemKind::ColumnHeadings:
            page.continuedLevels = groupCount;
            break;
        case ItemKind::GroupHeading:
            // Only the outer groups go on here; this level's own heading is the line about to be
            // placed.
            page.continuedLevels = item.level;
            break;
        case ItemKind::GroupTotal:
            // The group being totalled is still open, so its own heading is repeated too.
            page.continuedLevels = item.level + 1;
            break;
        default:
            break;
        }
        // For these kinds the index is a row of the continued groups, from which their heading
        // texts are made. Other kinds continue no level, so the value goes unused.
        page.continuedRow = item.index;
        const int lines = page.continuedLevels + (page.repeatColumnHeadings ? 1 : 0);
        // Margins that leave room for little more than a line: the line alone.
        if (capacity < (lines + 1) * lineHeight - 0.01) {
            page.continuedLevels = 0;
            page.repeatColumnHeadings = false;
        }
        return page;
    };
    auto continuationLines = [](const Page &page) {
        return page.continuedLevels + (page.repeatColumnHeadings ? 1 : 0);
    };

    QList<Page> pages;
    {
        Page page {0, 0};
        double used = 0;
        bool placed = false;
        int i = 0;
        while (all.has(i)) {
            // Looking ahead for a block's end starts at i, so nothing before it is needed again.
            all.release(i);
            const Item &item = all.at(i);
            if (item.kind == ItemKind::Gap && !placed) {
                ++i; // no gap at a page's top
                page.first = std::max(page.first, i);
                continue;
            }
            const int end = blockEnd(i);
            const double blockHeight = lineHeight * (end - i);
            // The block moves to a new page whole: with room for 5 lines and 3 used, a block of 3
            // does not fit. A page on which nothing is placed yet takes the line regardless;
            // otherwise a block taller than a page would break pages forever.
            if (placed && used + blockHeight > capacity + 0.01) {
                page.end = i;
                pages.append(page);
                // The gap that would separate two groups is dropped at the break, so that the
                // continuation is worked out from the line after it.
                while (all.has(i) && all.at(i).kind == ItemKind::Gap)
                    ++i;
                page = all.has(i) ? continuationOf(i) : Page {i, i};
                used = lineHeight * continuationLines(page);
                // Repeated headings use up height but do not count as placed, so each new page
                // takes at least one line of its own.
                placed = false;
                continue;
            }
            // One line is placed at a time and the rest of the block is tested again. A block that
            // fitted still fits, as its remaining height shrinks by what was used.
            used += lineHeight;
            placed = true;
            ++i;
        }
        page.end = i;
        // The last page is added even when it holds no line, so there is at least one page to
        // draw.
        pages.append(page);
    }

    const int groups = int(m_definition.groups.size());
    // The columns start to the right of the deepest group heading, one indent for each level.
    const double contentLeft = metrics.area.left() + metrics.indent * groups;
    const double contentWidth = metrics.area.width() - metrics.indent * groups;
    int totalWidth = 0;
    for (const ReportColumn &column : m_definition.columns)
        totalWidth += column.width;
    QList<double> columnX;
    QList<double> columnW;
    double x = contentLeft;
    for (const ReportColumn &column : m_definition.columns) {
        // With 900 units to share, columns of 10, 20 and 60 characters get 100, 200 and 600.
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
        // The table is keyed by the text alone, so it may hold advances of the plain font only;
        // bold texts are measured each time.
        if (&fm != &plain)
            return fm.horizontalAdvance(text);
        auto known = plainAdvances.constFind(text);
        if (known != plainAdvances.constEnd())
            return known.value();
        const double advance = fm.horizontalAdvance(text);
        // Once full, the table stays as it is and new texts are measured at every use, which
        // bounds its size.
        if (plainAdvances.size() < 4096)
            plainAdvances.insert(text, advance);
        return advance;
    };
    // Draws one text within its column, shortened when too wide. The painter must already have the
    // font that fm measures, or alignment and shortening go by the wrong widths.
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
            // The shortened text is measured again, since right and centre alignment start from
            // the width really drawn.
            advance = fm.horizontalAdvance(shown);
        }
        double at = columnX.at(column) + metrics.padding;
        // In a column at 100 that is 200 wide, with padding 5, a text of 50 starts at 245 and ends
        // at 295.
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
        // A tenth of a line above the bottom edge, so the ruling stays within the height the
        // layout counted.
        const double lineY = y + lineHeight - rule * 0.25;
        painter.drawLine(QPointF(contentLeft, lineY), QPointF(metrics.area.right(), lineY));
        painter.setFont(metrics.font);
    };
    // Leaves the band's font set on the painter; the page loop puts the plain one back before the
    // lines are drawn.
    auto drawBand = [&](const ReportBand &band, double y, double height, int page, int count) {
        painter.setFont(bandFont(band, m_definition, metrics));
        const QRectF rect(metrics.area.left(), y, metrics.area.width(), height);
        const int flags = Qt::AlignVCenter | Qt::TextWordWrap;
        if (!band.left.isEmpty())
            painter.drawText(rect, flags | Qt::AlignLeft, m_texts.expand(band.left, page, count));
        if (!band.center.isEmpty())
            painter.drawText(rect, flags | Qt::AlignHCenter,
                             m_texts.expand(band.center, page, count));
        if (!band.right.isEmpty())
            painter.drawText(rect, flags | Qt::AlignRight, m_texts.expand(band.right, page, count));
    };

    // The painter's origin is the page's printable area; the map speaks of the paper.
    if (lines)
        lines->clear();
    const QPointF paperOrigin = device.pageLayout().paintRect(QPageLayout::Point).topLeft();
    // Turns device units into points: at 1200 dots per inch a unit is 0.06 points, so y = 1000
    // lies 60 points below the printable area's top.
    const double pointsX = 72.0 / device.logicalDpiX();
    const double pointsY = 72.0 / device.logicalDpiY();
    auto mapLine = [&](int page, double y, int row) {
        if (!lines)
            return;
        // Covers the full line height, so consecutive lines touch and no point between them is
        // lost.
        const QRectF area(paperOrigin.x() + contentLeft * pointsX, paperOrigin.y() + y * pointsY,
                          (metrics.area.right() - contentLeft) * pointsX, lineHeight * pointsY);
        lines->add(page, area, row);
    };

    const int pageCount = int(pages.size());
    // The lines are made again as the pages are drawn, after the layout's were let go.
    Items drawn(m_definition, m_table);
    // Pages are given from 1 and include the last; 0 leaves that end open. Pages 2 to 3 of 5 give
    // from = 1 and to = 3, drawing indexes 1 and 2.
    const int from = firstPage > 0 ? std::min(firstPage, pageCount) - 1 : 0;
    const int to = lastPage > 0 ? std::min(lastPage, pageCount) : pageCount;
    // Draws at least one page: a first page beyond the end becomes the last one, and a range that
    // ends before it starts gives its first page alone.
    for (int p = from; p < std::max(to, from + 1); ++p) {
        // Painting begins on the device's first page, so a new one is asked for only between
        // pages.
        if (p > from)
            device.newPage();
        const Page &page = pages.at(p);
        painter.setPen(Qt::black);

        double y = metrics.area.top();
        for (int b = 0; b < m_definition.pageHeader.size(); ++b) {
            // The number shown is the page's place in the whole report, also when a range is
            // printed.
            drawBand(m_definition.pageHeader.at(b), y, headerHeights.at(b), p + 1, pageCount);
            y += headerHeights.at(b);
        }
        if (headerHeight > 0)
            painter.drawLine(QPointF(metrics.area.left(), y + rule / 2),
                             QPointF(metrics.area.right(), y + rule / 2));
        double footerY = metrics.area.bottom() - footerHeight;
        if (footerHeight > 0)
            painter.drawLine(QPointF(metrics.area.left(), footerY - rule / 2),
                             QPointF(metrics.area.right(), footerY - rule / 2));
        for (int b = 0; b < m_definition.pageFooter.size(); ++b) {
            drawBand(m_definition.pageFooter.at(b), footerY, footerHeights.at(b), p + 1, pageCount);
            footerY += footerHeights.at(b);
        }

        // The bands may have left another font; from here on, each kind of line that changes it
        // sets the plain one again.
        painter.setFont(metrics.font);
        y = top;
        for (int level = 0; level < page.continuedLevels; ++level) {
            painter.setFont(metrics.bold);
            painter.drawText(
                QPointF(metrics.area.left() + metrics.indent * level, y + metrics.ascent),
                groupHeading(m_definition, m_table, level, page.continuedRow) + QLatin1Char(' ')
                    + m_definition.continued);
            painter.setFont(metrics.font);
            y += lineHeight;
        }
        if (page.repeatColumnHeadings) {
            drawHeadings(y);
            y += lineHeight;
        }
        for (int i = page.first; i < page.end; ++i) {
            // On the first page drawn, this skips the lines of the pages before it.
            drawn.release(i);
            const Item &item = drawn.at(i);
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
                for (int c = 0; c < m_definition.columns.size(); ++c) {
                    const QString cell = m_table.cell(item.index, c);
                    // A cell that is too wide or has a character missing from the font is refused
                    // and drawn by drawCell, which uses the same padding and so lines up with the
                    // others.
                    if (!line.addCell(cell, columnX.at(c) + metrics.padding,
                                      columnW.at(c) - 2 * metrics.padding,
                                      m_definition.columns.at(c).alignment))
                        drawCell(cell, c, baseline, plain);
                }
                // Drawn after the last cell, since this also empties the line for the next row.
                line.draw(painter, baseline);
                mapLine(p + 1, y, item.index);
                break;
            }
            case ItemKind::GroupTotal:
                painter.setFont(metrics.bold);
                // Counts the rows from the group's first to the one it ends with, both carried by
                // the line itself.
                painter.drawText(
                    QPointF(metrics.area.left() + metrics.indent * item.level, baseline),
                    groupTotal(m_definition, m_table, item.level, item.first, item.index));
                painter.setFont(metrics.font);
                break;
            case ItemKind::ReportTotal:
                painter.setFont(metrics.bold);
                painter.drawText(QPointF(metrics.area.left(), baseline),
                                 reportTotal(m_definition, m_table));
                painter.setFont(metrics.font);
                break;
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
            // Every kind moves down by one line, the gap included, exactly as the layout counted
            // it; a kind with another height would need the change in both places.
            y += lineHeight;
        }
    }
    return pageCount;
}
