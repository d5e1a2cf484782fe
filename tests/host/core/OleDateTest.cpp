/*
 * Checks the conversion between QDateTime and OLE dates, which are doubles counting days from 30
 * December 1899 with the time of day as fraction. A table of known pairs is run in both
 * directions, and further samples are sent there and back. The remaining tests cover the date-only
 * overload, time zones and numbers that have no date.
 */
#include "core/OleDate.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

struct KnownDate
{
    QDateTime dateTime;
    double ole;
};

void PrintTo(const KnownDate &c, std::ostream *os)
{
    *os << c.dateTime.toString(Qt::ISODateWithMs).toStdString() << " = " << c.ole;
}

class OleDateKnownValues : public ::testing::TestWithParam<KnownDate>
{
};

TEST_P(OleDateKnownValues, ConvertsBothWays)
{
    const KnownDate &c = GetParam();
    EXPECT_DOUBLE_EQ(toOleDate(c.dateTime), c.ole);
    const QDateTime back = fromOleDate(c.ole);
    // Date and time are compared apart, so the time zone that fromOleDate() puts on its result
    // plays no part.
    EXPECT_EQ(back.date(), c.dateTime.date());
    EXPECT_EQ(back.time(), c.dateTime.time());
}

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), QTimeZone::utc());
}

// For -1.25 the whole part goes back one day to 29 December and the .25 is 6:00 on that day. Plain
// arithmetic on the number line would give 18:00 on the 28th.
INSTANTIATE_TEST_SUITE_P(Table, OleDateKnownValues,
                         ::testing::Values(KnownDate {at(1899, 12, 30), 0.0},
                                           KnownDate {at(1900, 1, 1), 2.0},
                                           KnownDate {at(2024, 1, 1), 45292.0},
                                           KnownDate {at(2026, 3, 15, 12), 46096.5},
                                           KnownDate {at(2026, 3, 15, 6), 46096.25},
                                           // Before the epoch the fraction still counts forward.
                                           KnownDate {at(1899, 12, 29, 6), -1.25},
                                           KnownDate {at(1800, 1, 1), -36522.0}));

TEST(OleDate, DateOnlyOverloadIgnoresTime)
{
    EXPECT_DOUBLE_EQ(toOleDate(QDate(2026, 3, 15)), 46096.0);
}

TEST(OleDate, RoundTripIsExactToTheMillisecond)
{
    // The samples include the last millisecond of a day, which must not spill into the next one,
    // and a time before the epoch. Near the year 9999 neighbouring doubles are about 0.04 ms
    // apart, so the millisecond can still be recovered, provided the result is rounded and not cut
    // off.
    const QDateTime samples[] = {at(2026, 3, 15, 23, 59, 59, 999), at(1999, 12, 31, 0, 0, 0, 1),
                                 at(2000, 2, 29, 13, 14, 15, 16), at(1850, 6, 1, 7, 8, 9, 10),
                                 at(9999, 12, 31, 23, 59, 59, 999)};
    for (const QDateTime &dt : samples) {
        const QDateTime back = fromOleDate(toOleDate(dt));
        EXPECT_EQ(back.date(), dt.date()) << dt.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(back.time(), dt.time()) << dt.toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(OleDate, UsesTheWallClockOfAnyTimeSpec)
{
    // The same wall-clock reading gives the same number whatever zone the QDateTime carries.
    const QDateTime local(QDate(2026, 3, 15), QTime(12, 0));
    // Converting to UTC first would make this 15:00 and give 46096.625.
    const QDateTime offset(QDate(2026, 3, 15), QTime(12, 0), QTimeZone(-3 * 3600));
    EXPECT_DOUBLE_EQ(toOleDate(local), 46096.5);
    EXPECT_DOUBLE_EQ(toOleDate(offset), 46096.5);
}

// fromOleDate() reports such numbers through an invalid QDateTime, not an exception, so callers
// have to test isValid().
TEST(OleDate, RefusesValuesWithoutADate)
{
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity(), 1e12, -1e12}) {
        EXPECT_FALSE(fromOleDate(bad).isValid()) << bad;
    }
}

} // namespace
