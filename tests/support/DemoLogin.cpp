/*
 * Connects a test to the demo data of a running AppServerProcess in three ways: by pointing the
 * program's settings at its SQLite file, by logging in over the network, and by running SQL on the
 * file directly. The direct queries share one named connection, which follows whichever server is
 * passed and stays until closeDemoDatabase().
 */
#include "DemoLogin.h"

#include "AppServerProcess.h"

#include "context/HostSettings.h"
#include "context/LoginContext.h"
#include "data/dtmDBGeral.h"
#include "net/ServerLogin.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <gtest/gtest.h>

void useDemoDatabase(const AppServerProcess &server)
{
    HostSettings::instance().setDatabasePath(server.databasePath());
    dtmDBGeral::reset();
}

// The server must be running, as its port is 0 otherwise. The context is installed only once the
// login call has returned its token.
void logInToDemo(const AppServerProcess &server, const DemoLogin &login)
{
    LoginContext context;
    context.operatorCode = login.operatorCode;
    context.branchCode = login.branchCode;
    context.branchName = login.branchName;
    context.branchMode = login.branchMode;
    context.serverHost = server.host();
    context.serverPort = server.port();
    context.sessionToken =
        serverLogin(server.host(), server.port(), login.operatorCode, server.demoPassword());
    setLoginContext(context);
}

namespace {

const QString testConnection = QStringLiteral("demoDatabaseForTests");

} // namespace

QSqlQuery runOnDemoDatabase(const AppServerProcess &server, const QString &sql,
                            const QVariantList &params)
{
    if (!QSqlDatabase::contains(testConnection)) {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), testConnection);
        // The server may hold the file's write lock; a statement waits up to 10 s for it instead
        // of failing at once.
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    // With false the connection is not opened yet, so its file can be compared first.
    QSqlDatabase database = QSqlDatabase::database(testConnection, false);
    // Another server means another file. A new name takes effect only when the connection is
    // opened again, hence the close.
    if (database.databaseName() != server.databasePath()) {
        database.close();
        database.setDatabaseName(server.databasePath());
    }
    if (!database.isOpen() && !database.open())
        ADD_FAILURE() << "cannot open the demo database: "
                      << database.lastError().text().toStdString();
    QSqlQuery query(database);
    if (!query.prepare(sql)) {
        ADD_FAILURE() << "cannot prepare " << sql.toStdString() << ": "
                      << query.lastError().text().toStdString();
        return query;
    }
    // Values are bound by position, so params must follow the order of the placeholders in sql.
    for (const QVariant &param : params)
        query.addBindValue(param);
    if (!query.exec())
        ADD_FAILURE() << "cannot run " << sql.toStdString() << ": "
                      << query.lastError().text().toStdString();
    // ADD_FAILURE() marks the test as failed without ending it, so the caller gets a query even
    // after an error, one without rows.
    return query;
}

// Queries returned by runOnDemoDatabase() must be gone by now, since they still use the
// connection. The temporary handle in the first statement is released before the removal.
void closeDemoDatabase()
{
    QSqlDatabase::database(testConnection, false).close();
    QSqlDatabase::removeDatabase(testConnection);
}
