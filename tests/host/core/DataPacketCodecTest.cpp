/*
 * Checks how a DataPacket turns into JSON and back, through both a parsed tree and raw text. One
 * group of tests builds packets by hand, encodes and decodes them, and compares the result by
 * value. Others feed hand-written JSON to the text decoder, to reach key orders, repeated keys and
 * shared texts that a tree would hide or normalise. Two parameterised suites run one table row per
 * test: texts at or past a field's size, and malformed packets whose error must mention a given
 * fragment. An anonymous namespace keeps the helpers and fixtures local to the test program's
 * translation unit.
 */
#include "core/DataPacketCodec.h"
#include "core/DataPacketData_p.h"
#include "CoreTestData.h"
#include "core/ClientDataSet.h"
#include "core/VariantJson.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <ostream>

namespace {

using nlohmann::json;

// The same packet goes through the tree encoder and the text encoder, so a difference between the
// two paths shows up as one failing line.
TEST(DataPacketCodec, RoundTripThroughTreeAndText)
{
    DataPacket packet = branchServicePacket();
    // Only the first of the six fields is filled, so the row carries nulls through both encodings.
    packet.appendRow(
        {QStringLiteral("0003"), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    // The field arrives after the rows, so each existing row gets a null in column 6. Only row 0
    // is then filled, which leaves a column that mixes null and text.
    packet.addField(QStringLiteral("NMFILIAL"), FieldType::Text, 50);
    // The quotes, the comma and the accented letter need escaping or more than one byte in JSON,
    // so a mistake in either would change the text read back.
    packet.setValue(0, 6, QStringLiteral("Filial \"Centro\", São Paulo"));

    EXPECT_EQ(decodePacket(encodePacket(packet)), packet);
    EXPECT_EQ(decodePacket(encodePacketText(packet)), packet);
}

TEST(DataPacketCodec, EncodesTheDocumentedLayout)
{
    DataPacket packet;
    packet.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    packet.addField(QStringLiteral("DTMES"), FieldType::DateTime);
    packet.addField(QStringLiteral("META"), FieldType::Float);
    packet.addField(QStringLiteral("IDZERADO"), FieldType::Integer);
    // 45292.0 is how a packet holds 2024-01-01, a count of days. The integer 0 here and the null
    // in the next row must stay distinct in the output.
    packet.appendRow({QStringLiteral("0001"), 45292.0, 1.5, 0});
    packet.appendRow({QVariant(), QVariant(), QVariant(), QVariant()});
    // The comparison is between trees, so neither the spacing nor the order of the keys in this
    // literal matters. The order of the fields and of the cells does, since those are arrays.
    const json expected = json::parse(R"({"fields":[{"name":"CDFILIAL","type":"text","size":4},
        {"name":"DTMES","type":"datetime"},{"name":"META","type":"float"},
        {"name":"IDZERADO","type":"integer"}],"rows":[["0001",45292.0,1.5,0],[null,null,null,null]]})");
    EXPECT_EQ(encodePacket(packet), expected);
}

TEST(DataPacketCodec, RowsBeforeFieldsStillDecode)
{
    // Cells can't be checked against a column's type until the fields are known, so here the text
    // decoder meets values before it can judge them. The order must not change the result.
    const std::string text = R"({"rows":[["a",1]],"fields":[{"name":"T","type":"text","size":1},
                                                              {"name":"I","type":"integer"}]})";
    // The string_view picks the text decoder. A std::string could also convert to a json value
    // holding one string, which is not a parsed packet.
    const DataPacket packet = decodePacket(std::string_view(text));
    ASSERT_EQ(packet.rowCount(), 1);
    EXPECT_EQ(packet.value(0, 0), QVariant(QStringLiteral("a")));
    EXPECT_EQ(packet.value(0, 1), QVariant(1));
}

TEST(DataPacketCodec, RepeatedTextsStayCorrect)
{
    // The decoder shares equal texts of a column; different ones must not leak between rows.
    const std::string text = R"({"fields":[{"name":"T","type":"text","size":5}],
        "rows":[["ab"],["ab"],["abc"],[null],["ab"],[""]]})";
    const DataPacket packet = decodePacket(std::string_view(text));
    // Row 3 is null and row 5 is an empty text. Both give an equal QString from toString(), so the
    // loop below can't tell them apart.
    const QStringList expected {QStringLiteral("ab"),  QStringLiteral("ab"),
                                QStringLiteral("abc"), QString(),
                                QStringLiteral("ab"),  QStringLiteral("")};
    ASSERT_EQ(packet.rowCount(), expected.size());
    for (int row = 0; row < packet.rowCount(); ++row)
        EXPECT_EQ(packet.value(row, 0).toString(), expected.at(row)) << row;
    // Validity is what separates the two: the null cell gives an invalid QVariant, the empty text
    // a valid one.
    EXPECT_FALSE(packet.value(3, 0).isValid());
    EXPECT_TRUE(packet.value(5, 0).isValid());
}

TEST(DataPacketCodec, RepeatedTopKeyIsRefusedInText)
{
    // A tree keeps one of the two; the text must not pick one silently.
    const std::string text = R"({"fields":[{"name":"T","type":"text","size":1}],"rows":[["a"]],
                                 "rows":[["b"]]})";
    // A plain EXPECT_THROW would not look at the message, and the message has to name the key that
    // was repeated.
    try {
        (void)decodePacket(std::string_view(text));
        // Reached only when decoding returned normally, so acceptance counts as a failure even
        // though nothing was thrown.
        ADD_FAILURE() << "accepted a repeated 'rows'";
    } catch (const PacketError &error) {
        EXPECT_NE(std::string(error.what()).find("'rows' repetida"), std::string::npos)
            << error.what();
    }
}

TEST(DataPacketCodec, TextsRepeatedOutOfOrderShareAndStayCorrect)
{
    // Shuffled rows repeat texts far apart; each row still reads its own, and an edit of one
    // row leaves the others that shared its text alone.
    const std::string text = R"({"fields":[{"name":"T","type":"text","size":5}],
        "rows":[["b"],["a"],["b"],["c"],["a"],["b"]]})";
    DataPacket packet = decodePacket(std::string_view(text));
    // Rows 0, 2 and 5 all came in as "b". Changing row 2 must leave "b" in the other two, even if
    // the three shared one string until now.
    packet.setValue(2, 0, QStringLiteral("z"));
    const QStringList expected {QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("z"),
                                QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")};
    ASSERT_EQ(packet.rowCount(), expected.size());
    for (int row = 0; row < packet.rowCount(); ++row)
        EXPECT_EQ(packet.value(row, 0).toString(), expected.at(row)) << row;
    // Encoding after the edit checks that the writer uses the new text of row 2 and not the one it
    // was decoded with.
    EXPECT_EQ(decodePacket(encodePacketText(packet)), packet);
}

// A column of mostly different texts (names unique to their row) is stored apart from one whose
// texts repeat: every kind of text still reads back as it came, compares equal to the same text
// built in place, and sorts as QString::compare sorts.
TEST(DataPacketCodec, ManyDifferentTextsReadSortAndCompareAsTheyCame)
{
    // The kinds cover plain ASCII, accented letters up to U+00FF, the first character past that
    // (U+0100), larger code points, and an emoji that takes two UTF-16 units. The row number put
    // in place of %1 makes each filled text unique.
    const QStringList kinds = {
        QStringLiteral("Filial %1"), QStringLiteral("São João %1"),  QStringLiteral("ÿ%1 ÀÉ"),
        QStringLiteral("Ā%1"),       QStringLiteral("€ %1 preço"),   QStringLiteral("日本 %1"),
        QStringLiteral("%1 😀"),      QStringLiteral("%1\u00a0nbsp"), QStringLiteral("Z%1"),
    };
    constexpr int rows = 20000; // past the point where the decoder stops looking texts up
    DataPacket built;
    built.addField(QStringLiteral("T"), FieldType::Text, 50);
    QStringList expected;
    // The nested braces make "fields" a list holding one object, and "rows" starts as an explicit
    // empty list that the loop extends.
    json document = {{"fields", {{{"name", "T"}, {"type", "text"}, {"size", 50}}}},
                     {"rows", json::array()}};
    for (int row = 0; row < rows; ++row) {
        // Every thousandth row is empty and the others cycle through the nine kinds. Row 1000 is
        // empty, while row 1001 takes kind 1001 % 9 = 2 and becomes "ÿ1001 ÀÉ".
        const QString text = row % 1000 == 0 ? QString() : kinds.at(row % kinds.size()).arg(row);
        expected << text;
        built.appendRow({text});
        // The inner braces wrap the text as a row of one cell. An empty QString is written as ""
        // and not as null.
        document["rows"].push_back({text.toStdString()});
    }
    const std::string body = document.dump();
    const DataPacket packet = decodePacket(std::string_view(body));
    ASSERT_EQ(packet.rowCount(), rows);
    for (int row = 0; row < rows; ++row) {
        ASSERT_EQ(packet.value(row, 0).toString(), expected.at(row)) << row;
        // The empty rows must come back as empty texts, which the string comparison above would
        // not distinguish from nulls.
        ASSERT_TRUE(packet.value(row, 0).isValid());
    }
    // One side was decoded and the other filled through appendRow, so equality has to hold by
    // content however each one stores its texts.
    EXPECT_EQ(packet, built);
    EXPECT_EQ(decodePacket(encodePacketText(packet)), packet);

    TClientDataSet dataSet;
    dataSet.setData(packet);
    // Sorting goes through the data set's index, so the order of the packet's own rows is no help
    // to the check below.
    dataSet.setIndexFieldNames(QStringLiteral("T"));
    QStringList sorted = expected;
    // QString::compare is case-sensitive and goes by UTF-16 unit, so texts starting with "Z" come
    // before "ÿ", then "Ā", "€" and "日". The sort need not be stable: the only equal texts are the
    // 20 empty ones, which can't be told apart.
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.compare(b) < 0; });
    const TField *field = dataSet.FieldByName(QStringLiteral("T"));
    QStringList order;
    for (int row = 0; row < dataSet.RecordCount(); ++row)
        order << dataSet.valueAt(row, field).toString();
    EXPECT_EQ(order, sorted);
}

// Past a column's first few texts, the ones seen look up differently; every repeat still
// shares its first string and reads as its own row.
TEST(DataPacketCodec, TextsRepeatedAcrossManyDistinctOnesShareOneString)
{
    // Twelve distinct texts, t0 to t11, come first. The eight repeats that follow pick from both
    // the early and the late ones, giving 20 rows in all.
    QStringList expected;
    for (int i = 0; i < 12; ++i)
        expected.append(QStringLiteral("t%1").arg(i));
    for (const int i : {3, 0, 7, 8, 11, 10, 0, 5})
        expected.append(QStringLiteral("t%1").arg(i));
    std::string text = R"({"fields":[{"name":"T","type":"text","size":5}],"rows":[)";
    // Only the first row goes without a leading comma, so the text grows as ["t0"],["t1"] and so
    // on.
    for (qsizetype row = 0; row < expected.size(); ++row)
        text += (row > 0 ? ",[\"" : "[\"") + expected.at(row).toStdString() + "\"]";
    text += "]}";
    const DataPacket packet = decodePacket(std::string_view(text));
    ASSERT_EQ(packet.rowCount(), expected.size());
    for (int row = 0; row < packet.rowCount(); ++row)
        EXPECT_EQ(packet.value(row, 0).toString(), expected.at(row)) << row;
    // The values alone would read the same without any sharing, so this looks at the column's
    // internal pool: 20 rows must have left just 12 strings in it.
    EXPECT_EQ(PacketBuilder::constData(packet).columns.at(0).pool.size(), 12);
}

// A text's size is in characters: one of exactly the field's size fits whatever its bytes, one
// character more does not, through every way a packet is decoded.
struct TextAtTheLimit
{
    // Becomes part of the test's name, so it must be unique within the table and hold only
    // letters, digits or underscores.
    const char *name;
    const char *text; // UTF-8
    // Size declared for the field, which the text's character count is held against.
    int size;
    bool fits;
};

// Names the case in the test's name.
void PrintTo(const TextAtTheLimit &c, std::ostream *os)
{
    *os << c.name;
}

// The fixture holds no state; it only ties the suite to its parameter type.
class DataPacketCodecTextSize : public ::testing::TestWithParam<TextAtTheLimit>
{
};

TEST_P(DataPacketCodecTextSize, CountsCharacters)
{
    const TextAtTheLimit &c = GetParam();
    // Builds a packet of one text field and one row with one cell. The same tree feeds all the
    // paths below, as it is, dumped to text, or wrapped in an outer object.
    const json packet = {{"fields", {{{"name", "T"}, {"type", "text"}, {"size", c.size}}}},
                         {"rows", {{c.text}}}};
    const QString expected = QString::fromUtf8(c.text);
    // Each path is a callable, so the decoding runs inside the check that expects or forbids an
    // exception. The lambdas hold the tree by reference, which is fine because it outlives the
    // list.
    const std::vector<std::pair<const char *, std::function<DataPacket()>>> paths = {
        {"tree",
         [&packet] {
             return decodePacket(packet);
         }},
        {"text",
         [&packet] {
             return decodePacket(QByteArray::fromStdString(packet.dump()));
         }},
        {"variant",
         [&packet] {
             return variantFromJson(json {{"packet", packet}}).toPacket();
         }},
    };
    for (const auto &[path, decode] : paths) {
        // Adds the path's name to any failure inside the loop, since the assertions are the same
        // for all three.
        SCOPED_TRACE(path);
        if (c.fits) {
            // Declared outside the macro so that the decoded packet can still be read after
            // ASSERT_NO_THROW.
            DataPacket decoded;
            ASSERT_NO_THROW(decoded = decode());
            ASSERT_EQ(decoded.rowCount(), 1);
            EXPECT_EQ(decoded.value(0, 0).toString(), expected);
        } else {
            try {
                (void)decode();
                ADD_FAILURE() << "accepted " << c.text;
            } catch (const std::runtime_error &error) {
                // Whatever path was taken, the error has to name the field, so a wrapped packet
                // must not lose that detail.
                EXPECT_NE(std::string(error.what()).find("campo 'T'"), std::string::npos)
                    << error.what();
            }
        }
    }
}

// Bytes and characters part ways here: "ção" is 5 bytes but 3 characters, so it fits size 3, while
// "ções" has 4 and does not. The emoji is 4 bytes and two UTF-16 units, yet fits size 1; two of
// them do not.
INSTANTIATE_TEST_SUITE_P(
    Table, DataPacketCodecTextSize,
    ::testing::Values(TextAtTheLimit {"asciiAtSize", "abc", 3, true},
                      TextAtTheLimit {"asciiOverSize", "abcd", 3, false},
                      TextAtTheLimit {"accentsAtSize", "ção", 3, true},
                      TextAtTheLimit {"accentsOverSize", "ções", 3, false},
                      TextAtTheLimit {"threeByteCharsAtSize", "€€", 2, true},
                      TextAtTheLimit {"emojiAtSize", "\xF0\x9F\x98\x80", 1, true},
                      TextAtTheLimit {"emojiOverSize", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1,
                                      false}),
    [](const ::testing::TestParamInfo<TextAtTheLimit> &info) {
        return std::string(info.param.name);
    });

struct Refusal
{
    const char *name;
    // Kept as text rather than as a tree, so that a case can also hold JSON that doesn't parse.
    const char *text;
    // Fragment that the error's message must contain, not the whole message, so the wording around
    // it may change.
    const char *mentions;
};

// Names the case in the test's name.
void PrintTo(const Refusal &c, std::ostream *os)
{
    *os << c.name;
}

class DataPacketCodecRefusal : public ::testing::TestWithParam<Refusal>
{
};

// Passes only if decoding throws a PacketError whose message holds the expected fragment. Any
// other exception type leaves this function and is reported by the test framework as a failure.
void expectRefusal(const std::function<void()> &decode, const Refusal &c, const char *path)
{
    try {
        decode();
        ADD_FAILURE() << path << " accepted " << c.text;
    } catch (const PacketError &error) {
        EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos)
            << path << ": " << error.what();
    }
}

// Both decoders, from the text and from a tree, refuse the same packets and say why.
TEST_P(DataPacketCodecRefusal, NamesTheFault)
{
    const Refusal &c = GetParam();
    expectRefusal([&c] { (void)decodePacket(std::string_view(c.text)); }, c, "text");
    // With exceptions switched off, a text that doesn't parse gives a discarded value. Cases such
    // as the cut-off object or 1e400 therefore run through the text decoder alone, as there is no
    // tree to hand over.
    const json tree = json::parse(c.text, nullptr, false);
    if (!tree.is_discarded())
        expectRefusal([&tree] { (void)decodePacket(tree); }, c, "tree");
}

#define FIELDS_TIF                                                                                 \
    R"("fields":[{"name":"T","type":"text","size":2},{"name":"I","type":"integer"},{"name":"F","type":"float"}])"

// Rows are counted from one in the messages: a short second row is "linha 2". 2147483648 is one
// past the largest 32-bit integer, and 18446744073709551615 doesn't fit a signed 64-bit one
// either. Fields "A" and "a" clash because names ignore case. In the last case the nested list
// counts as a single value, so "ab", 1, 1.0, the list and null make 5. The rows-first cases need
// the same errors although the fields come later in the text.
INSTANTIATE_TEST_SUITE_P(
    Table, DataPacketCodecRefusal,
    ::testing::Values(
        Refusal {"notJson", R"({"fields":[)", "JSON malformado"},
        Refusal {"notObject", R"([1,2])", "objeto"},
        Refusal {"missingFields", R"({"rows":[]})", "'fields'"},
        Refusal {"missingRows", R"({"fields":[]})", "'rows'"},
        Refusal {"unknownTopKey", R"({"fields":[],"rows":[],"extra":1})", "'extra'"},
        Refusal {"fieldsNotList", R"({"fields":{},"rows":[]})", "'fields'"},
        Refusal {"rowsNotList", R"({"fields":[],"rows":{}})", "'rows'"},
        Refusal {"unknownType", R"({"fields":[{"name":"A","type":"money"}],"rows":[]})", "'money'"},
        Refusal {"missingType", R"({"fields":[{"name":"A"}],"rows":[]})", "'type'"},
        Refusal {"missingName", R"({"fields":[{"type":"float"}],"rows":[]})", "'name'"},
        Refusal {"emptyName", R"({"fields":[{"name":"","type":"float"}],"rows":[]})", "nome vazio"},
        Refusal {"textWithoutSize", R"({"fields":[{"name":"A","type":"text"}],"rows":[]})",
                 "'size'"},
        Refusal {"sizeForFloat", R"({"fields":[{"name":"A","type":"float","size":8}],"rows":[]})",
                 "'size'"},
        Refusal {"sizeNotInteger",
                 R"({"fields":[{"name":"A","type":"text","size":"4"}],"rows":[]})", "tamanho"},
        Refusal {"unknownFieldKey",
                 R"({"fields":[{"name":"A","type":"float","label":"x"}],"rows":[]})", "'label'"},
        Refusal {
            "duplicateField",
            R"({"fields":[{"name":"A","type":"float"},{"name":"a","type":"float"}],"rows":[]})",
            "'a' repetido"},
        Refusal {"rowTooShort", "{" FIELDS_TIF R"(,"rows":[["ab",1,1.0],["ab",1]]})", "linha 2"},
        Refusal {"rowTooLong", "{" FIELDS_TIF R"(,"rows":[["ab",1,1.0,null]]})", "linha 1"},
        Refusal {"rowNotList", "{" FIELDS_TIF R"(,"rows":[{"T":"ab"}]})", "linha 1"},
        Refusal {"numberForText", "{" FIELDS_TIF R"(,"rows":[[12,1,1.0]]})", "linha 1, campo 'T'"},
        Refusal {"textTooLong", "{" FIELDS_TIF R"(,"rows":[["ab",1,1.0],["abc",1,1.0]]})",
                 "linha 2, campo 'T'"},
        Refusal {"textForInteger", "{" FIELDS_TIF R"(,"rows":[["ab","1",1.0]]})",
                 "linha 1, campo 'I'"},
        Refusal {"fractionForInteger", "{" FIELDS_TIF R"(,"rows":[["ab",1.5,1.0]]})", "campo 'I'"},
        Refusal {"integerTooBig", "{" FIELDS_TIF R"(,"rows":[["ab",2147483648,1.0]]})",
                 "campo 'I'"},
        Refusal {"integerHuge", "{" FIELDS_TIF R"(,"rows":[["ab",18446744073709551615,1.0]]})",
                 "campo 'I'"},
        Refusal {"floatOverflow", "{" FIELDS_TIF R"(,"rows":[["ab",1,1e400]]})", "JSON malformado"},
        Refusal {"booleanForFloat", "{" FIELDS_TIF R"(,"rows":[["ab",1,true]]})", "campo 'F'"},
        Refusal {"listInCell", "{" FIELDS_TIF R"(,"rows":[["ab",[1],1.0]]})", "campo 'I'"},
        Refusal {"objectInCell", "{" FIELDS_TIF R"(,"rows":[[{"a":1},1,1.0]]})", "campo 'T'"},
        Refusal {"dateOutOfRange", R"({"fields":[{"name":"D","type":"datetime"}],"rows":[[1e9]]})",
                 "campo 'D'"},
        Refusal {"trailingGarbage", R"({"fields":[],"rows":[]} x)", "JSON malformado"},
        Refusal {"rowsFirstBadCell", R"({"rows":[["ab",1,1.0],[12,1,1.0]],)" FIELDS_TIF "}",
                 "linha 2, campo 'T'"},
        Refusal {"rowsFirstTooShort", R"({"rows":[["ab",1]],)" FIELDS_TIF "}", "linha 1 tem 2"},
        Refusal {"rowTooLongWithNested",
                 "{" FIELDS_TIF R"(,"rows":[["ab",1,1.0,[1,{"a":[2]}],null]]})",
                 "linha 1 tem 5 valores"}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return std::string(info.param.name); });

} // namespace
