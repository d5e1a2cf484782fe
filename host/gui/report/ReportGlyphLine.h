#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

class QPaintDevice;
class QPainter;

// A detail line drawn as one run of glyphs: every cell's text placed in its column, the line
// handed to the device at once. Drawing each cell as a text of its own costs a shaping pass and
// a text object per cell, which is most of a report's time. Short texts repeat down a column
// (codes, amounts, dates, marks), so each is looked up in the font once.
class ReportGlyphLine
{
public:
    ReportGlyphLine(const QFont &font, const QPaintDevice &device);

    // Places text in the column from left, width wide; false (and nothing placed) when it does
    // not fit or the font lacks one of its characters: the caller draws that cell itself.
    bool addCell(const QString &text, double left, double width, Qt::Alignment alignment);
    // Draws what was placed with its baseline at y, and starts a new line.
    void draw(QPainter &painter, double baseline);

private:
    struct Glyphs
    {
        QList<quint32> indexes;
        QList<qreal> advances;
        double width = 0;
        bool complete = true;
    };

    const Glyphs &glyphsOf(const QString &text);

    QRawFont m_font;
    QHash<QString, Glyphs> m_known;
    Glyphs m_last; // a text too long to keep
    QList<quint32> m_indexes;
    QList<QPointF> m_positions;
};
