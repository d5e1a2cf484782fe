/*
 * Checks how SqlDialect turns query values into dates and times. A table of texts goes through
 * both readDateTime() and readWallClock(), which must accept and refuse the same ones; null,
 * QDateTime and QDate values follow. An invalid expected value means that the text must be
 * refused.
 */
#include "appserver/SqlDialect.h"

#include <gtest/gtest.h>

// SQLite hands timestamps back as the text they were stored as; other tools store them with a
// 'T' or with fractions of a second.
TEST(SqlDialectTest, readsStoredTimestampTexts)
{
    struct Case
    {
        QString text;
        QDateTime expected; // invalid: refused
    };
    const QDate day(2026, 3, 5);
    // Accepted are a space or a 'T' in the middle, blanks around the text, fractions (dropped) and
    // a bare date, read as midnight. Refused are missing digits or seconds, other separators,
    // letters, and values out of range: 29 February exists in 2024 but not in 2026.
    const Case cases[] = {
        {QStringLiteral("2026-03-05 14:07:09"), QDateTime(day, QTime(14, 7, 9))},
        {QStringLiteral("2026-03-05T14:07:09"), QDateTime(day, QTime(14, 7, 9))},
        {QStringLiteral("  2026-03-05 14:07:09.123456 "), QDateTime(day, QTime(14, 7, 9))},
        {QStringLiteral("2026-03-05 14:07:08"), QDateTime(day, QTime(14, 7, 8))},
        {QStringLiteral("2026-03-05 14:07:08"), QDateTime(day, QTime(14, 7, 8))},
        {QStringLiteral("2026-03-05 14:07:0"), QDateTime()},
        {QStringLiteral("2026-03-05"), QDateTime(day, QTime(0, 0))},
        {QStringLiteral("2024-02-29 23:59:59"), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59))},
        {QStringLiteral("2026-02-29 10:00:00"), QDateTime()},
        {QStringLiteral("2026-03-05 24:00:00"), QDateTime()},
        {QStringLiteral("2026-03-05 14:60:00"), QDateTime()},
        {QStringLiteral("2026-13-05 14:07:09"), QDateTime()},
        {QStringLiteral("2026-03-05 14:07"), QDateTime()},
        {QStringLiteral("2026/03/05 14:07:09"), QDateTime()},
        {QStringLiteral("2026-03-05 1a:07:09"), QDateTime()},
        {QStringLiteral("20x6-03-05 14:07:09"), QDateTime()},
        {QStringLiteral("2026-03-05X14:07:09"), QDateTime()},
        {QString(), QDateTime()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QDateTime read = SqlDialect::readDateTime(QVariant(c.text));
        EXPECT_EQ(read.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            EXPECT_EQ(read, c.expected);
        }
        // The wall-clock reading is the same date and time, whatever the local zone.
        const QDateTime wall = SqlDialect::readWallClock(QVariant(c.text));
        EXPECT_EQ(wall.isValid(), c.expected.isValid());
        if (c.expected.isValid()) {
            // Date and time are compared apart from the zone: comparing whole QDateTime values
            // would compare instants, which depend on the local zone.
            EXPECT_EQ(wall.timeSpec(), Qt::UTC);
            EXPECT_EQ(wall.date(), c.expected.date());
            EXPECT_EQ(wall.time(), c.expected.time());
        }
    }
    EXPECT_FALSE(SqlDialect::readDateTime(QVariant()).isValid());
    const QDateTime given(day, QTime(8, 30));
    EXPECT_EQ(SqlDialect::readDateTime(QVariant(given)), given);
    EXPECT_EQ(SqlDialect::readDateTime(QVariant(day)), QDateTime(day, QTime(0, 0)));
    EXPECT_FALSE(SqlDialect::readWallClock(QVariant()).isValid());
    // The clock reading is kept, not converted: 08:30 local comes out as 08:30 UTC.
    EXPECT_EQ(SqlDialect::readWallClock(QVariant(given)), QDateTime(day, QTime(8, 30), Qt::UTC));
    EXPECT_EQ(SqlDialect::readWallClock(QVariant(day)), QDateTime(day, QTime(0, 0), Qt::UTC));
}
