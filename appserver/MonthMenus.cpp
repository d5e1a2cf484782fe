#include "appserver/MonthMenus.h"

#include "appserver/SqlExecution.h"

#include <QSet>

#include <cmath>

namespace {

double roundCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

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
    if (scope.allServices || !scope.allBranches || scope.services.isEmpty())
        return scope;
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

double MonthMenu::cost() const
{
    return days > 0 ? roundCents(totalCost / days) : 0.0;
}

bool MonthMenu::outsideTarget() const
{
    return !target || cost() > roundCents(*target);
}

bool MonthMenu::restricted() const
{
    return excludedItems > 0 || (ceiling && cost() > roundCents(*ceiling));
}

namespace MonthMenus {

Statement aggregateStatement(const MenuScope &scope, int costType, QDate firstDay, QDate lastDay)
{
    // FILIAL, then its services, then their items drive the join (CROSS JOIN fixes that order in
    // SQLite): read by the (branch, service, day) index, the item rows arrive in GROUP BY order
    // and are summed as they stream, with no sort. The excluded items are few, so they are
    // counted per menu rather than looked up per item row.
    const SqlFilter filter =
        scopeFilter(reachableScope(scope), QStringLiteral("F"), QStringLiteral("F.CDFILIAL"),
                    QStringLiteral("S.CDSERVFILI"));
    const QVariant first = SqlDialect::dateParam(firstDay);
    const QVariant last = SqlDialect::dateParam(lastDay);
    Statement statement;
    statement.sql =
        QStringLiteral("SELECT F.CDFILIAL, S.CDSERVFILI,"
                       " SUM(M.QTITEM * COALESCE(C.VRCUSTO, 0)) AS VRTOTAL,"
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
        + filter.sql + QStringLiteral(" GROUP BY F.CDFILIAL, S.CDSERVFILI");
    statement.params << first << last << costType << first << last;
    statement.params += filter.params;
    return statement;
}

std::vector<MonthMenu> load(const QSqlDatabase &database, const SqlDialect &dialect,
                            const MenuScope &scope, int costType, QDate firstDay, QDate lastDay)
{
    Q_UNUSED(dialect);
    const QDate month(firstDay.year(), firstDay.month(), 1);
    const Statement aggregate = aggregateStatement(scope, costType, firstDay, lastDay);
    const QString sql =
        QStringLiteral("SELECT A.CDFILIAL, F.NMFILIAL, F.CDFILCENTPME, CE.NMFILIAL,"
                       " A.CDSERVFILI, S.NMSERVICO, A.VRTOTAL, A.NRDIAS, A.NRSEMCUSTO,"
                       " A.NREXCLUIDOS, MT.VRMETA, RC.VRTETOCUSTO, L.IDCARDLIBAGRE,"
                       " L.VRCUSTOLIB, L.DTREFECUSTMES, L.DTAPROCARDFILI"
                       " FROM (")
        + aggregate.sql
        + QStringLiteral(") A"
                         " JOIN FILIAL F ON F.CDFILIAL = A.CDFILIAL"
                         " JOIN SERVFILI S ON S.CDFILIAL = A.CDFILIAL"
                         " AND S.CDSERVFILI = A.CDSERVFILI"
                         " LEFT JOIN FILIAL CE ON CE.CDFILIAL = F.CDFILCENTPME"
                         " LEFT JOIN METACUSTO MT ON MT.CDFILIAL = A.CDFILIAL"
                         " AND MT.CDSERVFILI = A.CDSERVFILI AND MT.NRTIPOCUSTO = ?"
                         " LEFT JOIN RESTRCONTRATO RC ON RC.CDFILIAL = A.CDFILIAL"
                         " AND RC.CDSERVFILI = A.CDSERVFILI"
                         " LEFT JOIN LIBCARDMES L ON L.CDFILIAL = A.CDFILIAL"
                         " AND L.CDSERVFILI = A.CDSERVFILI AND L.DTMES = ?"
                         " ORDER BY A.CDFILIAL, A.CDSERVFILI");
    QVariantList params = aggregate.params;
    params << costType << SqlDialect::dateParam(month);

    QSqlQuery query =
        runForwardQuery(database, sql, params, QStringLiteral("cálculo do custo dos cardápios"));
    std::vector<MonthMenu> menus;
    while (query.next()) {
        MonthMenu menu;
        menu.branch = query.value(0).toString();
        menu.branchName = query.value(1).toString();
        menu.central = query.value(2).toString();
        menu.centralName = query.value(3).toString();
        menu.service = query.value(4).toString();
        menu.serviceName = query.value(5).toString();
        menu.totalCost = query.value(6).toDouble();
        menu.days = query.value(7).toInt();
        menu.itemsWithoutCost = query.value(8).toInt();
        menu.excludedItems = query.value(9).toInt();
        menu.target = optionalDouble(query.value(10));
        menu.ceiling = optionalDouble(query.value(11));
        menu.releaseState = query.value(12).toString().trimmed();
        menu.releasedCost = optionalDouble(query.value(13));
        menu.costReferenceDate = SqlDialect::readDate(query.value(14));
        menu.approvedAt = SqlDialect::readDateTime(query.value(15));
        menus.push_back(std::move(menu));
    }
    return menus;
}

} // namespace MonthMenus
