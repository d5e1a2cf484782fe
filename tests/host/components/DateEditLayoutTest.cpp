/*
 * Checks how a short date format and a separator become the layout of a date field, with or
 * without the day. The parameterized test takes one date through the input mask, the formatted
 * text and back through parse. The second test gives parse texts that are half typed or name no
 * real date, and checks when a text counts as blank.
 */
#include "components/DateEditLayout.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct LayoutCase
{
    const char *shortFormat;
    // Passed apart from the format and wins over the one written there: "dd/MM/yy" with '.'
    // expects dots.
    char separator;
    bool withDay;
    // A Qt input mask: 0 is an optional digit, and the character after the semicolon, a space,
    // stands for positions not yet typed.
    const char *mask;
    const char *march5th2024;
};

// Names the case in the test's name.
void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.shortFormat << (c.withDay ? " with the day" : " month only");
}

class DateEditLayoutFormats : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(DateEditLayoutFormats, FollowTheShortDateFormat)
{
    const LayoutCase &c = GetParam();
    const DateEditLayout layout = DateEditLayout::fromShortDateFormat(
        QString::fromLatin1(c.shortFormat), QLatin1Char(c.separator), c.withDay);
    EXPECT_EQ(layout.inputMask(), QString::fromLatin1(c.mask)) << c.shortFormat;
    EXPECT_EQ(layout.hasDay(), c.withDay);
    const QString text = layout.format(QDate(2024, 3, 5));
    EXPECT_EQ(text, QString::fromLatin1(c.march5th2024)) << c.shortFormat;
    // Without the day the 5 is lost on the way, so parse must return the first of the month.
    EXPECT_EQ(layout.parse(text), QDate(2024, 3, c.withDay ? 5 : 1)) << c.shortFormat;
}

// Day and month get two digits and the year four, even from "d/M/yyyy", "yy" or "MMM"; the order
// of the parts follows the format.
INSTANTIATE_TEST_SUITE_P(
    Formats, DateEditLayoutFormats,
    ::testing::Values(LayoutCase {"dd/MM/yyyy", '/', false, "00/0000; ", "03/2024"},
                      LayoutCase {"dd/MM/yyyy", '/', true, "00/00/0000; ", "05/03/2024"},
                      LayoutCase {"d/M/yyyy", '/', false, "00/0000; ", "03/2024"},
                      LayoutCase {"M/d/yyyy", '/', false, "00/0000; ", "03/2024"},
                      LayoutCase {"M/d/yyyy", '/', true, "00/00/0000; ", "03/05/2024"},
                      LayoutCase {"yyyy-MM-dd", '-', false, "0000-00; ", "2024-03"},
                      LayoutCase {"dd/MM/yy", '.', true, "00.00.0000; ", "05.03.2024"},
                      LayoutCase {"d MMM yyyy", '/', false, "00 0000; ", "03 2024"}));

TEST(DateEditLayoutParse, RefusesIncompleteOrImpossibleDates)
{
    const DateEditLayout month =
        DateEditLayout::fromShortDateFormat(QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), false);
    const DateEditLayout day =
        DateEditLayout::fromShortDateFormat(QStringLiteral("dd/MM/yyyy"), QLatin1Char('/'), true);
    struct Case
    {
        const DateEditLayout *layout;
        const char *text;
        QDate expected;
    };
    // An invalid QDate() is the expected refusal. A space inside a part, as in "1 /2024", makes it
    // incomplete, and 2024 is a leap year while 2023 is not.
    const Case cases[] = {
        {&month, "12/2023", QDate(2023, 12, 1)},
        {&month, "13/2024", QDate()},
        {&month, "00/2024", QDate()},
        {&month, "1 /2024", QDate()},
        {&month, "01/202 ", QDate()},
        {&month, "01/0000", QDate()},
        {&day, "29/02/2024", QDate(2024, 2, 29)},
        {&day, "29/02/2023", QDate()},
        {&day, "31/04/2024", QDate()},
        {&day, "  /  /    ", QDate()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.layout->parse(QString::fromLatin1(c.text)), c.expected) << c.text;
    // Separators do not count as input, but a single digit does.
    EXPECT_TRUE(DateEditLayout::isBlank(QStringLiteral("  /    ")));
    EXPECT_FALSE(DateEditLayout::isBlank(QStringLiteral(" 1/    ")));
}

} // namespace
