/*
 * Ties a database transaction to an object's lifetime: the constructor begins it, commit()
 * confirms it, and the destructor rolls back whatever is still open, logging a failure there
 * instead of throwing.
 */
#include "appserver/WriteTransaction.h"

#include "appserver/Log.h"
#include "appserver/SqlExecution.h"

#include <QSqlError>
#include <QSqlQuery>

WriteTransaction::WriteTransaction(const QSqlDatabase &database, const SqlDialect &dialect)
    : m_database(database)
{
    runStatement(m_database, dialect.beginWrite(), QStringLiteral("início de transação"));
    m_open = true;
}

WriteTransaction::~WriteTransaction()
{
    if (!m_open)
        return;
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("ROLLBACK")))
        Log::error(QStringLiteral("rollback failed: %1").arg(query.lastError().text()));
}

void WriteTransaction::commit()
{
    runStatement(m_database, QStringLiteral("COMMIT"), QStringLiteral("confirmação da transação"));
    // Not reached when COMMIT throws, so the destructor still rolls back.
    m_open = false;
}
