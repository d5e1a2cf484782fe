/*
 * Runs SQL on a given connection and turns a refused statement into a DatabaseError that carries
 * the driver's text. runQuery and runForwardQuery share run(), which prepares, binds and executes,
 * and they differ only in the cursor mode. runStatement takes no values and skips the preparing.
 */
#include "appserver/SqlExecution.h"

#include "appserver/Log.h"

#include <QSqlError>

namespace {

QSqlQuery run(const QSqlDatabase &database, const QString &sql, const QVariantList &params,
              const QString &purpose, bool forwardOnly)
{
    QSqlQuery query(database);
    // Has to come before the statement is executed. A forward-only result cannot be stepped back
    // through or rewound.
    query.setForwardOnly(forwardOnly);
    if (!query.prepare(sql))
        throw DatabaseError(purpose, query.lastError().text());
    for (const QVariant &param : params)
        query.addBindValue(param);
    if (!query.exec())
        throw DatabaseError(purpose, query.lastError().text());
    return query;
}

} // namespace

DatabaseError::DatabaseError(const QString &what, const QString &driverText)
    : std::runtime_error(QStringLiteral("Falha no banco de dados: %1.").arg(what).toStdString())
    , m_driverText(driverText)
{ }

QSqlQuery runQuery(const QSqlDatabase &database, const QString &sql, const QVariantList &params,
                   const QString &purpose)
{
    return run(database, sql, params, purpose, false);
}

QSqlQuery runForwardQuery(const QSqlDatabase &database, const QString &sql,
                          const QVariantList &params, const QString &purpose)
{
    return run(database, sql, params, purpose, true);
}

void runStatement(const QSqlDatabase &database, const QString &sql, const QString &purpose)
{
    QSqlQuery query(database);
    // Executed directly, because PostgreSQL's PREPARE does not accept statements such as COMMIT or
    // VACUUM.
    if (!query.exec(sql))
        throw DatabaseError(purpose, query.lastError().text());
}
