#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// A word of a PDF as pdftotext places it: its page (1-based) and its box in points from the
// paper's top left corner.
struct PdfWord
{
    int page = 0;
    QRectF box;
    QString text;
};

// The text of a PDF laid out as on its pages, pages apart by form feeds; fails the test when
// the file cannot be read.
QString pdfText(const QString &path);

// The words of a PDF in reading order; fails the test when the file cannot be read.
QList<PdfWord> pdfWords(const QString &path);
