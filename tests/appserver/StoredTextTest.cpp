// Texts longer than their fields: the schema refuses them, and one that is stored all the same
// (by another tool) is cut when its packet is built, or its row left out when it is a code,
// with a warning, while the call answers normally.

#include "ServerTestFixture.h"

namespace {

// Checks what becomes of texts that do not fit. The first test shows the schema refusing them; the
// second lifts that check on chosen columns, stores long names and codes with plain SQL, then
// calls the server and examines the packets and its log. A name must arrive cut to its field and a
// row with a long code must be missing, each with one warning. The order matters: the limits are
// lifted before the inserts, and all rows are in place before the first call.
QString longText(const QString &start)
{
    // Accented, so that sizes count characters.
    return (start + QStringLiteral(" AÇÃO ÉPICA DE NOME LONGO DEMAIS PARA O CAMPO")).repeated(3);
}

// Applied to the whole server log, to tell a warning given once from one repeated for each call or
// row.
int occurrences(const QString &text, const QString &needle)
{
    return int(text.count(needle));
}

} // namespace

class StoredTextTest : public ServerTest
{
};

TEST_F(StoredTextTest, theSchemaRefusesTextsLongerThanTheirColumns)
{
    struct Case
    {
        const char *update; // one parameter: the text
        // In characters: the longest text the column takes.
        int size;
    };
    const Case cases[] = {
        {"UPDATE FILIAL SET NMFILIAL = ? WHERE CDFILIAL = '0001'", 30},
        {"UPDATE FILIAL SET CDFILCENTPME = ? WHERE CDFILIAL = '0001'", 4},
        {"UPDATE SERVFILI SET NMSERVICO = ? WHERE CDFILIAL = '0001' AND CDSERVFILI = '00001'", 40},
        {"UPDATE TIPOCUSTO SET NMTIPOCUSTO = ? WHERE NRTIPOCUSTO = 1", 50},
        {"UPDATE GRUPOPER SET NMGRUPOPER = ? WHERE CDGRUPOPER = '01'", 40},
        {"UPDATE OPERADOR SET NMOPERADOR = ? WHERE CDOPERADOR = 'PLAN'", 50},
        {"INSERT INTO AUTORIZGRUPO (CDAUTORIZ, CDGRUPOPER, NRORDEM) VALUES ('LRCD', ?, 9)", 2},
        {"INSERT INTO SERVFILI (CDFILIAL, CDSERVFILI, NMSERVICO) VALUES ('0001', ?, 'X')", 5},
    };
    // The two attempts together pin the limit exactly: size + 1 must fail and size must succeed. Ç
    // takes two bytes in UTF-8, so 30 of them are 60 bytes, and a check that counted bytes would
    // refuse the second text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.update);
        const QString sql = QLatin1String(c.update);
        EXPECT_FALSE(database().tryExec(sql, {QStringLiteral("Ç").repeated(c.size + 1)}));
        EXPECT_TRUE(database().tryExec(sql, {QStringLiteral("Ç").repeated(c.size)}));
    }
}

TEST_F(StoredTextTest, aStoredTextLongerThanItsFieldIsCutAndTheCallAnswers)
{
    // The fixture: long names of a branch, its central, a service and a cost type; a service code
    // and a group code too long for their fields, with a menu and a target for that service.
    const QString branchName = longText(QStringLiteral("FILIAL"));
    const QString centralName = longText(QStringLiteral("CENTRAL"));
    const QString serviceName = longText(QStringLiteral("SERVIÇO"));
    // longText appends 45 characters to its start and repeats the whole three times, so even this
    // shortest name has (5 + 45) * 3 = 150 characters, well beyond the widest field of 50.
    const QString costName = longText(QStringLiteral("CUSTO"));
    // Six characters for a field of five. Cut to five it would read 00001, a service that exists,
    // which is why such a row has to be left out rather than shortened.
    const QString longService = QStringLiteral("000011");
    // Without this the statements below would be refused, as the test above shows. The code
    // columns are lifted in every table that gets rows with the long codes, not just in the table
    // that defines them.
    for (const auto &[table, column] :
         {std::pair {"FILIAL", "NMFILIAL"}, std::pair {"SERVFILI", "NMSERVICO"},
          std::pair {"TIPOCUSTO", "NMTIPOCUSTO"}, std::pair {"SERVFILI", "CDSERVFILI"},
          std::pair {"CARDAPIO", "CDSERVFILI"}, std::pair {"ITEMCARDAPIO", "CDSERVFILI"},
          std::pair {"METACUSTO", "CDSERVFILI"}, std::pair {"AUTORIZGRUPO", "CDGRUPOPER"},
          std::pair {"FILIAL", "CDFILIAL"}, std::pair {"SERVFILI", "CDFILIAL"},
          std::pair {"CARDAPIO", "CDFILIAL"}, std::pair {"ITEMCARDAPIO", "CDFILIAL"},
          std::pair {"METACUSTO", "CDFILIAL"}})
        database().allowLongTexts(QLatin1String(table), QLatin1String(column));
    // Branch 0001 and its central 0100 are rows of the same table, so their long names show up in
    // different fields of the report but are both logged under FILIAL.
    database().exec(QStringLiteral("UPDATE FILIAL SET NMFILIAL = ? WHERE CDFILIAL = '0001'"),
                    {branchName});
    database().exec(QStringLiteral("UPDATE FILIAL SET NMFILIAL = ? WHERE CDFILIAL = '0100'"),
                    {centralName});
    database().exec(QStringLiteral("UPDATE SERVFILI SET NMSERVICO = ? WHERE CDFILIAL = '0001' AND "
                                   "CDSERVFILI = '00001'"),
                    {serviceName});
    database().exec(QStringLiteral("UPDATE TIPOCUSTO SET NMTIPOCUSTO = ? WHERE NRTIPOCUSTO = 1"),
                    {costName});
    database().exec(QStringLiteral("INSERT INTO SERVFILI (CDFILIAL, CDSERVFILI, NMSERVICO) VALUES "
                                   "('0001', ?, 'LONGO')"),
                    {longService});
    // Copies the menu days of service 00001 instead of making up new ones, so that the long
    // service has the same data as a service that is reported, and its length is what sets it
    // apart.
    database().exec(QStringLiteral("INSERT INTO CARDAPIO (CDFILIAL, CDSERVFILI, DTCARDAPIO) SELECT "
                                   "CDFILIAL, ?, DTCARDAPIO FROM CARDAPIO WHERE CDFILIAL = '0001' "
                                   "AND CDSERVFILI = '00001'"),
                    {longService});
    // The items must follow the copied menu days, with the same dates and quantities.
    database().exec(QStringLiteral("INSERT INTO ITEMCARDAPIO (CDFILIAL, DTCARDAPIO, CDSERVFILI, "
                                   "CDITEM, QTITEM) SELECT CDFILIAL, DTCARDAPIO, ?, CDITEM, QTITEM "
                                   "FROM ITEMCARDAPIO WHERE CDFILIAL = '0001' AND CDSERVFILI = "
                                   "'00001'"),
                    {longService});
    // A target for cost type 1, which the copied menu rows do not bring with them.
    database().exec(QStringLiteral("INSERT INTO METACUSTO (CDFILIAL, CDSERVFILI, NRTIPOCUSTO, "
                                   "VRMETA) VALUES ('0001', ?, 1, 1000)"),
                    {longService});
    // A branch of the central whose code is too long, with a cleared menu.
    const QString longBranch = QStringLiteral("00019");
    // Five characters for a field of four: cut, 00019 would read 0001, the branch that the other
    // rows belong to. CDFILCENTPME '0100' puts it under the central that the calls below ask for,
    // so it is within their reach.
    database().exec(QStringLiteral("INSERT INTO FILIAL (CDFILIAL, NMFILIAL, IDFILCENTPME, "
                                   "CDFILCENTPME) VALUES (?, 'LONGA', 'N', '0100')"),
                    {longBranch});
    database().exec(QStringLiteral("INSERT INTO SERVFILI (CDFILIAL, CDSERVFILI, NMSERVICO) VALUES "
                                   "(?, '00001', 'DESJEJUM')"),
                    {longBranch});
    // From here the branch gets the same set of rows as the long service above: menu days, items
    // and a target, this time under the ordinary service code 00001.
    database().exec(
        QStringLiteral("INSERT INTO CARDAPIO (CDFILIAL, CDSERVFILI, DTCARDAPIO) SELECT "
                       "?, CDSERVFILI, DTCARDAPIO FROM CARDAPIO WHERE CDFILIAL = '0001' "
                       "AND CDSERVFILI = '00001'"),
        {longBranch});
    database().exec(
        QStringLiteral("INSERT INTO ITEMCARDAPIO (CDFILIAL, DTCARDAPIO, CDSERVFILI, "
                       "CDITEM, QTITEM) SELECT ?, DTCARDAPIO, CDSERVFILI, CDITEM, QTITEM "
                       "FROM ITEMCARDAPIO WHERE CDFILIAL = '0001' AND CDSERVFILI = "
                       "'00001'"),
        {longBranch});
    database().exec(QStringLiteral("INSERT INTO METACUSTO (CDFILIAL, CDSERVFILI, NRTIPOCUSTO, "
                                   "VRMETA) VALUES (?, '00001', 1, 1000)"),
                    {longBranch});
    // Again a code that would turn into another when cut: 011 would read 01, a group that exists.
    database().exec(QStringLiteral("INSERT INTO AUTORIZGRUPO (CDAUTORIZ, CDGRUPOPER, NRORDEM) "
                                   "VALUES ('LRCD', '011', 0)"));

    // Shared by Exec_Relatorio and Verif_RestricaoCusto: the whole of the current month, from its
    // first day to its last, for central 0100.
    const QList<Variant> report = {
        text("T"), text("T"),     date(thisMonth()), date(lastDay(thisMonth())),
        text("S"), text("ADMIN"), integer(1),        text("0100")};
    struct Case
    {
        const char *name;
        QString object;
        QString method;
        QList<Variant> args;
        int element; // of the result array; -1: the payload is the packet
        // All the pairs must match for a row to count as found, so one pair is enough for a whole
        // branch and two pick a single service.
        QList<QPair<QString, QString>> key; // the row's fields and values
        QString field;
        std::optional<QString> expected; // none: the row is left out
        // Text that begins the log line, made of the table and the key values joined by a slash,
        // such as SERVFILI 0001/000011.
        QString warning; // the table and key the log names
    };
    const QString branchService = QStringLiteral("0001/00001");
    // Finds the ordinary row, which must be present with its names cut. longKey below describes
    // the row that must be absent.
    const QList<QPair<QString, QString>> menuKey = {{QStringLiteral("CDFILIAL"), "0001"},
                                                    {QStringLiteral("CDSERVFILI"), "00001"}};
    const QList<QPair<QString, QString>> longKey = {{QStringLiteral("CDFILIAL"), "0001"},
                                                    {QStringLiteral("CDSERVFILI"), longService}};
    // The expected lengths belong to the packet, not to the column: the same branch name is cut to
    // 30 characters in getPesqServ and to 50 in the report. Those are two different warnings, and
    // each is looked for on its own.
    const Case cases[] = {
        {"service row: branch name",
         releaseObject,
         QStringLiteral("getPesqServ"),
         {text("T"), text("0100")},
         -1,
         menuKey,
         QStringLiteral("NMFILIAL"),
         branchName.left(30),
         QStringLiteral("FILIAL 0001")},
        {"service row: service name",
         releaseObject,
         QStringLiteral("getPesqServ"),
         {text("T"), text("0100")},
         -1,
         menuKey,
         QStringLiteral("NMSERVICO"),
         serviceName.left(40),
         QStringLiteral("SERVFILI ") + branchService},
        {"service row: service code",
         releaseObject,
         QStringLiteral("getPesqServ"),
         {text("T"), text("0100")},
         -1,
         longKey,
         QStringLiteral("CDSERVFILI"),
         std::nullopt,
         QStringLiteral("SERVFILI 0001/") + longService},
        {"report row: branch name", releaseObject, QStringLiteral("Exec_Relatorio"), report, -1,
         menuKey, QStringLiteral("NMFILIAL"), branchName.left(50), QStringLiteral("FILIAL 0001")},
        {"report row: central name", releaseObject, QStringLiteral("Exec_Relatorio"), report, -1,
         menuKey, QStringLiteral("NMCENTRAL"), centralName.left(50), QStringLiteral("FILIAL 0100")},
        {"report row: service name", releaseObject, QStringLiteral("Exec_Relatorio"), report, -1,
         menuKey, QStringLiteral("NMSERVICO"), serviceName.left(50),
         QStringLiteral("SERVFILI ") + branchService},
        {"report row: service code", releaseObject, QStringLiteral("Exec_Relatorio"), report, -1,
         longKey, QStringLiteral("CDSERVFILI"), std::nullopt,
         QStringLiteral("SERVFILI 0001/") + longService},
        {"cleared-service row: service code", releaseObject, QStringLiteral("Verif_RestricaoCusto"),
         report, 1, longKey, QStringLiteral("CDSERVFILI"), std::nullopt,
         QStringLiteral("SERVFILI 0001/") + longService},
        {"service row: branch code",
         releaseObject,
         QStringLiteral("getPesqServ"),
         {text("T"), text("0100")},
         -1,
         {{QStringLiteral("CDFILIAL"), longBranch}},
         QStringLiteral("CDFILIAL"),
         std::nullopt,
         QStringLiteral("FILIAL ") + longBranch},
        {"report row: branch code",
         releaseObject,
         QStringLiteral("Exec_Relatorio"),
         report,
         -1,
         {{QStringLiteral("CDFILIAL"), longBranch}},
         QStringLiteral("CDFILIAL"),
         std::nullopt,
         QStringLiteral("FILIAL ") + longBranch},
        {"cleared-service row: branch code",
         releaseObject,
         QStringLiteral("Verif_RestricaoCusto"),
         report,
         1,
         {{QStringLiteral("CDFILIAL"), longBranch}},
         QStringLiteral("CDFILIAL"),
         std::nullopt,
         QStringLiteral("FILIAL ") + longBranch},
        {"operator-group row: group code",
         releaseObject,
         QStringLiteral("getAutorizacao"),
         {text("LRCD")},
         -1,
         {{QStringLiteral("CDGRUPOPER"), QStringLiteral("011")}},
         QStringLiteral("CDGRUPOPER"),
         std::nullopt,
         QStringLiteral("AUTORIZGRUPO LRCD/011")},
        {"cost-type row: name",
         costObject,
         QStringLiteral("getTiposCusto"),
         {},
         -1,
         {{QStringLiteral("NRTIPOCUSTO"), QStringLiteral("1")}},
         QStringLiteral("NMTIPOCUSTO"),
         costName.left(50),
         QStringLiteral("TIPOCUSTO 1")},
    };
    const QString token = loginAs(QStringLiteral("ADMIN"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const HttpAnswer answer = client().call(token, c.object, c.method, c.args);
        ASSERT_EQ(answer.status, 200) << describe(answer).toStdString();
        // The HTTP status tells that the call was carried; this code tells that the method itself
        // succeeded. Both must hold, because a long text must not turn the call into an error.
        ASSERT_EQ(resultCode(answer), 0) << resultMessage(answer).toStdString();
        const Variant result = payload(answer);
        // Most methods here return the packet directly. Verif_RestricaoCusto returns an array, and
        // its rows are in element 1.
        const DataPacket rows =
            c.element < 0 ? result.toPacket() : result.toArray().value(c.element).toPacket();
        EXPECT_GT(rows.rowCount(), 0) << "the other rows are answered";
        int found = -1;
        // Stops at the first matching row; found stays -1 when there is none, which is the result
        // wanted for the long codes.
        for (int row = 0; row < rows.rowCount() && found < 0; ++row) {
            bool matches = true;
            for (const auto &[field, value] : c.key)
                matches = matches && cellText(rows, row, field) == value;
            if (matches)
                found = row;
        }
        // A cut name must be in a row that is still there, while a long code must have taken its
        // row with it.
        if (c.expected) {
            ASSERT_GE(found, 0);
            EXPECT_EQ(cellText(rows, found, c.field), *c.expected);
        } else {
            EXPECT_LT(found, 0) << "a code cut to its field would name another row";
        }
        // Once, however many calls and rows read it.
        const QString warning = QStringLiteral("%1: %2 is longer than the packet's %3 characters")
                                    .arg(c.warning, c.field)
                                    .arg(rows.field(rows.fieldIndex(c.field)).size);
        // The size is read from the packet that was just received, so the expected text follows
        // the field's definition. Several cases repeat the same call before this line, and the
        // count must still be 1, not one per call.
        EXPECT_EQ(occurrences(server().serverLog(), warning), 1)
            << server().serverLog().toStdString();
    }
}
