/*
 * Gathers a locale's formats, names and separators into the settings that date formatting and text
 * conversions read, rewriting Qt's conventions where they differ. The formats are filled first,
 * because the date and time separators are picked out of them. One shared instance is built on
 * first use, and changing the locale overwrites it in place, so references already handed out see
 * the new values.
 */
#include "core/FormatSettings.h"

namespace {

// Skips letters, blanks and quoted text: "dd/MM/yyyy" gives '/', while "d 'de' MMMM" has no
// separator and gives the fallback.
QChar firstSeparator(const QString &format, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

// Qt's time format letters to the platform's: 't' (time zone) has no counterpart and goes,
// "AP"/"ap" become "AM/PM"/"am/pm". Hours, minutes and seconds read the same.
QString platformTimeFormat(const QString &qtFormat)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < qtFormat.size(); ++i) {
        const QChar c = qtFormat.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result.append(c);
        } else if (quoted) {
            result.append(c);
        } else if (c == QLatin1Char('t')) {
            continue;
        } else if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
            const bool upper = c == QLatin1Char('A');
            // The p is consumed together with the a, so "AP" yields one marker, in the case of its
            // first letter.
            if (i + 1 < qtFormat.size() && qtFormat.at(i + 1).toLower() == QLatin1Char('p'))
                ++i;
            result.append(upper ? QStringLiteral("AM/PM") : QStringLiteral("am/pm"));
        } else {
            result.append(c);
        }
    }
    // Dropping the zone can leave a blank at the edge: "HH:mm:ss t" is "HH:mm:ss " before the
    // trim.
    return result.trimmed();
}

} // namespace

FormatSettings formatSettingsFor(const QLocale &locale)
{
    FormatSettings s;
    s.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    s.LongDateFormat = locale.dateFormat(QLocale::LongFormat);
    s.ShortTimeFormat = platformTimeFormat(locale.timeFormat(QLocale::ShortFormat));
    s.LongTimeFormat = platformTimeFormat(locale.timeFormat(QLocale::LongFormat));
    s.DateSeparator = firstSeparator(s.ShortDateFormat, QLatin1Char('/'));
    s.TimeSeparator = firstSeparator(s.LongTimeFormat, QLatin1Char(':'));
    const QString decimal = locale.decimalPoint();
    // Qt gives a string but the field holds one QChar, so an empty or longer separator falls back.
    s.DecimalSeparator = decimal.size() == 1 ? decimal.at(0) : QLatin1Char('.');
    const QString group = locale.groupSeparator();
    s.ThousandSeparator = group.size() == 1 ? group.at(0) : QLatin1Char(',');
    s.TimeAMString = locale.amText();
    s.TimePMString = locale.pmText();
    for (int month = 1; month <= 12; ++month) {
        s.LongMonthNames.append(locale.monthName(month, QLocale::LongFormat));
        s.ShortMonthNames.append(locale.monthName(month, QLocale::ShortFormat));
    }
    // The platform counts the week from Sunday, Qt from Monday.
    for (int day = 0; day < 7; ++day) {
        // Index 0 asks Qt for day 7, Sunday; 1 to 6 already match Monday to Saturday.
        const int qtDay = day == 0 ? 7 : day;
        s.LongDayNames.append(locale.dayName(qtDay, QLocale::LongFormat));
        s.ShortDayNames.append(locale.dayName(qtDay, QLocale::ShortFormat));
    }
    return s;
}

FormatSettings &formatSettings()
{
    static FormatSettings settings =
        formatSettingsFor(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return settings;
}

void setFormatLocale(const QLocale &locale)
{
    formatSettings() = formatSettingsFor(locale);
}
