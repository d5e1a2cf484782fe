/*
 * Checks that appendVariantJson, which writes straight into a string, gives exactly the text that
 * variantToJson followed by dump() gives. The comparison runs over one table of chosen values and
 * over seeded random ones. Values that JSON cannot hold must make both ways throw ProtocolError.
 */
#include "RandomVariant.h"

#include "core/VariantJson.h"
#include "core/VariantJsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

std::string written(const Variant &value)
{
    std::string out;
    appendVariantJson(out, value);
    return out;
}

TEST(VariantJsonWriter, WritesTheTreesTextForEveryKind)
{
    // The only packet compared in this file, since RandomVariant::next makes none.
    DataPacket packet;
    packet.addField(QStringLiteral("NRTIPOCUSTO"), FieldType::Integer);
    packet.appendRow({1});
    // All 128 ASCII characters, NUL included; appending them one by one as QChar keeps the NUL
    // from ending the text.
    const QString allControls = [] {
        QString text;
        for (char16_t c = 0; c < 0x80; ++c)
            text += QChar(c);
        return text;
    }();
    // The lone surrogates have no valid UTF-8 form, so both writers must replace or escape them
    // alike.
    const Variant cases[] = {
        Variant(),
        Variant(QString()),
        Variant(allControls),
        Variant(QStringLiteral("Liberação de cardápio € \U0001F600")),
        Variant(QString(QChar(0xD800)) + QLatin1Char('x') + QChar(0xDFFF)),
        Variant(QString(QChar(0xDBFF))),
        Variant::fromBool(true),
        Variant::fromBool(false),
        Variant::fromInt(std::numeric_limits<qint32>::min()),
        Variant::fromInt(std::numeric_limits<qint32>::max()),
        Variant::fromInt(0),
        Variant::fromFloat(-0.0),
        Variant::fromFloat(1.0),
        Variant::fromFloat(0.1),
        Variant::fromFloat(1e300),
        Variant::fromOleDate(45292.5),
        Variant::fromArray({}),
        Variant::fromArray({Variant::fromArray({Variant(), Variant::fromInt(-7)}), Variant("t")}),
        Variant::fromPacket(packet),
    };
    for (const Variant &value : cases)
        EXPECT_EQ(written(value), variantToJson(value).dump());
}

TEST(VariantJsonWriter, RandomValuesGiveTheTreesText)
{
    RandomVariant random(20);
    for (int i = 0; i < 3000; ++i) {
        // Kept in a variable because both writers need the same value; a second next() would give
        // another.
        const Variant value = random.next();
        ASSERT_EQ(written(value), variantToJson(value).dump()) << i;
    }
}

TEST(VariantJsonWriter, RefusesWhatTheWireCannotCarry)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The third value hides the infinity in an array, so the refusal must also come out of nested
    // values.
    for (const Variant &value : {Variant::fromFloat(nan), Variant::fromOleDate(inf),
                                 Variant::fromArray({Variant::fromFloat(-inf)})}) {
        // Starts non-empty, as when the writer is called in the middle of a text. What out holds
        // after the throw is not checked.
        std::string out = "[";
        EXPECT_THROW(appendVariantJson(out, value), ProtocolError);
        EXPECT_THROW((void)variantToJson(value), ProtocolError);
    }
}

} // namespace
