#include "appserver/DatabasePool.h"

#include <gtest/gtest.h>

TEST(DatabasePoolTest, followsTheCoresWithinWhatTheDatabaseAccepts)
{
    struct Case
    {
        SqlDialect::Kind kind;
        int cores;
        int maxConnections;
        int reserved;
        int expected;
    };
    const Case cases[] = {
        // SQLite: a thread a core, never fewer than two.
        {SqlDialect::Kind::Sqlite, 16, 0, 0, 16},
        {SqlDialect::Kind::Sqlite, 1, 0, 0, 2},
        {SqlDialect::Kind::Sqlite, 1000, 0, 0, 256},
        // PostgreSQL: the cores while the connections allow them...
        {SqlDialect::Kind::Postgres, 16, 100, 3, 16},
        {SqlDialect::Kind::Postgres, 64, 100, 3, 64},
        // ... and the connections less the reserved ones and a margin when they do not.
        {SqlDialect::Kind::Postgres, 96, 100, 3, 88},
        {SqlDialect::Kind::Postgres, 32, 20, 3, 12},
        {SqlDialect::Kind::Postgres, 8, 6, 3, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.cores) + " cores, " + std::to_string(c.maxConnections));
        EXPECT_EQ(
            DatabasePool::defaultThreads(SqlDialect(c.kind), c.cores, c.maxConnections, c.reserved),
            c.expected);
    }
}
