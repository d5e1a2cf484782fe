/*
 * Runs the queries held by a TfrmLiberaCardProd screen straight against a local database and
 * checks the rows they give, without going through the screen's own handlers. The fixture fills
 * the database first and then makes the screen, which both stay in place for one test. A test
 * opens a query, or sets its parameters and reopens it through reopen, then turns the result into
 * plain strings with rowsOf to compare content and order together. One test compares statement
 * texts instead of rows.
 */
#include "GuiTestFixture.h"
#include "LocalDatabase.h"

#include "release_screen/Cli_cdp31400.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"

#include "data/QueryDialect.h"
#include "data/TADOIBQuery.h"

#include <QRegularExpression>

#include <memory>
#include <utility>

namespace {

// Rows beside the local database's own that tell each clause of the screen's queries apart: a
// central written last that sorts first, branches of a second central out of order, a branch
// without a central code and one whose code names no row, a second general parameter written
// first, and operators in other groups.
const char *const kRows[] = {
    "INSERT INTO FILIAL VALUES ('0007', 'Filial Sete', 'N', '0004')",
    "INSERT INTO FILIAL VALUES ('0005', 'Filial Cinco', 'N', '0004')",
    "INSERT INTO FILIAL VALUES ('0006', 'Filial Seis', 'N', NULL)",
    "INSERT INTO FILIAL VALUES ('0008', 'Filial Órfã', 'N', '0999')",
    "INSERT INTO FILIAL VALUES ('0000', 'Central Leste', 'S', NULL)",
    "DELETE FROM PARAMGERAL",
    "INSERT INTO PARAMGERAL VALUES ('0002', 'N')",
    "INSERT INTO PARAMGERAL VALUES ('0001', 'S')",
    "INSERT INTO OPERGRUPOP VALUES ('03', 'SUP')",
    "INSERT INTO OPERGRUPOP VALUES ('02', 'PLAN')",
};

class LocalQueries : public GuiTestFixture
{
protected:
    // The base fixture comes first, then the data, then the screen. A failed assertion here makes
    // GoogleTest skip the test body but still run TearDown.
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        database = std::make_unique<LocalDatabase>();
        ASSERT_TRUE(database->isValid());
        // The array order counts: PARAMGERAL is emptied before its two rows go in, so exactly
        // those two are there for the test of the general parameter.
        for (const char *statement : kRows)
            ASSERT_TRUE(database->exec(QString::fromUtf8(statement))) << statement;
        screen = new TfrmLiberaCardProd;
    }

    // Undoes SetUp in reverse, so the screen and its queries are gone before the database they run
    // on. If SetUp stopped early, screen is still null and deleting it does nothing.
    void TearDown() override
    {
        delete screen;
        database.reset();
        GuiTestFixture::TearDown();
    }

    // Every row of a query, its fields joined by '|'.
    static QStringList rowsOf(TADOIBQuery &query, const QStringList &fields)
    {
        // Rewinds first, so the result doesn't depend on where the cursor stood, and leaves the
        // query at its end. An empty result gives an empty list.
        QStringList rows;
        query.First();
        while (!query.Eof()) {
            QStringList values;
            for (const QString &field : fields)
                values << query.FieldByName(field).AsString();
            rows << values.join(QLatin1Char('|'));
            query.Next();
        }
        return rows;
    }

    // Opens the query afresh with its parameters set by name.
    static void reopen(TADOIBQuery &query, const QList<std::pair<QString, QString>> &params)
    {
        // Closed before the parameters change, so that each case reads the rows for its own values
        // and not those of the case before.
        query.Close();
        for (const auto &[name, value] : params)
            query.ParamByName(name).AsString = value;
        query.Open();
    }

    std::unique_ptr<LocalDatabase> database;
    TfrmLiberaCardProd *screen = nullptr;
};

// A dialect with a text of its own says what the general one says, so every database answers
// alike; the others fall back to the general text.
TEST_F(LocalQueries, EveryDialectRunsTheGeneralText)
{
    // The three flags say whether the query carries a text of its own for that dialect; without
    // one the dialect's list must be empty. The params are compared in order as well as by name.
    struct Case
    {
        TADOIBQuery *query;
        bool ownIb, ownOracle, ownMsSql;
        QStringList params;
    };
    const Case cases[] = {
        {screen->qryCentral, false, false, false, {}},
        {screen->qryAgregadas, true, true, true, {QStringLiteral("P_CDFILIAL")}},
        {screen->qryPesqCentral, false, false, false, {QStringLiteral("P_CDFILIAL")}},
        {screen->qryParamGeral, false, false, false, {}},
        {screen->qryGrupOper,
         false,
         true,
         true,
         {QStringLiteral("P_CDGRUPOPER"), QStringLiteral("P_CDOPERADOR")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query->objectName().toStdString());
        const QStringList general = c.query->SQL();
        ASSERT_FALSE(general.isEmpty());
        EXPECT_EQ(c.query->SQL_IB(), c.ownIb ? general : QStringList());
        EXPECT_EQ(c.query->SQL_ORACLE(), c.ownOracle ? general : QStringList());
        EXPECT_EQ(c.query->SQL_MSSQL(), c.ownMsSql ? general : QStringList());
        EXPECT_EQ(c.query->paramNames(), c.params);
        for (const QueryDialect dialect : {QueryDialect::General, QueryDialect::InterBase,
                                           QueryDialect::Oracle, QueryDialect::MsSql}) {
            // The chosen statement comes back as one string while SQL() is a list of lines, so it
            // is split at line ends, with or without a carriage return, before the two are
            // compared.
            const QString text = chooseStatementText(dialect, c.query->SQL(), c.query->SQL_IB(),
                                                     c.query->SQL_ORACLE(), c.query->SQL_MSSQL());
            EXPECT_EQ(text.split(QRegularExpression(QStringLiteral("\r?\n"))), general)
                << "dialect " << int(dialect);
        }
        // The local database is SQLite: the general text runs.
        EXPECT_EQ(c.query->statementText().split(QRegularExpression(QStringLiteral("\r?\n"))),
                  general);
    }
}

// The order can't come from insertion: 0000 is written after the local database's own centrals and
// must still come first. 0005 to 0008 are marked 'N' and must stay out.
TEST_F(LocalQueries, CentralsAreTheBranchesMarkedAsCentralInCodeOrder)
{
    screen->qryCentral->Open();
    EXPECT_EQ(
        rowsOf(*screen->qryCentral, {"CDFILIAL", "NMFILIAL"}),
        (QStringList {QStringLiteral("0000|Central Leste"), QStringLiteral("0001|Central Norte"),
                      QStringLiteral("0004|Central Sul")}));
}

// Branch 0007 is inserted before 0005 yet must follow it. Digits sort before letters, so ab01
// comes after 0003.
TEST_F(LocalQueries, BranchesOfACentralAreItsOwnInCodeOrder)
{
    struct Case
    {
        const char *central;
        QStringList rows;
    };
    const Case cases[] = {
        {"0001",
         {QStringLiteral("0002|Filial Dois"), QStringLiteral("0003|Filial Três"),
          QStringLiteral("ab01|Filial Letras")}},
        {"0004", {QStringLiteral("0005|Filial Cinco"), QStringLiteral("0007|Filial Sete")}},
        {"0000", {}}, // a central without branches
        {"0002", {}}, // a branch is no central
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.central);
        reopen(*screen->qryAgregadas, {{QStringLiteral("P_CDFILIAL"), QLatin1String(c.central)}});
        EXPECT_EQ(rowsOf(*screen->qryAgregadas, {"CDFILIAL", "NMFILIAL"}), c.rows);
        EXPECT_EQ(screen->qryAgregadas->IsEmpty(), c.rows.isEmpty());
    }
}

// The query must give a row only when the branch has a central code and that code has its own
// FILIAL row. Branch 0005 leads to 0004 and its name, Central Sul, while 0008 points to 0999,
// which has no row, and gives nothing.
TEST_F(LocalQueries, CentralOfABranchIsFoundOnlyWhenItNamesABranchRow)
{
    struct Case
    {
        const char *branch;
        QString expected; // empty: no row
    };
    const Case cases[] = {
        {"0002", QStringLiteral("0001|Central Norte")},
        {"0005", QStringLiteral("0004|Central Sul")},
        {"0006", QString()}, // no central code
        {"0008", QString()}, // central code without its row
        {"0001", QString()}, // a central itself
        {"9999", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.branch);
        reopen(*screen->qryPesqCentral, {{QStringLiteral("P_CDFILIAL"), QLatin1String(c.branch)}});
        EXPECT_EQ(screen->qryPesqCentral->IsEmpty(), c.expected.isEmpty());
        EXPECT_EQ(rowsOf(*screen->qryPesqCentral, {"CDFILCENTPME", "NMFILIAL"}),
                  c.expected.isEmpty() ? QStringList() : QStringList {c.expected});
        if (c.expected.isEmpty()) {
            // The field must read as empty on an empty result. The cases with a row run first, so
            // a value kept from 0005 would show up at 0006.
            EXPECT_TRUE(screen->qryPesqCentralCDFILCENTPME->AsString().isEmpty());
        }
    }
}

TEST_F(LocalQueries, GeneralParameterAndGroupMembershipAreRead)
{
    screen->qryParamGeral->Open();
    // One row is expected although the table holds two: the 'S' of 0001, not the 'N' of 0002,
    // which was written first.
    EXPECT_EQ(rowsOf(*screen->qryParamGeral, {"IDUTCARDPADR"}), QStringList {QStringLiteral("S")});

    struct Case
    {
        const char *group;
        const char *operatorCode;
        bool member;
    };
    // The false cases use codes that do exist elsewhere: PLAN belongs to 02 and ANA to 01. A query
    // that filtered on just one of its two parameters would find a row for them.
    const Case cases[] = {{"01", "ANA", true},   {"03", "SUP", true},  {"02", "PLAN", true},
                          {"01", "PLAN", false}, {"03", "ANA", false}, {"99", "ANA", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.group) + " " + c.operatorCode);
        reopen(*screen->qryGrupOper,
               {{QStringLiteral("P_CDGRUPOPER"), QLatin1String(c.group)},
                {QStringLiteral("P_CDOPERADOR"), QLatin1String(c.operatorCode)}});
        EXPECT_EQ(rowsOf(*screen->qryGrupOper, {"CDGRUPOPER", "CDOPERADOR"}),
                  c.member ? QStringList {QStringLiteral("%1|%2").arg(
                      QLatin1String(c.group), QLatin1String(c.operatorCode))}
                           : QStringList());
        // Read after rowsOf has walked past the last row: the field must still hold the single
        // member's code, or be empty when there was no row.
        EXPECT_EQ(screen->qryGrupOperCDOPERADOR->AsString(),
                  c.member ? QLatin1String(c.operatorCode) : QString());
    }
}

} // namespace
