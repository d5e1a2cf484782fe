/*
 * Fills in the placeholders of page header and footer texts, copying the text between them
 * unchanged, and tells beforehand whether a text depends on page numbers.
 */
#include "report/ReportPageTexts.h"

#include "core/FormatDateTime.h"

#include <QRegularExpression>

QString ReportPageTexts::expand(const QString &text, int page, int pages) const
{
    if (!text.contains(QLatin1Char('{')))
        return text;
    // One pass, so that a value holding braces (a name, a title) is written as it is.
    static const QRegularExpression placeholder(QStringLiteral("\\{([^{}]*)\\}"));
    QString result;
    qsizetype from = 0;
    // With page 2 of 7, "Page {page} of {pages}" becomes "Page 2 of 7". The built-in names are
    // tested first, so a parameter called "title" cannot replace the report's title.
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1).toLower();
        QString value;
        if (name == QLatin1String("title"))
            value = title;
        else if (name == QLatin1String("code"))
            value = code;
        else if (name == QLatin1String("operator"))
            value = operatorCode;
        else if (name == QLatin1String("date"))
            value = FormatDateTime(QStringLiteral("ddddd"), printedAt);
        else if (name == QLatin1String("time"))
            value = FormatDateTime(QStringLiteral("tt"), printedAt);
        else if (pages > 0 && name == QLatin1String("pages"))
            value = QString::number(pages);
        else if (pages > 0 && name == QLatin1String("page"))
            value = QString::number(page);
        else {
            // A name that matches no parameter either keeps its braces and prints as written. This
            // is also where {page} and {pages} end up when pages is 0.
            value = match.captured(0);
            for (auto parameter = parameters.begin(); parameter != parameters.end(); ++parameter) {
                if (parameter.key().compare(match.captured(1), Qt::CaseInsensitive) == 0)
                    value = parameter.value();
            }
        }
        result += QStringView(text).mid(from, match.capturedStart() - from);
        result += value;
        from = match.capturedEnd();
    }
    // The tail after the last match, or the whole text when nothing matched.
    result += QStringView(text).mid(from);
    return result;
}

bool namesPageNumber(const QString &text)
{
    return text.contains(QStringLiteral("{page}"), Qt::CaseInsensitive)
        || text.contains(QStringLiteral("{pages}"), Qt::CaseInsensitive);
}
