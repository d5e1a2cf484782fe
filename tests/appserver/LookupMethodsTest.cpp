// The lookups: cost types, operator groups of an authorization code, months with menus and the
// services of a selection, with their packet layouts and the selection strings.

#include "ServerTestFixture.h"

#include "core/OleDate.h"

namespace {

// One column as a packet must declare it. In the layouts below, size is the length for text and 0
// for Integer and DateTime.
struct ExpectedField
{
    const char *name;
    FieldType type;
    int size;
};

// Compares by position, so a column that is right but in another place fails as well. The count is
// asserted first, so that no field past the end of either list is asked for; that assertion leaves
// only this function, and the calling test goes on.
void expectLayout(const DataPacket &packet, std::initializer_list<ExpectedField> fields)
{
    ASSERT_EQ(packet.fieldCount(), int(fields.size()));
    int column = 0;
    for (const ExpectedField &expected : fields) {
        const PacketField &field = packet.field(column++);
        EXPECT_EQ(field.name, QLatin1String(expected.name));
        EXPECT_EQ(field.type, expected.type) << expected.name;
        EXPECT_EQ(field.size, expected.size) << expected.name;
    }
}

// One field's text from each row, top to bottom. Comparing the result with a list checks values,
// order and row count at once; a packet without rows gives an empty list.
QStringList column(const DataPacket &packet, const QString &field)
{
    QStringList values;
    for (int row = 0; row < packet.rowCount(); ++row)
        values << cellText(packet, row, field);
    return values;
}

} // namespace

class LookupMethodsTest : public ServerTest
{
};

// Calls the method before and after an insert: the first answer gives the layout and the starting
// row count, the second is compared row by row with the table.
TEST_F(LookupMethodsTest, costTypesComeInNumberOrder)
{
    const QString token = loginAs(QStringLiteral("PLAN"));
    const DataPacket types =
        payloadPacket(client().call(token, costObject, QStringLiteral("getTiposCusto"), {}));
    expectLayout(types,
                 {{"NRTIPOCUSTO", FieldType::Integer, 0}, {"NMTIPOCUSTO", FieldType::Text, 50}});
    // Written last, but 0 sorts ahead of any positive number, so an answer in insertion order
    // would fail the comparison below.
    database().exec(QStringLiteral("INSERT INTO TIPOCUSTO VALUES (0, 'CUSTO ZERO')"));
    const DataPacket again =
        payloadPacket(client().call(token, costObject, QStringLiteral("getTiposCusto"), {}));
    const auto expected = database().rows(
        QStringLiteral("SELECT NRTIPOCUSTO, NMTIPOCUSTO FROM TIPOCUSTO ORDER BY NRTIPOCUSTO"));
    ASSERT_EQ(again.rowCount(), expected.size());
    // One row more than before the insert: the second call must read the table again, not repeat
    // the first answer.
    ASSERT_EQ(again.rowCount(), types.rowCount() + 1);
    for (int row = 0; row < again.rowCount(); ++row) {
        EXPECT_EQ(again.value(row, 0).toInt(), expected[row][0].toInt());
        EXPECT_EQ(again.value(row, 1).toString(), expected[row][1].toString());
    }
}

TEST_F(LookupMethodsTest, groupsOfACodeComeInTheirOrder)
{
    const QString token = loginAs(QStringLiteral("PLAN"));
    struct Case
    {
        QString code;
        QStringList groups;
    };
    // The last two codes match no authorization. The one with quotes must be compared as a plain
    // value; taken as SQL, its condition would hold for every row and groups would come back.
    const Case cases[] = {
        {QStringLiteral("LRCD"), {QStringLiteral("01"), QStringLiteral("03")}},
        {QStringLiteral("LCMR"), {QStringLiteral("01"), QStringLiteral("03")}},
        {QStringLiteral("XXXX"), {}},
        {QStringLiteral("LRCD' OR '1'='1"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const DataPacket groups = payloadPacket(
            client().release(token, QStringLiteral("getAutorizacao"), {text(c.code)}));
        // Checked for the codes without groups too: their answer is still a packet with its
        // column, only without rows.
        expectLayout(groups, {{"CDGRUPOPER", FieldType::Text, 2}});
        EXPECT_EQ(column(groups, QStringLiteral("CDGRUPOPER")), c.groups);
    }
    // The order is the configured one, not the codes' order.
    database().exec(QStringLiteral("UPDATE AUTORIZGRUPO SET NRORDEM = 3 - NRORDEM WHERE "
                                   "CDAUTORIZ = 'LRCD'"));
    // 3 - NRORDEM turns 1 into 2 and 2 into 1, so the same two groups must now come back as 03, 01
    // although their codes still sort the other way.
    const DataPacket swapped =
        payloadPacket(client().release(token, QStringLiteral("getAutorizacao"), {text("LRCD")}));
    EXPECT_EQ(column(swapped, QStringLiteral("CDGRUPOPER")),
              QStringList({QStringLiteral("03"), QStringLiteral("01")}));
}

// Each case states its selection twice: as the texts sent to the server and as a hand-written SQL
// condition, so the expected months do not depend on how the server reads a selection.
TEST_F(LookupMethodsTest, monthsWithMenusForTheSelection)
{
    const QString token = loginAs(QStringLiteral("ADMIN"));
    struct Case
    {
        QString central;
        QString services;
        QString branches;
        QString expectedWhere; // over CARDAPIO C joined to FILIAL F
    };
    // T leaves its part of the selection open. A service key is the branch's four characters
    // followed by the service's five: '000300004' is service 00004 of branch 0003. Branches may
    // come as a bare code or as a quoted list.
    const Case cases[] = {
        {QStringLiteral("0100"), QStringLiteral("T"), QStringLiteral("T"),
         QStringLiteral("F.CDFILCENTPME = '0100'")},
        {QStringLiteral("0100"), QStringLiteral("T"), QStringLiteral("0001"),
         QStringLiteral("C.CDFILIAL = '0001'")},
        {QStringLiteral("0100"), QStringLiteral("'000300004'"), QStringLiteral("T"),
         QStringLiteral("C.CDFILIAL = '0003' AND C.CDSERVFILI = '00004'")},
        {QStringLiteral("0200"), QStringLiteral("T"), QStringLiteral("'0005','0006'"),
         QStringLiteral("C.CDFILIAL IN ('0005', '0006')")},
        // A branch of another central, and a service of a branch outside the list: nothing.
        {QStringLiteral("0100"), QStringLiteral("T"), QStringLiteral("0005"),
         QStringLiteral("1 = 0")},
        {QStringLiteral("0100"), QStringLiteral("'000300004'"), QStringLiteral("'0001'"),
         QStringLiteral("1 = 0")},
    };
    // Menus of one branch in a month no one else has.
    const QDate lonely = thisMonth().addMonths(9);
    // The menu lies nineteen days after the start of its month, yet the answer must name the
    // month's first day.
    database().exec(QStringLiteral("INSERT INTO CARDAPIO VALUES ('0003', '00004', ?)"),
                    {lonely.addDays(19).toString(Qt::ISODate)});
    for (const Case &c : cases) {
        SCOPED_TRACE((c.central + QLatin1Char(' ') + c.services + QLatin1Char(' ') + c.branches)
                         .toStdString());
        const DataPacket months =
            payloadPacket(client().release(token, QStringLiteral("getMesCard"),
                                           {text(c.central), text(c.services), text(c.branches)}));
        expectLayout(months,
                     {{"DTMESCARD", FieldType::Text, 18}, {"DTORDENA", FieldType::DateTime, 0}});
        // The first seven characters of an ISO date are its month, 2026-03-20 giving 2026-03, and
        // DISTINCT folds the month's menus into one row. With the year in front, text order is
        // also date order.
        QStringList expected;
        for (const QVariantList &row : database().rows(
                 QStringLiteral("SELECT DISTINCT substr(CAST(C.DTCARDAPIO AS TEXT), 1, 7) "
                                "FROM CARDAPIO C JOIN FILIAL F ON F.CDFILIAL = C.CDFILIAL WHERE ")
                 + c.expectedWhere + QStringLiteral(" ORDER BY 1")))
            expected << row[0].toString();
        QStringList actual;
        for (int row = 0; row < months.rowCount(); ++row) {
            // Both columns must tell the same month: a date of 2026-03-01 goes with the text
            // 03/2026. The list is rebuilt as yyyy-MM to match the form the query returns, and its
            // comparison also checks the order.
            const QDate day = fromOleDate(months.value(row, 1).toDouble()).date();
            EXPECT_EQ(day.day(), 1);
            EXPECT_EQ(months.value(row, 0).toString(), day.toString(QStringLiteral("MM/yyyy")));
            actual << day.toString(QStringLiteral("yyyy-MM"));
        }
        EXPECT_EQ(actual, expected);
    }
}

// Tells an empty answer from a refusal. A well-formed selection that matches nothing, or a central
// the planner has no right on, gives result 0 without rows; a malformed selection gives 1, and a
// central that is unknown or is really a branch gives 4.
TEST_F(LookupMethodsTest, servicesOfTheSelectedBranches)
{
    const QString admin = loginAs(QStringLiteral("ADMIN"));
    const QString planner = loginAs(QStringLiteral("PLAN"));
    struct Case
    {
        const char *name;
        QString token;
        QString branches;
        QString central;
        int code; // of the result
        QString expectedBranches; // over SERVFILI S, FILIAL F
    };
    // Inside a quoted key a doubled quote stands for one quote. So '00''1' is the four-character
    // key 00'1, well formed but matching no branch, while the spliced text is read as one key far
    // longer than four characters and is refused.
    const Case cases[] = {
        {"all", admin, QStringLiteral("T"), QStringLiteral("0100"), 0,
         QStringLiteral("F.CDFILCENTPME = '0100'")},
        {"list", admin, QStringLiteral("'0001','0003'"), QStringLiteral("0100"), 0,
         QStringLiteral("S.CDFILIAL IN ('0001', '0003')")},
        {"bare branch code", admin, QStringLiteral("0002"), QStringLiteral("0100"), 0,
         QStringLiteral("S.CDFILIAL = '0002'")},
        {"branch of another central", admin, QStringLiteral("'0005'"), QStringLiteral("0100"), 0,
         QStringLiteral("1 = 0")},
        {"quote inside a key", admin, QStringLiteral("'00''1'"), QStringLiteral("0100"), 0,
         QStringLiteral("1 = 0")},
        {"no right on that central", planner, QStringLiteral("T"), QStringLiteral("0200"), 0,
         QStringLiteral("1 = 0")},
        {"planner on his central", planner, QStringLiteral("T"), QStringLiteral("0100"), 0,
         QStringLiteral("F.CDFILCENTPME = '0100'")},
        {"empty selection", admin, QString(), QStringLiteral("0100"), 1, QString()},
        {"unbalanced quote", admin, QStringLiteral("'0001"), QStringLiteral("0100"), 1, QString()},
        {"empty key", admin, QStringLiteral("'0001',,'0002'"), QStringLiteral("0100"), 1,
         QString()},
        {"text spliced into a key", admin, QStringLiteral("'0001'') OR 1=1 --'"),
         QStringLiteral("0100"), 1, QString()},
        {"branch as central", admin, QStringLiteral("T"), QStringLiteral("0001"), 4, QString()},
        {"unknown central", admin, QStringLiteral("T"), QStringLiteral("9999"), 4, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpAnswer answer = client().release(c.token, QStringLiteral("getPesqServ"),
                                                   {text(c.branches), text(c.central)});
        // A refusal also travels with HTTP status 200; its code is in the body. Any other status
        // ends the test here, before the body is read.
        ASSERT_EQ(answer.status, 200) << describe(answer).toStdString();
        EXPECT_EQ(resultCode(answer), c.code) << resultMessage(answer).toStdString();
        // A refusal must explain itself and brings no packet to read, which is why these cases
        // have no expected branches.
        if (c.code != 0) {
            EXPECT_FALSE(resultMessage(answer).isEmpty());
            continue;
        }
        const DataPacket services = payloadPacket(answer);
        expectLayout(services,
                     {{"IDMARCADO", FieldType::Text, 1},
                      {"NMFILIAL", FieldType::Text, 30},
                      {"CDFILIAL", FieldType::Text, 4},
                      {"CDSERVFILI", FieldType::Text, 5},
                      {"CDCHAVE", FieldType::Text, 9},
                      {"NMSERVICO", FieldType::Text, 40}});
        const auto expected = database().rows(
            QStringLiteral("SELECT F.NMFILIAL, S.CDFILIAL, S.CDSERVFILI, S.NMSERVICO FROM SERVFILI "
                           "S JOIN FILIAL F ON F.CDFILIAL = S.CDFILIAL WHERE ")
            + c.expectedBranches + QStringLiteral(" ORDER BY S.CDFILIAL, S.CDSERVFILI"));
        // Stops before the loop if the counts differ, as expected is indexed by the packet's row
        // numbers.
        ASSERT_EQ(services.rowCount(), expected.size());
        for (int row = 0; row < services.rowCount(); ++row) {
            EXPECT_EQ(cellText(services, row, QStringLiteral("NMFILIAL")),
                      expected[row][0].toString());
            EXPECT_EQ(cellText(services, row, QStringLiteral("CDFILIAL")),
                      expected[row][1].toString());
            EXPECT_EQ(cellText(services, row, QStringLiteral("CDSERVFILI")),
                      expected[row][2].toString());
            EXPECT_EQ(cellText(services, row, QStringLiteral("NMSERVICO")),
                      expected[row][3].toString());
            // The key joins the two codes, 0003 and 00004 giving 000300004, which is the form that
            // a service selection takes when it is sent back.
            EXPECT_EQ(cellText(services, row, QStringLiteral("CDCHAVE")),
                      expected[row][1].toString() + expected[row][2].toString());
        }
    }
}
