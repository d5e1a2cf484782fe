#include "appserver/ReleaseRecorder.h"

#include "appserver/MethodRefusal.h"
#include "appserver/SqlExecution.h"

#include "appserver/JsonRows.h"

#include <QDateTime>
#include <QStringList>

namespace {

// Column i of the row being read, as text (the database converts it for its column) or, on
// PostgreSQL, cast to the type named.
QString column(const SqlDialect &dialect, int i, const QString &type = QString())
{
    // json_extract returns a JSON number as a number and a JSON null as NULL, so the type argument
    // is not needed here.
    if (dialect.isSqlite())
        return QStringLiteral("json_extract(P.value, '$[%1]')").arg(i);
    // The ->> operator yields text even for a number, so numeric columns must name their type:
    // column 2 as "double precision" becomes CAST((P.value ->> 2) AS double precision).
    const QString text = QStringLiteral("(P.value ->> %1)").arg(i);
    return type.isEmpty() ? text : QStringLiteral("CAST(%1 AS %2)").arg(text, type);
}

// A parameter shared by every row; PostgreSQL needs its type in a SELECT list.
QString shared(const SqlDialect &dialect, const QString &type)
{
    return dialect.isSqlite() ? QStringLiteral("?") : QStringLiteral("CAST(? AS %1)").arg(type);
}

// The rows of the array, in its order when inserted (the log's numbers follow it). On PostgreSQL
// as jsonb, parsed once: a json value is parsed again by every ->> on it.
QString rowSource(const SqlDialect &dialect, bool ordered = true)
{
    if (!ordered)
        return dialect.isSqlite()
            ? QStringLiteral(" FROM json_each(?) P")
            : QStringLiteral(" FROM jsonb_array_elements(CAST(? AS jsonb)) P");
    return dialect.isSqlite()
        ? QStringLiteral(" FROM json_each(?) P WHERE 1 = 1 ORDER BY P.key")
        : QStringLiteral(" FROM jsonb_array_elements(CAST(? AS jsonb)) WITH ORDINALITY"
                         " P(value, n) ORDER BY P.n");
}

int runRows(const QSqlDatabase &database, const QString &sql, const QVariantList &params,
            const QString &purpose)
{
    // Qt gives -1 when the driver cannot tell the number of rows; record() then treats the upsert
    // as failed, because -1 never equals the number of changes.
    return runQuery(database, sql, params, purpose).numRowsAffected();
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
    // The second key is the month as a number, so March 2024 locks 202403 and other months do not
    // wait for it. PostgreSQL frees this lock at commit or rollback, so there is no unlock call,
    // and outside a transaction it would protect nothing.
    runQuery(context.database, QStringLiteral("SELECT pg_advisory_xact_lock(31401, ?)"),
             {month.year() * 100 + month.month()}, QStringLiteral("bloqueio do mês"));
}

void checkBlockPermission(const CallContext &context)
{
    // Only the first group by NRORDEM counts, with CDGRUPOPER settling ties; an operator who is
    // only in a later group of the code is refused.
    QString firstGroup;
    {
        QSqlQuery query = runQuery(context.database,
                                   QStringLiteral("SELECT CDGRUPOPER FROM AUTORIZGRUPO WHERE "
                                                  "CDAUTORIZ = ? ORDER BY NRORDEM, CDGRUPOPER "
                                                  "LIMIT 1"),
                                   {blockCode}, QStringLiteral("grupos de bloqueio"));
        // With no group configured for the code, every operator may block.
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
    // Only the menus outside the target or restricted needed the supervisor's grant.
    const QVariant supervisorParam =
        release && !supervisor.isEmpty() ? QVariant(supervisor) : QVariant();

    // The menus' state was read under the month's lock, so the ones that change are known here,
    // and so is whether each has a state row yet; the UPDATE's own WHERE guards the same rule,
    // and a count that differs undoes it all.
    JsonRows stored; // branch, service, cost: menus with a state row
    JsonRows fresh; // the same for menus without one
    JsonRows entries; // branch, service, cost, state and cost before, outside the target
    for (const MonthMenu &menu : menus) {
        const bool sameState = menu.releaseState == flag;
        const bool sameCost = menu.releasedCost && *menu.releasedCost == menu.cost();
        if (sameState && (!release || sameCost))
            continue;
        const double cost = menu.cost();
        JsonRows &state = menu.releaseState.isEmpty() ? fresh : stored;
        state.beginRow();
        state.add(menu.branch);
        state.add(menu.service);
        state.add(cost);
        entries.beginRow();
        entries.add(menu.branch);
        entries.add(menu.service);
        entries.add(cost);
        if (menu.releaseState.isEmpty())
            entries.addNull();
        else
            entries.add(menu.releaseState);
        entries.add(menu.releasedCost);
        entries.add(menu.cleared() ? QStringLiteral("N") : QStringLiteral("S"));
    }

    if (entries.isEmpty())
        return 0;
    const SqlDialect &dialect = context.dialect;
    int written = 0;
    if (!stored.isEmpty()) {
        const QString update =
            QStringLiteral("UPDATE LIBCARDMES SET IDCARDLIBAGRE = %1, VRCUSTOLIB = C.COST,"
                           " NRTIPOCUSTO = %2, DTREFECUSTMES = %3, DTAPROCARDFILI = %4,"
                           " CDOPERADOR = %1 FROM (SELECT %5 AS BRANCH, %6 AS SERVICE, %7 AS COST")
                .arg(shared(dialect, QStringLiteral("text")),
                     shared(dialect, QStringLiteral("integer")),
                     shared(dialect, QStringLiteral("date")),
                     shared(dialect, QStringLiteral("timestamp")), column(dialect, 0),
                     column(dialect, 1), column(dialect, 2, QStringLiteral("double precision")))
            + rowSource(dialect, false)
            + QStringLiteral(") C WHERE LIBCARDMES.CDFILIAL = C.BRANCH"
                             " AND LIBCARDMES.CDSERVFILI = C.SERVICE AND LIBCARDMES.DTMES = %1"
                             " AND (LIBCARDMES.IDCARDLIBAGRE <> %2 OR (%2 = 'S'"
                             " AND COALESCE(LIBCARDMES.VRCUSTOLIB, -1) <> C.COST))")
                  .arg(shared(dialect, QStringLiteral("date")),
                       shared(dialect, QStringLiteral("text")));
        written += runRows(context.database, update,
                           {flag, costType, today, approvedAt, context.session.operatorCode,
                            stored.text(), monthParam, flag, flag},
                           QStringLiteral("gravação da liberação"));
    }
    if (!fresh.isEmpty()) {
        // A state the load read as empty may still have a row: the upsert covers both.
        const QString upsert =
            QStringLiteral("INSERT INTO LIBCARDMES (CDFILIAL, CDSERVFILI, DTMES, IDCARDLIBAGRE,"
                           " VRCUSTOLIB, NRTIPOCUSTO, DTREFECUSTMES, DTAPROCARDFILI, CDOPERADOR)"
                           " SELECT %1, %2, %3, %4, %5, %6, %7, %8, %9")
                .arg(column(dialect, 0), column(dialect, 1),
                     shared(dialect, QStringLiteral("date")),
                     shared(dialect, QStringLiteral("text")),
                     column(dialect, 2, QStringLiteral("double precision")),
                     shared(dialect, QStringLiteral("integer")),
                     shared(dialect, QStringLiteral("date")),
                     shared(dialect, QStringLiteral("timestamp")),
                     shared(dialect, QStringLiteral("text")))
            + rowSource(dialect)
            + QStringLiteral(
                " ON CONFLICT (CDFILIAL, CDSERVFILI, DTMES) DO UPDATE SET"
                " IDCARDLIBAGRE = excluded.IDCARDLIBAGRE, VRCUSTOLIB = excluded.VRCUSTOLIB,"
                " NRTIPOCUSTO = excluded.NRTIPOCUSTO, DTREFECUSTMES = excluded.DTREFECUSTMES,"
                " DTAPROCARDFILI = excluded.DTAPROCARDFILI, CDOPERADOR = excluded.CDOPERADOR"
                " WHERE LIBCARDMES.IDCARDLIBAGRE <> excluded.IDCARDLIBAGRE"
                " OR (excluded.IDCARDLIBAGRE = 'S'"
                " AND COALESCE(LIBCARDMES.VRCUSTOLIB, -1) <> excluded.VRCUSTOLIB)");
        written += runRows(context.database, upsert,
                           {monthParam, flag, costType, today, approvedAt,
                            context.session.operatorCode, fresh.text()},
                           QStringLiteral("gravação da liberação"));
    }
    if (written != entries.rowCount())
        throw DatabaseError(
            QStringLiteral("gravação da liberação"),
            QStringLiteral("%1 de %2 cardápios gravados").arg(written).arg(entries.rowCount()));
    QStringList values = {shared(dialect, QStringLiteral("timestamp")),
                          shared(dialect, QStringLiteral("text")),
                          column(dialect, 0),
                          column(dialect, 1),
                          shared(dialect, QStringLiteral("date")),
                          shared(dialect, QStringLiteral("text")),
                          column(dialect, 3),
                          column(dialect, 4, QStringLiteral("double precision")),
                          column(dialect, 2, QStringLiteral("double precision")),
                          shared(dialect, QStringLiteral("integer")),
                          column(dialect, 5),
                          QStringLiteral("CASE WHEN %1 = 'S' THEN %2 END")
                              .arg(column(dialect, 5), shared(dialect, QStringLiteral("text"))),
                          shared(dialect, QStringLiteral("text"))};
    runRows(context.database,
            QStringLiteral("INSERT INTO LOGLIBCARD (DTLOG, CDOPERADOR, CDFILIAL, CDSERVFILI,"
                           " DTMES, IDACAO, IDCARDLIBANT, VRCUSTOLIBANT, VRCUSTOLIB,"
                           " NRTIPOCUSTO, IDFORAMETA, CDSUPERVISOR, DSMETODO) SELECT ")
                + values.join(QStringLiteral(", ")) + rowSource(dialect),
            {loggedAt, context.session.operatorCode, monthParam,
             release ? QStringLiteral("L") : QStringLiteral("B"), costType, supervisorParam, method,
             entries.text()},
            QStringLiteral("registro de auditoria"));
    return entries.rowCount();
}

} // namespace ReleaseRecorder
