#include "ReleaseRecorder.h"

#include "MethodRefusal.h"
#include "SqlSupport.h"

#include <QDateTime>
#include <QSqlError>

namespace ReleaseRecorder {

void lockMonth(const CallContext &context, QDate month)
{
    // SQLite's BEGIN IMMEDIATE already lets one writer in at a time. Under PostgreSQL's READ
    // COMMITTED two writers could both read a menu's state before either records its change,
    // and the audit would show a wrong state before.
    if (context.dialect.isSqlite())
        return;
    runQuery(context.database, QStringLiteral("SELECT pg_advisory_xact_lock(31401, ?)"),
             {month.year() * 100 + month.month()}, QStringLiteral("bloqueio do mês"));
}

void checkBlockPermission(const CallContext &context)
{
    QString firstGroup;
    {
        QSqlQuery query = runQuery(context.database,
                                   QStringLiteral("SELECT CDGRUPOPER FROM AUTORIZGRUPO WHERE "
                                                  "CDAUTORIZ = ? ORDER BY NRORDEM, CDGRUPOPER "
                                                  "LIMIT 1"),
                                   {blockCode}, QStringLiteral("grupos de bloqueio"));
        if (!query.next())
            return;
        firstGroup = query.value(0).toString();
    }
    QSqlQuery member =
        runQuery(context.database,
                 QStringLiteral("SELECT CDOPERADOR FROM OPERGRUPOP WHERE "
                                "CDGRUPOPER = ? AND CDOPERADOR = ?"),
                 {firstGroup, context.session.operatorCode}, QStringLiteral("grupo do operador"));
    if (!member.next())
        throw MethodRefusal(MethodRefusal::NotPermitted,
                            QStringLiteral("Operador não tem permissão para cancelar liberação "
                                           "do cardápio para produção."));
}

int record(const CallContext &context, const std::vector<MonthMenu> &menus, QDate month,
           const QString &flag, int costType, const QString &supervisor, const QString &method)
{
    const bool release = flag == releaseFlag;
    const QDateTime now = QDateTime::currentDateTime();
    const QVariant today = SqlDialect::dateParam(now.date());
    const QVariant monthParam = SqlDialect::dateParam(month);
    const QString upsert = QStringLiteral(
        "INSERT INTO LIBCARDMES (CDFILIAL, CDSERVFILI, DTMES, IDCARDLIBAGRE, VRCUSTOLIB,"
        " NRTIPOCUSTO, DTREFECUSTMES, DTAPROCARDFILI, CDOPERADOR) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "?)"
        " ON CONFLICT (CDFILIAL, CDSERVFILI, DTMES) DO UPDATE SET"
        " IDCARDLIBAGRE = excluded.IDCARDLIBAGRE, VRCUSTOLIB = excluded.VRCUSTOLIB,"
        " NRTIPOCUSTO = excluded.NRTIPOCUSTO, DTREFECUSTMES = excluded.DTREFECUSTMES,"
        " DTAPROCARDFILI = excluded.DTAPROCARDFILI, CDOPERADOR = excluded.CDOPERADOR"
        " WHERE LIBCARDMES.IDCARDLIBAGRE <> excluded.IDCARDLIBAGRE"
        " OR (excluded.IDCARDLIBAGRE = 'S'"
        " AND COALESCE(LIBCARDMES.VRCUSTOLIB, -1) <> excluded.VRCUSTOLIB)");
    const QString audit = QStringLiteral(
        "INSERT INTO LOGLIBCARD (DTLOG, CDOPERADOR, CDFILIAL, CDSERVFILI, DTMES, IDACAO,"
        " IDCARDLIBANT, VRCUSTOLIBANT, VRCUSTOLIB, NRTIPOCUSTO, IDFORAMETA, CDSUPERVISOR,"
        " DSMETODO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

    QSqlQuery upsertQuery(context.database);
    QSqlQuery auditQuery(context.database);
    if (!upsertQuery.prepare(upsert))
        throw DatabaseError(QStringLiteral("preparo da gravação da liberação"),
                            upsertQuery.lastError().text());
    if (!auditQuery.prepare(audit))
        throw DatabaseError(QStringLiteral("preparo do registro de auditoria"),
                            auditQuery.lastError().text());

    int changed = 0;
    for (const MonthMenu &menu : menus) {
        const double cost = menu.cost();
        upsertQuery.addBindValue(menu.branch);
        upsertQuery.addBindValue(menu.service);
        upsertQuery.addBindValue(monthParam);
        upsertQuery.addBindValue(flag);
        upsertQuery.addBindValue(cost);
        upsertQuery.addBindValue(costType);
        upsertQuery.addBindValue(today);
        upsertQuery.addBindValue(release ? SqlDialect::timestampParam(now) : QVariant());
        upsertQuery.addBindValue(context.session.operatorCode);
        if (!upsertQuery.exec())
            throw DatabaseError(QStringLiteral("gravação da liberação da filial %1, serviço %2")
                                    .arg(menu.branch, menu.service),
                                upsertQuery.lastError().text());
        if (upsertQuery.numRowsAffected() != 1)
            continue;
        ++changed;
        const bool needed = release && !menu.cleared();
        auditQuery.addBindValue(SqlDialect::timestampParam(now));
        auditQuery.addBindValue(context.session.operatorCode);
        auditQuery.addBindValue(menu.branch);
        auditQuery.addBindValue(menu.service);
        auditQuery.addBindValue(monthParam);
        auditQuery.addBindValue(release ? QStringLiteral("L") : QStringLiteral("B"));
        auditQuery.addBindValue(menu.releaseState.isEmpty() ? QVariant() : menu.releaseState);
        auditQuery.addBindValue(menu.releasedCost ? QVariant(*menu.releasedCost) : QVariant());
        auditQuery.addBindValue(cost);
        auditQuery.addBindValue(costType);
        auditQuery.addBindValue(menu.cleared() ? QStringLiteral("N") : QStringLiteral("S"));
        auditQuery.addBindValue(needed && !supervisor.isEmpty() ? QVariant(supervisor)
                                                                : QVariant());
        auditQuery.addBindValue(method);
        if (!auditQuery.exec())
            throw DatabaseError(QStringLiteral("registro de auditoria"),
                                auditQuery.lastError().text());
    }
    return changed;
}

} // namespace ReleaseRecorder
