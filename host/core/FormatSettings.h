#pragma once

#include "host_core_export.h"

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

// The locale data that date formatting and text conversions read, named as the platform named
// them. Formats use FormatDateTime's letters (see FormatDateTime.h).
struct FormatSettings
{
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QChar DateSeparator;
    QChar TimeSeparator;
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QString TimeAMString;
    QString TimePMString;
    QStringList LongMonthNames; // 12, January first
    QStringList ShortMonthNames; // 12
    QStringList LongDayNames; // 7, Sunday first
    QStringList ShortDayNames; // 7
};

HOST_CORE_EXPORT FormatSettings formatSettingsFor(const QLocale &locale);

// The process-wide settings, pt_BR until setFormatLocale is called. Set them at start-up (or in a
// test); they are not guarded against writes from several threads.
HOST_CORE_EXPORT FormatSettings &formatSettings();
HOST_CORE_EXPORT void setFormatLocale(const QLocale &locale);
