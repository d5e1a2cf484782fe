/*
 * Reads text into numbers and dates, and writes numbers back as text. Input that does not fit
 * gives an empty optional instead of an exception or a default value. Dates are tried first in a
 * fixed year-month-day form, then in the order and with the separator that the settings give.
 * Their results carry UTC, which has no daylight-saving gaps, so the clock time stays as it was
 * read.
 */
#include "core/TextConversion.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

std::optional<double> textToFloat(const QString &text, const FormatSettings &settings)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only the locale's decimal separator counts, as the platform read it: "1.5" is no number
    // where the separator is a comma.
    if (settings.DecimalSeparator != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            return std::nullopt;
        // "1,5" becomes "1.5" for the C locale. Each separator is replaced, so "1,2,3" turns into
        // "1.2.3" and fails below.
        t.replace(settings.DecimalSeparator, QLatin1Char('.'));
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(t, &ok);
    // The conversion can succeed for "inf" or "nan", which are not wanted as values.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<qint32> textToInteger(const QString &text)
{
    bool ok = false;
    // Parsed in 64 bits so that the range check sees the true value: 2147483648 is refused, not
    // wrapped. Base 10 is fixed, so "0x10" is refused too.
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<qint32>::min()
        || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

namespace {

// Two-digit years fall within 50 years of today, as the platform's century window did.
int expandYear(int year, qsizetype digits)
{
    // The digits typed count, not the value: "0026" stays year 26, while "26" is expanded.
    if (digits > 2)
        return year;
    const int current = QDate::currentDate().year();
    const int threshold = current - 50;
    // Starts in the threshold's century and moves up one if that falls too early. With 2024 as the
    // current year the threshold is 1974: 80 gives 1980, while 30 gives 1930 and then 2030.
    int full = threshold - threshold % 100 + year;
    if (full < threshold)
        full += 100;
    return full;
}

std::optional<QTime> parseTime(const QString &text, const FormatSettings &settings)
{
    static const QRegularExpression re(
        QStringLiteral(
            "^(\\d{1,2})(?::(\\d{1,2})(?::(\\d{1,2})(?:[.,](\\d{1,3}))?)?)?\\s*(am|pm|a|p)?$"),
        QRegularExpression::CaseInsensitiveOption);
    QString normalized = text.trimmed();
    // The pattern knows only ':' between the parts. With '.' as separator, "10.30.15" becomes
    // "10:30:15" before the match.
    if (!settings.TimeSeparator.isNull() && settings.TimeSeparator != QLatin1Char(':'))
        normalized.replace(settings.TimeSeparator, QLatin1Char(':'));
    const QRegularExpressionMatch m = re.match(normalized);
    if (!m.hasMatch())
        return std::nullopt;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The digits are a decimal fraction, so they are padded on the right: ".5" is 500 ms, not 5.
    const int msec =
        m.captured(4).isEmpty() ? 0 : m.captured(4).leftJustified(3, QLatin1Char('0')).toInt();
    const QString marker = m.captured(5).toLower();
    if (!marker.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        // Makes 12 am hour 0 and, with the 12 added below, 12 pm hour 12 and 3 pm hour 15.
        hour %= 12;
        if (marker.startsWith(QLatin1Char('p')))
            hour += 12;
    }
    // The pattern limits only the number of digits; QTime refuses values such as hour 25 or minute
    // 60.
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

std::optional<QDateTime> textToDateTime(const QString &text, const FormatSettings &settings)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;

    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
    const QRegularExpressionMatch isoMatch = iso.match(t);
    if (isoMatch.hasMatch()) {
        const QDate date(isoMatch.captured(1).toInt(), isoMatch.captured(2).toInt(),
                         isoMatch.captured(3).toInt());
        // Groups that did not take part are empty and convert to 0, so a date alone means
        // midnight.
        const QTime time(isoMatch.captured(4).toInt(), isoMatch.captured(5).toInt(),
                         isoMatch.captured(6).toInt(),
                         isoMatch.captured(7).leftJustified(3, QLatin1Char('0')).toInt());
        // Text in this form is settled here: 2024-02-30 is refused without trying the short date
        // format.
        if (!date.isValid() || !time.isValid())
            return std::nullopt;
        return QDateTime(date, time, QTimeZone::utc());
    }

    // The order of day, month and year comes from the short date format.
    const QString format = settings.ShortDateFormat.toUpper();
    // Only the place of each first letter matters: "dd/MM/yyyy" gives 0, 3 and 6.
    const qsizetype dayAt = format.indexOf(QLatin1Char('D'));
    const qsizetype monthAt = format.indexOf(QLatin1Char('M'));
    const qsizetype yearAt = format.indexOf(QLatin1Char('Y'));
    if (dayAt < 0 || monthAt < 0 || yearAt < 0)
        return std::nullopt;

    const QChar separator =
        settings.DateSeparator.isNull() ? QLatin1Char('/') : settings.DateSeparator;
    // The first blank parts date from time; further blanks before the time are trimmed in
    // parseTime.
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const QString datePart = blank < 0 ? t : t.left(blank);
    const QString timePart = blank < 0 ? QString() : t.mid(blank + 1);
    const QStringList parts = datePart.split(separator);
    if (parts.size() != 3)
        return std::nullopt;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        values[i] = parts.at(i).toInt(&ok);
        if (!ok || parts.at(i).isEmpty() || parts.at(i).size() > 4)
            return std::nullopt;
    }
    QList<std::pair<qsizetype, char>> order {{dayAt, 'd'}, {monthAt, 'm'}, {yearAt, 'y'}};
    // Sorting by position makes entry i name the part that values[i] holds. With "M/d/yy",
    // "3/5/24" reads as month 3, day 5 and year 24, which expandYear completes.
    std::sort(order.begin(), order.end());
    int day = 0;
    int month = 0;
    int year = 0;
    for (int i = 0; i < 3; ++i) {
        switch (order.at(i).second) {
        case 'd':
            day = values[i];
            break;
        case 'm':
            month = values[i];
            break;
        default:
            year = expandYear(values[i], parts.at(i).size());
            break;
        }
    }
    // An impossible day such as 31/02 is refused, not carried into the next month.
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        const std::optional<QTime> parsed = parseTime(timePart, settings);
        // An unreadable time refuses the whole text rather than falling back to midnight.
        if (!parsed)
            return std::nullopt;
        time = *parsed;
    }
    return QDateTime(date, time, QTimeZone::utc());
}

QString floatToText(double value, const FormatSettings &settings)
{
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3". Large values take an
    // exponent, 1e20 giving "1e+20", and no thousand separators are written.
    QString text = QString::number(value, 'g', 15);
    if (settings.DecimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), settings.DecimalSeparator);
    return text;
}
