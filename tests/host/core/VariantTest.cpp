/*
 * Checks Variant, a value that holds one of several kinds: null, text, integer, float, boolean,
 * date, array or packet. Values are made by constructors or from... functions and read by to...
 * functions. A reader does not convert between kinds but raises VariantError when the kind
 * differs, and equality follows the same strict view.
 */
#include "core/Variant.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(Variant, HoldsEachKind)
{
    DataPacket packet;
    packet.addField(QStringLiteral("A"), FieldType::Integer);
    packet.appendRow({7});

    EXPECT_TRUE(Variant().isNull());
    EXPECT_EQ(Variant(QStringLiteral("abc")).toText(), QStringLiteral("abc"));
    EXPECT_EQ(Variant::fromInt(-5).toInt(), -5);
    EXPECT_DOUBLE_EQ(Variant::fromFloat(1.5).toFloat(), 1.5);
    EXPECT_TRUE(Variant::fromBool(true).toBool());
    EXPECT_FALSE(Variant::fromBool(false).toBool());
    EXPECT_DOUBLE_EQ(Variant::fromDate(QDate(2024, 1, 1)).toOleDate(), 45292.0);
    const QDateTime noon(QDate(2026, 3, 15), QTime(12, 0), QTimeZone::utc());
    EXPECT_EQ(Variant::fromDateTime(noon).toDateTime(), noon);
    // Items are variants themselves, so one array can mix an integer with a text.
    const Variant array = Variant::fromArray({Variant::fromInt(0), Variant(QString())});
    ASSERT_EQ(array.toArray().size(), 2);
    EXPECT_EQ(array.toArray().at(0), Variant::fromInt(0));
    EXPECT_EQ(Variant::fromPacket(packet).toPacket(), packet);
}

TEST(Variant, WrongKindRaisesNamingBothKinds)
{
    // Matched by index with the expected table below, so a new read needs its pair of names at the
    // same place.
    const std::function<void()> reads[] = {
        [] { (void)Variant::fromInt(1).toText(); },
        [] { (void)Variant(QStringLiteral("1")).toInt(); },
        [] { (void)Variant::fromInt(1).toFloat(); },
        [] { (void)Variant().toBool(); },
        [] { (void)Variant::fromFloat(1).toOleDate(); },
        [] { (void)Variant::fromFloat(1).toDateTime(); },
        [] { (void)Variant::fromBool(true).toArray(); },
        [] { (void)Variant::fromArray({}).toPacket(); },
    };
    // The kind held comes first, then the kind asked for. Both date readers ask for "Date", so
    // that pair appears twice.
    const char *expected[][2] = {{"Integer", "Text"},  {"Text", "Integer"}, {"Integer", "Float"},
                                 {"Null", "Boolean"},  {"Float", "Date"},   {"Float", "Date"},
                                 {"Boolean", "Array"}, {"Array", "Packet"}};
    for (std::size_t i = 0; i < std::size(reads); ++i) {
        try {
            reads[i]();
            // Records the failure without leaving the loop, so the remaining reads still run.
            ADD_FAILURE() << "case " << i << " did not raise";
        } catch (const VariantError &error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(expected[i][0]), std::string::npos) << message;
            EXPECT_NE(message.find(expected[i][1]), std::string::npos) << message;
        }
    }
}

TEST(Variant, EqualityComparesKindAndValue)
{
    EXPECT_EQ(Variant(), Variant());
    // The same number in another kind is a different value: integer 1 is not float 1.0, and float
    // 45292.0 is not the date with that day count.
    EXPECT_NE(Variant::fromInt(1), Variant::fromFloat(1.0));
    EXPECT_NE(Variant::fromFloat(45292.0), Variant::fromOleDate(45292.0));
    // Text without characters is still text, not null.
    EXPECT_NE(Variant(QString()), Variant());
    EXPECT_EQ(Variant::fromArray({Variant::fromInt(1)}), Variant::fromArray({Variant::fromInt(1)}));
    EXPECT_NE(Variant::fromArray({Variant::fromInt(1)}), Variant::fromArray({Variant::fromInt(2)}));
}

} // namespace
