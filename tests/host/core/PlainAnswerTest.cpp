/*
 * Holds decodePlainAnswer to the general decoder, which parses a text with parseStreamingPackets
 * and builds its values with variantFromJson. Where the plain decoder accepts a text, both must
 * give the same result and arguments under sameVariant; this is tried on hand-picked texts, on
 * packets and on seeded random answers. The general decoder stands in for expected values, so none
 * are written out. A parameterised suite then lists texts for which the plain decoder must return
 * false.
 */
#include "CoreTestData.h"
#include "RandomVariant.h"
#include "SameVariant.h"

#include "core/DataPacketCodec.h"
#include "core/PlainAnswer.h"
#include "core/VariantJson.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

// What the general decoder makes of a good answer.
PlainAnswer generalDecode(const std::string &text)
{
    // The parse fills both of these, and variantFromJson needs them together: the tree for the
    // values and packets for what was read beside it.
    json tree;
    StreamedPackets packets;
    // A throw rather than an ASSERT, because gtest's ASSERT macros only work in functions that
    // return void. It ends the test with the offending text in the message.
    if (!parseStreamingPackets(text, tree, packets))
        throw std::runtime_error("not JSON: " + text);
    PlainAnswer answer;
    // at() throws when the key is missing, so a table text without result or args fails loudly
    // instead of being compared as null.
    answer.result = variantFromJson(tree.at("result"), packets);
    for (const json &value : tree.at("args"))
        answer.args.append(variantFromJson(value, packets));
    return answer;
}

// Returns void so that ASSERT may be used. A failed ASSERT leaves only this function, and the
// caller's loop goes on with its next text.
void expectSameAsGeneral(const std::string &text)
{
    PlainAnswer plain;
    ASSERT_TRUE(decodePlainAnswer(text, plain)) << text;
    const PlainAnswer general = generalDecode(text);
    EXPECT_TRUE(sameVariant(plain.result, general.result)) << text;
    // Must stop here on a difference, since the loop below indexes general.args by the size of
    // plain.args.
    ASSERT_EQ(plain.args.size(), general.args.size()) << text;
    for (qsizetype i = 0; i < plain.args.size(); ++i)
        EXPECT_TRUE(sameVariant(plain.args[i], general.args[i])) << text << " arg " << i;
}

// Wraps a null in the given number of arrays: nested(2) gives {"array":[{"array":[null]}]}. The
// tests use it on both sides of the depth limit, with 32 accepted and 33 refused.
std::string nested(int arrays)
{
    std::string text;
    for (int i = 0; i < arrays; ++i)
        text += R"({"array":[)";
    text += "null";
    for (int i = 0; i < arrays; ++i)
        text += "]}";
    return text;
}

TEST(PlainAnswer, ReadsWhatTheGeneralDecoderReads)
{
    // Each text must be accepted, so the table also marks how far the plain decoder reaches: keys
    // in another order, whitespace between tokens, escapes beside raw UTF-8, and integers at both
    // ends of 32 bits. The floats include whole numbers too large for 64 bits, such as
    // -9223372036854775809, one below the smallest signed value. As sameVariant sees the sign of a
    // zero, -0 and -0.0 must each come out with the sign the general decoder gives.
    const std::string texts[] = {
        R"({"args":["LRCD"],"ok":true,"result":{"array":[{"int":0},"",null]}})",
        R"({"ok":true,"result":null,"args":[]})",
        " \t\r\n{ \"result\" : { \"int\" : -2147483648 } , \"args\" : [ true , false ] ,"
        " \"ok\" : true } \n",
        R"({"ok":true,"result":{"int":2147483647},"args":[{"int":-0}]})",
        R"({"ok":true,"result":"a\"b\\c\/d\b\f\n\r\t\u0000\u00e9\u20AC\ud83d\ude00","args":[]})",
        "{\"ok\":true,\"result\":\"\xc3\xa7\xe2\x82\xac\xf0\x9f\x98\x80\x7f\",\"args\":[]}",
        R"({"ok":true,"result":{"float":-0},"args":[{"float":-0.0},{"date":45292}]})",
        R"({"ok":true,"result":{"float":1E+2},"args":[{"float":2.5e-5},{"date":1e308}]})",
        R"({"ok":true,"result":{"float":12345678901234567890123},"args":[{"float":4.9e-324}]})",
        R"({"ok":true,"result":{"float":-9223372036854775809},"args":[{"date":0.1}]})",
        R"({"ok":true,"result":{"array":[]},"args":[{"array":[{"array":[]}]}]})",
        R"({"ok":true,"result":)" + nested(32) + R"(,"args":[]})",
        R"({"ok":true,"result":"a packet","args":["\"packet\\"]})",
    };
    for (const std::string &text : texts)
        expectSameAsGeneral(text);
}

// The packet decoder takes the same events from either parser: the numbers typed alike.
TEST(PlainAnswer, ReadsPacketsAsTheGeneralDecoderReadsThem)
{
    // The encoded text is spliced into the JSON unquoted, as an object. In the first text it
    // stands twice, so the result and the argument each need a packet of their own.
    const std::string packet = encodePacketText(branchServicePacket()).toStdString();
    const std::string fields =
        R"("fields":[{"name":"T","type":"text","size":9},{"name":"D","type":"datetime"},)"
        R"({"name":"F","type":"float"},{"name":"I","type":"integer"}])";
    // The fourth text puts rows before fields, so the cells come before their types are known.
    // Among the float cells, 18446744073709551615 is the largest unsigned 64-bit number and the
    // 30-digit one fits no 64-bit integer, so a parser may report them as different kinds of
    // number though the column is the same.
    const std::string texts[] = {
        R"({"ok":true,"result":{"packet":)" + packet + R"(},"args":[{"packet":)" + packet + "}]}",
        R"({"ok":true,"result":{"array":[{"int":0},"",{"packet":)" + packet + R"(}]},"args":[]})",
        R"({"ok":true,"result":{"packet":{)" + fields
            + R"(,"rows":[["\u00e7\"\\", 45292, -0, -2147483648],)"
              R"(["", 45292.75e0, 18446744073709551615, 2147483647],)"
              R"([null, null, 1e-5, null], [" x ", 1E4, 123456789012345678901234567890, 0]]}},)"
              R"("args":[]})",
        R"({"ok":true,"result":{"packet":{"rows":[["a",1,2.5,3]],)" + fields + R"(}},"args":[]})",
        R"({"ok":true,"result":{"packet":{ "fields" : [ ] , "rows" : [ ] }},"args":[]})",
    };
    for (const std::string &text : texts)
        expectSameAsGeneral(text);
}

TEST(PlainAnswer, RandomAnswersReadAsTheGeneralDecoderReadsThem)
{
    // The fixed seed makes a run repeatable, so a failing text comes back on the next run.
    // RandomVariant::next yields no packets, which is why they have a test of their own above.
    RandomVariant random(7);
    for (int i = 0; i < 2000; ++i) {
        json answer;
        answer["ok"] = true;
        answer["result"] = variantToJson(random.next());
        // json::array says outright that a list is meant; from a bare brace list nlohmann chooses
        // between list and object by looking at the elements.
        answer["args"] = json::array({variantToJson(random.next()), variantToJson(random.next())});
        // Every third answer (i = 0, 3, 6 and so on) is indented by two spaces and the others are
        // compact, so whitespace is covered too. The library's default object sorts its keys, so
        // here args comes before ok and result.
        expectSameAsGeneral(answer.dump(i % 3 == 0 ? 2 : -1));
    }
}

struct Refused
{
    // Ends the test's name, through the lambda that closes the table. gtest needs it unique there
    // and made of letters, digits and underscores.
    const char *name;
    std::string text;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Refused.
// Without it a failure would print the bytes of the struct.
void PrintTo(const Refused &c, std::ostream *os)
{
    *os << c.name;
}

// Makes each row a test of its own, so one wrongly accepted text does not hide the rows after it.
class PlainAnswerRefuses : public ::testing::TestWithParam<Refused>
{
};

// Left to the general decoder, which refuses them or reads them otherwise.
TEST_P(PlainAnswerRefuses, LeavesTheTextToTheGeneralDecoder)
{
    PlainAnswer answer;
    // Only the return value counts: what a refused text leaves in answer is not checked.
    EXPECT_FALSE(decodePlainAnswer(GetParam().text, answer)) << GetParam().text;
}

// Completes a text that stops right after its result: {"ok":true,"result":5 becomes
// {"ok":true,"result":5,"args":[]}. The rest of such a row is well formed, so the refusal must
// come from the result.
const std::string tail = R"(,"args":[]})";

// Many rows lie one step beyond an accepted text: 2147483648 follows the largest int, and
// nested(33) the deepest nesting. Others are valid JSON that is still turned down, such as 1.0 or
// 1e2 for an int, a repeated key, or the key ok spelled with an escape. When the plain decoder
// learns to read one of these, its row has to move to the tables above, where the value is
// compared as well.
INSTANTIATE_TEST_SUITE_P(
    Table, PlainAnswerRefuses,
    ::testing::Values(
        Refused {"empty", ""}, Refused {"notJson", "<html>"}, Refused {"emptyObject", "{}"},
        Refused {"array", "[]"}, Refused {"cut", R"({"ok":true,"result":"abc)"},
        Refused {"trailing", R"({"ok":true,"result":null,"args":[]}x)"},
        Refused {"twoValues", R"({"ok":true,"result":null,"args":[]}{})"},
        Refused {"byteOrderMark", "\xef\xbb\xbf{\"ok\":true,\"result\":null,\"args\":[]}"},
        Refused {"refusal", R"({"ok":false,"result":null,"args":[]})"},
        Refused {"okNotBoolean", R"({"ok":"true","result":null,"args":[]})"},
        Refused {"noOk", R"({"result":null,"args":[]})"},
        Refused {"noResult", R"({"ok":true,"args":[]})"},
        Refused {"noArgs", R"({"ok":true,"result":null})"},
        Refused {"argsNotList", R"({"ok":true,"result":null,"args":{}})"},
        Refused {"repeatedKey", R"({"ok":true,"result":null,"result":"x","args":[]})"},
        Refused {"otherKey", R"({"ok":true,"result":null,"args":[],"error":{}})"},
        Refused {"escapedKey", R"({"\u006fk":true,"result":null,"args":[]})"},
        Refused {"packetWithoutRows", R"({"ok":true,"result":{"packet":{"fields":[]}})" + tail},
        Refused {"packetBadRow",
                 R"({"ok":true,"result":{"packet":{"fields":[{"name":"A","type":"integer"}],)"
                 R"("rows":[["x"]]}})"
                     + tail},
        Refused {"packetIntFraction",
                 R"({"ok":true,"result":{"packet":{"fields":[{"name":"A","type":"integer"}],)"
                 R"("rows":[[1.0]]}})"
                     + tail},
        Refused {"packetNotObject", R"({"ok":true,"result":{"packet":[1]})" + tail},
        Refused {"packetAndKey",
                 R"({"ok":true,"result":{"packet":{"fields":[],"rows":[]},"int":1})" + tail},
        Refused {"bareNumber", R"({"ok":true,"result":5)" + tail},
        Refused {"twoKeys", R"({"ok":true,"result":{"int":1,"float":2})" + tail},
        Refused {"unknownKind", R"({"ok":true,"result":{"long":1})" + tail},
        Refused {"intFraction", R"({"ok":true,"result":{"int":1.0})" + tail},
        Refused {"intExponent", R"({"ok":true,"result":{"int":1e2})" + tail},
        Refused {"intTooBig", R"({"ok":true,"result":{"int":2147483648})" + tail},
        Refused {"intTooSmall", R"({"ok":true,"result":{"int":-2147483649})" + tail},
        Refused {"leadingZero", R"({"ok":true,"result":{"int":01})" + tail},
        Refused {"plusSign", R"({"ok":true,"result":{"int":+1})" + tail},
        Refused {"bareFraction", R"({"ok":true,"result":{"float":.5})" + tail},
        Refused {"noFractionDigits", R"({"ok":true,"result":{"float":1.})" + tail},
        Refused {"floatOverflow", R"({"ok":true,"result":{"float":1e400})" + tail},
        Refused {"floatAsText", R"({"ok":true,"result":{"float":"1"})" + tail},
        Refused {"tooDeep", R"({"ok":true,"result":)" + nested(33) + tail},
        Refused {"overlong", "{\"ok\":true,\"result\":\"\xc0\x80\"" + tail},
        Refused {"overlongThree", "{\"ok\":true,\"result\":\"\xe0\x9f\xbf\"" + tail},
        Refused {"overlongFour", "{\"ok\":true,\"result\":\"\xf0\x8f\xbf\xbf\"" + tail},
        Refused {"encodedSurrogate", "{\"ok\":true,\"result\":\"\xed\xa0\x80\"" + tail},
        Refused {"beyondUnicode", "{\"ok\":true,\"result\":\"\xf4\x90\x80\x80\"" + tail},
        Refused {"cutSequence", "{\"ok\":true,\"result\":\"\xe2\x82\"" + tail},
        Refused {"strayContinuation", "{\"ok\":true,\"result\":\"\x80\"" + tail},
        Refused {"rawControl", "{\"ok\":true,\"result\":\"a\nb\"" + tail},
        Refused {"loneHighEscape", R"({"ok":true,"result":"\ud800x")" + tail},
        Refused {"loneLowEscape", R"({"ok":true,"result":"\udc00")" + tail},
        Refused {"badEscape", R"({"ok":true,"result":"\x41")" + tail},
        Refused {"shortUnicodeEscape", R"({"ok":true,"result":"\u12")" + tail},
        Refused {"trailingComma", R"({"ok":true,"result":{"array":[null,]})" + tail},
        Refused {"nul", R"({"ok":true,"result":nul)" + tail}),
    [](const ::testing::TestParamInfo<Refused> &info) { return std::string(info.param.name); });

} // namespace
