// The cost check and the report against costs worked out row by row from the tables: which
// menus are outside their target or restricted, which services are cleared, the row layouts.

#include "MenuCostOracle.h"
#include "ServerTestFixture.h"

#include "core/OleDate.h"

#include <QSet>

#include <optional>

namespace {

// Order counts here as well as names: the list is compared whole with the packet's field names, so
// a column that is added, renamed or moved fails both tests that check the layout.
const QStringList reportFields = {QStringLiteral("IDRELATORIO"),   QStringLiteral("IDASTERISCO"),
                                  QStringLiteral("CDCENTRAL"),     QStringLiteral("NMCENTRAL"),
                                  QStringLiteral("CDFILIAL"),      QStringLiteral("NMFILIAL"),
                                  QStringLiteral("DTMES"),         QStringLiteral("CDSERVFILI"),
                                  QStringLiteral("NMSERVICO"),     QStringLiteral("META"),
                                  QStringLiteral("CUSTO"),         QStringLiteral("IDRESTRICAO"),
                                  QStringLiteral("DTMESSTRING"),   QStringLiteral("IDCARDLIBAGRE"),
                                  QStringLiteral("DTREFECUSTMES"), QStringLiteral("DTAPROCARDFILI"),
                                  QStringLiteral("IDZERADO"),      QStringLiteral("VRCUSTOLIB")};

// Shared by the check's first packet and the report, which must have the same layout. It compares
// the column names first, then looks columns up by name for their types and, for text columns,
// their sizes. A fatal assertion in here only leaves this helper; the calling test goes on.
void expectReportLayout(const DataPacket &packet)
{
    EXPECT_EQ(fieldNames(packet), reportFields);
    const QList<QPair<QString, int>> sizes = {
        {QStringLiteral("IDRELATORIO"), 50}, {QStringLiteral("IDASTERISCO"), 1},
        {QStringLiteral("CDCENTRAL"), 4},    {QStringLiteral("NMCENTRAL"), 50},
        {QStringLiteral("CDFILIAL"), 4},     {QStringLiteral("NMFILIAL"), 50},
        {QStringLiteral("CDSERVFILI"), 5},   {QStringLiteral("NMSERVICO"), 50},
        {QStringLiteral("IDRESTRICAO"), 1},  {QStringLiteral("DTMESSTRING"), 20},
        {QStringLiteral("IDCARDLIBAGRE"), 1}};
    for (const auto &[name, size] : sizes) {
        const int column = packet.fieldIndex(name);
        // A negative index means the column is not there. Stopping here keeps the next two lines
        // from asking the packet for a field at that index.
        ASSERT_GE(column, 0);
        EXPECT_EQ(packet.field(column).type, FieldType::Text) << name.toStdString();
        EXPECT_EQ(packet.field(column).size, size) << name.toStdString();
    }
    for (const char *name : {"DTMES", "DTREFECUSTMES", "DTAPROCARDFILI"})
        EXPECT_EQ(packet.field(packet.fieldIndex(QLatin1String(name))).type, FieldType::DateTime);
    for (const char *name : {"META", "CUSTO", "VRCUSTOLIB"})
        EXPECT_EQ(packet.field(packet.fieldIndex(QLatin1String(name))).type, FieldType::Float);
    EXPECT_EQ(packet.field(packet.fieldIndex(QStringLiteral("IDZERADO"))).type, FieldType::Integer);
}

// Joins the two codes with a slash, as in 0002/00002, for comparing menus and for trace messages.
// The service argument sent to the server has no slash: there the same menu is written 000200002.
QString key(const QString &branch, const QString &service)
{
    return branch + QLatin1Char('/') + service;
}

} // namespace

// The parameter is the cost type, so the tests of this class run once for each value given to the
// suite below.
class CostCheckTest : public ServerTest, public ::testing::WithParamInterface<int>
{
protected:
    // Builds the argument list that Verif_RestricaoCusto and Exec_Relatorio both take here. The
    // arguments are positional, so their order must stay as it is. The days are fixed to the whole
    // of thisMonth(), the same month the expected menus are worked out for.
    QList<Variant> checkArgs(const QString &branches, const QString &services, const QString &flag,
                             const QString &op, int costType, const QString &central)
    {
        return {text(branches), text(services), date(thisMonth()), date(lastDay(thisMonth())),
                text(flag),     text(op),       integer(costType), text(central)};
    }
};

// Works out the expected menus from the tables, asks the server for the same central and cost
// type, and walks the expected list once. Cleared menus must be in the second packet and the
// others in the first, both in the order of the expected list.
TEST_P(CostCheckTest, findsTheMenusOutsideTheTargetOrRestricted)
{
    const int costType = GetParam();
    const QString token = loginAs(QStringLiteral("ADMIN"));
    for (const QString &central : {QStringLiteral("0100"), QStringLiteral("0200")}) {
        SCOPED_TRACE(central.toStdString());
        const std::vector<ExpectedMenu> expected =
            expectedMenus(database(), central, costType, thisMonth());
        // With nothing expected, an empty answer from the server would pass the comparisons below
        // without proving anything.
        ASSERT_FALSE(expected.empty());
        // Taken before the call and compared at the end of the loop, so that a check which writes
        // to the release tables is noticed for the central that caused it.
        const QString before = database().releaseState();
        const Variant result = payload(client().release(
            token, QStringLiteral("Verif_RestricaoCusto"),
            checkArgs(QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("S"),
                      QStringLiteral("ADMIN"), costType, central)));
        ASSERT_EQ(result.type(), Variant::Type::Array);
        const QList<Variant> parts = result.toArray();
        ASSERT_EQ(parts.size(), 2);
        const DataPacket notReleased = parts[0].toPacket();
        const DataPacket cleared = parts[1].toPacket();
        expectReportLayout(notReleased);
        EXPECT_EQ(fieldNames(cleared),
                  QStringList({QStringLiteral("CDFILIAL"), QStringLiteral("CDSERVFILI"),
                               QStringLiteral("VRCUSTOLIB")}));

        // One cursor for each packet, moved only when a menu of its kind has been compared. For
        // expected menus that are cleared, outside and cleared, the walk reads cleared row 0,
        // report row 0 and cleared row 1.
        int row = 0;
        int clearedRow = 0;
        int outside = 0;
        int restricted = 0;
        for (const ExpectedMenu &menu : expected) {
            SCOPED_TRACE(key(menu.branch, menu.service).toStdString());
            // Counted separately because a menu can be both outside its target and restricted; it
            // then adds one to each count but takes only one row of the packet.
            outside += menu.outside ? 1 : 0;
            restricted += menu.restricted ? 1 : 0;
            if (menu.cleared()) {
                // Stops the test when the server cleared fewer menus than expected, before the
                // cells of a row that does not exist are read.
                ASSERT_LT(clearedRow, cleared.rowCount());
                EXPECT_EQ(cellText(cleared, clearedRow, QStringLiteral("CDFILIAL")), menu.branch);
                EXPECT_EQ(cellText(cleared, clearedRow, QStringLiteral("CDSERVFILI")),
                          menu.service);
                EXPECT_DOUBLE_EQ(cellNumber(cleared, clearedRow, QStringLiteral("VRCUSTOLIB")),
                                 menu.cost);
                ++clearedRow;
                // A cleared menu must not use up a row of the first packet, or the rows after it
                // would be compared with the wrong menus.
                continue;
            }
            ASSERT_LT(row, notReleased.rowCount());
            EXPECT_EQ(cellText(notReleased, row, QStringLiteral("CDCENTRAL")), central);
            EXPECT_EQ(cellText(notReleased, row, QStringLiteral("CDFILIAL")), menu.branch);
            EXPECT_EQ(cellText(notReleased, row, QStringLiteral("CDSERVFILI")), menu.service);
            EXPECT_DOUBLE_EQ(cellNumber(notReleased, row, QStringLiteral("CUSTO")), menu.cost);
            EXPECT_DOUBLE_EQ(cellNumber(notReleased, row, QStringLiteral("VRCUSTOLIB")), menu.cost);
            // A menu may have no target. Its META must then be null: a zero would read as a target
            // that the cost has to meet.
            if (menu.target)
                EXPECT_DOUBLE_EQ(cellNumber(notReleased, row, QStringLiteral("META")),
                                 *menu.target);
            else
                EXPECT_TRUE(notReleased.value(row, notReleased.fieldIndex(QStringLiteral("META")))
                                .isNull());
            EXPECT_EQ(cellText(notReleased, row, QStringLiteral("IDRESTRICAO")),
                      menu.restricted ? QStringLiteral("S") : QStringLiteral("N"));
            // The asterisk depends only on the target. A menu that is listed just for its
            // restriction has an empty text here and S in IDRESTRICAO.
            EXPECT_EQ(cellText(notReleased, row, QStringLiteral("IDASTERISCO")),
                      menu.outside ? QStringLiteral("*") : QString());
            EXPECT_EQ(cellText(notReleased, row, QStringLiteral("IDCARDLIBAGRE")),
                      QStringLiteral("N"));
            EXPECT_EQ(
                notReleased.value(row, notReleased.fieldIndex(QStringLiteral("IDZERADO"))).toInt(),
                menu.zeroCostItem ? 1 : 0);
            // Dates travel as OLE day numbers in a floating point cell, so the number is turned
            // back into a date before it is compared with the month.
            EXPECT_EQ(fromOleDate(cellNumber(notReleased, row, QStringLiteral("DTMES"))).date(),
                      thisMonth());
            ++row;
        }
        // The walk proves that the expected rows are there. Only these two counts show that the
        // server sent no rows beyond them.
        EXPECT_EQ(row, notReleased.rowCount());
        EXPECT_EQ(clearedRow, cleared.rowCount());
        // The demo data has both kinds in the northern central, whatever the cost type.
        if (central == QLatin1String("0100")) {
            EXPECT_GT(outside, 0);
            EXPECT_GT(restricted, 0);
            EXPECT_GT(cleared.rowCount(), 0);
        }
        // A release check records nothing.
        EXPECT_EQ(database().releaseState(), before);
    }
}

// Unlike the check, the report puts all the menus in one packet, cleared or not, so row n of the
// report is compared directly with expected menu n. One release is inserted beforehand to tell the
// columns that depend on a release from those that do not.
TEST_P(CostCheckTest, reportsEveryMenuWithItsReleaseState)
{
    const int costType = GetParam();
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const std::vector<ExpectedMenu> expected =
        expectedMenus(database(), QStringLiteral("0100"), costType, thisMonth());
    // One menu released beforehand, straight in the table.
    database().exec(
        QStringLiteral("INSERT INTO LIBCARDMES (CDFILIAL, CDSERVFILI, DTMES, "
                       "IDCARDLIBAGRE, VRCUSTOLIB, DTREFECUSTMES) VALUES ('0002', "
                       "'00001', ?, 'S', 3.21, ?)"),
        {thisMonth().toString(Qt::ISODate), thisMonth().addDays(2).toString(Qt::ISODate)});
    const DataPacket report = payloadPacket(
        client().release(token, QStringLiteral("Exec_Relatorio"),
                         checkArgs(QStringLiteral("T"), QStringLiteral("T"), QStringLiteral("S"),
                                   QStringLiteral("ADMIN"), costType, QStringLiteral("0100"))));
    expectReportLayout(report);
    // Must be fatal: the loop uses the report's row number as an index into the expected menus,
    // and a longer report would read past their end.
    ASSERT_EQ(report.rowCount(), int(expected.size()));
    for (int row = 0; row < report.rowCount(); ++row) {
        const ExpectedMenu &menu = expected[size_t(row)];
        // Picks out the menu released by the insert above, the only one for which this test
        // expects a release state of S.
        const bool released =
            menu.branch == QLatin1String("0002") && menu.service == QLatin1String("00001");
        EXPECT_EQ(cellText(report, row, QStringLiteral("CDFILIAL")), menu.branch);
        EXPECT_EQ(cellText(report, row, QStringLiteral("CDSERVFILI")), menu.service);
        // CUSTO is the cost worked out from the tables, for the released menu too. The release
        // changes only the columns checked after this one.
        EXPECT_DOUBLE_EQ(cellNumber(report, row, QStringLiteral("CUSTO")), menu.cost);
        EXPECT_EQ(cellText(report, row, QStringLiteral("IDCARDLIBAGRE")),
                  released ? QStringLiteral("S") : QStringLiteral("N"));
        // The released menu shows the cost stored with its release, 3.21, whatever its cost is
        // now. The others show their present cost, the same number as in CUSTO.
        EXPECT_DOUBLE_EQ(cellNumber(report, row, QStringLiteral("VRCUSTOLIB")),
                         released ? 3.21 : menu.cost);
        // Read as a raw value rather than through cellNumber, because the cell has to be told
        // apart as null for the menus without a release.
        const QVariant reference =
            report.value(row, report.fieldIndex(QStringLiteral("DTREFECUSTMES")));
        if (released)
            EXPECT_EQ(fromOleDate(reference.toDouble()).date(), thisMonth().addDays(2));
        else
            EXPECT_TRUE(reference.isNull());
    }
}

// Two tests and three cost types make six runs.
INSTANTIATE_TEST_SUITE_P(CostTypes, CostCheckTest, ::testing::Values(1, 2, 3));

class CostCheckSelectionTest : public ServerTest
{
};

// Sends selections of branches and services to the server and applies the same selection to the
// full expected list, then compares what is left on both sides. The expected menus are worked out
// once, since the check leaves the tables as they are.
TEST_F(CostCheckSelectionTest, checksOnlyTheSelectedMenus)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const std::vector<ExpectedMenu> all =
        expectedMenus(database(), QStringLiteral("0100"), 1, thisMonth());
    // Each case states one selection twice: as the two texts the server has to parse, and as sets
    // the test can filter with. The two forms must be changed together.
    struct Case
    {
        QString branches;
        QString services;
        QSet<QString> branchSet; // empty: any
        QSet<QString> serviceSet; // keys; empty: any
    };
    // The texts cover a quoted list, a single code without quotes and T for no restriction. A
    // service entry is nine characters, four of branch and five of service. The last case selects
    // by both: of its two services only 0001/00003 is left, because branch 0002 is not among the
    // branches.
    const Case cases[] = {
        {QStringLiteral("'0002','0004'"),
         QStringLiteral("T"),
         {QStringLiteral("0002"), QStringLiteral("0004")},
         {}},
        {QStringLiteral("0003"), QStringLiteral("T"), {QStringLiteral("0003")}, {}},
        {QStringLiteral("T"),
         QStringLiteral("'000200002','000300002'"),
         {},
         {key(QStringLiteral("0002"), QStringLiteral("00002")),
          key(QStringLiteral("0003"), QStringLiteral("00002"))}},
        {QStringLiteral("'0001'"),
         QStringLiteral("'000100003','000200002'"),
         {QStringLiteral("0001")},
         {key(QStringLiteral("0001"), QStringLiteral("00003")),
          key(QStringLiteral("0002"), QStringLiteral("00002"))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.branches + QLatin1Char(' ') + c.services).toStdString());
        const Variant result = payload(client().release(
            token, QStringLiteral("Verif_RestricaoCusto"),
            {text(c.branches), text(c.services), date(thisMonth()), date(lastDay(thisMonth())),
             text("S"), text("ADMIN"), integer(1), text("0100")}));
        const QList<Variant> parts = result.toArray();
        ASSERT_EQ(parts.size(), 2);
        // Lists rather than sets, so the comparison also covers the order of the rows and would
        // show a menu sent twice.
        QStringList expectedOut, expectedCleared, actualOut, actualCleared;
        for (const ExpectedMenu &menu : all) {
            // A menu has to pass both filters, and an empty set lets it through. This is how the
            // two arguments are expected to combine in the server.
            if (!c.branchSet.isEmpty() && !c.branchSet.contains(menu.branch))
                continue;
            if (!c.serviceSet.isEmpty() && !c.serviceSet.contains(key(menu.branch, menu.service)))
                continue;
            (menu.cleared() ? expectedCleared : expectedOut) << key(menu.branch, menu.service);
        }
        const DataPacket out = parts[0].toPacket();
        const DataPacket cleared = parts[1].toPacket();
        for (int row = 0; row < out.rowCount(); ++row)
            actualOut << key(cellText(out, row, QStringLiteral("CDFILIAL")),
                             cellText(out, row, QStringLiteral("CDSERVFILI")));
        for (int row = 0; row < cleared.rowCount(); ++row)
            actualCleared << key(cellText(cleared, row, QStringLiteral("CDFILIAL")),
                                 cellText(cleared, row, QStringLiteral("CDSERVFILI")));
        EXPECT_EQ(actualOut, expectedOut);
        EXPECT_EQ(actualCleared, expectedCleared);
        // Catches a case whose selection matches no menu at all, for which four empty lists would
        // agree.
        EXPECT_FALSE(expectedOut.isEmpty() && expectedCleared.isEmpty());
    }
}

// Calls the check with one thing wrong at a time and expects a refusal that carries a code and a
// message. Code 1 is expected where the values are malformed or contradict each other, code 4
// where they are well formed but the data holds nothing for them, such as cost type 77.
TEST_F(CostCheckSelectionTest, refusesBadValuesWithAClearMessage)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    const QDate month = thisMonth();
    struct Case
    {
        const char *name;
        QList<Variant> args;
        int code;
    };
    // The rest of the arguments in each case are good ones, so the code can only come from the
    // fault in the case's name. The days are built from the current month to keep that true
    // whenever the test runs.
    const Case cases[] = {
        {"flag other than S or N",
         {text("T"), text("T"), date(month), date(lastDay(month)), text("X"), text("ADMIN"),
          integer(1), text("0100")},
         1},
        {"days of two months",
         {text("T"), text("T"), date(month), date(month.addMonths(1)), text("S"), text("ADMIN"),
          integer(1), text("0100")},
         1},
        {"last day before first",
         {text("T"), text("T"), date(month.addDays(5)), date(month), text("S"), text("ADMIN"),
          integer(1), text("0100")},
         1},
        {"unknown cost type",
         {text("T"), text("T"), date(month), date(lastDay(month)), text("S"), text("ADMIN"),
          integer(77), text("0100")},
         4},
        {"not a central",
         {text("T"), text("T"), date(month), date(lastDay(month)), text("S"), text("ADMIN"),
          integer(1), text("0008")},
         4},
        {"malformed branches",
         {text("'0001"), text("T"), date(month), date(lastDay(month)), text("S"), text("ADMIN"),
          integer(1), text("0100")},
         1},
        {"service key too short",
         {text("T"), text("'0001'"), date(month), date(lastDay(month)), text("S"), text("ADMIN"),
          integer(1), text("0100")},
         1},
        {"month without menus",
         {text("T"), text("T"), date(month.addYears(3)), date(lastDay(month.addYears(3))),
          text("S"), text("ADMIN"), integer(1), text("0100")},
         4},
    };
    const QString before = database().releaseState();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpAnswer answer =
            client().release(token, QStringLiteral("Verif_RestricaoCusto"), c.args);
        // A refusal is still an HTTP success: the code and message are inside the answer, so the
        // status says nothing about it.
        ASSERT_EQ(answer.status, 200) << describe(answer).toStdString();
        EXPECT_EQ(resultCode(answer), c.code) << resultMessage(answer).toStdString();
        EXPECT_FALSE(resultMessage(answer).isEmpty());
        const QList<Variant> raw = rawResult(answer).toArray();
        // The answer keeps its three elements when it refuses, with null in the place of the last.
        // The size is asserted first because that element is then read by its index.
        ASSERT_EQ(raw.size(), 3);
        EXPECT_TRUE(raw[2].isNull());
    }
    EXPECT_EQ(database().releaseState(), before);
}

class CostBoundaryTest : public ServerTest
{
};

// Reduces one menu to a single item of known cost, then moves the item's cost, the target and the
// ceiling around each other a cent or less at a time. A cost equal to its limit must pass, and the
// comparison must use the cost rounded to cents.
TEST_F(CostBoundaryTest, aCostAtItsTargetOrCeilingIsWithinIt)
{
    // One menu whose every day holds one item: its raw cost is that item's cost exactly, and the
    // oracle's rounded cost C is what the target and the ceiling are set around.
    const QString branch = QStringLiteral("0001");
    const QString service = QStringLiteral("00001");
    const QString first = thisMonth().toString(Qt::ISODate);
    const QString last = lastDay(thisMonth()).toString(Qt::ISODate);
    database().exec(QStringLiteral("INSERT INTO ITEMCARD (CDITEM, NMITEM) VALUES ('ITX', 'X')"));
    // 3.504 is chosen because it is not a whole number of cents: it must come out as 3.50, which
    // is asserted below before the limits are set around it.
    database().exec(QStringLiteral("INSERT INTO CUSTOITEM (CDITEM, NRTIPOCUSTO, VRCUSTO) VALUES "
                                   "('ITX', 1, 3.504)"));
    // The month's own items have to go first, or their costs would be added to that of the one
    // item inserted next.
    database().exec(QStringLiteral("DELETE FROM ITEMCARDAPIO WHERE CDFILIAL = ? AND CDSERVFILI = ? "
                                   "AND DTCARDAPIO >= ? AND DTCARDAPIO <= ?"),
                    {branch, service, first, last});
    // Takes the days from CARDAPIO, so that every day on which the menu exists gets exactly one
    // unit of the item.
    database().exec(QStringLiteral("INSERT INTO ITEMCARDAPIO (CDFILIAL, DTCARDAPIO, CDSERVFILI, "
                                   "CDITEM, QTITEM) SELECT CDFILIAL, DTCARDAPIO, CDSERVFILI, "
                                   "'ITX', 1 FROM CARDAPIO WHERE CDFILIAL = ? AND CDSERVFILI = ? "
                                   "AND DTCARDAPIO >= ? AND DTCARDAPIO <= ?"),
                    {branch, service, first, last});
    database().exec(QStringLiteral("DELETE FROM RESTRCONTRATO WHERE CDFILIAL = ? AND CDSERVFILI = "
                                   "?"),
                    {branch, service});

    // Returns the cost the oracle gives for the menu under test. A fatal assertion cannot be used
    // in a lambda that returns a value, so a missing menu is recorded as a failure and 0 is
    // returned, which then fails the assertion on 3.50.
    const auto oracleCost = [&]() -> double {
        for (const ExpectedMenu &menu :
             expectedMenus(database(), QStringLiteral("0100"), 1, thisMonth())) {
            if (menu.branch == branch && menu.service == service)
                return menu.cost;
        }
        ADD_FAILURE() << "the oracle does not know the menu";
        return 0;
    };
    const double c = oracleCost();
    ASSERT_DOUBLE_EQ(c, 3.50);

    struct Case
    {
        const char *name;
        double itemCost;
        double target;
        // Left empty, no row is inserted in RESTRCONTRATO and the menu has no ceiling for that
        // case.
        std::optional<double> ceiling;
        bool outside;
        bool restricted;
    };
    // 103.50, far above the costs used here, so that in the ceiling cases only the ceiling can
    // keep the menu from being cleared.
    const double generous = c + 100;
    // With C at 3.50, a target of 3.49 is exceeded and one of 3.50 is not. A raw cost of 3.504
    // rounds to 3.50 and stays within a limit of 3.50, while 3.506 rounds to 3.51 and is over it.
    const Case cases[] = {
        {"target a cent below", 3.504, c - 0.01, {}, true, false},
        {"target at the cost", 3.504, c, {}, false, false},
        {"target a cent above", 3.504, c + 0.01, {}, false, false},
        {"ceiling a cent below", 3.504, generous, c - 0.01, false, true},
        {"ceiling at the cost", 3.504, generous, c, false, false},
        {"ceiling a cent above", 3.504, generous, c + 0.01, false, false},
        // Rounded to cents before comparing: C + 0.004 is C, C + 0.006 is a cent more.
        {"raw cost 0.004 above the target", c + 0.004, c, {}, false, false},
        {"raw cost 0.006 above the target", c + 0.006, c, {}, true, false},
        {"raw cost 0.004 above the ceiling", c + 0.004, generous, c, false, false},
        {"raw cost 0.006 above the ceiling", c + 0.006, generous, c, false, true},
    };
    const QString token = loginAs(QStringLiteral("ADMIN"));
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        database().exec(QStringLiteral("UPDATE CUSTOITEM SET VRCUSTO = ? WHERE CDITEM = 'ITX'"),
                        {k.itemCost});
        // An update, so it relies on the demo data having a target for this menu and cost type 1.
        // The cases run on the same database, and each sets the cost and the target anew.
        database().exec(QStringLiteral("UPDATE METACUSTO SET VRMETA = ? WHERE CDFILIAL = ? AND "
                                       "CDSERVFILI = ? AND NRTIPOCUSTO = 1"),
                        {k.target, branch, service});
        // Removes the ceiling of the case before, which would otherwise still apply to a case that
        // has none.
        database().exec(QStringLiteral("DELETE FROM RESTRCONTRATO WHERE CDFILIAL = ? AND "
                                       "CDSERVFILI = ?"),
                        {branch, service});
        if (k.ceiling)
            database().exec(QStringLiteral("INSERT INTO RESTRCONTRATO (CDFILIAL, CDSERVFILI, "
                                           "VRTETOCUSTO) VALUES (?, ?, ?)"),
                            {branch, service, *k.ceiling});
        const Variant result = payload(
            client().release(token, QStringLiteral("Verif_RestricaoCusto"),
                             {text("T"), text("T"), date(thisMonth()), date(lastDay(thisMonth())),
                              text("S"), text("ADMIN"), integer(1), text("0100")}));
        const QList<Variant> parts = result.toArray();
        ASSERT_EQ(parts.size(), 2);
        // The whole central is checked, so the menu has to be looked for among the others. The
        // result is its row, or -1 when the packet does not hold it.
        const auto rowOf = [&](const DataPacket &packet) {
            for (int row = 0; row < packet.rowCount(); ++row) {
                if (cellText(packet, row, QStringLiteral("CDFILIAL")) == branch
                    && cellText(packet, row, QStringLiteral("CDSERVFILI")) == service)
                    return row;
            }
            return -1;
        };
        const DataPacket notReleased = parts[0].toPacket();
        const DataPacket cleared = parts[1].toPacket();
        const int row = rowOf(notReleased);
        // Both packets are looked at, so a menu that is in neither or in both fails as well.
        EXPECT_EQ(row >= 0, k.outside || k.restricted);
        EXPECT_EQ(rowOf(cleared) >= 0, !k.outside && !k.restricted);
        if (row >= 0) {
            EXPECT_EQ(cellText(notReleased, row, QStringLiteral("IDASTERISCO")),
                      k.outside ? QStringLiteral("*") : QString());
            EXPECT_EQ(cellText(notReleased, row, QStringLiteral("IDRESTRICAO")),
                      k.restricted ? QStringLiteral("S") : QStringLiteral("N"));
        }
        // The oracle agrees, so that the table stays a check on both.
        const std::vector<ExpectedMenu> expected =
            expectedMenus(database(), QStringLiteral("0100"), 1, thisMonth());
        // The expected menus are worked out again after the updates of this case; the earlier ones
        // belong to the old cost and limits.
        for (const ExpectedMenu &menu : expected) {
            if (menu.branch == branch && menu.service == service) {
                EXPECT_EQ(menu.outside, k.outside);
                EXPECT_EQ(menu.restricted, k.restricted);
            }
        }
    }
}
