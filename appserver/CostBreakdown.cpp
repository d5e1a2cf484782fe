/*
 * Answers getDetalheCusto with three packets for one service's menu in one month: a summary, the
 * items by share of the daily cost, and the days above the ceiling. The operator's right is
 * checked first, then the cost type is looked up, and MonthMenus::load supplies the menu's
 * figures. loadRows reads the item rows once and sums them both by item and by day. Costs are
 * summed as whole millionths and become doubles only for shares and output. A bad argument or a
 * missing right, cost type or menu ends the call with a MethodRefusal.
 */
#include "appserver/CostBreakdown.h"

#include "appserver/MenuScope.h"
#include "appserver/MethodRefusal.h"
#include "appserver/MonthMenus.h"
#include "appserver/SqlExecution.h"
#include "appserver/StoredTextFit.h"

#include "layouts/RowLayouts.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Halves round away from zero; 12.346 becomes 12.35.
double roundCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// An absent value becomes a null QVariant, so the packet can tell it from a real 0.
QVariant optionalValue(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("S") : QStringLiteral("N");
}

struct ItemRow
{
    QString code;
    QString name;
    double quantity = 0;
    // Empty when the item has no cost for the type; it then adds 0 to the sums and is noted as
    // without cost.
    std::optional<double> unitCost;
    bool excluded = false;
    qint64 millionths = 0; // its rows' quantity times cost, as the check sums them
    // Average cost per menu day, set once all the item's rows are summed.
    double share = 0;
};

// The refusal comes before anything about the menu is read, so that it tells nothing of
// another branch's menus.
void checkBranchRight(const CallContext &context, const MenuScope &scope)
{
    const SqlFilter filter =
        scopeFilter(context.dialect, scope, QStringLiteral("F"), QStringLiteral("F.CDFILIAL"),
                    QStringLiteral("S.CDSERVFILI"));
    // The branch comes first because its placeholder stands before the filter's text, which is
    // appended to the statement.
    QVariantList params {scope.branches.value(0)};
    params += filter.params;
    QSqlQuery query = runQuery(context.database,
                               QStringLiteral("SELECT 1 FROM FILIAL F JOIN SERVFILI S"
                                              " ON S.CDFILIAL = F.CDFILIAL WHERE F.CDFILIAL = ?")
                                   + filter.sql,
                               params, QStringLiteral("direito do operador na filial"));
    // A branch or service that does not exist also yields no row, so it gets the same refusal as
    // one the operator has no right to.
    if (!query.next())
        throw MethodRefusal(MethodRefusal::NotPermitted,
                            QStringLiteral("Operador sem acesso ao serviço %1 da filial %2.")
                                .arg(scope.services.value(0).second, scope.branches.value(0)));
}

struct MenuRows
{
    std::vector<ItemRow> items; // by share
    std::map<QDate, qint64> dayCosts; // in millionths
};

// The menu's item rows of the month read once: summed by item for the shares and by day for
// the ceiling, so that the breakdown reads the rows one time beside the check's own pass.
MenuRows loadRows(const CallContext &context, const MonthMenu &menu, int costType, QDate first,
                  QDate last)
{
    // The left joins keep rows whose item has no name, cost or restriction. The cost type is the
    // first parameter because its placeholder sits in the join, ahead of the WHERE clause. The
    // result has two CDITEM columns, so values are read by position: 1 is the menu's item, 5 the
    // restriction's.
    QSqlQuery query = runForwardQuery(
        context.database,
        QStringLiteral("SELECT M.DTCARDAPIO, M.CDITEM, I.NMITEM, M.QTITEM, C.VRCUSTO, R.CDITEM"
                       " FROM ITEMCARDAPIO M LEFT JOIN ITEMCARD I ON I.CDITEM = M.CDITEM"
                       " LEFT JOIN CUSTOITEM C ON C.NRTIPOCUSTO = ? AND C.CDITEM = M.CDITEM"
                       " LEFT JOIN RESTRITEM R ON R.CDFILIAL = M.CDFILIAL"
                       " AND R.CDSERVFILI = M.CDSERVFILI AND R.CDITEM = M.CDITEM"
                       " WHERE M.CDFILIAL = ? AND M.CDSERVFILI = ?"
                       " AND M.DTCARDAPIO >= ? AND M.DTCARDAPIO <= ?"),
        {costType, menu.branch, menu.service, SqlDialect::dateParam(first),
         SqlDialect::dateParam(last)},
        QStringLiteral("leitura dos itens do cardápio"));
    MenuRows rows;
    std::map<QString, ItemRow> byCode;
    while (query.next()) {
        const QString code = query.value(1).toString();
        const double quantity = query.value(3).toDouble();
        const QVariant unitCost = query.value(4);
        ItemRow &item = byCode[code];
        // An empty code marks an entry just created by the lookup; name, cost and exclusion are
        // taken from the item's first row, while quantities add up over all its rows.
        if (item.code.isEmpty()) {
            item.code = code;
            item.name = query.value(2).toString();
            if (!unitCost.isNull())
                item.unitCost = unitCost.toDouble();
            item.excluded = !query.value(5).isNull();
        }
        item.quantity += quantity;
        // Each row is rounded to millionths before it is summed, so the totals do not depend on
        // row order: 0.15 times 2.50 adds 375000. Excluded items are added too; the flag only
        // marks them.
        const qint64 part =
            CostBreakdown::millionths(quantity * (unitCost.isNull() ? 0.0 : unitCost.toDouble()));
        item.millionths += part;
        rows.dayCosts[SqlDialect::readDate(query.value(0))] += part;
    }
    rows.items.reserve(byCode.size());
    for (auto &entry : byCode) {
        ItemRow &item = entry.second;
        // The divisor is the menu's number of days, not the days on which this item appears.
        item.share = CostBreakdown::dailyShare(item.millionths, menu.days);
        rows.items.push_back(std::move(item));
    }
    // Largest share first; equal shares go by code, which keeps the order the same from call to
    // call.
    std::stable_sort(rows.items.begin(), rows.items.end(), [](const ItemRow &a, const ItemRow &b) {
        return a.share != b.share ? a.share > b.share : a.code < b.code;
    });
    return rows;
}

DataPacket daysAboveCeiling(const MonthMenu &menu, const std::map<QDate, qint64> &dayCosts)
{
    DataPacket packet = packetLayout(detalheCustoDiaLayout());
    // Without a ceiling no day can exceed it, and the packet goes out with its layout and no rows.
    if (!menu.ceiling)
        return packet;
    const double ceiling = roundCents(*menu.ceiling);
    for (const auto &[day, total] : dayCosts) {
        // Both sides are compared in cents: against a ceiling of 10.00, a day of 10004000
        // millionths rounds to 10.00 and is left out, while 10006000 gives 10.01 and a row with an
        // excess of 0.01. The map's order lists the days by date.
        const double dayCost = roundCents(double(total) / 1000000.0);
        if (dayCost > ceiling)
            packet.appendRow({day, day.toString(QStringLiteral("dd/MM/yyyy")), dayCost, ceiling,
                              roundCents(dayCost - ceiling)});
    }
    return packet;
}

QString costTypeName(const CallContext &context, int costType)
{
    QSqlQuery query = runQuery(context.database,
                               QStringLiteral("SELECT NMTIPOCUSTO FROM TIPOCUSTO WHERE "
                                              "NRTIPOCUSTO = ?"),
                               {costType}, QStringLiteral("leitura do tipo de custo"));
    if (!query.next())
        throw MethodRefusal(MethodRefusal::NotFound,
                            QStringLiteral("Tipo de custo não cadastrado: %1.").arg(costType));
    return query.value(0).toString();
}

Variant getDetalheCusto(CallContext &context, const QList<Variant> &args)
{
    const QString branch = args[0].toText().trimmed();
    const QString service = args[1].toText().trimmed();
    if (branch.isEmpty() || service.isEmpty())
        throw MethodRefusal(MethodRefusal::InvalidValue,
                            QStringLiteral("Informe a filial e o serviço do cardápio."));
    const QDateTime monthValue = args[2].toDateTime();
    if (!monthValue.isValid())
        throw MethodRefusal(MethodRefusal::InvalidValue, QStringLiteral("Mês inválido."));
    // Any day of the month will do: 17 February 2024 gives 1 to 29 February, both ends included in
    // the queries.
    const QDate first(monthValue.date().year(), monthValue.date().month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);

    MenuScope scope;
    scope.operatorCode = context.session.operatorCode;
    // The scope names exactly one branch and one service, so the right check and the menu load
    // work on the same pair.
    scope.allBranches = false;
    scope.branches = {branch};
    scope.allServices = false;
    scope.services = {{branch, service}};
    checkBranchRight(context, scope);
    const int costType = args[3].toInt();
    const QString typeName = costTypeName(context, costType);

    // The check's own computation of the menu, so that the figures here are the check's.
    const std::vector<MonthMenu> menus =
        MonthMenus::load(context.database, context.dialect, scope, costType, first, last);
    if (menus.empty())
        throw MethodRefusal(MethodRefusal::NotFound,
                            QStringLiteral("Não há cardápio do serviço %1 da filial %2 em %3.")
                                .arg(service, branch, first.toString(QStringLiteral("MM/yyyy"))));
    // A reference into menus, which must stay alive and unchanged until the last packet is built.
    const MonthMenu &menu = menus.front();
    const QString branchKey = menu.branch;
    const QString serviceKey = menu.branch + QLatin1Char('/') + menu.service;

    DataPacket summary = packetLayout(detalheCustoMenuLayout());
    const double cost = menu.cost();
    // The target is rounded before the subtraction and the difference after it: a cost of 10.50
    // against a target of 10.004 gives 0.50. Without a target the difference is null.
    StoredTextFit::appendRow(
        summary,
        {
            menu.branch, // CDFILIAL
            menu.branchName, // NMFILIAL
            menu.service, // CDSERVFILI
            menu.serviceName, // NMSERVICO
            first, // DTMES
            first.toString(QStringLiteral("MM/yyyy")), // DTMESSTRING
            costType, // NRTIPOCUSTO
            typeName, // NMTIPOCUSTO
            menu.days, // NRDIAS
            optionalValue(menu.target), // VRMETA
            cost, // VRCUSTO
            menu.target ? QVariant(roundCents(cost - roundCents(*menu.target)))
                        : QVariant(), // VRDIFERENCA
            optionalValue(menu.ceiling), // VRTETOCUSTO
            yesNo(menu.outsideTarget()), // IDFORAMETA
            yesNo(menu.restricted()), // IDRESTRICAO
            menu.itemsWithoutCost, // NRSEMCUSTO
            menu.excludedItems, // NREXCLUIDOS
        },
        {{QStringLiteral("NMFILIAL"), QStringLiteral("FILIAL"), branchKey},
         {QStringLiteral("NMSERVICO"), QStringLiteral("SERVFILI"), serviceKey},
         {QStringLiteral("NMTIPOCUSTO"), QStringLiteral("TIPOCUSTO"), QString::number(costType)}});

    DataPacket items = packetLayout(detalheCustoItemLayout());
    // The base for the percentages, taken from the unrounded total: a share of 0.15 in an average
    // of 0.60 is 25 percent. When it is 0 the percentage is left null, which avoids dividing by
    // zero.
    const double average =
        menu.days > 0 ? double(menu.totalMillionths) / 1000000.0 / menu.days : 0.0;
    const MenuRows rows = loadRows(context, menu, costType, first, last);
    for (const ItemRow &item : rows.items) {
        QString note;
        // An item may be both excluded and without cost; the two notes are then joined by a
        // semicolon.
        if (item.excluded)
            note = QStringLiteral("Item excluído pelo contrato");
        if (!item.unitCost)
            note += (note.isEmpty() ? QString() : QStringLiteral("; "))
                + QStringLiteral("Sem custo para o tipo");
        StoredTextFit::appendRow(
            items,
            {
                item.code, // CDITEM
                item.name, // NMITEM
                item.quantity, // QTITEM
                item.unitCost ? QVariant(*item.unitCost) : QVariant(), // VRCUSTOITEM
                item.share, // VRCUSTODIA
                average > 0 ? QVariant(item.share / average * 100.0) : QVariant(), // PCPARTIC
                yesNo(item.excluded), // IDEXCLUIDO
                yesNo(!item.unitCost), // IDSEMCUSTO
                note, // DSOBSERVACAO
            },
            {{QStringLiteral("CDITEM"), QStringLiteral("ITEMCARD"), item.code, true},
             {QStringLiteral("NMITEM"), QStringLiteral("ITEMCARD"), item.code}});
    }

    return Variant::fromArray({Variant::fromPacket(summary), Variant::fromPacket(items),
                               Variant::fromPacket(daysAboveCeiling(menu, rows.dayCosts))});
}

} // namespace

namespace CostBreakdown {

// Rounds to the nearest whole millionth: 1.2345678 becomes 1234568.
qint64 millionths(double quantityTimesCost)
{
    return std::llround(quantityTimesCost * 1000000.0);
}

// 3000000 millionths over 20 days give 0.15; a menu with no days gives 0 instead of a division by
// zero.
double dailyShare(qint64 itemMillionths, int days)
{
    return days > 0 ? double(itemMillionths) / 1000000.0 / days : 0.0;
}

MethodSignature method()
{
    const ArgKind T = ArgKind::Text;
    const ArgKind I = ArgKind::Integer;
    const ArgKind D = ArgKind::Date;
    // The argument kinds stand in the order in which getDetalheCusto indexes them: branch,
    // service, month, cost type. Changing one means changing the other.
    return {QStringLiteral("getDetalheCusto"), {T, T, D, I, T}, 4, getDetalheCusto};
}

} // namespace CostBreakdown
