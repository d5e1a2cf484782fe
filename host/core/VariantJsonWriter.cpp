#include "core/VariantJsonWriter.h"

#include "core/VariantJson.h"

#include <charconv>
#include <cstdio>

void appendJsonString(std::string &out, QStringView text)
{
    out.reserve(out.size() + std::size_t(text.size()) + 2);
    out.push_back('"');
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            switch (unit) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (unit < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(unit));
                    out += escaped;
                } else {
                    out.push_back(char(unit));
                }
            }
        } else if (unit < 0x800) {
            out.push_back(char(0xC0 | (unit >> 6)));
            out.push_back(char(0x80 | (unit & 0x3F)));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size
                   && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(unit, units[i + 1]);
            ++i;
            out.push_back(char(0xF0 | (code >> 18)));
            out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (QChar::isSurrogate(unit)) {
            out.push_back('?');
        } else {
            out.push_back(char(0xE0 | (unit >> 12)));
            out.push_back(char(0x80 | ((unit >> 6) & 0x3F)));
            out.push_back(char(0x80 | (unit & 0x3F)));
        }
    }
    out.push_back('"');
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
    case Variant::Type::Integer: {
        char digits[16];
        const auto written = std::to_chars(digits, digits + sizeof digits, value.toInt());
        out += "{\"int\":";
        out.append(digits, written.ptr);
        out.push_back('}');
        return;
    }
    case Variant::Type::Array: {
        out += "{\"array\":[";
        bool first = true;
        for (const Variant &item : value.toArray()) {
            if (!first)
                out.push_back(',');
            first = false;
            appendVariantJson(out, item);
        }
        out += "]}";
        return;
    }
    // Their numbers are written the way the tree writes them, to the last digit.
    case Variant::Type::Float:
    case Variant::Type::Date:
    case Variant::Type::Packet:
        out += variantToJson(value).dump();
        return;
    }
}
