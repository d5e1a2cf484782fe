#include "MonthMenus.h"

#include "SqlSupport.h"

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
    // FILIAL drives the join (CROSS JOIN fixes that order in SQLite), so the scope's terms are
    // tested once per branch and the items are read by the (branch, day) key.
    const SqlFilter filter = scopeFilter(scope, QStringLiteral("F"), QStringLiteral("M.CDFILIAL"),
                                         QStringLiteral("M.CDSERVFILI"));
    Statement statement;
    statement.sql =
        QStringLiteral("SELECT M.CDFILIAL, M.CDSERVFILI,"
                       " SUM(M.QTITEM * COALESCE(C.VRCUSTO, 0)) AS VRTOTAL,"
                       " COUNT(DISTINCT M.DTCARDAPIO) AS NRDIAS,"
                       " SUM(CASE WHEN C.VRCUSTO IS NULL THEN 1 ELSE 0 END) AS NRSEMCUSTO,"
                       " SUM(CASE WHEN R.CDITEM IS NULL THEN 0 ELSE 1 END) AS NREXCLUIDOS"
                       " FROM FILIAL F CROSS JOIN ITEMCARDAPIO M"
                       " LEFT JOIN CUSTOITEM C ON C.CDITEM = M.CDITEM AND C.NRTIPOCUSTO = ?"
                       " LEFT JOIN RESTRITEM R ON R.CDFILIAL = M.CDFILIAL"
                       " AND R.CDSERVFILI = M.CDSERVFILI AND R.CDITEM = M.CDITEM"
                       " WHERE M.CDFILIAL = F.CDFILIAL AND M.DTCARDAPIO >= ? AND M.DTCARDAPIO <= ?")
        + filter.sql + QStringLiteral(" GROUP BY M.CDFILIAL, M.CDSERVFILI");
    statement.params << costType << SqlDialect::dateParam(firstDay)
                     << SqlDialect::dateParam(lastDay);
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
