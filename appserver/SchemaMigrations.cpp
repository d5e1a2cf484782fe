#include "appserver/SchemaMigrations.h"

#include "appserver/Log.h"
#include "appserver/MonthFigures.h"
#include "appserver/SqlExecution.h"
#include "appserver/WriteTransaction.h"
#include "appserver/TextLengthChecks.h"

#include <QDateTime>
#include <QStringList>

#include <functional>
#include <vector>

namespace {

using Migration = std::function<QStringList(const SqlDialect &)>;

// Version 1: the tables the desktop reads directly (FILIAL, PARAMGERAL, OPERGRUPOP, OPERFILIAL),
// operators and their rights, menus and costs, release state, sessions and the audit log.
QStringList initialSchema(const SqlDialect &dialect)
{
    const QString id = dialect.autoIdColumn();
    return {
        QStringLiteral("CREATE TABLE FILIAL ("
                       " CDFILIAL varchar(4) NOT NULL PRIMARY KEY,"
                       " NMFILIAL varchar(30),"
                       " IDFILCENTPME char(1),"
                       " CDFILCENTPME varchar(4))"),
        QStringLiteral("CREATE INDEX FILIAL_CENTRAL ON FILIAL (CDFILCENTPME, CDFILIAL)"),
        QStringLiteral("CREATE TABLE PARAMGERAL ("
                       " CDPARGERAL varchar(4) NOT NULL PRIMARY KEY,"
                       " IDUTCARDPADR char(1))"),
        QStringLiteral("CREATE TABLE OPERADOR ("
                       " CDOPERADOR varchar(12) NOT NULL PRIMARY KEY,"
                       " NMOPERADOR varchar(50),"
                       " DSSENHAHASH varchar(64) NOT NULL,"
                       " DSSENHASALT varchar(64) NOT NULL,"
                       " NRITERACOES integer NOT NULL,"
                       " IDATIVO char(1) NOT NULL)"),
        QStringLiteral("CREATE TABLE GRUPOPER ("
                       " CDGRUPOPER varchar(2) NOT NULL PRIMARY KEY,"
                       " NMGRUPOPER varchar(40))"),
        QStringLiteral("CREATE TABLE OPERGRUPOP ("
                       " CDGRUPOPER varchar(2) NOT NULL,"
                       " CDOPERADOR varchar(12) NOT NULL,"
                       " PRIMARY KEY (CDGRUPOPER, CDOPERADOR))"),
        QStringLiteral("CREATE TABLE OPERFILIAL ("
                       " CDOPERADOR varchar(12) NOT NULL,"
                       " CDFILIAL varchar(4) NOT NULL,"
                       " PRIMARY KEY (CDOPERADOR, CDFILIAL))"),
        // The groups guarding an authorization code, in the order that the client tests them.
        QStringLiteral("CREATE TABLE AUTORIZGRUPO ("
                       " CDAUTORIZ varchar(10) NOT NULL,"
                       " CDGRUPOPER varchar(2) NOT NULL,"
                       " NRORDEM integer NOT NULL,"
                       " PRIMARY KEY (CDAUTORIZ, CDGRUPOPER))"),
        // The groups whose members may grant an authorization of a kind and code.
        QStringLiteral("CREATE TABLE TIPOAUTORIZ ("
                       " NRTIPOAUTORIZ integer NOT NULL,"
                       " CDTIPOAUTORIZ varchar(30) NOT NULL,"
                       " CDGRUPOPER varchar(2) NOT NULL,"
                       " PRIMARY KEY (NRTIPOAUTORIZ, CDTIPOAUTORIZ, CDGRUPOPER))"),
        QStringLiteral("CREATE TABLE SERVFILI ("
                       " CDFILIAL varchar(4) NOT NULL,"
                       " CDSERVFILI varchar(5) NOT NULL,"
                       " NMSERVICO varchar(40),"
                       " PRIMARY KEY (CDFILIAL, CDSERVFILI))"),
        QStringLiteral("CREATE TABLE TIPOCUSTO ("
                       " NRTIPOCUSTO integer NOT NULL PRIMARY KEY,"
                       " NMTIPOCUSTO varchar(50) NOT NULL)"),
        QStringLiteral("CREATE TABLE ITEMCARD ("
                       " CDITEM varchar(10) NOT NULL PRIMARY KEY,"
                       " NMITEM varchar(50))"),
        QStringLiteral("CREATE TABLE CUSTOITEM ("
                       " CDITEM varchar(10) NOT NULL,"
                       " NRTIPOCUSTO integer NOT NULL,"
                       " VRCUSTO double precision NOT NULL,"
                       " PRIMARY KEY (CDITEM, NRTIPOCUSTO))"),
        QStringLiteral("CREATE TABLE CARDAPIO ("
                       " CDFILIAL varchar(4) NOT NULL,"
                       " CDSERVFILI varchar(5) NOT NULL,"
                       " DTCARDAPIO date NOT NULL,"
                       " PRIMARY KEY (CDFILIAL, DTCARDAPIO, CDSERVFILI))"),
        // Keyed by branch and day first: the cost check reads one month of a central's branches.
        QStringLiteral("CREATE TABLE ITEMCARDAPIO ("
                       " CDFILIAL varchar(4) NOT NULL,"
                       " DTCARDAPIO date NOT NULL,"
                       " CDSERVFILI varchar(5) NOT NULL,"
                       " CDITEM varchar(10) NOT NULL,"
                       " QTITEM double precision NOT NULL,"
                       " PRIMARY KEY (CDFILIAL, DTCARDAPIO, CDSERVFILI, CDITEM))"),
        // The cost target of a menu: the daily cost per meal, per cost type.
        QStringLiteral("CREATE TABLE METACUSTO ("
                       " CDFILIAL varchar(4) NOT NULL,"
                       " CDSERVFILI varchar(5) NOT NULL,"
                       " NRTIPOCUSTO integer NOT NULL,"
                       " VRMETA double precision NOT NULL,"
                       " PRIMARY KEY (CDFILIAL, CDSERVFILI, NRTIPOCUSTO))"),
        // Contractual ceiling of the daily cost (whatever the cost type) and excluded items.
        QStringLiteral("CREATE TABLE RESTRCONTRATO ("
                       " CDFILIAL varchar(4) NOT NULL,"
                       " CDSERVFILI varchar(5) NOT NULL,"
                       " VRTETOCUSTO double precision,"
                       " PRIMARY KEY (CDFILIAL, CDSERVFILI))"),
        QStringLiteral("CREATE TABLE RESTRITEM ("
                       " CDFILIAL varchar(4) NOT NULL,"
                       " CDSERVFILI varchar(5) NOT NULL,"
                       " CDITEM varchar(10) NOT NULL,"
                       " PRIMARY KEY (CDFILIAL, CDSERVFILI, CDITEM))"),
        // Release state of a branch's service in a month (DTMES: the month's first day).
        QStringLiteral("CREATE TABLE LIBCARDMES ("
                       " CDFILIAL varchar(4) NOT NULL,"
                       " CDSERVFILI varchar(5) NOT NULL,"
                       " DTMES date NOT NULL,"
                       " IDCARDLIBAGRE char(1) NOT NULL,"
                       " VRCUSTOLIB double precision,"
                       " NRTIPOCUSTO integer,"
                       " DTREFECUSTMES date,"
                       " DTAPROCARDFILI timestamp,"
                       " CDOPERADOR varchar(12),"
                       " PRIMARY KEY (CDFILIAL, CDSERVFILI, DTMES))"),
        // Sessions and grants keep only the SHA-256 of the token. Times: seconds since 1970.
        QStringLiteral("CREATE TABLE SESSAO ("
                       " DSTOKENHASH varchar(64) NOT NULL PRIMARY KEY,"
                       " CDOPERADOR varchar(12) NOT NULL,"
                       " DTCRIACAO bigint NOT NULL,"
                       " DTEXPIRA bigint NOT NULL,"
                       " NRTIPOCUSTOVERIF integer,"
                       " DTMESVERIF date)"),
        QStringLiteral("CREATE TABLE SESSAOAUTORIZ ("
                       " NRAUTORIZ %1,"
                       " DSTOKENHASH varchar(64) NOT NULL,"
                       " NRTIPOAUTORIZ integer NOT NULL,"
                       " CDTIPOAUTORIZ varchar(30) NOT NULL,"
                       " CDSUPERVISOR varchar(12) NOT NULL,"
                       " DTCONCESSAO bigint NOT NULL,"
                       " DTEXPIRA bigint NOT NULL,"
                       " IDUSADO char(1) NOT NULL)")
            .arg(id),
        QStringLiteral("CREATE INDEX SESSAOAUTORIZ_SESSAO ON SESSAOAUTORIZ (DSTOKENHASH)"),
        QStringLiteral("CREATE TABLE LOGLIBCARD ("
                       " NRLOG %1,"
                       " DTLOG timestamp NOT NULL,"
                       " CDOPERADOR varchar(12) NOT NULL,"
                       " CDFILIAL varchar(4) NOT NULL,"
                       " CDSERVFILI varchar(5) NOT NULL,"
                       " DTMES date NOT NULL,"
                       " IDACAO char(1) NOT NULL," // L release, B block
                       " IDCARDLIBANT char(1)," // the state before; null: none recorded
                       " VRCUSTOLIBANT double precision,"
                       " VRCUSTOLIB double precision,"
                       " NRTIPOCUSTO integer,"
                       " IDFORAMETA char(1) NOT NULL,"
                       " CDSUPERVISOR varchar(12),"
                       " DSMETODO varchar(40) NOT NULL)")
            .arg(id),
        QStringLiteral("CREATE INDEX LOGLIBCARD_CARDAPIO ON LOGLIBCARD (CDFILIAL, CDSERVFILI, "
                       "DTMES)"),
    };
}

// Version 3: the cost check reads a month's items menu by menu, in (branch, service, day) order
// and with their quantities, from one index alone; the costs of a type likewise.
QStringList costCheckIndexes(const SqlDialect &)
{
    return {
        QStringLiteral("CREATE INDEX ITEMCARDAPIO_SERVICO ON ITEMCARDAPIO (CDFILIAL, CDSERVFILI,"
                       " DTCARDAPIO, CDITEM, QTITEM)"),
        QStringLiteral("CREATE INDEX CUSTOITEM_TIPO ON CUSTOITEM (NRTIPOCUSTO, CDITEM, VRCUSTO)"),
    };
}

// Version 4: the devices an operator logged in from, by the SHA-256 of the token each was given;
// the back-off spares them. DTCRIACAO: seconds since 1970 of the token's login.
QStringList knownDevices(const SqlDialect &)
{
    return {
        QStringLiteral("CREATE TABLE DISPOSITIVO ("
                       " DSTOKENHASH varchar(64) NOT NULL PRIMARY KEY,"
                       " CDOPERADOR varchar(12) NOT NULL,"
                       " DTCRIACAO bigint NOT NULL)"),
        QStringLiteral("CREATE INDEX DISPOSITIVO_CRIACAO ON DISPOSITIVO (DTCRIACAO)"),
    };
}

// Version 5: the release history reads a month's changes newest first, a page at a time.
QStringList historyIndex(const SqlDialect &)
{
    return {QStringLiteral("CREATE INDEX LOGLIBCARD_MES ON LOGLIBCARD (DTMES, NRLOG)")};
}

const std::vector<Migration> &migrations()
{
    static const std::vector<Migration> list = {initialSchema,
                                                TextLengthChecks::migration,
                                                costCheckIndexes,
                                                knownDevices,
                                                historyIndex,
                                                MonthFigures::migration,
                                                MonthFigures::itemStepsMigration};
    return list;
}

} // namespace

namespace SchemaMigrations {

int latestVersion()
{
    return int(migrations().size());
}

void lockSchema(const QSqlDatabase &database, const SqlDialect &dialect)
{
    // SQLite's write transaction is the lock already.
    if (dialect.isSqlite())
        return;
    runStatement(database, QStringLiteral("SELECT pg_advisory_xact_lock(31400)"),
                 QStringLiteral("bloqueio do esquema"));
}

int migrate(const QSqlDatabase &database)
{
    const SqlDialect dialect = SqlDialect::forDatabase(database);
    // The lock comes before anything is created: instances that start together on a fresh
    // database would otherwise race to create the version table.
    WriteTransaction transaction(database, dialect);
    if (!dialect.isSqlite())
        runStatement(database, QStringLiteral("SET LOCAL client_min_messages = warning"),
                     QStringLiteral("nível das mensagens"));
    lockSchema(database, dialect);
    runStatement(database,
                 QStringLiteral("CREATE TABLE IF NOT EXISTS SCHEMAVERSAO ("
                                " NRVERSAO integer NOT NULL PRIMARY KEY,"
                                " DTAPLICACAO timestamp NOT NULL)"),
                 QStringLiteral("tabela de versões do esquema"));
    int found = 0;
    {
        QSqlQuery query = runQuery(database,
                                   QStringLiteral("SELECT COALESCE(MAX(NRVERSAO), 0) FROM "
                                                  "SCHEMAVERSAO"),
                                   {}, QStringLiteral("versão do esquema"));
        if (query.next())
            found = query.value(0).toInt();
    }
    if (found > latestVersion())
        throw DatabaseError(QStringLiteral("esquema versão %1 é mais novo que este servidor (%2)")
                                .arg(found)
                                .arg(latestVersion()),
                            QString());
    for (int version = found + 1; version <= latestVersion(); ++version) {
        for (const QString &statement : migrations()[size_t(version - 1)](dialect))
            runStatement(database, statement,
                         QStringLiteral("migração %1 (%2)").arg(version).arg(statement.left(40)));
        runQuery(database,
                 QStringLiteral("INSERT INTO SCHEMAVERSAO (NRVERSAO, DTAPLICACAO) VALUES (?, ?)"),
                 {version, SqlDialect::timestampParam(QDateTime::currentDateTime())},
                 QStringLiteral("registro da versão do esquema"));
        Log::info(QStringLiteral("schema migrated to version %1").arg(version));
    }
    transaction.commit();
    return found;
}

} // namespace SchemaMigrations
