/*
 * Turns a date and time into text by walking a format string once, left to right, and appending
 * each piece to a single output string. A run of a known letter picks a field and its width, while
 * the settings supply names, separators and the formats behind the composite letters. Those
 * composites send their stored format through the same walk one level deeper, so it obeys the same
 * rules as the caller's format. An invalid date-time gives an empty string before the walk starts.
 */
#include "core/FormatDateTime.h"

namespace {

class Formatter
{
public:
    Formatter(const QDateTime &dateTime, const FormatSettings &settings)
        : m_date(dateTime.date())
        , m_time(dateTime.time())
        , m_settings(settings)
    { }

    QString run(const QString &format)
    {
        // m_out is not cleared here, so one Formatter serves one call; a second run would add to
        // the first text.
        append(format, 0);
        return m_out;
    }

private:
    static QChar upper(QChar c) { return c.toUpper(); }

    // The length of the run of the letter at pos, in either case; pos moves past it.
    static qsizetype takeRun(const QString &format, qsizetype &pos)
    {
        // pos must lie inside the format. The count starts at 1, so pos moves on even for a single
        // letter; "Mm" is a run of 2.
        const QChar token = upper(format.at(pos));
        qsizetype count = 1;
        while (pos + count < format.size() && upper(format.at(pos + count)) == token)
            ++count;
        pos += count;
        return count;
    }

    void number(int value, int digits)
    {
        // digits is a least width, not a limit: 7 with 2 gives "07", while 12 with 1 stays "12".
        m_out.append(QString::number(value).rightJustified(digits, QLatin1Char('0')));
    }

    static bool startsWithCi(const QString &format, qsizetype pos, QLatin1StringView what)
    {
        // Near the end of the format mid gives a shorter piece, which compares as unequal, so no
        // length check is needed.
        return QStringView(format).mid(pos, what.size()).compare(what, Qt::CaseInsensitive) == 0;
    }

    // The hours are on a 12-hour clock when an am/pm marker follows.
    static bool twelveHourClock(const QString &format, qsizetype pos)
    {
        // Holds the character that opened the current quoted text, null outside one, so an "a"
        // inside quotes is not taken for a marker.
        QChar quote;
        for (qsizetype i = pos; i < format.size(); ++i) {
            const QChar c = format.at(i);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('a') || c == QLatin1Char('A')) {
                if (startsWithCi(format, i, QLatin1StringView("am/pm"))
                    || startsWithCi(format, i, QLatin1StringView("a/p"))
                    || startsWithCi(format, i, QLatin1StringView("ampm")))
                    return true;
            }
        }
        return false;
    }

    // level is the nesting depth, 0 for the caller's format, and composite letters expand only
    // below 2. A stored format may hold such a letter itself: without the limit, a short date
    // format containing "ddddd" would call itself forever. At the limit the letters are consumed
    // and write nothing.
    void append(const QString &format, int level)
    {
        // The last ASCII letter met outside quotes decides whether M means minutes. Separators
        // leave it alone, so "hh:mm" gives minutes; that M is stored as N, so a second mm in
        // "hh:mm mm" is the month again. Being local, it does not carry over into a nested format.
        QChar lastToken;
        qsizetype pos = 0;
        while (pos < format.size()) {
            const QChar original = format.at(pos);
            QChar token = upper(original);
            if (token.isLetter() && token.unicode() < 128) {
                if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                    token = QLatin1Char('N');
                lastToken = token;
            }
            switch (token.unicode()) {
            case 'Y': {
                // A single y gives two digits as well: 2005 becomes "05", and "2005" from three
                // letters on.
                const qsizetype count = takeRun(format, pos);
                if (count <= 2)
                    number(m_date.year() % 100, 2);
                else
                    number(m_date.year(), 4);
                break;
            }
            case 'M': {
                const qsizetype count = takeRun(format, pos);
                if (count <= 2)
                    number(m_date.month(), int(count));
                else if (count == 3)
                    m_out.append(m_settings.ShortMonthNames.value(m_date.month() - 1));
                else
                    m_out.append(m_settings.LongMonthNames.value(m_date.month() - 1));
                break;
            }
            case 'D': {
                const qsizetype count = takeRun(format, pos);
                // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into 0 and leaves
                // the other days as they are.
                const int weekDay = m_date.dayOfWeek() % 7; // Sunday first
                if (count <= 2)
                    number(m_date.day(), int(count));
                else if (count == 3)
                    m_out.append(m_settings.ShortDayNames.value(weekDay));
                else if (count == 4)
                    m_out.append(m_settings.LongDayNames.value(weekDay));
                else if (level < 2)
                    append(count == 5 ? m_settings.ShortDateFormat : m_settings.LongDateFormat,
                           level + 1);
                break;
            }
            case 'H': {
                const qsizetype run = takeRun(format, pos);
                int hour = m_time.hour();
                // pos already stands after the hours, so the search covers the rest of this
                // format. With a marker, hour 0 is written as 12 and hour 13 as 1.
                if (twelveHourClock(format, pos)) {
                    hour %= 12;
                    if (hour == 0)
                        hour = 12;
                }
                number(hour, run >= 2 ? 2 : 1);
                break;
            }
            case 'N': {
                // An 'M' after the hours reads as minutes too.
                const qsizetype run = takeRun(format, pos);
                number(m_time.minute(), run >= 2 ? 2 : 1);
                break;
            }
            case 'S': {
                const qsizetype run = takeRun(format, pos);
                number(m_time.second(), run >= 2 ? 2 : 1);
                break;
            }
            case 'Z': {
                const qsizetype run = takeRun(format, pos);
                // One or two letters write the milliseconds unpadded: 7 gives "7", and "007" from
                // three letters on.
                number(m_time.msec(), run >= 3 ? 3 : 1);
                break;
            }
            case 'T': {
                const qsizetype run = takeRun(format, pos);
                if (level < 2)
                    append(run == 1 ? m_settings.ShortTimeFormat : m_settings.LongTimeFormat,
                           level + 1);
                break;
            }
            case 'C':
                takeRun(format, pos); // a run of c writes it once
                if (level < 2) {
                    append(m_settings.ShortDateFormat, level + 1);
                    // Counted in milliseconds, so 00:00:00.001 still brings the time out.
                    if (m_time.msecsSinceStartOfDay() != 0) {
                        m_out.append(QLatin1Char(' '));
                        append(m_settings.LongTimeFormat, level + 1);
                    }
                }
                break;
            case 'A':
                // The answer is at least 1, so the walk moves on even when the letter is plain
                // text.
                pos += appendAmPm(format, pos);
                break;
            case '/':
                ++pos;
                if (!m_settings.DateSeparator.isNull())
                    m_out.append(m_settings.DateSeparator);
                break;
            case ':':
                ++pos;
                if (!m_settings.TimeSeparator.isNull())
                    m_out.append(m_settings.TimeSeparator);
                break;
            case '"':
            case '\'': {
                // Only the same character closes the text, so an apostrophe inside double quotes
                // is kept. With no closing one, the rest of the format is copied.
                const qsizetype close = format.indexOf(original, pos + 1);
                const qsizetype stop = close < 0 ? format.size() : close;
                m_out.append(QStringView(format).mid(pos + 1, stop - pos - 1));
                pos = close < 0 ? format.size() : close + 1;
                break;
            }
            default:
                m_out.append(original);
                ++pos;
                break;
            }
        }
    }

    // Writes the am/pm marker at pos, or the letter itself when none starts there; answers the
    // characters used.
    qsizetype appendAmPm(const QString &format, qsizetype pos)
    {
        // Noon counts as pm and midnight as am.
        const bool pm = m_time.hour() >= 12;
        if (startsWithCi(format, pos, QLatin1StringView("am/pm"))) {
            // The marker keeps the case in which the format writes it.
            const QStringView written = QStringView(format).mid(pm ? pos + 3 : pos, 2);
            m_out.append(written);
            return 5;
        }
        if (startsWithCi(format, pos, QLatin1StringView("a/p"))) {
            m_out.append(format.at(pm ? pos + 2 : pos));
            return 3;
        }
        if (startsWithCi(format, pos, QLatin1StringView("ampm"))) {
            // This form takes its text from the settings, whatever case the format uses.
            m_out.append(pm ? m_settings.TimePMString : m_settings.TimeAMString);
            return 4;
        }
        m_out.append(format.at(pos));
        return 1;
    }

    QDate m_date;
    QTime m_time;
    // A reference, so the settings must outlive the formatter.
    const FormatSettings &m_settings;
    QString m_out;
};

} // namespace

QString FormatDateTime(const QString &format, const QDateTime &dateTime,
                       const FormatSettings &settings)
{
    // Qt answers 0 for the month of an invalid date and -1 for the hour of an invalid time;
    // without this check such values would be written out.
    if (!dateTime.isValid())
        return QString();
    Formatter formatter(dateTime, settings);
    return formatter.run(format.isEmpty() ? QStringLiteral("c") : format);
}

QString FormatDateTime(const QString &format, const QDateTime &dateTime)
{
    return FormatDateTime(format, dateTime, formatSettings());
}
