#include "appserver/SqlDialect.h"

SqlDialect SqlDialect::forDatabase(const QSqlDatabase &database)
{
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
    QString normalized = text.left(19);
    normalized.replace(QLatin1Char('T'), QLatin1Char(' '));
    return QDateTime::fromString(normalized, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
