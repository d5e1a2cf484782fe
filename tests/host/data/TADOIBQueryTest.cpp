/*
 * Runs TADOIBQuery against the rows of LocalDatabase and checks the whole path from statement text
 * to displayed data. The fixture creates a fresh database for each test; a query then gets its
 * text, parameters and sometimes declared fields, is opened, and is read through its cursor or
 * through a TQueryDataSource. Other tests cover refused statements, error messages and the
 * read-only connection beneath. Where nothing may have changed, the rows are counted over
 * LocalDatabase's own connection.
 */
#include "LocalDatabase.h"

#include "GuiTestFixture.h"
#include "data/ReadOnlyConnection.h"
#include "data/TADOIBQuery.h"
#include "data/TQueryDataSource.h"
#include "data/dtmDBGeral.h"
#include "errors/HostError.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"

#include <QAbstractItemModel>
#include <QSqlError>
#include <QSqlQuery>

namespace {

QStringList lines(std::initializer_list<const char *> texts)
{
    QStringList result;
    for (const char *text : texts)
        result << QString::fromUtf8(text);
    return result;
}

class TADOIBQueryTest : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        GuiTestFixture::SetUp();
        m_db = std::make_unique<LocalDatabase>();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-filled database.
        ASSERT_TRUE(m_db->isValid());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the database goes, resetting dtmDBGeral, before the base
        // fixture is taken down.
        m_db.reset();
        GuiTestFixture::TearDown();
    }

    // Gives the same text to all four dialects, so the result does not depend on which one is
    // chosen. The statement lists the branches that belong to the central given in P_CDFILIAL.
    static void setAgregadas(TADOIBQuery &query)
    {
        const QStringList text =
            lines({"SELECT", "   CDFILIAL,", "   NMFILIAL", "FROM", "   FILIAL", "WHERE",
                   "   CDFILCENTPME = :P_CDFILIAL", "ORDER BY", "   CDFILIAL"});
        query.setSQL(text);
        query.setSQL_IB(text);
        query.setSQL_ORACLE(text);
        query.setSQL_MSSQL(text);
    }

    // Reads one column from the first row to the last and leaves the cursor at the end, so a
    // caller that needs a certain row must move there again. An empty result gives an empty list.
    static QStringList column(TADOIBQuery &query, const QString &field)
    {
        QStringList values;
        for (query.First(); !query.Eof(); query.Next())
            values << query.FieldByName(field).AsString();
        return values;
    }

    std::unique_ptr<LocalDatabase> m_db;
};

TEST_F(TADOIBQueryTest, BindsParametersAsText)
{
    struct Case
    {
        QString central;
        QStringList codes;
    };
    // Branches 0002, 0003 and ab01 name 0001 as their central, and digits sort before letters;
    // 0004 is a central that no branch names. The third value is compared as one plain string and
    // matches nothing, whereas pasted into the text it would turn the condition true for all five
    // branches. An empty value does not find the centrals either, whose own CDFILCENTPME is NULL.
    const Case cases[] = {
        {QStringLiteral("0001"), {"0002", "0003", "ab01"}},
        {QStringLiteral("0004"), {}},
        {QStringLiteral("0001' OR '1'='1"), {}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        TADOIBQuery query;
        setAgregadas(query);
        query.ParamByName(QStringLiteral("P_CDFILIAL")).AsString = c.central;
        query.Open();
        EXPECT_TRUE(query.Active());
        EXPECT_EQ(query.RecordCount(), c.codes.size()) << c.central.toStdString();
        EXPECT_EQ(query.IsEmpty(), c.codes.isEmpty());
        EXPECT_EQ(column(query, QStringLiteral("CDFILIAL")), c.codes) << c.central.toStdString();
    }
}

TEST_F(TADOIBQueryTest, ReopeningWithAnotherParameterReadsAgain)
{
    TADOIBQuery query;
    setAgregadas(query);
    // The lower-case name must reach the same parameter as P_CDFILIAL in the statement.
    query.setParam(QStringLiteral("p_cdfilial"), QStringLiteral("0004"));
    query.Open();
    EXPECT_TRUE(query.IsEmpty());
    query.Close();
    EXPECT_FALSE(query.Active());
    // The first run found nothing for 0004, so the three rows expected for 0001 can only come from
    // a second read.
    query.setParam(QStringLiteral("P_CDFILIAL"), QStringLiteral("0001"));
    query.Open();
    EXPECT_EQ(query.RecordCount(), 3);
}

TEST_F(TADOIBQueryTest, EmptyResultReadsEmptyText)
{
    TADOIBQuery query;
    query.setSQL(
        lines({"SELECT", "   CDGRUPOPER,", "   CDOPERADOR", "FROM", "   OPERGRUPOP", "WHERE",
               "   CDGRUPOPER = :P_CDGRUPOPER AND", "   CDOPERADOR = :P_CDOPERADOR"}));
    query.addStringField(QStringLiteral("CDGRUPOPER"), 2, QString(), 0, true);
    query.addStringField(QStringLiteral("CDOPERADOR"), 12, QString(), 0, true);
    struct Case
    {
        const char *group;
        const char *oper;
        const char *read;
    };
    // OPERGRUPOP holds the single row 01/ANA, and each of the other cases changes one half of that
    // key. With no row to stand on, the field must read as empty text instead of raising an error.
    const Case cases[] = {{"01", "ANA", "ANA"}, {"01", "BETO", ""}, {"02", "ANA", ""}};
    for (const Case &c : cases) {
        // On the first pass the query has not been opened yet, so Close must also work on a closed
        // query.
        query.Close();
        query.setParam(QStringLiteral("P_CDGRUPOPER"), QString::fromLatin1(c.group));
        query.setParam(QStringLiteral("P_CDOPERADOR"), QString::fromLatin1(c.oper));
        query.Open();
        EXPECT_EQ(query.IsEmpty(), *c.read == '\0') << c.group << c.oper;
        EXPECT_EQ(query.FieldByName(QStringLiteral("CDOPERADOR")).AsString(),
                  QString::fromLatin1(c.read))
            << c.group << c.oper;
    }
}

TEST_F(TADOIBQueryTest, LocateIsExactAndCaseSensitive)
{
    TADOIBQuery query;
    query.setSQL(lines({"SELECT CDFILIAL, NMFILIAL FROM FILIAL ORDER BY CDFILIAL"}));
    query.Open();
    struct Case
    {
        const char *code;
        bool found;
        const char *name;
    };
    // The misses are near ones: other case, a mere prefix, a trailing blank and an empty text.
    // Each would be found by a looser comparison.
    const Case cases[] = {
        {"0003", true, "Filial Três"}, {"ab01", true, "Filial Letras"}, {"AB01", false, nullptr},
        {"000", false, nullptr},       {"0003 ", false, nullptr},       {"", false, nullptr},
    };
    for (const Case &c : cases) {
        // An earlier hit has moved the cursor. Going back to row 0001 gives the check after a
        // failed search a known place to compare with.
        query.First();
        EXPECT_EQ(query.Locate(QStringLiteral("CDFILIAL"), QString::fromUtf8(c.code)), c.found)
            << c.code;
        if (c.found) {
            EXPECT_EQ(query.FieldByName(QStringLiteral("NMFILIAL")).AsString(),
                      QString::fromUtf8(c.name));
        } else {
            EXPECT_EQ(query.FieldByName(QStringLiteral("CDFILIAL")).AsString(),
                      QStringLiteral("0001")) // a failed search does not move
                << c.code;
        }
    }
}

TEST_F(TADOIBQueryTest, RefusesEverythingButASelectAndChangesNothing)
{
    // Looking at the first word alone would not do: one text starts with a valid SELECT and adds a
    // DELETE, one hides its verb behind a comment that says SELECT, and one opens with WITH. The
    // empty text is refused as well.
    const char *const texts[] = {
        "DELETE FROM FILIAL",
        "update FILIAL set NMFILIAL = 'x'",
        "INSERT INTO FILIAL VALUES ('9', 'x', 'N', NULL)",
        "SELECT 1; DELETE FROM FILIAL",
        "-- SELECT\nDROP TABLE FILIAL",
        "WITH X AS (SELECT 1) DELETE FROM FILIAL",
        "",
    };
    for (const char *text : texts) {
        TADOIBQuery query;
        query.setSQL(QStringList {QString::fromUtf8(text)});
        EXPECT_THROW(query.Open(), EHostError) << text;
        EXPECT_FALSE(query.Active()) << text;
    }
    // All five branches of the schema must still be there, counted over the setup connection.
    EXPECT_EQ(m_db->rowCount(QStringLiteral("FILIAL")), 5);
}

TEST_F(TADOIBQueryTest, ReadsThroughAConnectionThatCannotWrite)
{
    // Goes past the statement check of TADOIBQuery straight to the connection, which must turn
    // down writes by itself.
    QSqlQuery write(dtmDBGeral::instance().readOnlyDatabase());
    EXPECT_FALSE(write.exec(QStringLiteral("DELETE FROM FILIAL")));
    EXPECT_FALSE(write.exec(QStringLiteral("CREATE TABLE X (A int)")));
    EXPECT_EQ(m_db->rowCount(QStringLiteral("FILIAL")), 5);
}

TEST_F(TADOIBQueryTest, UnknownParameterIsAClearError)
{
    TADOIBQuery query;
    query.setObjectName(QStringLiteral("qryAgregadas"));
    setAgregadas(query);
    // Caught by hand because the message has to name both the query object and the unknown
    // parameter. FAIL leaves the test at once if nothing is thrown.
    try {
        query.ParamByName(QStringLiteral("P_CDCENTRAL"));
        FAIL() << "no failure";
    } catch (const EHostError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("qryAgregadas")));
        EXPECT_TRUE(error.message().contains(QStringLiteral("P_CDCENTRAL")));
    }
}

TEST_F(TADOIBQueryTest, DatabaseErrorIsRaisedWithTheDriverText)
{
    TADOIBQuery query;
    query.setSQL(lines({"SELECT NADA FROM TABELA_INEXISTENTE"}));
    try {
        query.Open();
        FAIL() << "no failure";
    } catch (const EHostError &error) {
        // The missing table's name can only be in the message if the text of the database error
        // was passed on.
        EXPECT_TRUE(error.message().contains(QStringLiteral("TABELA_INEXISTENTE")))
            << error.message().toStdString();
        // Open raises the error without marking it as shown, so a handler further up can tell that
        // the user has not seen it.
        EXPECT_FALSE(error.alreadyShown());
    }
    EXPECT_FALSE(query.Active());
}

TEST_F(TADOIBQueryTest, DeclaredFieldsGiveLabelsAndWidthsToTheDataSource)
{
    TADOIBQuery query;
    query.setSQL(lines({"SELECT", "   CDFILIAL,", "   NMFILIAL", "FROM", "   FILIAL", "WHERE",
                        "   IDFILCENTPME = 'S'", "ORDER BY", "   CDFILIAL"}));
    // The sizes 4 and 30 match the columns of the schema. The display widths 6 and 50 are separate
    // values and are the ones that columnWidths returns below.
    query.addStringField(QStringLiteral("CDFILIAL"), 4, QStringLiteral("Código"), 6, true);
    query.addStringField(QStringLiteral("NMFILIAL"), 30, QStringLiteral("Nome"), 50);
    // Declared after the query it works on, so it is destroyed first.
    TQueryDataSource source(&query);
    EXPECT_FALSE(source.isOpen());
    source.open();
    ASSERT_TRUE(source.isOpen());
    // Only 0001 and 0004 are marked 'S'. Ordered by code, row 1 is therefore 0004, Central Sul.
    EXPECT_EQ(source.rowCount(), 2);
    QAbstractItemModel *model = source.model();
    ASSERT_EQ(model->columnCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
    EXPECT_EQ(source.columnWidths(), (QList<int> {6, 50}));
    EXPECT_EQ(source.fieldValue(1, QStringLiteral("NMFILIAL")).toString(),
              QStringLiteral("Central Sul"));
    EXPECT_EQ(source.columnOf(QStringLiteral("nmfilial")), 1);
    // The source and the query share one position: moving the source to row 1 makes the query's
    // own fields read 0004.
    source.setCurrentRow(1);
    EXPECT_EQ(query.FieldByName(QStringLiteral("CDFILIAL")).AsString(), QStringLiteral("0004"));
}

TEST_F(TADOIBQueryTest, StatementTextFollowsTheConnectionsDialect)
{
    TADOIBQuery query;
    // Each text returns its own label, so the value read tells which one ran. The other two also
    // name tables that this SQLite file does not have and would fail on opening.
    query.setSQL(lines({"SELECT 'geral' AS T"}));
    query.setSQL_IB(lines({"SELECT 'ib' AS T FROM RDB$DATABASE"}));
    query.setSQL_ORACLE(lines({"SELECT 'oracle' AS T FROM DUAL"}));
    // SQLite is none of the named dialects: the general text runs.
    EXPECT_EQ(query.statementText(), QStringLiteral("SELECT 'geral' AS T"));
    query.Open();
    EXPECT_EQ(query.FieldByName(QStringLiteral("T")).AsString(), QStringLiteral("geral"));
}

} // namespace
