#include "ReleaseRecorder.h"

#include "MethodRefusal.h"
#include "SqlSupport.h"

#include <QDateTime>
#include <QSqlError>
#include <QStringList>

#include <algorithm>

namespace {

// Rows per statement: few statements, and well under every driver's limit of parameters.
constexpr size_t recordChunk = 50;

QString rowsOfPlaceholders(int rows, int columns)
{
    QStringList row;
    for (int column = 0; column < columns; ++column)
        row << QStringLiteral("?");
    const QString one = QLatin1Char('(') + row.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << one;
    return all.join(QStringLiteral(", "));
}

} // namespace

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
    const QVariant approvedAt = release ? SqlDialect::timestampParam(now) : QVariant();
    const QVariant loggedAt = SqlDialect::timestampParam(now);

    // The menus' state was read under the month's lock, so the ones that change are known here;
    // the upsert's own WHERE guards the same rule, and a count that differs undoes it all.
    std::vector<const MonthMenu *> changes;
    for (const MonthMenu &menu : menus) {
        const bool sameState = menu.releaseState == flag;
        const bool sameCost = menu.releasedCost && *menu.releasedCost == menu.cost();
        if (!sameState || (release && !sameCost))
            changes.push_back(&menu);
    }

    for (size_t start = 0; start < changes.size(); start += recordChunk) {
        const size_t end = std::min(changes.size(), start + recordChunk);
        const int count = int(end - start);
        QVariantList upsertParams;
        QVariantList auditParams;
        for (size_t i = start; i < end; ++i) {
            const MonthMenu &menu = *changes[i];
            const double cost = menu.cost();
            upsertParams << menu.branch << menu.service << monthParam << flag << cost << costType
                         << today << approvedAt << context.session.operatorCode;
            const bool needed = release && !menu.cleared();
            auditParams << loggedAt << context.session.operatorCode << menu.branch << menu.service
                        << monthParam << (release ? QStringLiteral("L") : QStringLiteral("B"))
                        << (menu.releaseState.isEmpty() ? QVariant() : QVariant(menu.releaseState))
                        << (menu.releasedCost ? QVariant(*menu.releasedCost) : QVariant()) << cost
                        << costType << (menu.cleared() ? QStringLiteral("N") : QStringLiteral("S"))
                        << (needed && !supervisor.isEmpty() ? QVariant(supervisor) : QVariant())
                        << method;
        }
        const QString upsert =
            QStringLiteral("INSERT INTO LIBCARDMES (CDFILIAL, CDSERVFILI, DTMES, IDCARDLIBAGRE,"
                           " VRCUSTOLIB, NRTIPOCUSTO, DTREFECUSTMES, DTAPROCARDFILI, CDOPERADOR)"
                           " VALUES ")
            + rowsOfPlaceholders(count, 9)
            + QStringLiteral(
                " ON CONFLICT (CDFILIAL, CDSERVFILI, DTMES) DO UPDATE SET"
                " IDCARDLIBAGRE = excluded.IDCARDLIBAGRE, VRCUSTOLIB = excluded.VRCUSTOLIB,"
                " NRTIPOCUSTO = excluded.NRTIPOCUSTO, DTREFECUSTMES = excluded.DTREFECUSTMES,"
                " DTAPROCARDFILI = excluded.DTAPROCARDFILI, CDOPERADOR = excluded.CDOPERADOR"
                " WHERE LIBCARDMES.IDCARDLIBAGRE <> excluded.IDCARDLIBAGRE"
                " OR (excluded.IDCARDLIBAGRE = 'S'"
                " AND COALESCE(LIBCARDMES.VRCUSTOLIB, -1) <> excluded.VRCUSTOLIB)");
        const QSqlQuery upserted = runQuery(context.database, upsert, upsertParams,
                                            QStringLiteral("gravação da liberação"));
        if (upserted.numRowsAffected() != count)
            throw DatabaseError(QStringLiteral("gravação da liberação"),
                                QStringLiteral("%1 de %2 cardápios gravados")
                                    .arg(upserted.numRowsAffected())
                                    .arg(count));
        runQuery(context.database,
                 QStringLiteral("INSERT INTO LOGLIBCARD (DTLOG, CDOPERADOR, CDFILIAL, CDSERVFILI,"
                                " DTMES, IDACAO, IDCARDLIBANT, VRCUSTOLIBANT, VRCUSTOLIB,"
                                " NRTIPOCUSTO, IDFORAMETA, CDSUPERVISOR, DSMETODO) VALUES ")
                     + rowsOfPlaceholders(count, 13),
                 auditParams, QStringLiteral("registro de auditoria"));
    }
    return int(changes.size());
}

} // namespace ReleaseRecorder
