#include "appserver/ReleaseRecorder.h"

#include "appserver/MethodRefusal.h"
#include "appserver/SqlExecution.h"

#include <QDateTime>
#include <QSqlError>
#include <QStringList>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// Rows per statement: few statements, yet few parameters each (binding grows faster than them).
constexpr size_t recordChunk = 4;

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

// A statement of some rows of values, prepared once for each number of rows it is given.
class RowsStatement
{
public:
    RowsStatement(const QSqlDatabase &database, const QString &head, const QString &tail,
                  int columns, const QString &purpose)
        : m_database(database)
        , m_head(head)
        , m_tail(tail)
        , m_columns(columns)
        , m_purpose(purpose)
    { }

    // The rows affected.
    int exec(const QVariantList &params)
    {
        const int rows = int(params.size()) / m_columns;
        std::unique_ptr<QSqlQuery> &query = m_prepared[rows];
        if (!query) {
            query = std::make_unique<QSqlQuery>(m_database);
            if (!query->prepare(m_head + rowsOfPlaceholders(rows, m_columns) + m_tail))
                throw DatabaseError(m_purpose, query->lastError().text());
        }
        for (const QVariant &param : params)
            query->addBindValue(param);
        if (!query->exec())
            throw DatabaseError(m_purpose, query->lastError().text());
        return query->numRowsAffected();
    }

private:
    QSqlDatabase m_database;
    QString m_head;
    QString m_tail;
    int m_columns;
    QString m_purpose;
    std::map<int, std::unique_ptr<QSqlQuery>> m_prepared;
};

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

    RowsStatement upsert(
        context.database,
        QStringLiteral("INSERT INTO LIBCARDMES (CDFILIAL, CDSERVFILI, DTMES, IDCARDLIBAGRE,"
                       " VRCUSTOLIB, NRTIPOCUSTO, DTREFECUSTMES, DTAPROCARDFILI, CDOPERADOR)"
                       " VALUES "),
        QStringLiteral(
            " ON CONFLICT (CDFILIAL, CDSERVFILI, DTMES) DO UPDATE SET"
            " IDCARDLIBAGRE = excluded.IDCARDLIBAGRE, VRCUSTOLIB = excluded.VRCUSTOLIB,"
            " NRTIPOCUSTO = excluded.NRTIPOCUSTO, DTREFECUSTMES = excluded.DTREFECUSTMES,"
            " DTAPROCARDFILI = excluded.DTAPROCARDFILI, CDOPERADOR = excluded.CDOPERADOR"
            " WHERE LIBCARDMES.IDCARDLIBAGRE <> excluded.IDCARDLIBAGRE"
            " OR (excluded.IDCARDLIBAGRE = 'S'"
            " AND COALESCE(LIBCARDMES.VRCUSTOLIB, -1) <> excluded.VRCUSTOLIB)"),
        9, QStringLiteral("gravação da liberação"));
    RowsStatement audit(
        context.database,
        QStringLiteral("INSERT INTO LOGLIBCARD (DTLOG, CDOPERADOR, CDFILIAL, CDSERVFILI,"
                       " DTMES, IDACAO, IDCARDLIBANT, VRCUSTOLIBANT, VRCUSTOLIB,"
                       " NRTIPOCUSTO, IDFORAMETA, CDSUPERVISOR, DSMETODO) VALUES "),
        QString(), 13, QStringLiteral("registro de auditoria"));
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
        const int written = upsert.exec(upsertParams);
        if (written != count)
            throw DatabaseError(
                QStringLiteral("gravação da liberação"),
                QStringLiteral("%1 de %2 cardápios gravados").arg(written).arg(count));
        audit.exec(auditParams);
    }
    return int(changes.size());
}

} // namespace ReleaseRecorder
