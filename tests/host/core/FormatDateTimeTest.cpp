/*
 * Checks FormatDateTime(), which turns a format text and a QDateTime into text using the current
 * format settings. The fixture sets pt_BR before each test, and most expectations format the same
 * sample instant. A table covers the format letters; the single tests change one setting or the
 * locale and format again, which shows that settings are read at the time of the call.
 */
#include "core/FormatDateTime.h"
#include "CoreTestData.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Thursday, 5 March 2026, 14:07:09.045.
const QDateTime sample(QDate(2026, 3, 5), QTime(14, 7, 9, 45), QTimeZone::utc());

class FormatDateTimeTest : public ::testing::Test
{
protected:
    void SetUp() override { setFormatLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    FormatSettingsGuard m_guard;
};

TEST_F(FormatDateTimeTest, PtBrIsTheDefaultLocale)
{
    const FormatSettings s = formatSettingsFor(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(s.ShortDateFormat, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(s.DateSeparator, QLatin1Char('/'));
    EXPECT_EQ(s.DecimalSeparator, QLatin1Char(','));
    const QStringList months {"janeiro",  "fevereiro", "março",    "abril",
                              "maio",     "junho",     "julho",    "agosto",
                              "setembro", "outubro",   "novembro", "dezembro"};
    EXPECT_EQ(s.LongMonthNames, months);
    // Day names start with Sunday at 0, so Thursday, the weekday of the sample, is at 4.
    EXPECT_EQ(s.LongDayNames.value(0), QStringLiteral("domingo"));
    EXPECT_EQ(s.LongDayNames.value(4), QStringLiteral("quinta-feira"));
}

struct Case
{
    const char *format;
    const char *expected;
};

// GoogleTest finds this overload by argument lookup and prints the format text in place of the raw
// bytes of the struct.
void PrintTo(const Case &c, std::ostream *os)
{
    *os << '"' << c.format << '"';
}

// Built on the fixture through WithParamInterface, so that SetUp() sets the pt_BR locale for each
// table row too.
class FormatDateTimeLetters : public FormatDateTimeTest, public ::testing::WithParamInterface<Case>
{
};

TEST_P(FormatDateTimeLetters, FormatsPtBr)
{
    const Case &c = GetParam();
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), sample), QString::fromUtf8(c.expected))
        << c.format;
}

// The letter m means minutes right after an hour and month elsewhere: "hh:mm dd/mm" gives 14:07
// and then 05/03. One letter leaves out leading zeros, so z gives 45 and zzz gives 045. An am/pm
// marker turns 14 into 2 and keeps the case it was written in. Quoted text is copied as it stands.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatDateTimeLetters,
    ::testing::Values(Case {"MM/yyyy", "03/2026"}, Case {"yyyy-MM", "2026-03"},
                      Case {"mmmm", "março"}, Case {"MMMM", "março"}, Case {"mmm", "mar."},
                      Case {"m/yy", "3/26"}, Case {"d/m/y", "5/3/26"},
                      Case {"dd/mm/yyyy", "05/03/2026"}, Case {"ddd", "qui."},
                      Case {"dddd", "quinta-feira"}, Case {"ddddd", "05/03/2026"},
                      Case {"hh:mm", "14:07"}, // m after h is minutes
                      Case {"hh:mm dd/mm", "14:07 05/03"}, Case {"h:n:s", "14:7:9"},
                      Case {"hh:nn:ss.zzz", "14:07:09.045"}, Case {"z", "45"},
                      Case {"h am/pm", "2 pm"}, Case {"hh AM/PM", "02 PM"}, Case {"h a/p", "2 p"},
                      Case {"h ampm", "2 PM"}, Case {"\"dia\" d 'de' mmmm", "dia 5 de março"},
                      Case {"\"dd/mm\"", "dd/mm"}, Case {"dd.mm-yyyy #", "05.03-2026 #"},
                      Case {"c", "05/03/2026 14:07:09"}, Case {"", "05/03/2026 14:07:09"}));

// At exactly 00:00 the "c" format gives the date alone; the sample's 14:07:09 in the table above
// adds the time.
TEST_F(FormatDateTimeTest, MidnightOmitsTheTimeInC)
{
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"),
                             QDateTime(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc())),
              QStringLiteral("01/03/2026"));
}

TEST_F(FormatDateTimeTest, SlashIsTheDateSeparator)
{
    formatSettings().DateSeparator = QLatin1Char('-');
    EXPECT_EQ(FormatDateTime(QStringLiteral("MM/yyyy"), sample), QStringLiteral("03-2026"));
    // The separator comes out as a plain character: the h in "14h07" is not read again as an hour
    // letter.
    formatSettings().TimeSeparator = QLatin1Char('h');
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), sample), QStringLiteral("14h07"));
}

TEST_F(FormatDateTimeTest, ATestCanSetItsOwnShortDateFormat)
{
    formatSettings().ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    // "ddddd" stands for the short date format, so replacing that setting changes its result.
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), sample), QStringLiteral("2026-03-05"));
}

TEST_F(FormatDateTimeTest, AnotherLocaleGivesItsNames)
{
    // Replaces the settings made by SetUp(), names and short date format alike.
    setFormatLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(FormatDateTime(QStringLiteral("mmmm"), sample), QStringLiteral("March"));
    EXPECT_EQ(formatSettings().ShortDateFormat, QStringLiteral("M/d/yy"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), sample), QStringLiteral("3/5/26"));
}

TEST_F(FormatDateTimeTest, InvalidDateGivesEmptyText)
{
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/MM/yyyy"), QDateTime()), QString());
}

} // namespace
