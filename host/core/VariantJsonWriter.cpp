/*
 * Writes values as compact JSON straight onto the end of a string. appendVariantJson chooses the
 * form by type: null, texts and booleans stand bare, while the other types become an object whose
 * single key names the type. Arrays call it again for each item, and packets go to
 * appendPacketJson. An exception partway through an array leaves the text written so far in the
 * string, so the caller must not use it as a finished value.
 */
#include "core/VariantJsonWriter.h"

#include "core/PacketJsonWriter.h"
#include "core/VariantJson.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace {

// The most bytes one UTF-16 unit takes written: a control character as \u00XX.
constexpr qsizetype maxBytesPerUnit = 6;

// Copies up to the terminating zero, which is not written, and returns the place for the next
// byte.
char *escaped(char *out, const char *text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

} // namespace

void appendJsonString(std::string &out, QStringView text)
{
    // Written through a pointer into room made once: a call's texts go through here.
    const std::size_t start = out.size();
    // Room for the worst case and the two quotes, so the loop needs no bounds checks: 3 units
    // reserve 3 * 6 + 2 = 20 bytes. A longer escape would need a larger maxBytesPerUnit.
    out.resize(start + std::size_t(text.size() * maxBytesPerUnit) + 2);
    // Taken after the resize, which may move the buffer.
    char *at = out.data() + start;
    *at++ = '"';
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit >= 0x20 && unit < 0x80 && unit != '"' && unit != '\\') {
            *at++ = char(unit);
        } else if (unit < 0x80) {
            switch (unit) {
            case '"':
                at = escaped(at, "\\\"");
                break;
            case '\\':
                at = escaped(at, "\\\\");
                break;
            case '\b':
                at = escaped(at, "\\b");
                break;
            case '\f':
                at = escaped(at, "\\f");
                break;
            case '\n':
                at = escaped(at, "\\n");
                break;
            case '\r':
                at = escaped(at, "\\r");
                break;
            case '\t':
                at = escaped(at, "\\t");
                break;
            default: {
                static const char hex[] = "0123456789abcdef";
                at = escaped(at, "\\u00");
                *at++ = hex[unit >> 4];
                *at++ = hex[unit & 0xF];
            }
            }
        } else if (unit < 0x800) {
            *at++ = char(0xC0 | (unit >> 6));
            *at++ = char(0x80 | (unit & 0x3F));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size
                   && QChar::isLowSurrogate(units[i + 1])) {
            // A pair makes one character of four bytes: D83D DE00 is U+1F600, written F0 9F 98 80.
            const char32_t code = QChar::surrogateToUcs4(unit, units[i + 1]);
            // Skips the low half, which would otherwise be taken for a lone surrogate on the next
            // turn.
            ++i;
            *at++ = char(0xF0 | (code >> 18));
            *at++ = char(0x80 | ((code >> 12) & 0x3F));
            *at++ = char(0x80 | ((code >> 6) & 0x3F));
            *at++ = char(0x80 | (code & 0x3F));
        } else if (QChar::isSurrogate(unit)) {
            *at++ = '?';
        } else {
            *at++ = char(0xE0 | (unit >> 12));
            *at++ = char(0x80 | ((unit >> 6) & 0x3F));
            *at++ = char(0x80 | (unit & 0x3F));
        }
    }
    *at++ = '"';
    // Cuts off the reserved room that was not used.
    out.resize(std::size_t(at - out.data()));
}

void appendJsonInteger(std::string &out, qint64 value)
{
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, written.ptr);
}

void appendJsonNumber(std::string &out, double value)
{
    // The tree's own formatting, so that every number reads the same in both texts.
    char digits[64];
    // No terminating zero is written; the returned end gives the length. The value must be finite,
    // which appendVariantJson checks beforehand.
    const char *end = nlohmann::detail::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, std::size_t(end - digits));
}

void appendVariantJson(std::string &out, const Variant &value)
{
    switch (value.type()) {
    case Variant::Type::Null:
        out += "null";
        return;
    case Variant::Type::Text:
        appendJsonString(out, value.toText());
        return;
    case Variant::Type::Boolean:
        out += value.toBool() ? "true" : "false";
        return;
    case Variant::Type::Integer:
        out += "{\"int\":";
        appendJsonInteger(out, value.toInt());
        out.push_back('}');
        return;
    case Variant::Type::Array: {
        out += "{\"array\":[";
        bool first = true;
        for (const Variant &item : value.toArray()) {
            if (!first)
                out.push_back(',');
            // Cleared before the item is written, so a comma goes before each item but the first
            // and an empty array gives {"array":[]}.
            first = false;
            appendVariantJson(out, item);
        }
        out += "]}";
        return;
    }
    case Variant::Type::Float:
    case Variant::Type::Date: {
        // Both kinds are written alike; the flag picks the accessor, which would throw on the
        // other kind, and the key.
        const bool date = value.type() == Variant::Type::Date;
        const double number = date ? value.toOleDate() : value.toFloat();
        // JSON has no number for an infinity or a NaN. The test comes before the key is written,
        // so a refused number adds nothing of its own to the string.
        if (!std::isfinite(number))
            (void)variantToJson(value); // raises the tree's refusal
        out += date ? "{\"date\":" : "{\"float\":";
        appendJsonNumber(out, number);
        out.push_back('}');
        return;
    }
    case Variant::Type::Packet:
        out += "{\"packet\":";
        appendPacketJson(out, value.toPacket());
        out.push_back('}');
        return;
    }
}
