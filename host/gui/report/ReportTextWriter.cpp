/*
 * Lays a report out as plain text in two passes over the table. The first pass measures every cell
 * to fix the column widths; the second writes group headings, detail lines and totals as the rows
 * go by. Column headings, dash rules and detail rows go through the same cell writer, so they
 * share indent, gaps and widths. Group changes come from the table helpers, and the writer itself
 * remembers only the row where each open group began.
 */
#include "report/ReportTextWriter.h"

#include <QIODevice>
#include <QTextStream>

#include <algorithm>

namespace {

const QString columnGap = QStringLiteral("  ");
const QString levelIndent = QStringLiteral("  ");

// Pads text to width in UTF-16 units; a longer text gets no padding and is appended whole.
// Centring puts the odd blank on the right: width 6 with 3 characters leaves room 3, so 1 before
// and 2 after.
void appendAligned(QString &line, const QString &text, int width, Qt::Alignment alignment)
{
    const qsizetype room = std::max<qsizetype>(0, width - text.size());
    qsizetype before = 0;
    if (alignment & Qt::AlignRight)
        before = room;
    else if (alignment & Qt::AlignHCenter)
        before = room / 2;
    line.resize(line.size() + before, QLatin1Char(' '));
    line += text;
    line.resize(line.size() + room - before, QLatin1Char(' '));
}

// A band's texts that name no page number, joined; empty when none is left.
QString bandText(const ReportBand &band, const ReportPageTexts &texts)
{
    QStringList parts;
    // A part naming a page number is dropped whole; the band's other parts stay.
    for (const QString *part : {&band.left, &band.center, &band.right}) {
        if (!part->isEmpty() && !namesPageNumber(*part))
            parts << texts.expand(*part);
    }
    return parts.join(QStringLiteral("   "));
}

} // namespace

void writeReportText(QIODevice &device, const ReportDefinition &definition,
                     const ReportTable &table, const ReportPageTexts &texts)
{
    QTextStream out(&device);
    out.setEncoding(QStringConverter::Utf8);

    const int columns = int(definition.columns.size());
    QList<int> widths;
    for (const ReportColumn &column : definition.columns)
        widths << std::max(column.width, int(column.heading.size()));
    // Must finish before the rules are built and any row is written, as both use the final widths.
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int c = 0; c < columns; ++c)
            widths[c] = std::max(widths.at(c), int(table.cell(row, c).size()));
    }
    const int groups = int(definition.groups.size());
    const QString detailIndent = levelIndent.repeated(groups);

    QString line;
    auto writeCells = [&](const QStringList &cells) {
        line = detailIndent;
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                line += columnGap;
            appendAligned(line, cells.at(c), widths.at(c), definition.columns.at(c).alignment);
        }
        // Trailing blanks carry nothing.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out << line << '\n';
    };
    QStringList headings;
    QStringList rules;
    for (int c = 0; c < columns; ++c) {
        headings << definition.columns.at(c).heading;
        rules << QString(widths.at(c), QLatin1Char('-'));
    }
    auto writeHeadings = [&] {
        writeCells(headings);
        writeCells(rules);
    };

    bool wroteTop = false;
    for (const QList<ReportBand> *bands : {&definition.pageHeader, &definition.pageFooter}) {
        for (const ReportBand &band : *bands) {
            const QString text = bandText(band, texts);
            if (!text.isEmpty()) {
                out << text << '\n';
                wroteTop = true;
            }
        }
    }
    if (wroteTop)
        out << '\n';

    QList<int> groupFirstRow(groups, 0);
    for (int row = 0; row < table.rowCount(); ++row) {
        const int changed = firstChangedGroup(definition, table, row);
        if (changed < groups) {
            if (row > 0)
                out << '\n';
            // A change at an outer level reopens every level inside it. With 2 groups, changed 1
            // restarts only level 1, so level 0's total still counts from its earlier first row.
            for (int level = changed; level < groups; ++level) {
                out << levelIndent.repeated(level) << groupHeading(definition, table, level, row)
                    << '\n';
                groupFirstRow[level] = row;
            }
        }
        // Without groups, changed < groups never holds, so the first row alone brings the
        // headings.
        if (row == 0 || changed < groups)
            writeHeadings();
        writeCells(table.cells(row));
        // Innermost total first; when the next row stays in every group the bound equals groups
        // and nothing is written.
        for (int level = groups - 1; level >= firstEndingGroup(definition, table, row); --level) {
            const QString total =
                groupTotal(definition, table, level, groupFirstRow.at(level), row);
            if (!total.isEmpty())
                out << levelIndent.repeated(level) << total << '\n';
        }
    }
    // With no rows the loop never wrote the headings.
    if (table.rowCount() == 0)
        writeHeadings();
    const QString total = reportTotal(definition, table);
    if (!total.isEmpty())
        out << '\n' << total << '\n';

    if (!definition.legend.isEmpty()) {
        out << '\n';
        if (!definition.legendTitle.isEmpty())
            out << definition.legendTitle << '\n';
        for (const QString &line : definition.legend)
            out << levelIndent << line << '\n';
    }
    out.flush();
}
