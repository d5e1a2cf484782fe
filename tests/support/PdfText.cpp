/*
 * Reads PDF files for tests by running the pdftotext program, which must be on the path. One call
 * returns the text laid out as on the page, the other parses the bounding-box markup into words
 * with page numbers and rectangles.
 */
#include "PdfText.h"

#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// What pdftotext writes of the file in the mode its option names.
QString pdftotext(const QString &path, const QString &mode)
{
    QProcess process;
    process.start(
        QStringLiteral("pdftotext"),
        {mode, QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // A program that cannot be started also ends up here, since waitForFinished() then returns
    // false. The caller gets an empty string, and the test is marked failed but runs on.
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext could not read " << path.toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

QString pdfText(const QString &path)
{
    return pdftotext(path, QStringLiteral("-layout"));
}

QList<PdfWord> pdfWords(const QString &path)
{
    const QString html = pdftotext(path, QStringLiteral("-bbox"));
    // Page tags are matched along with the words so that the counter follows document order: words
    // after the second page tag get page 2.
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    for (auto match = tag.globalMatch(html); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (found.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        words.append({page,
                      QRectF(QPointF(found.captured(1).toDouble(), found.captured(2).toDouble()),
                             QPointF(found.captured(3).toDouble(), found.captured(4).toDouble())),
                      found.captured(5)});
    }
    return words;
}
