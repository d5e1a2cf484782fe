/*
 * Answers one remote call that explains a menu's monthly cost. The call checks its arguments, then
 * the operator's right, and only then loads the menu with the check's own code and reads its item
 * rows a second time for the detail. Money is summed as whole millionths and turned into a double
 * only for shares, averages and cents, so the order of the rows cannot change a total. A refusal
 * leaves as a MethodRefusal before any packet is built.
 */
#include "appserver/CostBreakdown.h"

#include "appserver/MenuScope.h"
#include "appserver/MethodRefusal.h"
#include "appserver/MonthMenus.h"
#include "appserver/SqlExecution.h"
#include "appserver/StoredTextFit.h"

#include "layouts/RowLayouts.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Halves go away from zero on both sides: 0.125 gives 0.13 and -0.125 gives -0.13.
double roundCents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// An absent value becomes a null QVariant, so a menu without a target or ceiling stays distinct
// from one whose value is 0.
QVariant optionalValue(const std::optional<double> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("S") : QStringLiteral("N");
}

// One item's rows of the whole month folded together; share is valid only once all rows have been
// added.
struct ItemRow
{
    QString code;
    QString name;
    double quantity = 0;
    // Empty when the cost type holds no cost for the item, which is reported differently from a
    // stored cost of 0.
    std::optional<double> unitCost;
    bool excluded = false;
    qint64 millionths = 0; // its rows' quantity times cost, as the check sums them
    double share = 0;
};

// The cost type's name, read with the operator's right to the menu in one statement. The
// refusal comes before anything about the menu or the type is told, so that it tells nothing of
// another branch's menus.
QString costTypeNameOfAllowedMenu(const CallContext &context, const MenuScope &scope, int costType)
{
    // The aliases F and S given here must be those of the statement below, since the filter's text
    // is appended to its WHERE.
    const SqlFilter filter =
        scopeFilter(context.dialect, scope, QStringLiteral("F"), QStringLiteral("F.CDFILIAL"),
                    QStringLiteral("S.CDSERVFILI"));
    // Values bind by position: the type's mark stands in the select list, ahead of the branch's,
    // and the filter's come last.
    QVariantList params {costType, scope.branches.value(0)};
    params += filter.params;
    // The type's name is a subquery so that two failures stay apart: no row means no right to the
    // menu, a row with a null name means the type was not found. A join to TIPOCUSTO would give no
    // row for both.
    QSqlQuery query =
        runQuery(context.database,
                 QStringLiteral("SELECT (SELECT T.NMTIPOCUSTO FROM TIPOCUSTO T"
                                " WHERE T.NRTIPOCUSTO = ?) FROM FILIAL F JOIN SERVFILI S"
                                " ON S.CDFILIAL = F.CDFILIAL WHERE F.CDFILIAL = ?")
                     + filter.sql,
                 params, QStringLiteral("direito do operador na filial"));
    if (!query.next())
        throw MethodRefusal(MethodRefusal::NotPermitted,
                            QStringLiteral("Operador sem acesso ao serviço %1 da filial %2.")
                                .arg(scope.services.value(0).second, scope.branches.value(0)));
    if (query.value(0).isNull())
        throw MethodRefusal(MethodRefusal::NotFound,
                            QStringLiteral("Tipo de custo não cadastrado: %1.").arg(costType));
    return query.value(0).toString();
}

// dayCosts stays empty for a menu without a ceiling; its map keeps the days in date order for the
// packet.
struct MenuRows
{
    std::vector<ItemRow> items; // by share
    std::map<QDate, qint64> dayCosts; // in millionths
};

// The menu's item rows of the month read once: summed by item for the shares and, when the
// menu has a ceiling, by day.
MenuRows loadRows(const CallContext &context, const MonthMenu &menu, int costType, QDate first,
                  QDate last)
{
    // Each column costs a conversion per row: the day is read only when there is a ceiling.
    const bool byDay = menu.ceiling.has_value();
    // The key runs by branch, then day, then service: each day named, the read seeks the menu's
    // rows of that day instead of walking every service's rows of the month.
    QStringList marks;
    // The cost type comes first because its mark is in a JOIN, before those of the WHERE. A 31-day
    // month binds 34 values in all.
    QVariantList params {costType, menu.branch, menu.service};
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        marks << QStringLiteral("?");
        params << SqlDialect::dateParam(day);
    }
    // The LEFT JOINs keep a menu row whose item has no name, cost or restriction; inner joins
    // would drop it from the quantities and hide items without cost.
    QSqlQuery query = runForwardQuery(
        context.database,
        QStringLiteral("SELECT M.CDITEM, I.NMITEM, M.QTITEM, C.VRCUSTO,"
                       " CASE WHEN R.CDITEM IS NULL THEN 0 ELSE 1 END%1"
                       " FROM ITEMCARDAPIO M LEFT JOIN ITEMCARD I ON I.CDITEM = M.CDITEM"
                       " LEFT JOIN CUSTOITEM C ON C.NRTIPOCUSTO = ? AND C.CDITEM = M.CDITEM"
                       " LEFT JOIN RESTRITEM R ON R.CDFILIAL = M.CDFILIAL"
                       " AND R.CDSERVFILI = M.CDSERVFILI AND R.CDITEM = M.CDITEM"
                       " WHERE M.CDFILIAL = ? AND M.CDSERVFILI = ? AND M.DTCARDAPIO IN (%2)")
            .arg(byDay ? QStringLiteral(", M.DTCARDAPIO") : QString(),
                 marks.join(QStringLiteral(", "))),
        params, QStringLiteral("leitura dos itens do cardápio"));
    MenuRows rows;
    // Holds positions, not pointers, because the vector may move its items as it grows. The
    // pointer dayCost may be kept, since inserting into a std::map moves nothing.
    QHash<QString, qsizetype> byCode;
    QVariant lastDayValue;
    qint64 *dayCost = nullptr;
    while (query.next()) {
        const QString code = query.value(0).toString();
        const double quantity = query.value(2).toDouble();
        const QVariant unitCost = query.value(3);
        auto at = byCode.constFind(code);
        if (at == byCode.constEnd()) {
            ItemRow item;
            item.code = code;
            item.name = query.value(1).toString();
            if (!unitCost.isNull())
                item.unitCost = unitCost.toDouble();
            item.excluded = query.value(4).toInt() != 0;
            // The size before the push is the new item's position: the first item gets 0.
            at = byCode.insert(code, qsizetype(rows.items.size()));
            rows.items.push_back(std::move(item));
        }
        ItemRow &item = rows.items[size_t(*at)];
        item.quantity += quantity;
        // Each row is rounded before it is added: three rows of 0.0000004 give 0, while rounding
        // their sum would give 1. A row without cost adds 0.
        const qint64 part =
            CostBreakdown::millionths(quantity * (unitCost.isNull() ? 0.0 : unitCost.toDouble()));
        item.millionths += part;
        if (byDay) {
            // The rows mostly come a day at a time: a day's text is parsed once per run of it.
            const QVariant dayValue = query.value(5);
            // The null pointer forces a lookup on the first row. A day that comes back later finds
            // its running total again, so the order of the rows affects only speed.
            if (!dayCost || dayValue != lastDayValue) {
                dayCost = &rows.dayCosts[SqlDialect::readDate(dayValue)];
                lastDayValue = dayValue;
            }
            *dayCost += part;
        }
    }
    for (ItemRow &item : rows.items)
        item.share = CostBreakdown::dailyShare(item.millionths, menu.days);
    // Equal shares, such as those of several items without cost, fall back to the code, which is
    // unique here, so the order is the same on each call.
    std::sort(rows.items.begin(), rows.items.end(), [](const ItemRow &a, const ItemRow &b) {
        return a.share != b.share ? a.share > b.share : a.code < b.code;
    });
    return rows;
}

DataPacket daysAboveCeiling(const MonthMenu &menu, const std::map<QDate, qint64> &dayCosts)
{
    DataPacket packet = packetLayout(detalheCustoDiaLayout());
    if (!menu.ceiling)
        return packet;
    // Both sides are rounded to cents before comparing. With a ceiling of 10.00, a day of 10.004
    // is not listed, and one of 10.006 is listed as 10.01 with an excess of 0.01.
    const double ceiling = roundCents(*menu.ceiling);
    for (const auto &[day, total] : dayCosts) {
        const double dayCost = roundCents(double(total) / 1000000.0);
        if (dayCost > ceiling)
            packet.appendRow({day, day.toString(QStringLiteral("dd/MM/yyyy")), dayCost, ceiling,
                              roundCents(dayCost - ceiling)});
    }
    return packet;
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
    // Any day of the month will do: 17 March gives 1 to 31 March, and the step back from the next
    // month's first day handles leap years.
    const QDate first(monthValue.date().year(), monthValue.date().month(), 1);
    const QDate last = first.addMonths(1).addDays(-1);

    MenuScope scope;
    // Rights are those of the session's operator; the operator passed as the fifth argument is not
    // read.
    scope.operatorCode = context.session.operatorCode;
    scope.allBranches = false;
    scope.branches = {branch};
    scope.allServices = false;
    scope.services = {{branch, service}};
    const int costType = args[3].toInt();
    const QString typeName = costTypeNameOfAllowedMenu(context, scope, costType);

    // The check's own computation of the menu, so that the figures here are the check's.
    const std::vector<MonthMenu> menus =
        MonthMenus::load(context.database, context.dialect, scope, costType, first, last);
    if (menus.empty())
        throw MethodRefusal(MethodRefusal::NotFound,
                            QStringLiteral("Não há cardápio do serviço %1 da filial %2 em %3.")
                                .arg(service, branch, first.toString(QStringLiteral("MM/yyyy"))));
    // The scope names a single branch and service, so the first menu is the one asked for. This is
    // a reference into menus, which must stay alive and unchanged.
    const MonthMenu &menu = menus.front();
    const QString branchKey = menu.branch;
    // A service is identified by branch and code together, so its key carries both.
    const QString serviceKey = menu.branch + QLatin1Char('/') + menu.service;

    DataPacket summary = packetLayout(detalheCustoMenuLayout());
    const double cost = menu.cost();
    // Values are matched to the layout by position. The difference is rounded again because
    // subtracting doubles leaves a residue: 12.35 - 10.00 comes out just under 2.35. It is
    // negative below the target.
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
    // Left unrounded, unlike the cost above, so that the percentages add up to 100. With 30000000
    // millionths over 20 days the average is 1.5, and an item's share of 0.6 is 40%. A zero
    // average gives null percentages instead of a division by zero.
    const double average =
        menu.days > 0 ? double(menu.totalMillionths) / 1000000.0 / menu.days : 0.0;
    // Takes the same cost type and dates as the load above; otherwise the items would not add up
    // to the menu's total.
    const MenuRows rows = loadRows(context, menu, costType, first, last);
    for (const ItemRow &item : rows.items) {
        // Both remarks can apply to one item and are then joined by "; ".
        QString note;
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

qint64 millionths(double quantityTimesCost)
{
    return std::llround(quantityTimesCost * 1000000.0);
}

double dailyShare(qint64 itemMillionths, int days)
{
    // The conversion to double comes before the division: 1500000 millionths over 2 days give
    // 0.75, where whole numbers would lose the fraction.
    return days > 0 ? double(itemMillionths) / 1000000.0 / days : 0.0;
}

MethodSignature method()
{
    const ArgKind T = ArgKind::Text;
    const ArgKind I = ArgKind::Integer;
    const ArgKind D = ArgKind::Date;
    // The kinds stand in the order in which getDetalheCusto indexes its arguments; change both
    // together.
    return {QStringLiteral("getDetalheCusto"), {T, T, D, I, T}, 4, getDetalheCusto};
}

} // namespace CostBreakdown
