#pragma once

#include "appserver/SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <stdexcept>

// A statement that the database refused. what() is UTF-8 and names the statement's purpose; the
// driver's text goes to the log, not to clients.
class DatabaseError : public std::runtime_error
{
public:
    DatabaseError(const QString &what, const QString &driverText);
    const QString &driverText() const { return m_driverText; }

private:
    QString m_driverText;
};

// Prepares, binds positionally and runs; raises DatabaseError on failure.
QSqlQuery runQuery(const QSqlDatabase &database, const QString &sql, const QVariantList &params,
                   const QString &purpose);
// Forward-only variant for large reads.
QSqlQuery runForwardQuery(const QSqlDatabase &database, const QString &sql,
                          const QVariantList &params, const QString &purpose);
void runStatement(const QSqlDatabase &database, const QString &sql, const QString &purpose);
