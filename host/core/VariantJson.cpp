#include "VariantJson.h"
#include "DataPacketCodec.h"

#include <cmath>
#include <limits>

using nlohmann::json;

ProtocolError::ProtocolError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

namespace {

constexpr int maxDepth = 32;

QString shortText(const json &value)
{
    std::string text = value.dump();
    if (text.size() > 60)
        text = text.substr(0, 57) + "...";
    return QString::fromStdString(text);
}

[[noreturn]] void protocolFail(const QString &path, const QString &what)
{
    throw ProtocolError(QStringLiteral("Valor malformado em %1: %2").arg(path, what));
}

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

Variant fromJson(const json &value, const QString &path, int depth)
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
    default:
        protocolFail(path,
                     QStringLiteral("esperado null, texto, booleano ou objeto, veio %1")
                         .arg(shortText(value)));
    }
    if (value.size() != 1)
        protocolFail(
            path,
            QStringLiteral("o objeto deve ter uma única chave, veio %1").arg(shortText(value)));
    const auto it = value.begin();
    const std::string &key = it.key();
    const json &inner = it.value();
    if (key == "int") {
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
        if (depth >= maxDepth)
            protocolFail(path, QStringLiteral("listas aninhadas além de %1 níveis").arg(maxDepth));
        QList<Variant> items;
        items.reserve(qsizetype(inner.size()));
        int index = 0;
        for (const json &item : inner)
            items.append(
                fromJson(item, QStringLiteral("%1[%2]").arg(path).arg(index++), depth + 1));
        return Variant::fromArray(items);
    }
    if (key == "packet") {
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
        return json {{"int", value.toInt()}};
    case Variant::Type::Float:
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
    return fromJson(json, QStringLiteral("valor"), 0);
}
