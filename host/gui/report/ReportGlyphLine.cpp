/*
 * Gathers the cells of one line as glyph indexes and positions, then draws them in a single call.
 * Cells are added until draw, which empties the line for the next one; a refused cell leaves the
 * line unchanged. Looked-up texts are kept across lines.
 */
#include "report/ReportGlyphLine.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>

namespace {

// Enough for the values that repeat down a column (codes, amounts, dates, marks), which are short;
// longer texts (names) mostly differ from row to row and are looked up each time, so that the
// table stays a few hundred kilobytes whatever the report's size.
constexpr int knownLimit = 256;
constexpr qsizetype knownLength = 24;

} // namespace

ReportGlyphLine::ReportGlyphLine(const QFont &font, const QPaintDevice &device)
    : m_font(QRawFont::fromFont(font))
{
    // Positions are in device units, so the point size is converted: 8 points at 1200 dots per
    // inch give 133.3 pixels.
    if (m_font.isValid())
        m_font.setPixelSize(font.pointSizeF() * device.logicalDpiY() / 72.0);
}

const ReportGlyphLine::Glyphs &ReportGlyphLine::glyphsOf(const QString &text)
{
    const bool keep = text.size() <= knownLength;
    if (keep) {
        auto known = m_known.constFind(text);
        if (known != m_known.constEnd())
            return known.value();
    }
    Glyphs glyphs;
    glyphs.indexes = m_font.glyphIndexesForString(text);
    // Index 0 is the font's missing-glyph entry; one is enough to refuse the text.
    for (const quint32 index : glyphs.indexes)
        glyphs.complete = glyphs.complete && index != 0;
    const QList<QPointF> advances =
        m_font.advancesForGlyphIndexes(glyphs.indexes, QRawFont::KernedAdvances);
    glyphs.advances.reserve(advances.size());
    for (const QPointF &advance : advances) {
        glyphs.advances.append(advance.x());
        glyphs.width += advance.x();
    }
    if (!keep) {
        m_last = std::move(glyphs);
        return m_last;
    }
    // Emptying the whole table bounds it without tracking use; repeating values soon return.
    if (m_known.size() >= knownLimit)
        m_known.clear();
    // The reference holds only until the next glyphsOf call, which may change the table.
    return m_known.insert(text, glyphs).value();
}

bool ReportGlyphLine::addCell(const QString &text, double left, double width,
                              Qt::Alignment alignment)
{
    if (text.isEmpty())
        return true;
    if (!m_font.isValid())
        return false;
    const Glyphs &glyphs = glyphsOf(text);
    if (!glyphs.complete || glyphs.width > width)
        return false;
    double x = left;
    if (alignment & Qt::AlignRight)
        x = left + width - glyphs.width;
    else if (alignment & Qt::AlignHCenter)
        x = left + (width - glyphs.width) / 2;
    // Positions lie on baseline 0; draw moves the whole run down to the real one.
    for (int i = 0; i < glyphs.indexes.size(); ++i) {
        m_indexes.append(glyphs.indexes.at(i));
        m_positions.append(QPointF(x, 0));
        x += glyphs.advances.at(i);
    }
    return true;
}

void ReportGlyphLine::draw(QPainter &painter, double baseline)
{
    if (!m_indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setGlyphIndexes(m_indexes);
        run.setPositions(m_positions);
        painter.drawGlyphRun(QPointF(0, baseline), run);
    }
    m_indexes.clear();
    m_positions.clear();
}
