/*
 * Maps a Qt driver name, and for ODBC the data source text, to a dialect, then picks the statement
 * text for that dialect. Whatever is not recognised ends up with the general text.
 */
#include "data/QueryDialect.h"

namespace {

bool isBlank(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (!line.trimmed().isEmpty())
            return false;
    }
    return true;
}

bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (text.contains(QLatin1String(needle), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QueryDialect dialectForDriver(const QString &driverName, const QString &databaseName)
{
    const QString driver = driverName.toUpper();
    if (driver == QLatin1String("QIBASE"))
        return QueryDialect::InterBase;
    if (driver == QLatin1String("QOCI"))
        return QueryDialect::Oracle;
    if (driver == QLatin1String("QTDS"))
        return QueryDialect::MsSql;
    if (driver == QLatin1String("QODBC")) {
        // The first match wins, in this order. "Driver={SQL Server};Server=x" gives MsSql, while a
        // DSN that names none of these words falls through to General.
        if (containsAny(databaseName, {"sql server", "sqlserver", "sqlsrv", "sqlncli", "mssql"}))
            return QueryDialect::MsSql;
        if (containsAny(databaseName, {"oracle"}))
            return QueryDialect::Oracle;
        if (containsAny(databaseName, {"firebird", "interbase"}))
            return QueryDialect::InterBase;
    }
    return QueryDialect::General;
}

QString chooseStatementText(QueryDialect dialect, const QStringList &general,
                            const QStringList &interBase, const QStringList &oracle,
                            const QStringList &msSql)
{
    // Stays null for General, which has no text of its own.
    const QStringList *own = nullptr;
    switch (dialect) {
    case QueryDialect::InterBase:
        own = &interBase;
        break;
    case QueryDialect::Oracle:
        own = &oracle;
        break;
    case QueryDialect::MsSql:
        own = &msSql;
        break;
    case QueryDialect::General:
        break;
    }
    // Lines holding only spaces count as blank too, so {"", "  "} falls back to the general text
    // just as an empty list does.
    if (own && !isBlank(*own))
        return own->join(QLatin1Char('\n'));
    return general.join(QLatin1Char('\n'));
}
