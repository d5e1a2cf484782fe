// The cost breakdown of one menu: the check's cost, the items that make it up, the excluded
// and costless items, the days above the ceiling; only for the operator's branches.

#include "MenuCostOracle.h"
#include "ServerTestFixture.h"

#include <QMap>

#include <cmath>

namespace {

// The result code expected when an operator has no access to the branch's service.
constexpr int notPermitted = 2;

// Rounds to two decimals, as 12.346 becomes 1234.6, then 1235, then 12.35. Amounts are compared in
// this form, so differences below a cent do not count.
double cents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Asks for the breakdown through the server and recomputes what it can from the database, so the
// two can be compared. The default month is the current one, which dailyCosts() uses as well.
class CostBreakdownTest : public ServerTest
{
protected:
    HttpAnswer breakdown(const QString &token, const QString &operatorCode, const QString &branch,
                         const QString &service, int costType, QDate month = thisMonth())
    {
        return client().release(
            token, QStringLiteral("getDetalheCusto"),
            {text(branch), text(service), date(month), integer(costType), text(operatorCode)});
    }

    // Looks a field up by name, so the tests do not depend on the order of columns.
    static QVariant value(const DataPacket &packet, int row, const char *field)
    {
        return packet.value(row, packet.fieldIndex(QLatin1String(field)));
    }

    // The daily cost of each day of a menu, summed here item row by item row.
    QMap<QDate, double> dailyCosts(const QString &branch, const QString &service, int costType)
    {
        QMap<QDate, double> days;
        const QDate first = thisMonth();
        // The left join keeps items without a cost for this type. They add 0 below, so their day
        // still appears in the result.
        for (const QVariantList &row : database().rows(
                 QStringLiteral("SELECT M.DTCARDAPIO, M.QTITEM, C.VRCUSTO FROM ITEMCARDAPIO M"
                                " LEFT JOIN CUSTOITEM C ON C.CDITEM = M.CDITEM AND"
                                " C.NRTIPOCUSTO = ? WHERE M.CDFILIAL = ? AND M.CDSERVFILI = ?"
                                " AND M.DTCARDAPIO >= ? AND M.DTCARDAPIO <= ?"),
                 {costType, branch, service, first, lastDay(first)})) {
            // The date may arrive as a date or as text; for text, the first ten characters hold
            // the ISO date, without any time.
            const QDate day = row[0].toDate().isValid()
                ? row[0].toDate()
                : QDate::fromString(row[0].toString().left(10), Qt::ISODate);
            // A new day starts at 0. Two items with quantities 2 and 4 and costs 3.5 and 1 give 7
            // + 4 = 11 for their day.
            days[day] += row[1].toDouble() * (row[2].isNull() ? 0.0 : row[2].toDouble());
        }
        return days;
    }
};

// For each of three cost types, takes the menus that the expected results do not clear and checks
// the three packets of the answer against each other and the database: the menu, its items, and
// the days above the ceiling.
TEST_F(CostBreakdownTest, itemsAddUpToTheCheckedCostOfEveryMenuLeftBack)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    for (int costType = 1; costType <= 3; ++costType) {
        int shown = 0;
        for (const ExpectedMenu &expected :
             expectedMenus(database(), QStringLiteral("0100"), costType, thisMonth())) {
            if (expected.cleared())
                continue;
            ++shown;
            SCOPED_TRACE(QStringLiteral("%1/%2 type %3")
                             .arg(expected.branch, expected.service)
                             .arg(costType)
                             .toStdString());
            const HttpAnswer answer = breakdown(token, QStringLiteral("ADMIN"), expected.branch,
                                                expected.service, costType);
            ASSERT_EQ(resultCode(answer), 0) << resultMessage(answer).toStdString();
            const QList<Variant> parts = payload(answer).toArray();
            ASSERT_EQ(parts.size(), 3);
            const DataPacket menu = parts[0].toPacket();
            const DataPacket items = parts[1].toPacket();
            const DataPacket days = parts[2].toPacket();
            ASSERT_EQ(menu.rowCount(), 1);

            const double cost = value(menu, 0, "VRCUSTO").toDouble();
            EXPECT_DOUBLE_EQ(cost, expected.cost);
            EXPECT_EQ(value(menu, 0, "IDFORAMETA").toString() == QLatin1String("S"),
                      expected.outside);
            EXPECT_EQ(value(menu, 0, "IDRESTRICAO").toString() == QLatin1String("S"),
                      expected.restricted);
            if (expected.target) {
                EXPECT_DOUBLE_EQ(value(menu, 0, "VRMETA").toDouble(), *expected.target);
                // The target is rounded before it is subtracted. A cost of 10.50 against a target
                // of 9.996 gives 10.50 - 10.00 = 0.50.
                EXPECT_DOUBLE_EQ(value(menu, 0, "VRDIFERENCA").toDouble(),
                                 cents(expected.cost - cents(*expected.target)));
            } else {
                EXPECT_TRUE(value(menu, 0, "VRMETA").isNull());
                EXPECT_TRUE(value(menu, 0, "VRDIFERENCA").isNull());
            }

            ASSERT_GT(items.rowCount(), 0);
            double sum = 0;
            double shares = 0;
            int excluded = 0;
            for (int row = 0; row < items.rowCount(); ++row) {
                const double part = value(items, row, "VRCUSTODIA").toDouble();
                sum += part;
                shares += value(items, row, "PCPARTICIPACAO").toDouble();
                // Items must come with the highest daily cost first; equal costs may follow each
                // other.
                if (row > 0) {
                    EXPECT_LE(part, value(items, row - 1, "VRCUSTODIA").toDouble()) << row;
                }
                const bool isExcluded = value(items, row, "IDEXCLUIDO").toString() == "S";
                excluded += isExcluded ? 1 : 0;
                EXPECT_EQ(value(items, row, "DSOBSERVACAO")
                              .toString()
                              .contains(QStringLiteral("Item excluído pelo contrato")),
                          isExcluded);
            }
            // Parts are added unrounded and only the sum is rounded. Three parts of 0.334 make
            // 1.002, so 1.00; rounded one by one they would make 0.99.
            EXPECT_DOUBLE_EQ(cents(sum), expected.cost);
            // With a cost of zero there is no total to take shares of, so they are checked only
            // above it.
            if (expected.cost > 0) {
                EXPECT_NEAR(shares, 100.0, 1e-6);
            }
            // Compares whether there are excluded items at all, not how many the two packets
            // count.
            EXPECT_EQ(excluded > 0, value(menu, 0, "NREXCLUIDOS").toInt() > 0);

            // The days above the ceiling, and only those, with their cost.
            QStringList overCeiling;
            const QVariant ceiling = value(menu, 0, "VRTETOCUSTO");
            // Without a ceiling the expected list stays empty, so the server must list no days
            // either.
            if (!ceiling.isNull()) {
                const QMap<QDate, double> daily =
                    dailyCosts(expected.branch, expected.service, costType);
                // QMap runs in date order, so the comparison below also requires the server's days
                // in that order.
                for (auto day = daily.cbegin(); day != daily.cend(); ++day) {
                    // Both sides are rounded first: a day at 10.004 is not above a ceiling of
                    // 10.00, but one at 10.006 is.
                    if (cents(day.value()) > cents(ceiling.toDouble()))
                        overCeiling << QStringLiteral("%1 %2").arg(
                            day.key().toString(QStringLiteral("dd/MM/yyyy")),
                            QString::number(cents(day.value())));
                }
            }
            QStringList listed;
            for (int row = 0; row < days.rowCount(); ++row)
                listed << QStringLiteral("%1 %2").arg(
                    value(days, row, "DTCARDAPIOSTRING").toString(),
                    QString::number(value(days, row, "VRCUSTODIA").toDouble()));
            EXPECT_EQ(listed, overCeiling);
        }
        // A cost type with no menu left back would skip every check above and still pass.
        EXPECT_GT(shown, 0) << "the demo has menus left back for cost type " << costType;
    }
}

// Uses cost type 3, where the expected results contain menus with a costless item. The mark, the
// missing cost and the remark must agree on each item, whether it is marked or not.
TEST_F(CostBreakdownTest, anItemWithoutCostForTheTypeIsMarked)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    int marked = 0;
    for (const ExpectedMenu &expected :
         expectedMenus(database(), QStringLiteral("0100"), 3, thisMonth())) {
        if (!expected.zeroCostItem)
            continue;
        SCOPED_TRACE((expected.branch + QLatin1Char('/') + expected.service).toStdString());
        const HttpAnswer answer =
            breakdown(token, QStringLiteral("ADMIN"), expected.branch, expected.service, 3);
        ASSERT_EQ(resultCode(answer), 0) << resultMessage(answer).toStdString();
        const QList<Variant> parts = payload(answer).toArray();
        ASSERT_EQ(parts.size(), 3);
        EXPECT_GT(value(parts[0].toPacket(), 0, "NRSEMCUSTO").toInt(), 0);
        const DataPacket items = parts[1].toPacket();
        QStringList withoutCost;
        for (int row = 0; row < items.rowCount(); ++row) {
            const bool mark = value(items, row, "IDSEMCUSTO").toString() == QLatin1String("S");
            // A missing cost must come as null, not as 0, and an item without the mark must have a
            // cost.
            EXPECT_EQ(value(items, row, "VRCUSTOITEM").isNull(), mark);
            EXPECT_EQ(value(items, row, "DSOBSERVACAO")
                          .toString()
                          .contains(QStringLiteral("Sem custo para o tipo")),
                      mark);
            if (mark)
                withoutCost << value(items, row, "CDITEM").toString();
        }
        // The demo's juice has no last purchase cost.
        EXPECT_EQ(withoutCost, QStringList {QStringLiteral("IT016")});
        // Counted so that the test fails when no menu qualifies.
        ++marked;
    }
    EXPECT_GT(marked, 0);
}

// The same operator asks for a menu in one of his branches and for one outside them. The second
// must be refused with a message naming the service and branch, not answered with an empty
// breakdown.
TEST_F(CostBreakdownTest, aPlannerSeesOnlyTheMenusOfHisBranches)
{
    const QString token = loginAs(QStringLiteral("PLAN"));
    const HttpAnswer own = breakdown(token, QStringLiteral("PLAN"), QStringLiteral("0002"),
                                     QStringLiteral("00002"), 1);
    EXPECT_EQ(resultCode(own), 0) << resultMessage(own).toStdString();

    const HttpAnswer other = breakdown(token, QStringLiteral("PLAN"), QStringLiteral("0006"),
                                       QStringLiteral("00001"), 1);
    EXPECT_EQ(resultCode(other), notPermitted) << resultMessage(other).toStdString();
    EXPECT_EQ(resultMessage(other),
              QStringLiteral("Operador sem acesso ao serviço 00001 da filial 0006."));
}

TEST_F(CostBreakdownTest, refusesBadArguments)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    struct Bad
    {
        const char *branch;
        const char *service;
        int costType;
        int monthsAhead;
        int code;
    };
    // An empty branch or service gives code 1; an unknown cost type or a month 24 ahead gives 4.
    // The branch with quotes must be taken as plain text: it names no branch, so even ADMIN is
    // refused.
    const Bad cases[] = {
        {"", "00001", 1, 0, 1},
        {"0001", "", 1, 0, 1},
        {"0001", "00001", 99, 0, 4},
        {"0001", "00001", 1, 24, 4},
        {"0001' OR '1'='1", "00001", 1, 0, notPermitted},
    };
    for (const Bad &c : cases) {
        // Names the case in a failure message, since all cases share the same check.
        SCOPED_TRACE(std::string(c.branch) + " " + c.service + " " + std::to_string(c.costType));
        const HttpAnswer answer =
            breakdown(token, QStringLiteral("ADMIN"), QLatin1String(c.branch),
                      QLatin1String(c.service), c.costType, thisMonth().addMonths(c.monthsAhead));
        EXPECT_EQ(resultCode(answer), c.code) << resultMessage(answer).toStdString();
    }
}

} // namespace
