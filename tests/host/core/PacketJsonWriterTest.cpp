/*
 * Holds the direct JSON writer to the tree encoder: both must give the same bytes for the same
 * packet. Fixed packets cover the awkward values and random ones widen the search, each compared
 * with the dump of encodePacket. Decoded packets are written too, because their texts are stored
 * differently from those of a packet built by hand.
 */
#include "RandomVariant.h"

#include "core/DataPacketCodec.h"
#include "core/PacketJsonWriter.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

std::string written(const DataPacket &packet)
{
    std::string out;
    appendPacketJson(out, packet);
    return out;
}

// Collects values whose text form is easy to get wrong: characters that need escaping, a negative
// zero, the integer limits, very small and very large doubles, nulls and empty texts.
DataPacket everyKindPacket()
{
    DataPacket packet;
    packet.addField(QStringLiteral("CDITEM"), FieldType::Text, 9);
    packet.addField(QStringLiteral("NMITEM"), FieldType::Text, 40);
    packet.addField(QStringLiteral("DTCARDAPIO"), FieldType::DateTime);
    packet.addField(QStringLiteral("VRCUSTO"), FieldType::Float);
    packet.addField(QStringLiteral("NRTIPOCUSTO"), FieldType::Integer);
    const double small = std::numeric_limits<double>::denorm_min();
    packet.appendRow({QStringLiteral("000001"), QStringLiteral("Feijão \"preto\"\t\\ €"), 45292.5,
                      0.1, std::numeric_limits<qint32>::min()});
    packet.appendRow({QStringLiteral("000001"), QStringLiteral("Arroz\n\U0001F600"), 0.0, -0.0,
                      std::numeric_limits<qint32>::max()});
    packet.appendRow({QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    // 0xD800 is half of a surrogate pair and has no UTF-8 form of its own, so both encoders must
    // treat it alike.
    packet.appendRow({QString(), QString(QChar(0xD800)), -657434.0, 1e15, 0});
    packet.appendRow({QStringLiteral("x"), QString(QChar(0x1F)), 2958465.99, 1e16, -1});
    packet.appendRow({QStringLiteral("y"), QStringLiteral("ç"), 1.0, small, 7});
    packet.appendRow({QStringLiteral("z"), QStringLiteral("ok"), 2.5e-5, 1e-300, 7});
    return packet;
}

TEST(PacketJsonWriter, WritesTheTreesText)
{
    DataPacket empty;
    DataPacket fieldsOnly;
    fieldsOnly.addField(QStringLiteral("CDFILIAL"), FieldType::Text, 4);
    const DataPacket filled = everyKindPacket();
    // A decoded packet keeps its texts packed rather than each as a string of its own.
    const DataPacket decoded = decodePacket(encodePacket(filled));
    for (const DataPacket &packet : {empty, fieldsOnly, filled, decoded}) {
        EXPECT_EQ(written(packet), encodePacket(packet).dump());
        EXPECT_EQ(encodePacketText(packet).toStdString(), encodePacket(packet).dump());
    }
}

TEST(PacketJsonWriter, RandomPacketsGiveTheTreesText)
{
    RandomVariant random(31);
    for (int i = 0; i < 2000; ++i) {
        const DataPacket packet = random.packet();
        const std::string tree = encodePacket(packet).dump();
        ASSERT_EQ(written(packet), tree) << i;
        // Goes round once more, from text to packet to text, and must give back the same bytes.
        // The index in the message tells which random packet failed.
        ASSERT_EQ(written(decodePacket(std::string_view(tree))), tree) << i;
    }
}

TEST(PacketJsonWriter, AppendsToWhatIsWritten)
{
    // The writer has to add to the string it is given, so the two characters and the digit already
    // there must survive.
    std::string out = "[1,";
    appendPacketJson(out, everyKindPacket());
    EXPECT_EQ(out, "[1," + encodePacket(everyKindPacket()).dump());
}

} // namespace
