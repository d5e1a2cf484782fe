#include "appserver/MonthMenus.h"

#include "appserver/SqlExecution.h"

#include <QSet>

#include <cmath>

namespace {

// Gives limits the same form as cost(), a whole number of cents divided by 100, so that equal
// amounts compare as equal.
double roundCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Keeps a missing amount apart from 0: no target and a target of 0 lead to different answers
// below.
std::optional<double> optionalDouble(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

// Menus named pair by pair also name their branches: reaching them by the branch key keeps the
// work to those branches' rows instead of the whole month's.
MenuScope reachableScope(const MenuScope &scope)
{
    // A scope that already names its branches, or takes all services, is left as it is.
    if (scope.allServices || !scope.allBranches || scope.services.isEmpty())
        return scope;
    // The pairs stay in the scope and still decide which menus match; the branch list only narrows
    // the search. Pairs (0001, A), (0001, B) and (0002, A) give the branches 0001 and 0002.
    MenuScope narrowed = scope;
    narrowed.allBranches = false;
    narrowed.branches.clear();
    QSet<QString> seen;
    for (const auto &service : scope.services) {
        if (!seen.contains(service.first)) {
            seen.insert(service.first);
            narrowed.branches << service.first;
        }
    }
    return narrowed;
}

} // namespace

// The average per day with a menu; without such days it is 0 rather than a division by zero.
double MonthMenu::cost() const
{
    if (days <= 0)
        return 0.0;
    // Half away from zero, in integers: total / days / 10000 is the cost in cents.
    const qint64 divisor = qint64(days) * 10000;
    // Rounds the size of the amount and puts the sign back afterwards, because integer division
    // cuts towards zero. For 10050000 over 2 days the divisor is 20000, and (10050000 + 10000) /
    // 20000 = 503, so 5.03; the same total below zero gives -5.03.
    const qint64 magnitude = totalMillionths < 0 ? -totalMillionths : totalMillionths;
    const qint64 cents = (magnitude + divisor / 2) / divisor;
    return double(totalMillionths < 0 ? -cents : cents) / 100.0;
}

// A menu without a target counts as outside it, while a cost equal to the target does not.
bool MonthMenu::outsideTarget() const
{
    return !target || cost() > roundCents(*target);
}

// Here a missing ceiling sets no limit, unlike a missing target. One excluded item is enough,
// whatever the cost.
bool MonthMenu::restricted() const
{
    return excludedItems > 0 || (ceiling && cost() > roundCents(*ceiling));
}

namespace MonthMenus {

// Both days are included. Items without a cost survive the LEFT JOIN and add 0 to the total;
// COUNT(C.VRCUSTO) passes over them, so 10 entries of which 8 have a cost give NRSEMCUSTO 2.
Statement aggregateStatement(const SqlDialect &dialect, const MenuScope &scope, int costType,
                             QDate firstDay, QDate lastDay)
{
    // Only a part of a month comes here (a whole one is kept): FILIAL, then its services, then
    // their items drive the join (CROSS JOIN fixes that order in SQLite), the items by the
    // primary key. The excluded items are few, so they are counted per menu rather than looked
    // up per item row.
    const SqlFilter filter =
        scopeFilter(dialect, reachableScope(scope), QStringLiteral("F"),
                    QStringLiteral("F.CDFILIAL"), QStringLiteral("S.CDSERVFILI"));
    const QVariant first = SqlDialect::dateParam(firstDay);
    const QVariant last = SqlDialect::dateParam(lastDay);
    Statement statement;
    statement.sql =
        QStringLiteral("SELECT F.CDFILIAL, S.CDSERVFILI,"
                       " CAST(SUM(COALESCE(%1, 0)) AS bigint) AS VRTOTAL,"
                       " COUNT(DISTINCT M.DTCARDAPIO) AS NRDIAS,"
                       " COUNT(*) - COUNT(C.VRCUSTO) AS NRSEMCUSTO,"
                       " (SELECT COUNT(*) FROM RESTRITEM R JOIN ITEMCARDAPIO X"
                       " ON X.CDFILIAL = R.CDFILIAL AND X.CDSERVFILI = R.CDSERVFILI"
                       " AND X.CDITEM = R.CDITEM"
                       " WHERE R.CDFILIAL = F.CDFILIAL AND R.CDSERVFILI = S.CDSERVFILI"
                       " AND X.DTCARDAPIO >= ? AND X.DTCARDAPIO <= ?) AS NREXCLUIDOS"
                       " FROM FILIAL F CROSS JOIN SERVFILI S CROSS JOIN ITEMCARDAPIO M"
                       " LEFT JOIN CUSTOITEM C ON C.NRTIPOCUSTO = ? AND C.CDITEM = M.CDITEM"
                       " WHERE S.CDFILIAL = F.CDFILIAL AND M.CDFILIAL = S.CDFILIAL"
                       " AND M.CDSERVFILI = S.CDSERVFILI"
                       " AND M.DTCARDAPIO >= ? AND M.DTCARDAPIO <= ?")
            .arg(dialect.millionths(QStringLiteral("M.QTITEM * C.VRCUSTO")))
        + filter.sql + QStringLiteral(" GROUP BY F.CDFILIAL, S.CDSERVFILI");
    // In the order of the placeholders in the text: the dates of the subquery in the SELECT list,
    // the cost type of the join, the dates of the WHERE, then the filter's own.
    statement.params << first << last << costType << first << last;
    statement.params += filter.params;
    return statement;
}

namespace {

// A menu's target of the cost type (MT), joined to its figures (A) by key.
const QString targetJoin =
    QStringLiteral(" LEFT JOIN METACUSTO MT ON MT.CDFILIAL = A.CDFILIAL"
                   " AND MT.CDSERVFILI = A.CDSERVFILI AND MT.NRTIPOCUSTO = ?");

// The kept rows of the month's menus with the given columns (on F, S, A and K, and MT with the
// target), one per menu, reached by its key from FILIAL and SERVFILI as the aggregate is; menus
// named pair by pair are reached from their pairs.
Statement keptFigures(const SqlDialect &dialect, const MenuScope &scope, int costType, QDate month,
                      const QString &columns, bool withTarget)
{
    Statement statement;
    SqlFilter filter;
    QString from = QStringLiteral(" FROM FILIAL F");
    QString byPair;
    if (scope.allServices) {
        filter = scopeFilter(dialect, scope, QStringLiteral("F"), QStringLiteral("F.CDFILIAL"),
                             QStringLiteral("S.CDSERVFILI"));
    } else {
        const SqlSource pairs = pairsSource(dialect, scope);
        from = QStringLiteral(" FROM ") + pairs.sql + QStringLiteral(" CROSS JOIN FILIAL F");
        byPair = QStringLiteral(" AND F.CDFILIAL = P.CDFILIAL AND S.CDSERVFILI = P.CDSERVFILI");
        statement.params += pairs.params;
        MenuScope rest = scope;
        rest.allServices = true;
        rest.services.clear();
        filter = scopeFilter(dialect, rest, QStringLiteral("F"), QStringLiteral("F.CDFILIAL"),
                             QStringLiteral("S.CDSERVFILI"));
    }
    statement.sql = QStringLiteral("SELECT ") + columns + from
        + QStringLiteral(" CROSS JOIN SERVFILI S CROSS JOIN RESUMOMESCARD A"
                         " LEFT JOIN RESUMOMESCUSTO K ON K.CDFILIAL = A.CDFILIAL"
                         " AND K.CDSERVFILI = A.CDSERVFILI AND K.DTMES = A.DTMES"
                         " AND K.NRTIPOCUSTO = ?")
        + (withTarget ? targetJoin : QString())
        + QStringLiteral(" WHERE S.CDFILIAL = F.CDFILIAL AND A.CDFILIAL = S.CDFILIAL"
                         " AND A.CDSERVFILI = S.CDSERVFILI AND A.DTMES = ? AND A.NRDIAS > 0")
        + byPair + filter.sql;
    statement.params << costType;
    if (withTarget)
        statement.params << costType;
    statement.params << SqlDialect::dateParam(month);
    statement.params += filter.params;
    return statement;
}

} // namespace

Statement keptFiguresStatement(const SqlDialect &dialect, const MenuScope &scope, int costType,
                               QDate month)
{
    return keptFigures(dialect, scope, costType, month,
                       QStringLiteral("F.CDFILIAL, S.CDSERVFILI, COALESCE(K.VRTOTAL, 0) AS VRTOTAL,"
                                      " A.NRDIAS, A.NRITENS - COALESCE(K.NRCOMCUSTO, 0) AS"
                                      " NRSEMCUSTO, A.NREXCLUIDOS"),
                       false);
}

std::vector<MonthMenu> load(const QSqlDatabase &database, const SqlDialect &dialect,
                            const MenuScope &scope, int costType, QDate firstDay, QDate lastDay,
                            Detail detail)
{
    const bool named = detail == Detail::Full;
    const QDate month(firstDay.year(), firstDay.month(), 1);
    // A whole month is kept; a part of one is summed from its item rows first.
    const bool wholeMonth =
        firstDay == month && lastDay == QDate(month.year(), month.month(), month.daysInMonth());
    // The menus with their names, figures and targets first, then each one's central, ceiling
    // and state by key. PostgreSQL plans the two apart (OFFSET 0 keeps it from merging them):
    // ordering all nine tables at once cost it more than running the statement. SQLite merges
    // them into one loop, as it should.
    QString figures;
    QVariantList params;
    if (wholeMonth) {
        const Statement kept = keptFigures(
            dialect, scope, costType, month,
            (named ? QStringLiteral("A.CDFILIAL, F.NMFILIAL, F.CDFILCENTPME, A.CDSERVFILI,"
                                    " S.NMSERVICO, A.NRITENS - COALESCE(K.NRCOMCUSTO, 0) AS"
                                    " NRSEMCUSTO,")
                   : QStringLiteral("A.CDFILIAL, A.CDSERVFILI,"))
                + QStringLiteral(" COALESCE(K.VRTOTAL, 0) AS VRTOTAL, A.NRDIAS, A.NREXCLUIDOS,"
                                 " MT.VRMETA"),
            true);
        figures = kept.sql;
        params = kept.params;
    } else {
        const Statement aggregate = aggregateStatement(dialect, scope, costType, firstDay, lastDay);
        figures = QStringLiteral("SELECT A.CDFILIAL, F.NMFILIAL, F.CDFILCENTPME, A.CDSERVFILI,"
                                 " S.NMSERVICO, A.NRSEMCUSTO, A.VRTOTAL, A.NRDIAS, A.NREXCLUIDOS,"
                                 " MT.VRMETA FROM (")
            + aggregate.sql
            + QStringLiteral(") A JOIN FILIAL F ON F.CDFILIAL = A.CDFILIAL"
                             " JOIN SERVFILI S ON S.CDFILIAL = A.CDFILIAL"
                             " AND S.CDSERVFILI = A.CDSERVFILI")
            + targetJoin;
        params = aggregate.params;
        params << costType;
    }
    const QString sql = QStringLiteral("SELECT A.CDFILIAL, A.CDSERVFILI, A.VRTOTAL, A.NRDIAS,"
                                       " A.NREXCLUIDOS, A.VRMETA, RC.VRTETOCUSTO, L.IDCARDLIBAGRE,"
                                       " L.VRCUSTOLIB")
        + (named ? QStringLiteral(", A.NMFILIAL, A.CDFILCENTPME, CE.NMFILIAL, A.NMSERVICO,"
                                  " A.NRSEMCUSTO, L.DTREFECUSTMES, L.DTAPROCARDFILI")
                 : QString())
        + QStringLiteral(" FROM (") + figures
        + (dialect.isSqlite() ? QString() : QStringLiteral(" OFFSET 0")) + QStringLiteral(") A")
        + (named ? QStringLiteral(" LEFT JOIN FILIAL CE ON CE.CDFILIAL = A.CDFILCENTPME")
                 : QString())
        + QStringLiteral(" LEFT JOIN RESTRCONTRATO RC ON RC.CDFILIAL = A.CDFILIAL"
                         " AND RC.CDSERVFILI = A.CDSERVFILI"
                         " LEFT JOIN LIBCARDMES L ON L.CDFILIAL = A.CDFILIAL"
                         " AND L.CDSERVFILI = A.CDSERVFILI AND L.DTMES = ?"
                         " ORDER BY A.CDFILIAL, A.CDSERVFILI");
    params << SqlDialect::dateParam(month);

    QSqlQuery query =
        runForwardQuery(database, sql, params, QStringLiteral("cálculo do custo dos cardápios"));
    std::vector<MonthMenu> menus;
    while (query.next()) {
        MonthMenu menu;
        menu.branch = query.value(0).toString();
        menu.service = query.value(1).toString();
        menu.totalMillionths = query.value(2).toLongLong();
        menu.days = query.value(3).toInt();
        menu.excludedItems = query.value(4).toInt();
        menu.target = optionalDouble(query.value(5));
        menu.ceiling = optionalDouble(query.value(6));
        menu.releaseState = query.value(7).toString().trimmed();
        menu.releasedCost = optionalDouble(query.value(8));
        if (named) {
            menu.branchName = query.value(9).toString();
            menu.central = query.value(10).toString();
            menu.centralName = query.value(11).toString();
            menu.serviceName = query.value(12).toString();
            menu.itemsWithoutCost = query.value(13).toInt();
            menu.costReferenceDate = SqlDialect::readDate(query.value(14));
            menu.approvedAt = SqlDialect::readDateTime(query.value(15));
        }
        menus.push_back(std::move(menu));
    }
    return menus;
}

} // namespace MonthMenus
