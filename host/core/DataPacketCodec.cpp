#include "DataPacketCodec.h"
#include "DataPacketData_p.h"

#include <QString>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using nlohmann::json;

namespace {

// Same range as fromOleDate accepts: years 100..9999.
constexpr double minOleDate = -657434.0;
constexpr double maxOleDate = 2958466.0;

QString typeText(const PacketField &field)
{
    if (field.type == FieldType::Text)
        return QStringLiteral("text(%1)").arg(field.size);
    return fieldTypeName(field.type);
}

[[noreturn]] void packetFail(const QString &message)
{
    throw PacketError(QStringLiteral("Pacote de dados inválido: %1").arg(message));
}

std::optional<FieldType> typeFromText(std::string_view text)
{
    if (text == "text")
        return FieldType::Text;
    if (text == "datetime")
        return FieldType::DateTime;
    if (text == "float")
        return FieldType::Float;
    if (text == "integer")
        return FieldType::Integer;
    return std::nullopt;
}

int utf8Length(std::string_view text)
{
    int count = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Turns the JSON values of one column into cells. Keeps the last text it made, so that a
// column repeating a value (codes and names of sorted rows) shares one string instead of
// allocating one per row.
class ColumnDecoder
{
public:
    explicit ColumnDecoder(const PacketField &field)
        : m_field(&field)
    { }

    void setRow(int row) { m_row = row; }

    QVariant null() const { return QVariant(); }

    QVariant text(std::string_view value)
    {
        if (m_field->type != FieldType::Text)
            wrongKind("um texto");
        if (int(value.size()) > m_field->size) {
            const int length = utf8Length(value);
            if (length > m_field->size)
                fail(QStringLiteral("texto de %1 caracteres passa do tamanho %2")
                         .arg(length)
                         .arg(m_field->size));
        }
        if (!m_hasLast || value != m_lastRaw) {
            m_lastRaw.assign(value);
            m_last = QString::fromUtf8(value.data(), qsizetype(value.size()));
            m_hasLast = true;
        }
        return m_last;
    }

    QVariant integer(qint64 value)
    {
        switch (m_field->type) {
        case FieldType::Integer:
            if (value < std::numeric_limits<qint32>::min()
                || value > std::numeric_limits<qint32>::max())
                fail(QStringLiteral("inteiro %1 fora do intervalo de 32 bits").arg(value));
            return int(value);
        case FieldType::Float:
        case FieldType::DateTime:
            return number(double(value));
        case FieldType::Text:
            break;
        }
        wrongKind("um número");
    }

    QVariant unsignedInteger(quint64 value)
    {
        if (value > quint64(std::numeric_limits<qint64>::max())) {
            if (m_field->type == FieldType::Integer)
                fail(QStringLiteral("inteiro %1 fora do intervalo de 32 bits").arg(value));
            return number(double(value));
        }
        return integer(qint64(value));
    }

    QVariant number(double value)
    {
        if (!std::isfinite(value))
            fail(QStringLiteral("número fora do intervalo"));
        switch (m_field->type) {
        case FieldType::Float:
            return value;
        case FieldType::DateTime:
            if (!(value >= minOleDate && value < maxOleDate))
                fail(QStringLiteral("data %1 fora do intervalo").arg(value));
            return value;
        case FieldType::Integer:
            fail(QStringLiteral("esperado um inteiro, veio o número %1").arg(value));
        case FieldType::Text:
            break;
        }
        wrongKind("um número");
    }

    [[noreturn]] void wrongKind(const char *got) const
    {
        fail(QStringLiteral("%1 não aceita %2").arg(typeText(*m_field), QString::fromUtf8(got)));
    }

    [[noreturn]] void fail(const QString &what) const
    {
        packetFail(
            QStringLiteral("linha %1, campo '%2': %3").arg(m_row + 1).arg(m_field->name, what));
    }

private:
    const PacketField *m_field;
    int m_row = 0;
    bool m_hasLast = false;
    std::string m_lastRaw;
    QString m_last;
};

class FieldReader
{
public:
    explicit FieldReader(int index)
        : m_index(index)
    { }

    void key(std::string_view key)
    {
        if (key == "name")
            m_current = Key::Name;
        else if (key == "type")
            m_current = Key::Type;
        else if (key == "size")
            m_current = Key::Size;
        else
            fail(QStringLiteral("chave desconhecida '%1'")
                     .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
        if (m_seen[int(m_current)])
            fail(QStringLiteral("chave '%1' repetida")
                     .arg(QString::fromUtf8(key.data(), qsizetype(key.size()))));
        m_seen[int(m_current)] = true;
    }

    void string(std::string_view value)
    {
        if (m_current == Key::Name) {
            if (value.empty())
                fail(QStringLiteral("nome vazio"));
            m_field.name = QString::fromUtf8(value.data(), qsizetype(value.size()));
        } else if (m_current == Key::Type) {
            const std::optional<FieldType> type = typeFromText(value);
            if (!type)
                fail(QStringLiteral("tipo desconhecido '%1'")
                         .arg(QString::fromUtf8(value.data(), qsizetype(value.size()))));
            m_field.type = *type;
        } else {
            fail(QStringLiteral("o tamanho deve ser um inteiro"));
        }
    }

    void integer(qint64 value)
    {
        if (m_current != Key::Size)
            fail(QStringLiteral("'%1' deve ser um texto").arg(keyName()));
        if (value < 0 || value > std::numeric_limits<qint32>::max())
            fail(QStringLiteral("tamanho %1 inválido").arg(value));
        m_field.size = int(value);
    }

    void other()
    {
        fail(m_current == Key::Size ? QStringLiteral("o tamanho deve ser um inteiro")
                                    : QStringLiteral("'%1' deve ser um texto").arg(keyName()));
    }

    PacketField finish()
    {
        if (!m_seen[int(Key::Name)])
            fail(QStringLiteral("falta 'name'"));
        if (!m_seen[int(Key::Type)])
            fail(QStringLiteral("falta 'type'"));
        if (m_field.type == FieldType::Text && m_field.size < 1)
            fail(QStringLiteral("texto precisa de 'size' maior que zero"));
        if (m_field.type != FieldType::Text && m_field.size != 0)
            fail(QStringLiteral("só texto tem 'size'"));
        return m_field;
    }

    [[noreturn]] void fail(const QString &what) const
    {
        const QString who = m_field.name.isEmpty() ? QStringLiteral("campo %1").arg(m_index + 1)
                                                   : QStringLiteral("campo '%1'").arg(m_field.name);
        packetFail(QStringLiteral("%1: %2").arg(who, what));
    }

private:
    enum class Key { Name, Type, Size };

    QString keyName() const
    {
        return m_current == Key::Name ? QStringLiteral("name") : QStringLiteral("type");
    }

    int m_index;
    Key m_current = Key::Name;
    bool m_seen[3] = {false, false, false};
    PacketField m_field;
};

void addDecodedField(DataPacket &packet, const PacketField &field)
{
    if (packet.fieldIndex(field.name) >= 0)
        packetFail(QStringLiteral("campo '%1' repetido").arg(field.name));
    packet.addField(field);
}

[[noreturn]] void rowWidthFail(int row, qsizetype got, int width)
{
    packetFail(QStringLiteral("linha %1 tem %2 valores, o pacote tem %3 campos")
                   .arg(row + 1)
                   .arg(got)
                   .arg(width));
}

PacketField fieldFromJson(const json &value, int index)
{
    FieldReader reader(index);
    if (!value.is_object())
        reader.fail(QStringLiteral("deve ser um objeto"));
    for (auto it = value.begin(); it != value.end(); ++it) {
        reader.key(it.key());
        const json &item = it.value();
        if (item.is_string())
            reader.string(item.get_ref<const std::string &>());
        else if (item.is_number_integer())
            reader.integer(item.is_number_unsigned()
                                   && item.get<quint64>()
                                       > quint64(std::numeric_limits<qint64>::max())
                               ? std::numeric_limits<qint64>::max()
                               : item.get<qint64>());
        else
            reader.other();
    }
    return reader.finish();
}

QVariant cellFromJson(ColumnDecoder &decoder, const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
        return decoder.null();
    case json::value_t::string:
        return decoder.text(value.get_ref<const std::string &>());
    case json::value_t::number_integer:
        return decoder.integer(value.get<qint64>());
    case json::value_t::number_unsigned:
        return decoder.unsignedInteger(value.get<quint64>());
    case json::value_t::number_float:
        return decoder.number(value.get<double>());
    case json::value_t::boolean:
        decoder.wrongKind("um booleano");
    default:
        decoder.wrongKind("um objeto ou uma lista");
    }
}

} // namespace

json encodePacket(const DataPacket &packet)
{
    json fields = json::array();
    for (const PacketField &field : packet.fields()) {
        json item = {{"name", field.name.toStdString()},
                     {"type", fieldTypeName(field.type).toStdString()}};
        if (field.type == FieldType::Text)
            item["size"] = field.size;
        fields.push_back(std::move(item));
    }
    json rows = json::array();
    const int width = packet.fieldCount();
    for (int row = 0; row < packet.rowCount(); ++row) {
        json cells = json::array();
        for (int col = 0; col < width; ++col) {
            const QVariant &cell = packet.value(row, col);
            if (!cell.isValid()) {
                cells.push_back(nullptr);
                continue;
            }
            switch (packet.field(col).type) {
            case FieldType::Text:
                cells.push_back(cell.toString().toStdString());
                break;
            case FieldType::DateTime:
            case FieldType::Float:
                cells.push_back(cell.toDouble());
                break;
            case FieldType::Integer:
                cells.push_back(cell.toInt());
                break;
            }
        }
        rows.push_back(std::move(cells));
    }
    return json {{"fields", std::move(fields)}, {"rows", std::move(rows)}};
}

QByteArray encodePacketText(const DataPacket &packet)
{
    return QByteArray::fromStdString(encodePacket(packet).dump());
}

DataPacket decodePacket(const json &value)
{
    if (!value.is_object())
        packetFail(QStringLiteral("o pacote deve ser um objeto"));
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() != "fields" && it.key() != "rows")
            packetFail(
                QStringLiteral("chave desconhecida '%1'").arg(QString::fromStdString(it.key())));
    }
    const auto fieldsIt = value.find("fields");
    if (fieldsIt == value.end())
        packetFail(QStringLiteral("falta a chave 'fields'"));
    const auto rowsIt = value.find("rows");
    if (rowsIt == value.end())
        packetFail(QStringLiteral("falta a chave 'rows'"));
    if (!fieldsIt->is_array())
        packetFail(QStringLiteral("'fields' deve ser uma lista"));
    if (!rowsIt->is_array())
        packetFail(QStringLiteral("'rows' deve ser uma lista"));

    DataPacket packet;
    int index = 0;
    for (const json &item : *fieldsIt)
        addDecodedField(packet, fieldFromJson(item, index++));

    const int width = packet.fieldCount();
    std::vector<ColumnDecoder> columns;
    columns.reserve(std::size_t(width));
    for (const PacketField &field : packet.fields())
        columns.emplace_back(field);

    DataPacketData &data = PacketBuilder::data(packet);
    data.cells.reserve(qsizetype(rowsIt->size()) * width);
    for (const json &row : *rowsIt) {
        if (!row.is_array())
            packetFail(QStringLiteral("linha %1 deve ser uma lista").arg(data.rows + 1));
        if (qsizetype(row.size()) != width)
            rowWidthFail(data.rows, qsizetype(row.size()), width);
        for (int col = 0; col < width; ++col) {
            ColumnDecoder &decoder = columns[std::size_t(col)];
            decoder.setRow(data.rows);
            data.cells.append(cellFromJson(decoder, row[std::size_t(col)]));
        }
        ++data.rows;
    }
    return packet;
}

DataPacket decodePacket(std::string_view text)
{
    json tree;
    try {
        tree = json::parse(text);
    } catch (const json::exception &error) {
        packetFail(QStringLiteral("JSON malformado (%1)").arg(QString::fromUtf8(error.what())));
    }
    return decodePacket(tree);
}

DataPacket decodePacket(const QByteArray &text)
{
    return decodePacket(std::string_view(text.constData(), std::size_t(text.size())));
}
