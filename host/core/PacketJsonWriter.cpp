/*
 * Turns a packet's column storage into JSON text in one pass, the field list first and the rows
 * after it, so that a row array gathers the same index from the columns in turn. The text is
 * appended, so whatever the string already holds stays in front of it.
 */
#include "core/PacketJsonWriter.h"

#include "core/DataPacketData_p.h"
#include "core/VariantJsonWriter.h"

#include <charconv>

void appendPacketJson(std::string &out, const DataPacket &packet)
{
    const DataPacketData &data = PacketBuilder::constData(packet);
    // The tree's keys come out sorted: "name", "size", "type"; "fields", "rows".
    out += "{\"fields\":[";
    for (qsizetype i = 0; i < data.fields.size(); ++i) {
        const PacketField &field = data.fields[i];
        out += i == 0 ? "{\"name\":" : ",{\"name\":";
        appendJsonString(out, field.name);
        if (field.type == FieldType::Text) {
            out += ",\"size\":";
            appendJsonInteger(out, field.size);
        }
        out += ",\"type\":";
        appendJsonString(out, fieldTypeName(field.type));
        out.push_back('}');
    }
    out += "],\"rows\":[";
    const std::size_t width = data.columns.size();
    for (int row = 0; row < data.rows; ++row) {
        out += row == 0 ? "[" : ",[";
        for (std::size_t col = 0; col < width; ++col) {
            if (col > 0)
                out.push_back(',');
            const PacketColumn &column = data.columns[col];
            // The null test comes before the type switch, so a null cell's slot in texts or
            // numbers is not read and its content does not matter.
            if (column.isNull(row)) {
                out += "null";
                continue;
            }
            const std::size_t at = std::size_t(row);
            switch (column.type) {
            case FieldType::Text:
                appendJsonString(out, column.pool.at(column.texts[at]));
                break;
            case FieldType::DateTime:
            case FieldType::Float:
                appendJsonNumber(out, column.numbers[at]);
                break;
            case FieldType::Integer:
                // Integers share the numbers array with floats and dates, so the value is brought
                // back to 32 bits before it is written.
                appendJsonInteger(out, qint32(column.numbers[at]));
                break;
            }
        }
        out.push_back(']');
    }
    out += "]}";
}
