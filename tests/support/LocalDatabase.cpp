/*
 * Builds a small SQLite database in a temporary directory and makes it the host's local database.
 * The constructor fills the file through a named setup connection, then points the host settings
 * at it; exec and rowCount keep using that connection, and the destructor releases it before the
 * directory goes.
 */
#include "LocalDatabase.h"

#include "context/HostSettings.h"
#include "data/dtmDBGeral.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

const char *const kSetupConnection = "localDatabaseSetup";

const char *const kSchema[] = {
    "CREATE TABLE FILIAL (CDFILIAL varchar(4), NMFILIAL varchar(30), IDFILCENTPME char(1), "
    "CDFILCENTPME varchar(4))",
    "CREATE TABLE PARAMGERAL (CDPARGERAL varchar(4), IDUTCARDPADR char(1))",
    "CREATE TABLE OPERGRUPOP (CDGRUPOPER varchar(2), CDOPERADOR varchar(12))",
    "CREATE TABLE OPERFILIAL (CDOPERADOR varchar(12), CDFILIAL varchar(4))",
    "INSERT INTO FILIAL VALUES ('0001', 'Central Norte', 'S', NULL)",
    "INSERT INTO FILIAL VALUES ('0002', 'Filial Dois', 'N', '0001')",
    "INSERT INTO FILIAL VALUES ('0003', 'Filial Três', 'N', '0001')",
    "INSERT INTO FILIAL VALUES ('0004', 'Central Sul', 'S', NULL)",
    "INSERT INTO FILIAL VALUES ('ab01', 'Filial Letras', 'N', '0001')",
    "INSERT INTO PARAMGERAL VALUES ('0001', 'S')",
    "INSERT INTO OPERGRUPOP VALUES ('01', 'ANA')",
    "INSERT INTO OPERFILIAL VALUES ('ANA', '0001')",
    "INSERT INTO OPERFILIAL VALUES ('ANA', '0002')",
    "INSERT INTO OPERFILIAL VALUES ('BETO', '0003')",
};

} // namespace

LocalDatabase::LocalDatabase()
{
    if (!m_dir.isValid())
        return;
    m_path = m_dir.filePath(QStringLiteral("local.sqlite"));
    m_valid = true;
    // exec stands left of the && so that each statement runs even after one has failed, while a
    // single failure keeps m_valid false.
    for (const char *statement : kSchema)
        m_valid = exec(QString::fromUtf8(statement)) && m_valid;
    HostSettings::instance().setDatabaseDriver(QStringLiteral("QSQLITE"));
    HostSettings::instance().setDatabasePath(m_path);
    dtmDBGeral::reset();
}

LocalDatabase::~LocalDatabase()
{
    // This body runs before m_dir is destroyed with the other members, so the setup connection is
    // gone by the time the file is deleted.
    dtmDBGeral::reset();
    QSqlDatabase::removeDatabase(QLatin1String(kSetupConnection));
}

bool LocalDatabase::exec(const QString &sql)
{
    QSqlDatabase db = QSqlDatabase::contains(QLatin1String(kSetupConnection))
        ? QSqlDatabase::database(QLatin1String(kSetupConnection))
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kSetupConnection));
    // A newly added connection has no database name yet, so it takes the path here, ahead of
    // open(), which uses it.
    if (db.databaseName() != m_path) {
        db.close();
        db.setDatabaseName(m_path);
    }
    if (!db.isOpen() && !db.open()) {
        ADD_FAILURE() << db.lastError().text().toStdString();
        return false;
    }
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return false;
    }
    return true;
}

int LocalDatabase::rowCount(const QString &table)
{
    // Relies on the connection that the constructor's exec calls registered; -1 marks a failed
    // query, as an empty table gives 0.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kSetupConnection));
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !query.next())
        return -1;
    return query.value(0).toInt();
}
