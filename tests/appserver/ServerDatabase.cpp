/*
 * Opens a second connection to the test server's database, SQLite or PostgreSQL as the server
 * runs, and issues SQL on it. The constructor registers a named Qt connection, the methods look it
 * up by that name, and the destructor closes and unregisters it. scalar() and exec() with
 * parameters build on rows(), while tryExec() returns a refusal instead of failing the test. The
 * two fault helpers install triggers of the same names, so endReleaseWriteFailure() must run
 * before the next fault is set up.
 */
#include "ServerDatabase.h"

#include "PostgresInstance.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Numbers the connections: addDatabase() with a name already in use would replace the connection
// of another ServerDatabase that is still alive.
std::atomic<int> g_next {1};

} // namespace

ServerDatabase::ServerDatabase(const AppServerProcess &server)
    : m_name(QStringLiteral("test-db-%1").arg(g_next++))
    , m_postgres(server.postgres() != nullptr)
{
    if (const PostgresInstance *postgres = server.postgres()) {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        database.setHostName(postgres->host());
        database.setPort(postgres->port());
        database.setDatabaseName(server.databaseName());
        database.setUserName(postgres->user());
        database.setPassword(postgres->password());
        EXPECT_TRUE(database.open()) << database.lastError().text().toStdString();
        return;
    }
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    database.setDatabaseName(server.databasePath());
    // Waits up to ten seconds for a lock held by the server instead of failing at once. Qt reads
    // the options when the connection opens, so they are set before open().
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    EXPECT_TRUE(database.open()) << database.lastError().text().toStdString();
}

ServerDatabase::~ServerDatabase()
{
    {
        // The false keeps Qt from opening a closed connection here. The block ends this handle's
        // life before removeDatabase(), which must not run while a handle is in use.
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QList<QVariantList> ServerDatabase::rows(const QString &sql, const QVariantList &params)
{
    QSqlQuery query(QSqlDatabase::database(m_name));
    QList<QVariantList> result;
    if (!query.prepare(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return result;
    }
    // Bound by position: the first value goes to the first question mark, and so on.
    for (const QVariant &param : params)
        query.addBindValue(param);
    if (!query.exec()) {
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
        return result;
    }
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        result << row;
    }
    return result;
}

QVariant ServerDatabase::scalar(const QString &sql, const QVariantList &params)
{
    const QList<QVariantList> result = rows(sql, params);
    // An invalid QVariant stands for no row; a failed query gives the same, after rows() has
    // recorded the failure.
    return result.isEmpty() || result.first().isEmpty() ? QVariant() : result.first().first();
}

void ServerDatabase::exec(const QString &sql, const QVariantList &params)
{
    if (!params.isEmpty()) {
        rows(sql, params);
        return;
    }
    QSqlQuery query(QSqlDatabase::database(m_name));
    if (!query.exec(sql))
        ADD_FAILURE() << sql.toStdString() << ": " << query.lastError().text().toStdString();
}

bool ServerDatabase::tryExec(const QString &sql, const QVariantList &params)
{
    QSqlQuery query(QSqlDatabase::database(m_name));
    // Either step can refuse: malformed SQL when it is prepared, a violated constraint when it
    // runs.
    if (!query.prepare(sql))
        return false;
    for (const QVariant &param : params)
        query.addBindValue(param);
    return query.exec();
}

void ServerDatabase::allowLongTexts(const QString &table, const QString &column)
{
    // For table T and column C the name is T_C_TAMANHO; on SQLite the suffixes _INS and _UPD
    // follow.
    const QString check = table + QLatin1Char('_') + column + QStringLiteral("_TAMANHO");
    // On SQLite the check is a pair of triggers, one for each kind of write, and both must go.
    if (!m_postgres) {
        exec(QStringLiteral("DROP TRIGGER %1_INS").arg(check));
        exec(QStringLiteral("DROP TRIGGER %1_UPD").arg(check));
        return;
    }
    exec(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, check));
    // The column type limits the length as well, so it is widened too; beyond 200 characters
    // PostgreSQL still refuses.
    exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE varchar(200)").arg(table, column));
}

void ServerDatabase::failReleaseWritesFor(const QString &branch)
{
    // Trigger bodies cannot take parameters; the branch is the test's own constant.
    const QString quoted = QString(branch).replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!m_postgres) {
        // A SQLite trigger serves one event, so there are two, FALHA_GRAVACAO_INSERT and
        // FALHA_GRAVACAO_UPDATE. ABORT undoes the statement and returns the message as its error.
        for (const char *event : {"INSERT", "UPDATE"})
            exec(QStringLiteral("CREATE TRIGGER FALHA_GRAVACAO_%1 BEFORE %1 ON LIBCARDMES WHEN "
                                "NEW.CDFILIAL = '%2' BEGIN SELECT RAISE(ABORT, 'disco cheio'); "
                                "END")
                     .arg(QLatin1String(event), quoted));
        return;
    }
    // A PostgreSQL trigger calls a function, which must exist first. The WHEN condition of the
    // trigger lets the rows of other branches through.
    exec(QStringLiteral("CREATE FUNCTION FALHA_GRAVACAO() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$ BEGIN RAISE EXCEPTION 'disco cheio'; END $$"));
    exec(QStringLiteral("CREATE TRIGGER FALHA_GRAVACAO BEFORE INSERT OR UPDATE ON LIBCARDMES FOR "
                        "EACH ROW WHEN (NEW.CDFILIAL = '%1') EXECUTE FUNCTION FALHA_GRAVACAO()")
             .arg(quoted));
}

void ServerDatabase::skipReleaseWritesFor(const QString &branch)
{
    // Doubles single quotes for the SQL literal: a'b becomes a''b.
    const QString quoted = QString(branch).replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!m_postgres) {
        // IGNORE gives up the write without an error, so the statement succeeds and the row stays
        // as it was.
        for (const char *event : {"INSERT", "UPDATE"})
            exec(QStringLiteral("CREATE TRIGGER FALHA_GRAVACAO_%1 BEFORE %1 ON LIBCARDMES WHEN "
                                "NEW.CDFILIAL = '%2' BEGIN SELECT RAISE(IGNORE); END")
                     .arg(QLatin1String(event), quoted));
        return;
    }
    // A BEFORE row trigger that returns NULL makes PostgreSQL skip the row and leave it out of the
    // affected count.
    exec(QStringLiteral("CREATE FUNCTION FALHA_GRAVACAO() RETURNS trigger LANGUAGE plpgsql AS "
                        "$$ BEGIN RETURN NULL; END $$"));
    exec(QStringLiteral("CREATE TRIGGER FALHA_GRAVACAO BEFORE INSERT OR UPDATE ON LIBCARDMES FOR "
                        "EACH ROW WHEN (NEW.CDFILIAL = '%1') EXECUTE FUNCTION FALHA_GRAVACAO()")
             .arg(quoted));
}

void ServerDatabase::endReleaseWriteFailure()
{
    if (!m_postgres) {
        exec(QStringLiteral("DROP TRIGGER FALHA_GRAVACAO_INSERT"));
        exec(QStringLiteral("DROP TRIGGER FALHA_GRAVACAO_UPDATE"));
        return;
    }
    // The trigger goes first, since PostgreSQL will not drop a function that a trigger still
    // depends on.
    exec(QStringLiteral("DROP TRIGGER FALHA_GRAVACAO ON LIBCARDMES"));
    exec(QStringLiteral("DROP FUNCTION FALHA_GRAVACAO()"));
}

QString ServerDatabase::releaseState()
{
    QStringList lines;
    // The fixed orders make two snapshots comparable as plain strings. Of SESSAOAUTORIZ only the
    // number and the used mark are taken, so changes in its other columns do not show.
    for (const QString &sql :
         {QStringLiteral("SELECT * FROM LIBCARDMES ORDER BY CDFILIAL, CDSERVFILI, DTMES"),
          QStringLiteral("SELECT * FROM LOGLIBCARD ORDER BY NRLOG"),
          QStringLiteral("SELECT NRAUTORIZ, IDUSADO FROM SESSAOAUTORIZ ORDER BY NRAUTORIZ")}) {
        for (const QVariantList &row : rows(sql)) {
            QStringList cells;
            // A null is spelled out, so that a change between null and an empty text is noticed.
            for (const QVariant &cell : row)
                cells << (cell.isNull() ? QStringLiteral("<null>") : cell.toString());
            lines << cells.join(QLatin1Char('|'));
        }
        lines << QStringLiteral("--");
    }
    return lines.join(QLatin1Char('\n'));
}
