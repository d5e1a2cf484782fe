/*
 * Checks the queries that the release screen runs on its local database: first the statement
 * texts, then the rows that come back. The fixture builds a screen that these tests never show,
 * and they reach straight into its query objects. A row test sets the parameters, opens the query
 * and compares the result with rows read by direct SQL or with literal values. Rows are compared
 * as strings whose fields are joined by '|'. A query that runs in a loop is closed before its
 * parameters change.
 */
#include "ReleaseScreenFixture.h"

#include "release_screen/Cli_cdp31400.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"

#include "data/QueryDialect.h"
#include "data/TADOIBQuery.h"

#include <QRegularExpression>

namespace {

class LocalQueries : public ReleaseScreenTest
{
protected:
    void SetUp() override
    {
        ReleaseScreenTest::SetUp();
        screen = new TfrmLiberaCardProd;
    }

    // Every row of a query, its fields joined by '|'.
    static QStringList rowsOf(TADOIBQuery &query, const QStringList &fields)
    {
        QStringList rows;
        // Rewinds first, so the result does not depend on where the cursor stood; afterwards the
        // query is left at its end. An empty query gives an empty list, because Eof holds at once.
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

    // Gives rows from direct SQL the same form as rowsOf, so {"0100", "CENTRAL NORTE"} becomes
    // 0100|CENTRAL NORTE and both sides compare as string lists. The SELECT must name its fields
    // in the order given to rowsOf.
    static QStringList joined(const QList<QStringList> &rows)
    {
        QStringList result;
        for (const QStringList &row : rows)
            result << row.join(QLatin1Char('|'));
        return result;
    }

    TfrmLiberaCardProd *screen = nullptr;
};

// Expected statement, one entry per line. The comparison is exact, so the three leading spaces and
// the trailing commas count too.
const QStringList agregadasText = {QStringLiteral("SELECT"),
                                   QStringLiteral("   CDFILIAL,"),
                                   QStringLiteral("   NMFILIAL"),
                                   QStringLiteral("FROM"),
                                   QStringLiteral("   FILIAL"),
                                   QStringLiteral("WHERE"),
                                   QStringLiteral("   CDFILCENTPME = :P_CDFILIAL"),
                                   QStringLiteral("ORDER BY"),
                                   QStringLiteral("   CDFILIAL")};
const QStringList grupOperText = {QStringLiteral("SELECT"),
                                  QStringLiteral("   CDGRUPOPER,"),
                                  QStringLiteral("   CDOPERADOR"),
                                  QStringLiteral("FROM"),
                                  QStringLiteral("   OPERGRUPOP"),
                                  QStringLiteral("WHERE"),
                                  QStringLiteral("   CDGRUPOPER = :P_CDGRUPOPER AND"),
                                  QStringLiteral("   CDOPERADOR = :P_CDOPERADOR")};

// The text each dialect runs: its own when the query has one, else the general one.
TEST_F(LocalQueries, EachDialectRunsTheQuerysText)
{
    const QStringList centralText = {QStringLiteral("SELECT"),
                                     QStringLiteral("   CDFILIAL,"),
                                     QStringLiteral("   NMFILIAL"),
                                     QStringLiteral("FROM"),
                                     QStringLiteral("   FILIAL"),
                                     QStringLiteral("WHERE"),
                                     QStringLiteral("   IDFILCENTPME = 'S'"),
                                     QStringLiteral("ORDER BY"),
                                     QStringLiteral("   CDFILIAL")};
    // FILIAL is joined to itself: F is the branch asked for, FF the row of its central. This is an
    // inner join, so a branch without a central code, or with a code that has no row, yields
    // nothing.
    const QStringList pesqCentralText = {QStringLiteral("SELECT"),
                                         QStringLiteral("   F.CDFILCENTPME,"),
                                         QStringLiteral("   FF.NMFILIAL"),
                                         QStringLiteral("FROM"),
                                         QStringLiteral("   FILIAL F,"),
                                         QStringLiteral("   FILIAL FF"),
                                         QStringLiteral("WHERE"),
                                         QStringLiteral("   F.CDFILIAL = :P_CDFILIAL AND"),
                                         QStringLiteral("   F.CDFILCENTPME = FF.CDFILIAL")};
    const QStringList paramGeralText = {
        QStringLiteral("SELECT"), QStringLiteral("   IDUTCARDPADR"),
        QStringLiteral("FROM"),   QStringLiteral("   PARAMGERAL"),
        QStringLiteral("WHERE"),  QStringLiteral("   CDPARGERAL = '0001'")};
    struct Case
    {
        TADOIBQuery *query;
        QStringList general;
        // Which dialects have a text of their own (the same as the general one here).
        bool ownIb, ownOracle, ownMsSql;
        QStringList params;
    };
    const Case cases[] = {
        {screen->qryCentral, centralText, false, false, false, {}},
        {screen->qryAgregadas, agregadasText, true, true, true, {QStringLiteral("P_CDFILIAL")}},
        {screen->qryPesqCentral,
         pesqCentralText,
         false,
         false,
         false,
         {QStringLiteral("P_CDFILIAL")}},
        {screen->qryParamGeral, paramGeralText, false, false, false, {}},
        {screen->qryGrupOper,
         grupOperText,
         false,
         true,
         true,
         {QStringLiteral("P_CDGRUPOPER"), QStringLiteral("P_CDOPERADOR")}},
    };
    const QString joinedLines = QStringLiteral("\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query->objectName().toStdString());
        EXPECT_EQ(c.query->SQL(), c.general);
        // Without a text of its own the dialect's list must be empty, not a copy of the general
        // one, so that the choice below falls back.
        EXPECT_EQ(c.query->SQL_IB(), c.ownIb ? c.general : QStringList());
        EXPECT_EQ(c.query->SQL_ORACLE(), c.ownOracle ? c.general : QStringList());
        EXPECT_EQ(c.query->SQL_MSSQL(), c.ownMsSql ? c.general : QStringList());
        EXPECT_EQ(c.query->paramNames(), c.params);
        // For qryGrupOper, InterBase has no text of its own and gets the general one, while Oracle
        // and MsSql have theirs. As the texts are equal, this proves what would run, not which
        // list it was taken from.
        for (const QueryDialect dialect : {QueryDialect::General, QueryDialect::InterBase,
                                           QueryDialect::Oracle, QueryDialect::MsSql}) {
            const QString text = chooseStatementText(dialect, c.query->SQL(), c.query->SQL_IB(),
                                                     c.query->SQL_ORACLE(), c.query->SQL_MSSQL());
            // The chosen text is one string, so it is split back into lines, with or without a
            // carriage return. A trailing line break would give an extra empty entry and fail the
            // comparison.
            EXPECT_EQ(text.split(QRegularExpression(QStringLiteral("\r?\n"))), c.general)
                << "dialect " << int(dialect);
        }
        // The local demo database is SQLite: the general text runs.
        EXPECT_EQ(c.query->statementText().split(QRegularExpression(QStringLiteral("\r?\n"))),
                  c.general);
    }
}

TEST_F(LocalQueries, CentralsAndTheirBranchesComeFromTheLocalTables)
{
    screen->qryCentral->Open();
    const QStringList centrals = rowsOf(*screen->qryCentral, {"CDFILIAL", "NMFILIAL"});
    // Compared as ordered lists, so the sequence by CDFILIAL is checked as well as the content.
    EXPECT_EQ(centrals,
              joined(selectRows(
                  QStringLiteral("SELECT CDFILIAL, NMFILIAL FROM FILIAL WHERE IDFILCENTPME = 'S' "
                                 "ORDER BY CDFILIAL"))));
    // A fixed row is named too: two empty lists would be equal and prove nothing.
    EXPECT_TRUE(centrals.contains(QStringLiteral("0100|CENTRAL NORTE")));
    EXPECT_FALSE(centrals.join(QLatin1Char(',')).contains(QStringLiteral("0001|")))
        << "a branch is no central";

    for (const QString &central :
         {QStringLiteral("0100"), QStringLiteral("0200"), ExtraData::emptyCentral}) {
        SCOPED_TRACE(central.toStdString());
        // From the second round on the query is still open with the central before, so it is
        // closed before the parameter changes and then opened again.
        screen->qryAgregadas->Close();
        screen->qryAgregadas->ParamByName(QStringLiteral("P_CDFILIAL")).AsString = central;
        screen->qryAgregadas->Open();
        const QStringList expected = joined(selectRows(
            QStringLiteral("SELECT CDFILIAL, NMFILIAL FROM FILIAL WHERE CDFILCENTPME = ? ORDER "
                           "BY CDFILIAL"),
            {central}));
        EXPECT_EQ(rowsOf(*screen->qryAgregadas, {"CDFILIAL", "NMFILIAL"}), expected);
        // Works both ways: 0100 and 0200 must have rows, and only the empty central may have none.
        EXPECT_EQ(screen->qryAgregadas->IsEmpty(), central == ExtraData::emptyCentral);
    }
}

TEST_F(LocalQueries, CentralOfABranchIsFoundOnlyWhenItNamesABranchRow)
{
    struct Case
    {
        QString branch;
        QString expected; // empty: no row
    };
    // 0001 and 0005 lead to different centrals, which shows that the parameter takes effect. The
    // other codes miss for different reasons, and the query answers them alike with no row.
    const Case cases[] = {
        {QStringLiteral("0001"), QStringLiteral("0100|CENTRAL NORTE")},
        {QStringLiteral("0005"), QStringLiteral("0200|CENTRAL SUL")},
        {QStringLiteral("0008"), QString()}, // no central code
        {ExtraData::orphanBranch, QString()}, // central code without its row
        {QStringLiteral("0100"), QString()}, // a central itself
        {QStringLiteral("9999"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.branch.toStdString());
        screen->qryPesqCentral->Close();
        screen->qryPesqCentral->ParamByName(QStringLiteral("P_CDFILIAL")).AsString = c.branch;
        screen->qryPesqCentral->Open();
        EXPECT_EQ(screen->qryPesqCentral->IsEmpty(), c.expected.isEmpty());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(rowsOf(*screen->qryPesqCentral, {"CDFILCENTPME", "NMFILIAL"}),
                      QStringList {c.expected});
        } else {
            // With no row the field must still be readable and give an empty string, so a caller
            // can read it without asking IsEmpty first.
            EXPECT_TRUE(screen->qryPesqCentralCDFILCENTPME->AsString().isEmpty());
        }
    }
}

TEST_F(LocalQueries, GeneralParameterAndGroupMembershipAreRead)
{
    screen->qryParamGeral->Open();
    EXPECT_EQ(screen->qryParamGeralIDUTCARDPADR->AsString(), QStringLiteral("S"));

    struct Case
    {
        const char *group;
        const char *operatorCode;
        bool member;
    };
    // The misses change one key at a time: 01 exists with ADMIN but not with PLAN, and ADMIN
    // exists in 01 but not in 99. Ignoring either parameter would therefore let a wrong row
    // through.
    const Case cases[] = {
        {"01", "ADMIN", true}, {"03", "SUP", true}, {"01", "PLAN", false}, {"99", "ADMIN", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operatorCode);
        screen->qryGrupOper->Close();
        screen->qryGrupOper->ParamByName(QStringLiteral("P_CDGRUPOPER")).AsString =
            QString::fromLatin1(c.group);
        screen->qryGrupOper->ParamByName(QStringLiteral("P_CDOPERADOR")).AsString =
            QString::fromLatin1(c.operatorCode);
        screen->qryGrupOper->Open();
        EXPECT_EQ(screen->qryGrupOperCDOPERADOR->AsString(),
                  c.member ? QString::fromLatin1(c.operatorCode) : QString());
        EXPECT_EQ(screen->qryGrupOperCDGRUPOPER->AsString(),
                  c.member ? QString::fromLatin1(c.group) : QString());
    }
}

} // namespace
