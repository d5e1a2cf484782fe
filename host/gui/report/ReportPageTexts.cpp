#include "report/ReportPageTexts.h"

#include "core/FormatDateTime.h"

QString ReportPageTexts::expand(const QString &text, int page, int pages) const
{
    if (!text.contains(QLatin1Char('{')))
        return text;
    QString result = text;
    result.replace(QStringLiteral("{title}"), title, Qt::CaseInsensitive);
    result.replace(QStringLiteral("{code}"), code, Qt::CaseInsensitive);
    result.replace(QStringLiteral("{operator}"), operatorCode, Qt::CaseInsensitive);
    result.replace(QStringLiteral("{date}"), FormatDateTime(QStringLiteral("ddddd"), printedAt),
                   Qt::CaseInsensitive);
    result.replace(QStringLiteral("{time}"), FormatDateTime(QStringLiteral("tt"), printedAt),
                   Qt::CaseInsensitive);
    if (pages > 0) {
        result.replace(QStringLiteral("{pages}"), QString::number(pages), Qt::CaseInsensitive);
        result.replace(QStringLiteral("{page}"), QString::number(page), Qt::CaseInsensitive);
    }
    return result;
}

bool namesPageNumber(const QString &text)
{
    return text.contains(QStringLiteral("{page}"), Qt::CaseInsensitive)
        || text.contains(QStringLiteral("{pages}"), Qt::CaseInsensitive);
}
