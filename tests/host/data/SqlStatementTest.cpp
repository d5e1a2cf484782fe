/*
 * Checks what SqlStatement::parse makes of a text: whether it is one single SELECT, which named
 * parameters it holds and how it reads with each replaced by a question mark. A table of
 * statements feeds one parameterised test, and a separate test covers the list of distinct names.
 * The texts are only parsed, not run, so their tables need not exist.
 */
#include "data/SqlStatement.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct StatementCase
{
    const char *text;
    bool singleSelect;
    // nullptr where the rewritten text is not compared, as in the refused statements.
    const char *positional;
    // One entry for each placeholder in the order of the text, repeats included, so that values
    // can be bound by position: two uses of :X give X twice.
    QStringList parameters;
};

// Names the case in the test's name.
void PrintTo(const StatementCase &c, std::ostream *os)
{
    *os << c.text;
}

class SqlStatementParse : public ::testing::TestWithParam<StatementCase>
{
};

TEST_P(SqlStatementParse, FindsParametersAndRefusesAnythingButOneSelect)
{
    const StatementCase &c = GetParam();
    const SqlStatement statement = SqlStatement::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(statement.singleSelect, c.singleSelect) << c.text;
    // A refusal reason must be present exactly when the text is not a single SELECT.
    EXPECT_EQ(statement.refusal.isEmpty(), c.singleSelect) << c.text;
    if (c.positional) {
        EXPECT_EQ(statement.positionalText, QString::fromUtf8(c.positional));
    }
    EXPECT_EQ(statement.parameterOrder, c.parameters) << c.text;
}

// A colon starts no parameter inside quotes, after a doubled quote ('it''s :A'), in a :: cast or
// in a comment. One closing semicolon with blanks after it is accepted, a second one is not.
// SELECTX shows that the whole first word counts, and the WITH row that a leading query does not
// excuse a DELETE. Parameters are listed for a refused text too, as in the update row.
INSTANTIATE_TEST_SUITE_P(
    Texts, SqlStatementParse,
    ::testing::Values(
        StatementCase {"SELECT A FROM T WHERE B = :P_B AND C = :P_C",
                       true,
                       "SELECT A FROM T WHERE B = ? AND C = ?",
                       {"P_B", "P_C"}},
        StatementCase {"select a from t where b = :X or c = :X",
                       true,
                       "select a from t where b = ? or c = ?",
                       {"X", "X"}},
        StatementCase {"SELECT ':NOTPARAM', \"col:x\" FROM T",
                       true,
                       "SELECT ':NOTPARAM', \"col:x\" FROM T",
                       {}},
        StatementCase {"SELECT 'it''s :A' FROM T WHERE X = :B",
                       true,
                       "SELECT 'it''s :A' FROM T WHERE X = ?",
                       {"B"}},
        StatementCase {"SELECT A::text FROM T", true, "SELECT A::text FROM T", {}},
        StatementCase {"  -- leading comment\n/* block */ SELECT 1", true, nullptr, {}},
        StatementCase {"SELECT ';' FROM T;  ", true, nullptr, {}},
        StatementCase {"SELECT 1 -- :P in a comment", true, "SELECT 1 -- :P in a comment", {}},
        StatementCase {"DELETE FROM FILIAL", false, nullptr, {}},
        StatementCase {"update FILIAL set NMFILIAL = :N", false, nullptr, {"N"}},
        StatementCase {"INSERT INTO T VALUES (1)", false, nullptr, {}},
        StatementCase {"WITH X AS (SELECT 1) DELETE FROM T", false, nullptr, {}},
        StatementCase {"-- SELECT\nDROP TABLE T", false, nullptr, {}},
        StatementCase {"SELECT 1; DELETE FROM T", false, nullptr, {}},
        StatementCase {"SELECT 1;; ", false, nullptr, {}},
        StatementCase {"SELECTX FROM T", false, nullptr, {}},
        StatementCase {"", false, nullptr, {}}));

TEST(SqlStatementNames, AreDistinctInOrderOfFirstUse)
{
    const SqlStatement statement =
        SqlStatement::parse(QStringLiteral("SELECT 1 WHERE :B = :A AND :b = :C"));
    // Four placeholders give three names: :b is the same name as :B, and the spelling of the first
    // use is kept.
    EXPECT_EQ(statement.parameterNames(),
              (QStringList {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}));
}

} // namespace
