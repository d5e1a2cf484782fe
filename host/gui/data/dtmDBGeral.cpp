/*
 * Keeps one named connection in Qt's registry and opens it on demand from the host settings.
 * database() returns the open connection, or clears what is left of it and builds a new one. A
 * failure after the connection was added removes it again before raising, so the next call starts
 * afresh. Handles must be let go before a connection is removed, which sets the order of the
 * steps.
 */
#include "data/dtmDBGeral.h"

#include "context/HostSettings.h"
#include "data/ReadOnlyConnection.h"
#include "errors/HostError.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

[[noreturn]] void cannotOpen(const QString &reason)
{
    MensErro(QStringLiteral("Não foi possível abrir o banco de dados local: %1").arg(reason),
             false);
}

} // namespace

dtmDBGeral &dtmDBGeral::instance()
{
    static dtmDBGeral module;
    return module;
}

QString dtmDBGeral::connectionName()
{
    return QStringLiteral("dtmDBGeral");
}

bool dtmDBGeral::isOpen() const
{
    // The false keeps Qt from opening the connection just because its state is asked for.
    return QSqlDatabase::contains(connectionName())
        && QSqlDatabase::database(connectionName(), false).isOpen();
}

QSqlDatabase dtmDBGeral::database()
{
    if (isOpen())
        return QSqlDatabase::database(connectionName(), false);
    // Removes a connection that is registered but closed, so the name is free for addDatabase.
    reset();

    const HostSettings &settings = HostSettings::instance();
    const QString driver =
        settings.databaseDriver().isEmpty() ? QStringLiteral("QSQLITE") : settings.databaseDriver();
    if (!QSqlDatabase::isDriverAvailable(driver))
        cannotOpen(QStringLiteral("o driver %1 não está disponível").arg(driver));

    QSqlDatabase db = QSqlDatabase::addDatabase(driver, connectionName());
    if (driver == QLatin1String("QSQLITE")) {
        const QString path = settings.databasePath();
        // Opening a missing file would create an empty database and hide the real fault.
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            // Drops this handle first, because reset removes the connection and Qt expects no copy
            // of it to be in use.
            db = QSqlDatabase();
            reset();
            cannotOpen(QStringLiteral("o arquivo \"%1\" não existe").arg(path));
        }
        db.setDatabaseName(path);
        // The desktop only reads; the server alone writes the file it shares with it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    } else {
        if (settings.databaseName().isEmpty()) {
            db = QSqlDatabase();
            reset();
            cannotOpen(QStringLiteral("o nome do banco de dados não foi configurado"));
        }
        db.setHostName(settings.databaseHost());
        // Zero or less leaves the driver's default port.
        if (settings.databasePort() > 0)
            db.setPort(settings.databasePort());
        db.setDatabaseName(settings.databaseName());
        if (!settings.databaseUser().isEmpty())
            db.setUserName(settings.databaseUser());
    }
    if (!db.open()) {
        const QString reason = db.lastError().text();
        db = QSqlDatabase();
        reset();
        cannotOpen(reason);
    }
    if (driver == QLatin1String("QPSQL")) {
        // The role's rights are what protects the data; this keeps a mistake from writing.
        QSqlQuery readOnly(db);
        // Applies to the later transactions of the whole session, so it is set once, right after
        // opening.
        if (!readOnly.exec(
                QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"))) {
            const QString reason = readOnly.lastError().text();
            // The query also holds on to the connection, so it is released as well.
            readOnly = QSqlQuery();
            db = QSqlDatabase();
            reset();
            cannotOpen(reason);
        }
    }
    return db;
}

QSqlDatabase dtmDBGeral::readOnlyDatabase()
{
    return readOnlyConnection(database());
}

void dtmDBGeral::reset()
{
    // Done before the test below, so the read-only connection goes even when the main one is no
    // longer registered.
    removeReadOnlyConnection(connectionName());
    if (!QSqlDatabase::contains(connectionName()))
        return;
    {
        // The block ends this local handle before removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::database(connectionName(), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName());
}
