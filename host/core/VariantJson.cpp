/*
 * Writes variants as JSON trees and reads them back, checking the shape on the way in. Reading has
 * two routes that meet in fromJson: a complete tree whose packets are decoded from their JSON, or
 * a tree made by parseStreamingPackets, whose packets were decoded during the parse and left an
 * index in their place. On the second route the parse comes first, and the tree must then be read
 * with the same StreamedPackets it filled, since the indices mean nothing against another one.
 */
#include "core/VariantJson.h"
#include "core/DataPacketCodec.h"
#include "core/DataPacketDecoder_p.h"
#include "core/JsonEvents_p.h"

#include <cmath>
#include <limits>

using nlohmann::json;

ProtocolError::ProtocolError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

namespace {

constexpr int maxDepth = 32;

// Quotes a value in an error message in at most 60 bytes: a longer dump keeps its first 57 and
// gains three dots.
QString shortText(const json &value)
{
    std::string text = value.dump();
    if (text.size() > 60)
        text = text.substr(0, 57) + "...";
    return QString::fromStdString(text);
}

// Being noreturn, it lets fromJson end a branch with this call and no return value.
[[noreturn]] void protocolFail(const QString &path, const QString &what)
{
    throw ProtocolError(QStringLiteral("Valor malformado em %1: %2").arg(path, what));
}

// Whole JSON numbers are accepted too, so {"float": 3} reads as 3.0. The finite check matters for
// trees built in code, which can hold an infinity.
double numberOf(const json &value, const QString &path, const char *key)
{
    if (!value.is_number())
        protocolFail(path,
                     QStringLiteral("\"%1\" deve ser um número, veio %2")
                         .arg(QString::fromLatin1(key), shortText(value)));
    const double number = value.get<double>();
    if (!std::isfinite(number))
        protocolFail(path,
                     QStringLiteral("\"%1\" fora do intervalo").arg(QString::fromLatin1(key)));
    return number;
}

// Calls itself for the items of an array. The path grows with each level, so an error in the first
// item of the third item reads "valor[2][0]"; depth counts the arrays around the value, and
// packets is null when the tree has no placeholders.
Variant fromJson(const json &value, const QString &path, int depth, const StreamedPackets *packets)
{
    switch (value.type()) {
    case json::value_t::null:
        return {};
    case json::value_t::string:
        return Variant(QString::fromStdString(value.get_ref<const std::string &>()));
    case json::value_t::boolean:
        return Variant::fromBool(value.get<bool>());
    case json::value_t::object:
        break;
    // Bare numbers and bare lists end here: a number must be wrapped so that its key tells int,
    // float and date apart.
    default:
        protocolFail(path,
                     QStringLiteral("esperado null, texto, booleano ou objeto, veio %1")
                         .arg(shortText(value)));
    }
    // This also refuses the empty object, which has no first key for begin() to give.
    if (value.size() != 1)
        protocolFail(
            path,
            QStringLiteral("o objeto deve ter uma única chave, veio %1").arg(shortText(value)));
    const auto it = value.begin();
    const std::string &key = it.key();
    const json &inner = it.value();
    if (key == "int") {
        // is_number_integer() holds for signed and unsigned numbers, but not for 3.0. Unsigned
        // ones are compared as quint64, because 18446744073709551615 read as qint64 would become
        // -1 and pass the range test.
        bool ok = inner.is_number_integer();
        if (ok && inner.is_number_unsigned())
            ok = inner.get<quint64>() <= quint64(std::numeric_limits<qint32>::max());
        else if (ok)
            ok = inner.get<qint64>() >= std::numeric_limits<qint32>::min()
                && inner.get<qint64>() <= std::numeric_limits<qint32>::max();
        if (!ok)
            protocolFail(path,
                         QStringLiteral("\"int\" deve ser um inteiro de 32 bits, veio %1")
                             .arg(shortText(inner)));
        return Variant::fromInt(qint32(inner.get<qint64>()));
    }
    if (key == "float")
        return Variant::fromFloat(numberOf(inner, path, "float"));
    if (key == "date")
        return Variant::fromOleDate(numberOf(inner, path, "date"));
    if (key == "array") {
        if (!inner.is_array())
            protocolFail(
                path,
                QStringLiteral("\"array\" deve ser uma lista, veio %1").arg(shortText(inner)));
        // The outermost array is read at depth 0, so the 32nd nested one, at depth 31, passes and
        // the 33rd is refused, even when empty. This bounds the recursion.
        if (depth >= maxDepth)
            protocolFail(path, QStringLiteral("listas aninhadas além de %1 níveis").arg(maxDepth));
        QList<Variant> items;
        items.reserve(qsizetype(inner.size()));
        int index = 0;
        for (const json &item : inner)
            items.append(fromJson(item, QStringLiteral("%1[%2]").arg(path).arg(index++), depth + 1,
                                  packets));
        return Variant::fromArray(items);
    }
    if (key == "packet") {
        // A placeholder is a binary value whose subtype is the index of its entry. JSON text has
        // no binary values, so a packet written out in the text cannot be taken for one.
        if (inner.is_binary() && packets) {
            const std::size_t at = std::size_t(inner.get_binary().subtype());
            if (at < packets->entries.size()) {
                const StreamedPackets::Entry &entry = packets->entries[at];
                // A refusal noted during the parse is raised now, when the path is known, with the
                // same wording as a failed decodePacket below.
                if (!entry.error.isEmpty())
                    protocolFail(path, entry.error);
                return Variant::fromPacket(entry.packet);
            }
        }
        // PacketError becomes ProtocolError, which adds the path and leaves callers one type to
        // catch for malformed values.
        try {
            return Variant::fromPacket(decodePacket(inner));
        } catch (const PacketError &error) {
            protocolFail(path, QString::fromUtf8(error.what()));
        }
    }
    protocolFail(path,
                 QStringLiteral("chave desconhecida \"%1\"").arg(QString::fromStdString(key)));
}

} // namespace

json variantToJson(const Variant &value)
{
    switch (value.type()) {
    case Variant::Type::Null:
        return nullptr;
    case Variant::Type::Text:
        return value.toText().toStdString();
    case Variant::Type::Boolean:
        return value.toBool();
    case Variant::Type::Integer:
        // A braced pair that starts with a string makes nlohmann build an object, here {"int": 5}
        // for 5, and not a list.
        return json {{"int", value.toInt()}};
    case Variant::Type::Float:
        // nlohmann writes NaN and infinities as null, so without this check the number would be
        // lost silently and the reader would refuse {"float": null}.
        if (!std::isfinite(value.toFloat()))
            throw ProtocolError(
                QStringLiteral("Número %1 não pode ir no JSON.").arg(value.toFloat()));
        return json {{"float", value.toFloat()}};
    case Variant::Type::Date:
        if (!std::isfinite(value.toOleDate()))
            throw ProtocolError(
                QStringLiteral("Data %1 não pode ir no JSON.").arg(value.toOleDate()));
        return json {{"date", value.toOleDate()}};
    case Variant::Type::Array: {
        json items = json::array();
        for (const Variant &item : value.toArray())
            items.push_back(variantToJson(item));
        return json {{"array", std::move(items)}};
    }
    case Variant::Type::Packet:
        return json {{"packet", encodePacket(value.toPacket())}};
    }
    return nullptr;
}

Variant variantFromJson(const json &json)
{
    return fromJson(json, QStringLiteral("valor"), 0, nullptr);
}

// The json may be any variant inside the parsed tree, such as the value of "result"; the
// placeholders keep their indices there.
Variant variantFromJson(const json &json, const StreamedPackets &packets)
{
    return fromJson(json, QStringLiteral("valor"), 0, &packets);
}

namespace {

// Builds the tree of an answer and hands the packets of its variants to the packet decoder.
class AnswerHandler
{
public:
    // Keeps a reference, so the StreamedPackets must outlive the handler.
    explicit AnswerHandler(StreamedPackets &packets)
        : m_packets(packets)
    { }

    void null()
    {
        // The lambda is generic because scalar() may apply it to the tree builder or to the packet
        // decoder.
        scalar([](auto &h) { h.null(); });
    }
    void boolean(bool value)
    {
        scalar([value](auto &h) { h.boolean(value); });
    }
    void integer(qint64 value)
    {
        scalar([value](auto &h) { h.integer(value); });
    }
    void unsignedInteger(quint64 value)
    {
        scalar([value](auto &h) { h.unsignedInteger(value); });
    }
    void number(double value)
    {
        scalar([value](auto &h) { h.number(value); });
    }
    void string(std::string_view value)
    {
        scalar([value](auto &h) { h.string(value); });
    }
    void binary()
    {
        scalar([](auto &h) { h.binary(); });
    }

    void startObject() { open(false); }
    void startArray() { open(true); }
    void endObject() { close(false); }
    void endArray() { close(true); }

    void key(std::string_view key)
    {
        // Keys inside a packet belong to the decoder alone; the frames stay as they were when the
        // packet began.
        if (m_packet) {
            toPacket([key](auto &h) { h.key(key); });
            return;
        }
        m_tree.key(key);
        Frame &frame = m_frames.back();
        // Reset first, or the key before would still apply: in {"result": null, "id": {}} the
        // value of "id" would be taken for a variant.
        frame.key = Key::Other;
        if (frame.role == Role::Answer) {
            if (key == "result")
                frame.key = Key::Result;
            else if (key == "args")
                frame.key = Key::Args;
        } else if (frame.role == Role::Variant) {
            if (key == "array")
                frame.key = Key::Array;
            else if (key == "packet")
                frame.key = Key::Packet;
        }
    }

    json take() { return m_tree.take(); }

private:
    // Role says what an open container is, Key which key was last read in it, and Next what the
    // coming value should be, given both.
    enum class Role { Plain, Answer, Variant, VariantList };
    enum class Key { Other, Result, Args, Array, Packet };
    enum class Next { Plain, Variant, VariantList, Packet };

    struct Frame
    {
        Role role;
        Key key = Key::Other;
    };

    // For {"args": [{"packet": ...}]} the answer's key Args gives VariantList, the list then gives
    // Variant for its item, and that item's key Packet gives Packet.
    Next next() const
    {
        if (m_frames.empty())
            return Next::Plain;
        const Frame &frame = m_frames.back();
        switch (frame.role) {
        case Role::Answer:
            return frame.key == Key::Result
                ? Next::Variant
                : (frame.key == Key::Args ? Next::VariantList : Next::Plain);
        case Role::Variant:
            return frame.key == Key::Array
                ? Next::VariantList
                : (frame.key == Key::Packet ? Next::Packet : Next::Plain);
        case Role::VariantList:
            return Next::Variant;
        case Role::Plain:
            break;
        }
        return Next::Plain;
    }

    template<class Event>
    void scalar(Event event)
    {
        // A packet's value may be a mere scalar; it still goes to the decoder, which begins and
        // ends within this one event.
        if (!m_packet && next() == Next::Packet)
            beginPacket();
        if (m_packet) {
            toPacket(event);
            // Depth 0 means the scalar was the whole packet; at a greater depth it is a part of
            // it.
            if (m_packetDepth == 0)
                endPacket();
            return;
        }
        event(m_tree);
    }

    void open(bool array)
    {
        if (!m_packet && next() == Next::Packet)
            beginPacket();
        if (m_packet) {
            // Counted outside toPacket(), which skips its event after a refusal; the depth must
            // stay right to find the packet's end.
            ++m_packetDepth;
            toPacket([array](auto &h) { array ? h.startArray() : h.startObject(); });
            return;
        }
        // A role is given only when the shape fits. A list under "result" stays Plain, so packets
        // inside it are left in the tree undecoded.
        Role role = Role::Plain;
        const Next what = next();
        if (m_frames.empty() && !array)
            role = Role::Answer;
        else if (what == Next::Variant && !array)
            role = Role::Variant;
        else if (what == Next::VariantList && array)
            role = Role::VariantList;
        m_frames.push_back(Frame {role});
        if (array)
            m_tree.startArray();
        else
            m_tree.startObject();
    }

    void close(bool array)
    {
        if (m_packet) {
            // Lowered before the test, so 0 means the packet's outermost container has just
            // closed.
            --m_packetDepth;
            toPacket([array](auto &h) { array ? h.endArray() : h.endObject(); });
            if (m_packetDepth == 0)
                endPacket();
            return;
        }
        m_frames.pop_back();
        if (array)
            m_tree.endArray();
        else
            m_tree.endObject();
    }

    void beginPacket()
    {
        m_packet = std::make_unique<PacketDecoder>();
        m_packetDepth = 0;
        // An error left from an earlier packet would make toPacket() skip this whole one.
        m_packetError.clear();
    }

    // After a refusal the rest of the packet is only counted, to find its end.
    template<class Event>
    void toPacket(Event event)
    {
        if (!m_packetError.isEmpty())
            return;
        try {
            event(*m_packet);
        } catch (const PacketError &error) {
            m_packetError = QString::fromUtf8(error.what());
        }
    }

    void endPacket()
    {
        StreamedPackets::Entry entry;
        // The decoder's result is taken only if no event was refused; otherwise the entry keeps an
        // empty packet and the error.
        if (m_packetError.isEmpty())
            entry.packet = m_packet->take();
        entry.error = m_packetError;
        m_packet.reset();
        m_packets.entries.push_back(std::move(entry));
        // Placed after the push, so size() - 1 is this entry's index: the first packet in an empty
        // list gets subtype 0.
        m_tree.place(json::binary({}, m_packets.entries.size() - 1));
    }

    StreamedPackets &m_packets;
    JsonTreeBuilder m_tree;
    std::vector<Frame> m_frames;
    // Set exactly while a packet is being read, and so also the switch that sends events to the
    // decoder instead of the tree.
    std::unique_ptr<PacketDecoder> m_packet;
    int m_packetDepth = 0;
    QString m_packetError;
};

} // namespace

bool parseStreamingPackets(std::string_view text, json &tree, StreamedPackets &packets)
{
    AnswerHandler handler(packets);
    // On failure the tree is left untouched, but packets may already hold entries finished before
    // the error.
    if (!parseJsonEvents(text, handler, nullptr))
        return false;
    tree = handler.take();
    return true;
}
