#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// The few places where SQLite and PostgreSQL need different SQL. Everything else is written once
// in the subset both understand (row values, ON CONFLICT upserts, LIMIT, COALESCE, ||).
class SqlDialect
{
public:
    enum class Kind { Sqlite, Postgres };

    static SqlDialect forDatabase(const QSqlDatabase &database);
    explicit SqlDialect(Kind kind)
        : m_kind(kind)
    { }

    Kind kind() const { return m_kind; }
    bool isSqlite() const { return m_kind == Kind::Sqlite; }

    // A surrogate key column.
    QString autoIdColumn() const;
    // "yyyy-MM" of a DATE column.
    QString monthKey(const QString &column) const;
    // An amount in whole millionths, rounded half away from zero as both databases and the
    // server do it: sums of them are exact, so a sum kept by increments equals one done afresh.
    QString millionths(const QString &amount) const;
    // Starts a write transaction. SQLite takes the write lock at once, so that two writers in
    // WAL mode wait on the busy timeout instead of failing on the upgrade from reader to writer.
    QString beginWrite() const;

    // Dates and times are bound as ISO text, which both databases read into DATE/TIMESTAMP.
    static QVariant dateParam(QDate date);
    static QVariant timestampParam(const QDateTime &dateTime);
    // SQLite hands back text, PostgreSQL QDate/QDateTime; null stays invalid.
    static QDate readDate(const QVariant &value);
    static QDateTime readDateTime(const QVariant &value);
    // The same reading as it stands, in UTC: no zone rules are looked up (a local time costs a
    // lookup per value) and no daylight-saving gap moves it. For times shown as recorded.
    static QDateTime readWallClock(const QVariant &value);

private:
    Kind m_kind;
};
