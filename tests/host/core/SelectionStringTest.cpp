/*
 * Checks the text form of a selection: parseSelection() reads it into either "all" or a list of
 * codes, and formatSelection() writes a list of keys back. Valid texts and round trips come first,
 * then a table of malformed texts that must raise SelectionError. The optional second argument of
 * parseSelection() limits the length of a key.
 */
#include "core/SelectionString.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

TEST(SelectionString, ReadsAllBareAndLists)
{
    // An unquoted T selects everything and leaves the code list empty, so callers must look at the
    // all flag before the codes.
    const Selection all = parseSelection(QStringLiteral("T"), 4);
    EXPECT_TRUE(all.all);
    EXPECT_TRUE(all.codes.isEmpty());

    // A single code may stand without quotes; two or more need them, as the "0001,0002" case in
    // the table below shows.
    const Selection bare = parseSelection(QStringLiteral("0001"), 4);
    EXPECT_FALSE(bare.all);
    EXPECT_EQ(bare.codes, QStringList {QStringLiteral("0001")});

    const Selection list = parseSelection(QStringLiteral("'0001','0002'"), 4);
    EXPECT_FALSE(list.all);
    EXPECT_EQ(list.codes, (QStringList {QStringLiteral("0001"), QStringLiteral("0002")}));

    // A quoted T is a key, not "all".
    EXPECT_EQ(parseSelection(QStringLiteral("'T'")).codes, QStringList {QStringLiteral("T")});
}

TEST(SelectionString, RoundTripKeepsQuotesAndCommas)
{
    // A quote inside a key is doubled when written, so the key ', becomes ''',' and its comma does
    // not end the item. The key T is written with quotes and therefore comes back as a key.
    const QList<QStringList> lists {
        {QStringLiteral("0001")},
        {QStringLiteral("000100010"), QStringLiteral("000200005")},
        {QStringLiteral("a'b"), QStringLiteral("c,d"), QStringLiteral("''"), QStringLiteral("',")},
        {QStringLiteral("T"), QStringLiteral(" ")},
    };
    for (const QStringList &keys : lists) {
        // The round trip sets no length limit, which lets keys of nine characters through.
        const QString text = formatSelection(keys);
        const Selection back = parseSelection(text);
        EXPECT_FALSE(back.all) << text.toStdString();
        EXPECT_EQ(back.codes, keys) << text.toStdString();
    }
    EXPECT_EQ(formatSelection({QStringLiteral("0001"), QStringLiteral("a'b")}),
              QStringLiteral("'0001','a''b'"));
    EXPECT_EQ(formatSelection({}), QString());
}

// A bad text, the key length allowed for it and a piece of the Portuguese message that must come
// up.
struct Malformed
{
    const char *text;
    int maxLength;
    const char *mentions;
};

void PrintTo(const Malformed &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class SelectionStringMalformed : public ::testing::TestWithParam<Malformed>
{
};

TEST_P(SelectionStringMalformed, RaisesSelectionError)
{
    const Malformed &c = GetParam();
    try {
        (void)parseSelection(QString::fromUtf8(c.text), c.maxLength);
        FAIL() << "accepted " << c.text;
    } catch (const SelectionError &error) {
        EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos) << error.what();
    }
}

// In '0001''0002' the doubled quote is a quote character within one key of nine characters, so the
// complaint is about length and not about a missing comma. A blank after the comma is refused as
// well, because the next quote must follow at once.
INSTANTIATE_TEST_SUITE_P(
    Table, SelectionStringMalformed,
    ::testing::Values(Malformed {"", 4, "vazia"}, Malformed {"'0001", 4, "aspas sem fechamento"},
                      Malformed {"'0001','0002", 4, "aspas sem fechamento"},
                      Malformed {"''", 4, "chave vazia"}, Malformed {"'0001',''", 4, "chave vazia"},
                      Malformed {"'0001', '0002'", 4, "aspa"},
                      Malformed {"'0001''0002'", 4, "passa de 4"},
                      Malformed {"'0001'x'0002'", 4, "vírgula"},
                      Malformed {"'0001',", 4, "vírgula no fim"}, Malformed {",'0001'", 4, "aspa"},
                      Malformed {"x'0001'", 4, "aspa"}, Malformed {"0001,0002", 4, "aspas"},
                      Malformed {"'00001'", 4, "passa de 4"}, Malformed {"00001", 4, "passa de 4"},
                      Malformed {"'0001000100'", 9, "passa de 9"}));

} // namespace
