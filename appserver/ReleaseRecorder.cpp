/*
 * Writes the releases and blocks of a month's menus to LIBCARDMES, with one audit row in
 * LOGLIBCARD for each menu that changes. The caller opens a write transaction, calls lockMonth,
 * loads the menus and then calls record; checkBlockPermission comes before a block. record picks
 * the menus whose state changes, sends them as JSON to a single upsert and compares the count
 * before it writes the audit rows. The helpers above it spell the same statements for SQLite or
 * PostgreSQL. Nothing here commits, so an exception must reach the caller's transaction.
 */
#include "appserver/ReleaseRecorder.h"

#include "appserver/MethodRefusal.h"
#include "appserver/SqlExecution.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

// The rows of a statement as one JSON array of arrays, read by position: one prepared statement
// and a few parameters whatever the number of menus.
QString jsonRows(const QJsonArray &rows)
{
    return QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
}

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

// The rows in the array's order.
QString rowSource(const SqlDialect &dialect)
{
    // The WHERE 1 = 1 is needed on SQLite: after INSERT ... SELECT, its parser would otherwise
    // take the ON of ON CONFLICT for a join condition. The JSON parameter stands in the FROM
    // clause, so it is bound after the ones in the SELECT list.
    return dialect.isSqlite()
        ? QStringLiteral(" FROM json_each(?) P WHERE 1 = 1 ORDER BY P.key")
        : QStringLiteral(" FROM json_array_elements(CAST(? AS json)) WITH ORDINALITY P(value, n)"
                         " ORDER BY P.n");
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
    // A block stores a null approval time, which also wipes the one left by an earlier release,
    // since the upsert copies this column.
    const QVariant approvedAt = release ? SqlDialect::timestampParam(now) : QVariant();
    const QVariant loggedAt = SqlDialect::timestampParam(now);

    // The menus' state was read under the month's lock, so the ones that change are known here;
    // the upsert's own WHERE guards the same rule, and a count that differs undoes it all.
    std::vector<const MonthMenu *> changes;
    for (const MonthMenu &menu : menus) {
        const bool sameState = menu.releaseState == flag;
        // Costs are compared exactly. A menu released at 12.50 that now costs 12.80 is recorded
        // again, and so is one without a stored cost. For a block the cost does not matter: an
        // already blocked menu is skipped. A menu with no state yet differs from both flags, so
        // even a block gives it a row.
        const bool sameCost = menu.releasedCost && *menu.releasedCost == menu.cost();
        if (!sameState || (release && !sameCost))
            changes.push_back(&menu);
    }

    // Returning here keeps both statements from running with an empty array.
    if (changes.empty())
        return 0;
    const SqlDialect &dialect = context.dialect;
    // Both arrays are read by position in the SQL below: states holds branch, service and cost;
    // entries holds branch, service, previous state, previous cost, new cost, the mark for a menu
    // that is not cleared, and the supervisor. Moving an element means changing the matching
    // column() index.
    QJsonArray states;
    QJsonArray entries;
    for (const MonthMenu *menu : changes) {
        const double cost = menu->cost();
        states.append(QJsonArray {menu->branch, menu->service, cost});
        // The supervisor is logged only on the menus that needed the authorization. If three menus
        // are released and one is not cleared, only that one names the supervisor and the other
        // two get null.
        const bool needed = release && !menu->cleared();
        entries.append(QJsonArray {
            menu->branch, menu->service,
            menu->releaseState.isEmpty() ? QJsonValue() : QJsonValue(menu->releaseState),
            menu->releasedCost ? QJsonValue(*menu->releasedCost) : QJsonValue(), cost,
            menu->cleared() ? QStringLiteral("N") : QStringLiteral("S"),
            needed && !supervisor.isEmpty() ? QJsonValue(supervisor) : QJsonValue()});
    }
    // The question marks are bound in the order of their text: month, flag, cost type, today,
    // approval time, operator, then the JSON rows. In the WHERE, a null stored cost counts as -1,
    // so it differs from a cost of zero or more and the release is written.
    const QString upsert =
        QStringLiteral("INSERT INTO LIBCARDMES (CDFILIAL, CDSERVFILI, DTMES, IDCARDLIBAGRE,"
                       " VRCUSTOLIB, NRTIPOCUSTO, DTREFECUSTMES, DTAPROCARDFILI, CDOPERADOR)"
                       " SELECT %1, %2, %3, %4, %5, %6, %7, %8, %9")
            .arg(column(dialect, 0), column(dialect, 1), shared(dialect, QStringLiteral("date")),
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
    const int written = runRows(context.database, upsert,
                                {monthParam, flag, costType, today, approvedAt,
                                 context.session.operatorCode, jsonRows(states)},
                                QStringLiteral("gravação da liberação"));
    // Rows that the upsert's WHERE leaves alone are not counted, so 4 written for 5 changes means
    // the table no longer matches what was loaded. Throwing before the audit insert keeps the log
    // from listing a change that did not happen.
    if (written != int(changes.size()))
        throw DatabaseError(
            QStringLiteral("gravação da liberação"),
            QStringLiteral("%1 de %2 cardápios gravados").arg(written).arg(changes.size()));
    // The order here must match the column list of the insert below, and the shared parameters
    // must be bound in the same sequence: log time, operator, month, action, cost type and method,
    // with the JSON rows last.
    QStringList values = {shared(dialect, QStringLiteral("timestamp")),
                          shared(dialect, QStringLiteral("text")),
                          column(dialect, 0),
                          column(dialect, 1),
                          shared(dialect, QStringLiteral("date")),
                          shared(dialect, QStringLiteral("text")),
                          column(dialect, 2),
                          column(dialect, 3, QStringLiteral("double precision")),
                          column(dialect, 4, QStringLiteral("double precision")),
                          shared(dialect, QStringLiteral("integer")),
                          column(dialect, 5),
                          column(dialect, 6),
                          shared(dialect, QStringLiteral("text"))};
    runRows(context.database,
            QStringLiteral("INSERT INTO LOGLIBCARD (DTLOG, CDOPERADOR, CDFILIAL, CDSERVFILI,"
                           " DTMES, IDACAO, IDCARDLIBANT, VRCUSTOLIBANT, VRCUSTOLIB,"
                           " NRTIPOCUSTO, IDFORAMETA, CDSUPERVISOR, DSMETODO) SELECT ")
                + values.join(QStringLiteral(", ")) + rowSource(dialect),
            {loggedAt, context.session.operatorCode, monthParam,
             release ? QStringLiteral("L") : QStringLiteral("B"), costType, method,
             jsonRows(entries)},
            QStringLiteral("registro de auditoria"));
    // This counts the changed menus, not the ones passed in: 10 menus of which 7 were already in
    // the wanted state give 3.
    return int(changes.size());
}

} // namespace ReleaseRecorder
