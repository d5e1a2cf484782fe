/*
 * Checks which rows a filter lets through, how faulty filters are refused, and how filtering works
 * with reloads, edits and an index. The text given to setFilter() takes effect only while
 * setFiltered(true) holds. Syntax is checked as soon as the text is set, but field names only when
 * the filter is applied to data. A refused change leaves the earlier text, switch and visible rows
 * as they were. The two tables drive parameterized tests, one for accepted filters and one for
 * refused ones.
 */
#include "core/ClientDataSet.h"
#include "CoreTestData.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Rows of branchServicePacket(), named by their 1-based packet position.
QList<int> visibleRows(TClientDataSet &ds)
{
    QList<int> rows;
    // The field objects are fetched once and read the current row at each step, so they follow the
    // cursor as the loop moves it.
    const TField *zero = ds.FieldByName(QStringLiteral("IDZERADO"));
    const TField *service = ds.FieldByName(QStringLiteral("CDSERVFILI"));
    const TField *branch = ds.FieldByName(QStringLiteral("CDFILIAL"));
    const TField *month = ds.FieldByName(QStringLiteral("DTMES"));
    for (ds.First(); !ds.Eof(); ds.Next()) {
        const DataPacket packet = branchServicePacket();
        for (int row = 0; row < packet.rowCount(); ++row) {
            // These four columns together identify a row. Rows 4 and 5 share branch and service
            // and differ only in month, cost, released flag and IDZERADO, so branch and service
            // alone would report both positions for either one.
            if (packet.value(row, 0).toString() == branch->AsString()
                && packet.value(row, 1).toString() == service->AsString()
                && packet.value(row, 2).toDouble() == month->AsFloat()
                && packet.value(row, 5).toInt() == zero->AsInteger())
                rows.append(row + 1);
        }
    }
    return rows;
}

struct FilterCase
{
    const char *filter;
    // Expected positions, counted from 1 and in packet order, since no index is set in this suite.
    QList<int> rows;
};

// GoogleTest finds this overload by argument type and shows the filter text for a failing case
// instead of the bytes of the struct.
void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << c.filter;
}

class ClientDataSetFilter : public ::testing::TestWithParam<FilterCase>
{
protected:
    void SetUp() override { ds.setData(branchServicePacket()); }

    TClientDataSet ds;
};

TEST_P(ClientDataSetFilter, ShowsTheMatchingRows)
{
    const FilterCase &c = GetParam();
    ds.setFilter(QString::fromUtf8(c.filter));
    ds.setFiltered(true);
    // The count is checked apart from the walk, so a wrong RecordCount() shows up even when the
    // cursor visits the right rows.
    EXPECT_EQ(ds.RecordCount(), c.rows.size());
    EXPECT_EQ(visibleRows(ds), c.rows);
    ds.setFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
}

// Comparison follows the field's type. CUSTO > '7,25' gives rows 1 and 2 (10.5 and 20), while as
// text "10,5" would sort below "7,25"; a decimal comma and a point both work. DTMES takes
// day/month/year or year-month-day, so '01/04/2026' is the first of April and matches rows 3 and
// 5. For precedence, the unbracketed filter reads as 0002, or 0001 with IDZERADO 1, giving 1, 2, 3
// and 5; brackets around the OR leave 2 and 5. Field names ignore case, and the literal may stand
// on the left.
INSTANTIATE_TEST_SUITE_P(
    Table, ClientDataSetFilter,
    ::testing::Values(
        FilterCase {"IDCARDLIBAGRE = 'S'", {1, 4}}, FilterCase {"IDCARDLIBAGRE = 'N'", {2, 3, 5}},
        FilterCase {"IDCARDLIBAGRE <> 'S'", {2, 3, 5}},
        FilterCase {"idcardlibagre='s'", {}}, // literals are case-sensitive
        FilterCase {"CDFILIAL = '0001' and IDCARDLIBAGRE = 'N'", {2, 5}},
        FilterCase {"CDFILIAL = '0002' OR IDZERADO = '1'", {1, 2, 3, 5}},
        // AND binds tighter than OR
        FilterCase {"CDFILIAL = '0002' or CDFILIAL = '0001' and IDZERADO = '1'", {1, 2, 3, 5}},
        FilterCase {"(CDFILIAL = '0002' or CDFILIAL = '0001') and IDZERADO = '1'", {2, 5}},
        FilterCase {"CDSERVFILI < '00010'", {3}},
        FilterCase {"CDSERVFILI <= '00010'", {1, 3, 4, 5}},
        FilterCase {"CDSERVFILI > '00010'", {2}},
        FilterCase {"CDSERVFILI >= '00010'", {1, 2, 4, 5}},
        FilterCase {"'00010' = CDSERVFILI", {1, 4, 5}}, FilterCase {"CUSTO > '7,25'", {1, 2}},
        FilterCase {"CUSTO >= '7.25'", {1, 2, 3}}, FilterCase {"DTMES = '01/04/2026'", {3, 5}},
        FilterCase {"DTMES < '2026-04-01'", {1, 2, 4}},
        FilterCase {"[IDZERADO] = '0' AND ((CDFILIAL = '0001'))", {4}}));

TEST(ClientDataSetFilterText, QuotesInLiteralsAreDoubled)
{
    DataPacket packet;
    packet.addField(QStringLiteral("NM"), FieldType::Text, 10);
    packet.appendRow({QStringLiteral("D'Ávila")});
    packet.appendRow({QStringLiteral("Davila")});
    TClientDataSet ds;
    ds.setData(packet);
    // Inside a literal two quotes stand for one, so this asks for D'Ávila. The row without the
    // quote must stay hidden.
    ds.setFilter(QStringLiteral("NM = 'D''Ávila'"));
    ds.setFiltered(true);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NM"))->AsString(), QStringLiteral("D'Ávila"));
}

struct BadFilter
{
    const char *filter;
    // Part of the error message that has to appear, so a filter refused for the wrong reason still
    // fails the test.
    const char *mentions;
};

void PrintTo(const BadFilter &c, std::ostream *os)
{
    *os << c.filter;
}

class ClientDataSetBadFilter : public ::testing::TestWithParam<BadFilter>
{
protected:
    void SetUp() override
    {
        // Each case starts from a working filter that shows packet rows 1 and 4, which gives the
        // test a state to compare with after the refusal.
        ds.setData(branchServicePacket());
        ds.setFilter(QStringLiteral("IDCARDLIBAGRE = 'S'"));
        ds.setFiltered(true);
    }

    TClientDataSet ds;
};

TEST_P(ClientDataSetBadFilter, RaisesAndKeepsThePreviousFilter)
{
    const BadFilter &c = GetParam();
    try {
        // Filtering is on and data is loaded, so unknown fields and unreadable values raise here
        // too, not just syntax faults.
        ds.setFilter(QString::fromUtf8(c.filter));
        FAIL() << "accepted " << c.filter;
    } catch (const DataSetError &error) {
        EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos) << error.what();
    }
    EXPECT_EQ(ds.Filter(), QStringLiteral("IDCARDLIBAGRE = 'S'"));
    EXPECT_TRUE(ds.Filtered());
    // Two rows still visible means the old filter is in force, not merely its text kept.
    EXPECT_EQ(ds.RecordCount(), 2);
}

// The first eight are syntax faults; the last three parse but fail against the fields: an unknown
// name, a word for an integer and a 32nd of January. In "==" the second sign stands where a quoted
// literal is expected, so the message speaks of quotes.
INSTANTIATE_TEST_SUITE_P(Table, ClientDataSetBadFilter,
                         ::testing::Values(BadFilter {"IDCARDLIBAGRE = 'S", "aspas sem fechamento"},
                                           BadFilter {"IDCARDLIBAGRE 'S'", "operador"},
                                           BadFilter {"IDCARDLIBAGRE = S", "aspas"},
                                           BadFilter {"IDCARDLIBAGRE = 'S' AND", "campo"},
                                           BadFilter {"(IDCARDLIBAGRE = 'S'", "')'"},
                                           BadFilter {"IDCARDLIBAGRE = 'S')", "fim"},
                                           BadFilter {"IDCARDLIBAGRE == 'S'", "aspas"},
                                           BadFilter {"IDCARDLIBAGRE = 'S' # 1", "'#'"},
                                           BadFilter {"NADA = 'S'", "'NADA'"},
                                           BadFilter {"IDZERADO = 'um'", "'um'"},
                                           BadFilter {"DTMES = '32/01/2026'", "DTMES"}));

TEST(ClientDataSetFilterSwitch, BadFilterFailsWhenSwitchedOn)
{
    TClientDataSet ds;
    ds.setData(branchServicePacket());
    ds.setFilter(QStringLiteral("NADA = 'x'")); // parses; the field is checked when applied
    EXPECT_THROW(ds.setFiltered(true), DataSetError);
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 5);
    // A missing literal is a syntax fault and raises at once, even with filtering off, and the
    // earlier text stays.
    EXPECT_THROW(ds.setFilter(QStringLiteral("x = ")), DataSetError);
    EXPECT_EQ(ds.Filter(), QStringLiteral("NADA = 'x'"));
}

TEST(ClientDataSetFilterSwitch, FilterSurvivesReloadAndFilterOffShowsAll)
{
    TClientDataSet ds;
    // Text and switch are set before any data exists, and setData() then applies them: the three
    // 'N' rows show.
    ds.setFilter(QStringLiteral("IDCARDLIBAGRE = 'N'"));
    ds.setFiltered(true);
    ds.setData(branchServicePacket());
    EXPECT_EQ(ds.RecordCount(), 3);
    ds.setFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.Filter(), QStringLiteral("IDCARDLIBAGRE = 'N'"));
}

TEST(ClientDataSetFilterSwitch, EditThatLeavesTheFilterHidesTheRow)
{
    TClientDataSet ds;
    ds.setData(branchServicePacket());
    ds.setFilter(QStringLiteral("IDCARDLIBAGRE = 'S'"));
    ds.setFiltered(true);
    ds.Edit();
    ds.FieldByName(QStringLiteral("IDCARDLIBAGRE"))->setAsString(QStringLiteral("N"));
    ds.Post();
    // Packet row 1 no longer matches once posted, so only row 4 remains and the cursor lands on
    // it, hence branch 0001.
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CDFILIAL"))->AsString(), QStringLiteral("0001"));
}

TEST(ClientDataSetFilterSwitch, EditLoopVisitsOnlyVisibleRowsAndDataKeepsTheRest)
{
    TClientDataSet ds;
    ds.addIndex(QStringLiteral("Index"), QStringLiteral("CDFILIAL;CDSERVFILI"));
    ds.setIndexName(QStringLiteral("Index"));
    ds.setData(branchServicePacket());
    ds.setFilter(QStringLiteral("IDCARDLIBAGRE = 'N'"));
    ds.setFiltered(true);
    int visited = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        // IDZERADO is in neither the filter nor the index, so Post() neither hides nor moves the
        // row and Next() goes on to the following one. Writing a key or filter field in such a
        // loop could make it skip or repeat rows.
        ds.FieldByName(QStringLiteral("IDZERADO"))->setAsInteger(100 + ++visited);
        ds.Post();
    }
    EXPECT_EQ(visited, 3);
    ds.First();
    EXPECT_EQ(ds.RecNo(), 1);
    // Index order of the 'N' rows is packet rows 5, 2, 3; rows 1 and 4 were hidden.
    const DataPacket out = ds.Data();
    // Data() keeps packet order and includes hidden rows, so the first row visited, packet row 5,
    // is found at index 4.
    EXPECT_EQ(out.value(4, 5).toInt(), 101);
    EXPECT_EQ(out.value(1, 5).toInt(), 102);
    EXPECT_EQ(out.value(2, 5).toInt(), 103);
    EXPECT_EQ(out.value(0, 5).toInt(), 0);
    EXPECT_EQ(out.value(3, 5).toInt(), 0);
}

} // namespace
