/*
 * Checks the JSON form of Variant. Null, text and booleans are written bare, while the other kinds
 * are wrapped in an object with one key that names the kind, so an integer, a float and a date
 * stay distinct. Tables cover the round trips and the malformed inputs, which must raise
 * ProtocolError. The last tests compare two ways of decoding an answer: from the full JSON tree,
 * and with parseStreamingPackets(), which takes packets out while the text is read and hands them
 * to variantFromJson() separately.
 */
#include "core/VariantJson.h"
#include "core/DataPacketCodec.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using nlohmann::json;

// The second row ends in a null, so tests that use this packet also cover an empty cell.
DataPacket twoFieldPacket()
{
    DataPacket packet;
    packet.addField(QStringLiteral("NRTIPOCUSTO"), FieldType::Integer);
    packet.addField(QStringLiteral("NMTIPOCUSTO"), FieldType::Text, 50);
    packet.appendRow({1, QStringLiteral("Custo médio")});
    packet.appendRow({2, QVariant()});
    return packet;
}

// A value and its JSON text; the name becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct RoundTrip
{
    const char *name;
    Variant value;
    const char *wire;
};

// Names the case in the test's name.
void PrintTo(const RoundTrip &c, std::ostream *os)
{
    *os << c.name;
}

class VariantJsonRoundTrip : public ::testing::TestWithParam<RoundTrip>
{
};

TEST_P(VariantJsonRoundTrip, EncodesToTheWireFormAndBack)
{
    const RoundTrip &c = GetParam();
    const json encoded = variantToJson(c.value);
    // Compared as parsed JSON, so spacing and key order do not matter. Decoding then starts from
    // the expected text and not from the encoder's output, so an error made alike in both
    // directions would still show.
    EXPECT_EQ(encoded, json::parse(c.wire));
    EXPECT_EQ(variantFromJson(json::parse(c.wire)), c.value);
}

// The smallest 32-bit integer is written as -2147483647 - 1, because 2147483648 without its sign
// does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantJsonRoundTrip,
    ::testing::Values(
        RoundTrip {"null", Variant(), "null"},
        RoundTrip {"text", Variant(QStringLiteral("Liberação")), "\"Liberação\""},
        RoundTrip {"emptyText", Variant(QString()), "\"\""},
        RoundTrip {"true", Variant::fromBool(true), "true"},
        RoundTrip {"false", Variant::fromBool(false), "false"},
        RoundTrip {"int", Variant::fromInt(-2147483647 - 1), "{\"int\": -2147483648}"},
        RoundTrip {"float", Variant::fromFloat(1.5), "{\"float\": 1.5}"},
        RoundTrip {"date", Variant::fromOleDate(45292.5), "{\"date\": 45292.5}"},
        RoundTrip {"array",
                   Variant::fromArray({Variant::fromInt(0), Variant(QString()), Variant()}),
                   "{\"array\": [{\"int\": 0}, \"\", null]}"},
        RoundTrip {"nested", Variant::fromArray({Variant::fromArray({Variant::fromBool(true)})}),
                   "{\"array\": [{\"array\": [true]}]}"},
        RoundTrip {"packet", Variant::fromPacket(twoFieldPacket()),
                   R"({"packet": {"fields": [{"name": "NRTIPOCUSTO", "type": "integer"},
                                            {"name": "NMTIPOCUSTO", "type": "text", "size": 50}],
                                 "rows": [[1, "Custo médio"], [2, null]]}})"}),
    [](const ::testing::TestParamInfo<RoundTrip> &info) { return std::string(info.param.name); });

TEST(VariantJson, IntegralNumbersAreReadForFloatsAndDates)
{
    // The JSON parser types a bare 2 as an integer, so the decoder has to accept integers under
    // "float" and "date" too.
    EXPECT_EQ(variantFromJson(json::parse(R"({"float": 2})")), Variant::fromFloat(2.0));
    EXPECT_EQ(variantFromJson(json::parse(R"({"date": 45292})")), Variant::fromOleDate(45292.0));
}

// The fragment ties a case to its own cause; without it, a ProtocolError raised for another reason
// would pass.
struct Malformed
{
    const char *name;
    const char *wire;
    const char *mentions; // a part of the message that says what is wrong
};

// Names the case in the test's name.
void PrintTo(const Malformed &c, std::ostream *os)
{
    *os << c.name;
}

class VariantJsonMalformed : public ::testing::TestWithParam<Malformed>
{
};

TEST_P(VariantJsonMalformed, RaisesProtocolError)
{
    const Malformed &c = GetParam();
    try {
        (void)variantFromJson(json::parse(c.wire));
        FAIL() << "accepted " << c.wire;
    } catch (const ProtocolError &error) {
        EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos) << error.what();
    }
}

// Integers are tried one step beyond each end of the 32-bit range. Positions in messages differ in
// their base: array items count from 0, so the 7 is valor[1], while packet rows count from 1, so
// the first row is linha 1.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantJsonMalformed,
    ::testing::Values(
        Malformed {"bareNumber", "5", "veio 5"}, Malformed {"bareFloat", "1.5", "veio 1.5"},
        Malformed {"bareArray", "[1]", "veio [1]"}, Malformed {"emptyObject", "{}", "única chave"},
        Malformed {"twoKeys", R"({"int": 1, "float": 2.0})", "única chave"},
        Malformed {"unknownKey", R"({"long": 1})", "\"long\""},
        Malformed {"intWithFraction", R"({"int": 1.5})", "\"int\""},
        Malformed {"intAsText", R"({"int": "1"})", "\"int\""},
        Malformed {"intTooBig", R"({"int": 2147483648})", "\"int\""},
        Malformed {"intTooSmall", R"({"int": -2147483649})", "\"int\""},
        Malformed {"floatAsText", R"({"float": "1.5"})", "\"float\""},
        Malformed {"dateNull", R"({"date": null})", "\"date\""},
        Malformed {"arrayNotList", R"({"array": 5})", "\"array\""},
        Malformed {"badItem", R"({"array": [{"int": 0}, 7]})", "valor[1]"},
        Malformed {"badPacket", R"({"packet": {"fields": []}})", "'rows'"},
        Malformed {"packetBadRow",
                   R"({"packet": {"fields": [{"name": "A", "type": "integer"}], "rows": [["x"]]}})",
                   "linha 1, campo 'A'"}),
    [](const ::testing::TestParamInfo<Malformed> &info) { return std::string(info.param.name); });

TEST(VariantJson, DeepNestingIsRefusedNotACrash)
{
    // Builds 10000 arrays, one inside the other. Parsing happens outside EXPECT_THROW, so the
    // refusal has to come from variantFromJson().
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "{\"array\":[";
    for (int i = 0; i < 10000; ++i)
        text += "]}";
    const json deep = json::parse(text);
    EXPECT_THROW((void)variantFromJson(deep), ProtocolError);
}

// A call's answer with packets where the variants hold them: decoded as the text streams by,
// they come out as from the tree; a packet elsewhere stays plain JSON.
TEST(VariantJson, StreamedAnswerGivesTheTreesVariants)
{
    const std::string packet = encodePacketText(twoFieldPacket()).toStdString();
    // Three packets sit where variants are expected: in the result's array, as the first argument,
    // and two arrays deep in the third. The one under "note" belongs to neither "result" nor
    // "args", which is why three entries are expected.
    const std::string text = R"({"ok":true,"result":{"array":[{"int":0},"",{"packet":)" + packet
        + R"(}]},"args":[{"packet":)" + packet + R"(},"x",{"array":[{"array":[{"packet":)" + packet
        + R"(}]}]}],"note":{"packet":{"fields":1}}})";
    const json tree = json::parse(text);

    json streamed;
    StreamedPackets packets;
    // ASSERT, since the checks below read from streamed and packets, which are of use only after a
    // successful parse.
    ASSERT_TRUE(parseStreamingPackets(text, streamed, packets));
    EXPECT_EQ(packets.entries.size(), 3u);
    // The streamed tree has to be decoded together with its StreamedPackets, which hold the
    // packets taken out of it.
    EXPECT_EQ(variantFromJson(streamed.at("result"), packets), variantFromJson(tree.at("result")));
    ASSERT_EQ(streamed.at("args").size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(variantFromJson(streamed.at("args").at(i), packets),
                  variantFromJson(tree.at("args").at(i)))
            << i;
    EXPECT_EQ(streamed.at("note"), tree.at("note"));
    EXPECT_EQ(streamed.at("ok"), true);
}

TEST(VariantJson, StreamedAnswerRaisesARefusedPacketWhereTheTreeDoes)
{
    // The bad cell is in the second of three rows, and the third holds nested JSON that the reader
    // still has to get past to reach "args". The packet there is a list instead of an object.
    const std::string text =
        R"({"ok":true,"result":{"packet":{"fields":[{"name":"I","type":"integer"}],)"
        R"("rows":[[1],["x"],[{"a":[1]}]]}},"args":[{"packet":[1]}]})";
    const json tree = json::parse(text);
    json streamed;
    StreamedPackets packets;
    // A refused packet does not make the parse fail; its error waits until variantFromJson()
    // reaches that place.
    ASSERT_TRUE(parseStreamingPackets(text, streamed, packets));
    // Returns the error text of a decode, from the tree when no packets are given. "accepted"
    // marks a decode that did not raise.
    const auto message = [](const json &value, const StreamedPackets *from) {
        try {
            (void)(from ? variantFromJson(value, *from) : variantFromJson(value));
        } catch (const ProtocolError &error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(message(streamed.at("result"), &packets), message(tree.at("result"), nullptr));
    // Two equal texts could both be "accepted", so the tree's message is also checked for its
    // cause.
    EXPECT_NE(message(tree.at("result"), nullptr).find("linha 2, campo 'I'"), std::string::npos);
    EXPECT_EQ(message(streamed.at("args").at(0), &packets),
              message(tree.at("args").at(0), nullptr));
    EXPECT_NE(message(tree.at("args").at(0), nullptr).find("objeto"), std::string::npos);

    json none;
    StreamedPackets nothing;
    // Text that breaks off is different from a refused packet: here the parse itself returns
    // false.
    EXPECT_FALSE(parseStreamingPackets(R"({"ok":true,"result":{"packet":)", none, nothing));
}

} // namespace
