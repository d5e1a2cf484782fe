/*
 * Checks how a driver name and a database text are mapped to a QueryDialect, and how a dialect
 * then selects the statement text to run. The first check is a parameterised test fed by a table
 * of connections; the second loops over its own table against one shared general text. No
 * connection is opened for either.
 */
#include "data/QueryDialect.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct DriverCase
{
    const char *driver;
    // For QODBC this is the connection string, where the real database family can be named.
    const char *database;
    QueryDialect expected;
};

// Names the case in the test's name.
void PrintTo(const DriverCase &c, std::ostream *os)
{
    *os << c.driver << ' ' << c.database;
}

class DialectForDriver : public ::testing::TestWithParam<DriverCase>
{
};

TEST_P(DialectForDriver, PicksTheFamilyOfTheConnection)
{
    const DriverCase &c = GetParam();
    EXPECT_EQ(dialectForDriver(QString::fromLatin1(c.driver), QString::fromLatin1(c.database)),
              c.expected)
        << c.driver << " " << c.database;
}

// The QODBC rows differ only in this text: a DRIVER= entry leads to its family, while a bare name
// such as MYDSN gives General. For QSQLITE the text must not count, so a file called "sql
// server.sqlite" stays General. The lower-case qibase row expects the driver's case not to matter.
INSTANTIATE_TEST_SUITE_P(
    Drivers, DialectForDriver,
    ::testing::Values(
        DriverCase {"QIBASE", "/data/local.fdb", QueryDialect::InterBase},
        DriverCase {"qibase", "", QueryDialect::InterBase},
        DriverCase {"QOCI", "ORCL", QueryDialect::Oracle},
        DriverCase {"QTDS", "local", QueryDialect::MsSql},
        DriverCase {"QODBC", "DRIVER={ODBC Driver 18 for SQL Server};SERVER=db",
                    QueryDialect::MsSql},
        DriverCase {"QODBC", "DRIVER={SQL Server Native Client 11.0}", QueryDialect::MsSql},
        DriverCase {"QODBC", "DRIVER={Oracle in OraClient19};DBQ=ORCL", QueryDialect::Oracle},
        DriverCase {"QODBC", "DRIVER=Firebird;DBNAME=/x.fdb", QueryDialect::InterBase},
        DriverCase {"QODBC", "MYDSN", QueryDialect::General},
        DriverCase {"QSQLITE", "sql server.sqlite", QueryDialect::General},
        DriverCase {"QPSQL", "local", QueryDialect::General},
        DriverCase {"QMYSQL", "local", QueryDialect::General},
        DriverCase {"", "", QueryDialect::General}));

TEST(ChooseStatementText, TakesTheDialectTextOrFallsBackToTheGeneralOne)
{
    const QStringList general {QStringLiteral("SELECT"), QStringLiteral("  1")};
    const QStringList ib {QStringLiteral("SELECT 2 FROM RDB$DATABASE")};
    const QStringList oracle {QStringLiteral("SELECT 3 FROM DUAL")};
    // Has lines but no visible text; as the Oracle text in the last case it must count as not
    // given.
    const QStringList blank {QStringLiteral("   "), QString()};
    struct Case
    {
        QueryDialect dialect;
        QStringList ib, oracle, msSql;
        QString expected;
    };
    // The general lines are joined by a newline with their indentation kept: "SELECT" and "  1"
    // become "SELECT\n  1". A dialect without a text of its own gets that general text, not
    // another dialect's: InterBase with an empty list does not take the Oracle one.
    const Case cases[] = {
        {QueryDialect::General, ib, oracle, {}, QStringLiteral("SELECT\n  1")},
        {QueryDialect::InterBase, ib, oracle, {}, ib.first()},
        {QueryDialect::Oracle, ib, oracle, {}, oracle.first()},
        {QueryDialect::MsSql, ib, oracle, {}, QStringLiteral("SELECT\n  1")},
        {QueryDialect::InterBase, {}, oracle, {}, QStringLiteral("SELECT\n  1")},
        {QueryDialect::Oracle, ib, blank, {}, QStringLiteral("SELECT\n  1")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(chooseStatementText(c.dialect, general, c.ib, c.oracle, c.msSql), c.expected)
            << int(c.dialect);
    }
}

} // namespace
