/*
 * Opens, reuses and removes a read-only twin of a named connection. The twin is registered under a
 * name derived from the base one, which is how later calls and the removal find it. On failure the
 * twin is unregistered before the error is raised, so the next call starts afresh.
 */
#include "data/ReadOnlyConnection.h"

#include "errors/HostError.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString cloneName(const QString &baseName)
{
    return baseName + QLatin1String("#readonly");
}

} // namespace

QSqlDatabase readOnlyConnection(const QSqlDatabase &base)
{
    const QString name = cloneName(base.connectionName());
    if (QSqlDatabase::contains(name)) {
        // The false keeps the lookup from opening a closed connection.
        QSqlDatabase existing = QSqlDatabase::database(name, false);
        if (existing.isOpen() && existing.databaseName() == base.databaseName()
            && existing.hostName() == base.hostName() && existing.port() == base.port())
            return existing;
        // Qt expects no handle to be in use when a connection is removed, so this one is emptied
        // first.
        existing = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    QSqlDatabase clone = QSqlDatabase::cloneDatabase(base, name);
    const QString driver = base.driverName();
    if (driver == QLatin1String("QSQLITE")) {
        QString options = base.connectOptions();
        if (!options.isEmpty())
            options += QLatin1Char(';');
        // Options are separated by semicolons, and the base's own are kept:
        // "QSQLITE_BUSY_TIMEOUT=5000" becomes "QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY".
        clone.setConnectOptions(options + QLatin1String("QSQLITE_OPEN_READONLY"));
    }
    if (!clone.open()) {
        // Copied before the handle that holds the error is dropped.
        const QString reason = clone.lastError().text();
        clone = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        MensErro(QStringLiteral("Não foi possível abrir o banco de dados local para leitura: %1")
                     .arg(reason),
                 false);
    }
    if (driver == QLatin1String("QPSQL")) {
        QSqlQuery setup(clone);
        if (!setup.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))) {
            const QString reason = setup.lastError().text();
            // The query also holds on to the connection, so it is released before the connection
            // is closed and removed.
            setup = QSqlQuery();
            clone.close();
            clone = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            MensErro(QStringLiteral("Não foi possível abrir o banco de dados local para leitura: "
                                    "%1")
                         .arg(reason),
                     false);
        }
    }
    return clone;
}

void removeReadOnlyConnection(const QString &baseConnectionName)
{
    const QString name = cloneName(baseConnectionName);
    if (!QSqlDatabase::contains(name))
        return;
    {
        // The inner block ends this handle's life before removeDatabase() runs.
        QSqlDatabase clone = QSqlDatabase::database(name, false);
        clone.close();
    }
    QSqlDatabase::removeDatabase(name);
}
