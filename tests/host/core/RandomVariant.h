/*
 * Makes pseudo-random test values: next gives a Variant, nested at times, and packet gives a
 * DataPacket with fields and matching rows. Both draw on one engine seeded by the constructor, so
 * a value depends on the seed and on every draw before it. An added or removed draw therefore
 * changes all that follow it. Texts and numbers come from private helpers that mix listed hard
 * cases with chance.
 */
#pragma once

#include "core/DataPacket.h"
#include "core/Variant.h"

#include <QString>

#include <cstring>
#include <random>

// Values of every kind the wire carries but packets, with the texts and numbers that are hard to
// write: escapes, control characters, every UTF-8 length, lone surrogates, extreme numbers.
class RandomVariant
{
public:
    explicit RandomVariant(unsigned seed)
        : m_random(seed)
    { }

    Variant next(int depth = 0)
    {
        // Arrays are the seventh choice, drawn only below depth 3, and this ends the recursion: at
        // depth 3 pick(6) gives at most 5, so the default case cannot be reached.
        switch (pick(depth < 3 ? 7 : 6)) {
        case 0:
            return {};
        case 1:
            return Variant(text());
        case 2:
            return Variant::fromBool(pick(2) == 1);
        case 3:
            // Drawn in 64 bits with both ends included; the range is that of qint32, so the cast
            // loses nothing.
            return Variant::fromInt(qint32(
                std::uniform_int_distribution<qint64>(-2147483648LL, 2147483647LL)(m_random)));
        case 4:
            return Variant::fromFloat(number());
        case 5:
            return Variant::fromOleDate(number());
        default: {
            QList<Variant> items;
            // 0 to 3 items, so empty arrays come up too.
            const int count = pick(4);
            for (int i = 0; i < count; ++i)
                items.append(next(depth + 1));
            return Variant::fromArray(items);
        }
        }
    }

    // A packet of every field type with nulls, the same hard texts and numbers, and dates of
    // the whole range a packet takes.
    DataPacket packet()
    {
        static const FieldType types[] = {FieldType::Text, FieldType::DateTime, FieldType::Float,
                                          FieldType::Integer};
        DataPacket packet;
        const int width = 1 + pick(6);
        for (int col = 0; col < width; ++col) {
            const FieldType type = types[pick(4)];
            // A text field gets size 1, 31 or 61 (1 + 0, 30 or 60), the other types 0.
            packet.addField(QStringLiteral("F%1").arg(col), type,
                            type == FieldType::Text ? 1 + pick(3) * 30 : 0);
        }
        // 0 to 5 rows, so a packet may have fields and no rows.
        const int rows = pick(6);
        for (int row = 0; row < rows; ++row) {
            QList<QVariant> values;
            for (const PacketField &field : packet.fields()) {
                // About one cell in five is null, whatever its type.
                if (pick(5) == 0) {
                    values << QVariant();
                    continue;
                }
                switch (field.type) {
                case FieldType::Text:
                    // Keeps the text within its field. text() gives at most 14 UTF-16 units (7
                    // pieces of up to 2), so only size 1 ever cuts, and it may cut a surrogate
                    // pair in half.
                    values << text().left(field.size);
                    break;
                case FieldType::DateTime:
                    values << std::uniform_real_distribution<double>(-657434.0,
                                                                     2958465.0)(m_random);
                    break;
                case FieldType::Float:
                    values << number();
                    break;
                case FieldType::Integer:
                    values << qint32(std::uniform_int_distribution<qint64>(-2147483648LL,
                                                                           2147483647LL)(m_random));
                    break;
                }
            }
            packet.appendRow(values);
        }
        return packet;
    }

private:
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

    QString text()
    {
        static const char16_t pieces[][3] = {
            u"a",   u"\"",  u"\\", u"/", u"\b",         u"\f",    u"\n",    u"\r", u"\t",    {0x01},
            {0x1F}, {0x7F}, u"ç",  u"€", u"\U0001F600", {0xD800}, {0xDC00}, u" ",  u"\u00e3"};
        QString text;
        const int length = pick(8);
        for (int i = 0; i < length; ++i)
            text += QString::fromUtf16(pieces[pick(int(std::size(pieces)))]);
        return text;
    }

    double number()
    {
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it is stored as
        // 9007199254740992.
        static const double special[] = {0.0,     -0.0,  1.0,     -1.5,
                                         0.1,     1e300, -1e-300, 4.9e-324,
                                         45292.5, 1e15,  2.5e-5,  9007199254740993.0};
        if (pick(2) == 0)
            return special[pick(int(std::size(special)))];
        // Any 64 bits read as a double, which spreads the values over all exponents. memcpy is the
        // defined way to reinterpret them.
        std::uint64_t bits = m_random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaN have no JSON form, so 0.5 takes their place.
        return std::isfinite(value) ? value : 0.5;
    }

    std::mt19937_64 m_random;
};
