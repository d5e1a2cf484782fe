/*
 * Derives a default thread count from the machine's cores and, on PostgreSQL, from the connection
 * limits read from pg_settings.
 */
#include "appserver/DatabasePool.h"

#include "appserver/SqlExecution.h"

#include <algorithm>

namespace {

constexpr int minimumThreads = 2;
constexpr int maximumThreads = 256;

int setting(const QSqlDatabase &database, const QString &name)
{
    QSqlQuery query =
        runQuery(database, QStringLiteral("SELECT setting FROM pg_settings WHERE name = ?"), {name},
                 QStringLiteral("limite de conexões"));
    return query.next() ? query.value(0).toInt() : 0;
}

} // namespace

namespace DatabasePool {

int defaultThreads(const SqlDialect &dialect, int cores, int maxConnections, int reserved)
{
    const int wanted = std::clamp(cores, minimumThreads, maximumThreads);
    if (dialect.isSqlite())
        return wanted;
    // With 64 cores, 20 connections and 3 reserved, 17 are open, the margin is 5 and 12 threads
    // result. If the limits leave nothing, or setting found no row and gave 0, the lower bound
    // still yields 1 thread.
    const int open = maxConnections - reserved;
    const int margin = std::max(5, open / 10);
    return std::clamp(std::min(wanted, open - margin), 1, maximumThreads);
}

int defaultThreads(const QSqlDatabase &database, int cores)
{
    const SqlDialect dialect = SqlDialect::forDatabase(database);
    if (dialect.isSqlite())
        return defaultThreads(dialect, cores, 0, 0);
    return defaultThreads(dialect, cores, setting(database, QStringLiteral("max_connections")),
                          setting(database, QStringLiteral("superuser_reserved_connections")));
}

} // namespace DatabasePool
