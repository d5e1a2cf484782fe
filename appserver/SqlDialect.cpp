/*
 * Supplies the SQL fragments that differ between SQLite and PostgreSQL, and converts dates and
 * times to bound values and back. The fragment methods branch on the kind that forDatabase picks
 * from the driver's name, while the reading methods are static and go by the type of the value
 * they get. Timestamps that arrive as text share one parser, whose caller chooses local time or
 * UTC. The only state kept between calls is the last local timestamp read, held per thread.
 */
#include "appserver/SqlDialect.h"

namespace {

// "yyyy-MM-dd HH:mm:ss" or with a 'T', anything after the seconds ignored, read digit by digit:
// a format string is parsed again for every value, at a cost many times the reading itself.
enum class Clock { Local, Utc };

QDateTime parseTimestamp(const QString &text, Clock clock)
{
    if (text.size() < 19)
        return {};
    const QChar separators[] = {u'-', u'-', u' ', u':', u':'};
    const int separatorAt[] = {4, 7, 10, 13, 16};
    for (int i = 0; i < 5; ++i) {
        const QChar found = text[separatorAt[i]];
        if (found != separators[i] && !(i == 2 && found == u'T'))
            return {};
    }
    // A non-digit only clears ok and the loop runs on, so one flag serves all six numbers and is
    // tested once, before their values are used.
    auto number = [&text](int from, int length, bool *ok) {
        int value = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t digit = text[i].unicode();
            if (digit < u'0' || digit > u'9')
                *ok = false;
            value = value * 10 + int(digit - u'0');
        }
        return value;
    };
    bool ok = true;
    const QDate date(number(0, 4, &ok), number(5, 2, &ok), number(8, 2, &ok));
    const QTime time(number(11, 2, &ok), number(14, 2, &ok), number(17, 2, &ok));
    if (!ok || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, clock == Clock::Utc ? Qt::UTC : Qt::LocalTime);
}

} // namespace

SqlDialect SqlDialect::forDatabase(const QSqlDatabase &database)
{
    // Any driver other than QPSQL gets the SQLite forms.
    return SqlDialect(database.driverName() == QLatin1String("QPSQL") ? Kind::Postgres
                                                                      : Kind::Sqlite);
}

QString SqlDialect::autoIdColumn() const
{
    return isSqlite() ? QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")
                      : QStringLiteral("BIGSERIAL PRIMARY KEY");
}

QString SqlDialect::monthKey(const QString &column) const
{
    return isSqlite() ? QStringLiteral("substr(%1, 1, 7)").arg(column)
                      : QStringLiteral("to_char(%1, 'YYYY-MM')").arg(column);
}

// The amount is put in parentheses so that an expression such as a + b is scaled as a whole. The
// cast to numeric has to come before ROUND: a scaled 2.5 then gives 3, where rounding the double
// would give 2.
QString SqlDialect::millionths(const QString &amount) const
{
    // PostgreSQL rounds a double half to even, a numeric half away from zero.
    return isSqlite()
        ? QStringLiteral("CAST(ROUND((%1) * 1000000) AS INTEGER)").arg(amount)
        : QStringLiteral("CAST(ROUND(CAST((%1) * 1000000 AS numeric)) AS bigint)").arg(amount);
}

QString SqlDialect::beginWrite() const
{
    return isSqlite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
}

// An invalid date becomes a null QVariant, which is bound as SQL NULL.
QVariant SqlDialect::dateParam(QDate date)
{
    return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
}

QVariant SqlDialect::timestampParam(const QDateTime &dateTime)
{
    return dateTime.isValid() ? QVariant(dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                              : QVariant();
}

QDate SqlDialect::readDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QDateTime SqlDialect::readDateTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    if (text.size() == 10)
        return QDate::fromString(text, Qt::ISODate).startOfDay();
    // A local time costs a look at the system's time zone (a stat of its file) each time it is
    // made; the rows of one release or block share their timestamp, so the last one is kept.
    thread_local QString lastText;
    thread_local QDateTime lastValue;
    // The key stops at the seconds, as the parser does, so values that differ only in their
    // fraction share one entry. A failed parse is kept too and gives the same invalid result
    // again.
    const QStringView seconds = QStringView(text).left(19);
    if (text.size() >= 19 && seconds == lastText)
        return lastValue;
    lastValue = parseTimestamp(text, Clock::Local);
    lastText = seconds.toString();
    return lastValue;
}

QDateTime SqlDialect::readWallClock(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime read = value.toDateTime();
        // Relabels the date and clock time as UTC without converting them: 14:30 local becomes
        // 14:30 UTC, whatever the zone's offset.
        return read.isValid() ? QDateTime(read.date(), read.time(), Qt::UTC) : QDateTime();
    }
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate().startOfDay(Qt::UTC);
    const QString text = value.toString().trimmed();
    if (text.size() == 10)
        return QDate::fromString(text, Qt::ISODate).startOfDay(Qt::UTC);
    return parseTimestamp(text, Clock::Utc);
}
