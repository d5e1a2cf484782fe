/*
 * Pins down three free helpers: Ajusta, which brings a typed code to its stored form at a given
 * width, EmptyString, which tells whether a text holds anything but blanks, and iif, a conditional
 * in function form. The Ajusta cases are a parameter table, so another rule is one more row that
 * runs and fails as its own test. The tests share no state and can run in any order.
 */
#include "util/EnteredText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct AjustaCase
{
    // Held as UTF-8 and decoded by the test body, as is the expected text.
    const char *code;
    int width;
    const char *expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// AjustaCase. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const AjustaCase &c, std::ostream *os)
{
    *os << '"' << c.code << "\" width " << c.width;
}

class AjustaTest : public ::testing::TestWithParam<AjustaCase>
{
};

TEST_P(AjustaTest, BringsCodeToStoredForm)
{
    const AjustaCase &c = GetParam();
    EXPECT_EQ(Ajusta(QString::fromUtf8(c.code), c.width), QString::fromUtf8(c.expected))
        << "code \"" << c.code << "\" width " << c.width;
}

// The inner blank of "1 2" survives the trimming, so that code does not count as digits only and
// gets no zeros.
INSTANTIATE_TEST_SUITE_P(Rule, AjustaTest,
                         ::testing::Values(
                             // digits only: left-padded with zeros
                             AjustaCase {"1", 4, "0001"}, AjustaCase {"12", 4, "0012"},
                             AjustaCase {"0", 4, "0000"}, AjustaCase {"007", 4, "0007"},
                             // blanks around the code are dropped first, also before padding
                             AjustaCase {" 1  ", 4, "0001"}, AjustaCase {"\t12\n", 4, "0012"},
                             // already at the width: unchanged
                             AjustaCase {"1234", 4, "1234"}, AjustaCase {"ABCD", 4, "ABCD"},
                             // longer than the width: returned whole, never cut
                             AjustaCase {"12345", 4, "12345"}, AjustaCase {"ABCDE", 4, "ABCDE"},
                             // not only digits: kept as typed
                             AjustaCase {"A1", 4, "A1"}, AjustaCase {"1A", 4, "1A"},
                             AjustaCase {"ab", 4, "ab"}, AjustaCase {"1 2", 4, "1 2"},
                             AjustaCase {"-1", 4, "-1"},
                             // empty or blank: empty
                             AjustaCase {"", 4, ""}, AjustaCase {"    ", 4, ""},
                             // non-ASCII digits are not digits of a code
                             AjustaCase {"\xd9\xa1", 4, "\xd9\xa1"},
                             // another width
                             AjustaCase {"5", 9, "000000005"}));

TEST(EmptyStringTest, EmptyOrBlanksOnly)
{
    const struct
    {
        const char *text;
        bool empty;
    } cases[] = {{"", true},   {" ", true},    {"    ", true}, {"\t\n", true},
                 {"a", false}, {" a ", false}, {"0", false}};
    for (const auto &c : cases)
        EXPECT_EQ(EmptyString(QString::fromUtf8(c.text)), c.empty) << "\"" << c.text << "\"";
    // A null QString is a different state from the empty one that fromUtf8("") gives, so it gets
    // its own check.
    EXPECT_TRUE(EmptyString(QString()));
}

TEST(IifTest, PicksByCondition)
{
    EXPECT_EQ(iif(true, QStringLiteral("S"), QStringLiteral("N")), QStringLiteral("S"));
    EXPECT_EQ(iif(false, QStringLiteral("S"), QStringLiteral("N")), QStringLiteral("N"));
    // The two alternatives may differ in type, here a QString and a plain literal.
    EXPECT_EQ(iif(false, QStringLiteral("S"), "N"), QStringLiteral("N"));
    EXPECT_EQ(iif(true, "S", "N"), QStringLiteral("S"));
    EXPECT_EQ(iif(false, 1, 2), 2);
}

} // namespace
