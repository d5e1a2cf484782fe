/*
 * Writes values as report text, choosing the form by the value's type first and the format second.
 * Numbers are rounded to the format's decimals in Qt's fixed notation, then rebuilt with the
 * host's separators. A format that does not suit the type is passed over for a default form.
 */
#include "report/ReportValueFormat.h"

#include "core/FormatDateTime.h"
#include "core/FormatSettings.h"

#include <QDateTime>

#include <cmath>

namespace {

// "0" and "#,##0.00" pass, while "dd/mm/yyyy" fails on both its ending and its d.
bool isNumberFormat(const QString &format)
{
    return !format.isEmpty() && format.endsWith(QLatin1Char('0'))
        && !format.contains(QLatin1Char('d'), Qt::CaseInsensitive);
}

int decimalsOf(const QString &format)
{
    // In "#,##0.00" the point is at 5 of 8 characters, so 8 - 5 - 1 = 2 decimals.
    const int point = format.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(format.size() - point - 1);
}

} // namespace

QString formatReportNumber(double value, const QString &format, bool group)
{
    const FormatSettings &settings = formatSettings();
    const int decimals = decimalsOf(format);
    // QString::number writes '.' whatever the locale, so the code below can look for it. With two
    // decimals, -0.004 gives "-0.00" here and loses its sign next.
    QString text = QString::number(value, 'f', decimals);
    // A negative number that rounds to zero reads as zero.
    if (text.startsWith(QLatin1Char('-'))
        && QStringView(text)
               .mid(1)
               .toString()
               .remove(QLatin1Char('0'))
               .remove(QLatin1Char('.'))
               .isEmpty())
        text.remove(0, 1);
    // The sign is set aside so that grouping counts digits only; otherwise "-123" would get a
    // separator after the minus.
    const bool negative = text.startsWith(QLatin1Char('-'));
    QString digits = negative ? text.mid(1) : text;
    QString fraction;
    const int point = digits.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        fraction = settings.DecimalSeparator + digits.mid(point + 1);
        digits.truncate(point);
    }
    if (group && format.contains(QLatin1Char(',')) && !settings.ThousandSeparator.isNull()) {
        // Going from the right keeps the remaining positions valid: 1234567 is split at 4, then at
        // 1, into 1, 234 and 567.
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, settings.ThousandSeparator);
    }
    return (negative ? QStringLiteral("-") : QString()) + digits + fraction;
}

QString formatReportValue(const QVariant &value, const QString &format, bool group)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        if (format.isEmpty() || isNumberFormat(format))
            return FormatDateTime(QStringLiteral("c"), dateTime);
        return FormatDateTime(format, dateTime);
    }
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double number = value.toDouble();
        if (isNumberFormat(format))
            return formatReportNumber(number, format, group);
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            // Infinity and NaN have no digits to show, so they are left blank.
            if (!std::isfinite(number))
                return QString();
            return formatReportNumber(number, QStringLiteral("0.00"), false);
        }
        // Read from the value again, because a double cannot hold every whole number above 2^53.
        return QString::number(value.toLongLong());
    }
    default:
        return value.toString();
    }
}
