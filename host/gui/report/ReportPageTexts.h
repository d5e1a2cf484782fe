#pragma once

#include "host_export.h"
#include "report/ReportDefinition.h"

#include <QDateTime>
#include <QHash>
#include <QString>

// The values the page header and footer name: {title}, {code}, {operator}, {date} and {time} of
// the print, {page} and {pages}, and the screen's parameters by their names.
struct HOST_EXPORT ReportPageTexts
{
    QString title;
    QString code;
    QString operatorCode;
    QDateTime printedAt;
    QHash<QString, QString> parameters;

    // The text with its placeholders replaced; page and pages are left as they stand when
    // pages is 0 (an output without pages).
    QString expand(const QString &text, int page = 0, int pages = 0) const;
};

// True when the text names {page} or {pages}.
HOST_EXPORT bool namesPageNumber(const QString &text);
