/*
 * Builds, reads and compares values tagged with their type. The factories start from a Null value
 * and set the tag and the field that holds the content; Integer and Boolean share m_int, and Float
 * and Date share m_number. The accessors check the tag through expect() before they read, so
 * nothing is converted: an Integer read with toFloat() throws.
 */
#include "core/Variant.h"
#include "core/OleDate.h"

VariantError::VariantError(const QString &message)
    : std::runtime_error(message.toStdString())
{ }

Variant::Variant(const QString &text)
    : m_type(Type::Text)
    , m_text(text)
{ }

Variant::Variant(QString &&text)
    : m_type(Type::Text)
    , m_text(std::move(text))
{ }

Variant Variant::fromInt(qint32 value)
{
    Variant v;
    v.m_type = Type::Integer;
    v.m_int = value;
    return v;
}

Variant Variant::fromFloat(double value)
{
    Variant v;
    v.m_type = Type::Float;
    v.m_number = value;
    return v;
}

Variant Variant::fromBool(bool value)
{
    Variant v;
    v.m_type = Type::Boolean;
    // Stored as exactly 1 or 0, which lets operator== compare two booleans by m_int.
    v.m_int = value ? 1 : 0;
    return v;
}

Variant Variant::fromOleDate(double oleDate)
{
    Variant v;
    v.m_type = Type::Date;
    v.m_number = oleDate;
    return v;
}

Variant Variant::fromDateTime(const QDateTime &dateTime)
{
    // The leading :: picks the free function declared outside the class; without it the member
    // toOleDate(), which takes no argument, would hide it.
    return fromOleDate(::toOleDate(dateTime));
}

Variant Variant::fromDate(QDate date)
{
    return fromOleDate(::toOleDate(date));
}

Variant Variant::fromArray(const QList<Variant> &items)
{
    Variant v;
    v.m_type = Type::Array;
    v.m_array = items;
    return v;
}

Variant Variant::fromArray(QList<Variant> &&items)
{
    Variant v;
    v.m_type = Type::Array;
    v.m_array = std::move(items);
    return v;
}

Variant Variant::fromPacket(const DataPacket &packet)
{
    Variant v;
    v.m_type = Type::Packet;
    v.m_packet = packet;
    return v;
}

Variant Variant::fromPacket(DataPacket &&packet)
{
    Variant v;
    v.m_type = Type::Packet;
    v.m_packet = std::move(packet);
    return v;
}

QString Variant::typeName(Type type)
{
    switch (type) {
    case Type::Null:
        return QStringLiteral("Null");
    case Type::Text:
        return QStringLiteral("Text");
    case Type::Integer:
        return QStringLiteral("Integer");
    case Type::Float:
        return QStringLiteral("Float");
    case Type::Boolean:
        return QStringLiteral("Boolean");
    case Type::Date:
        return QStringLiteral("Date");
    case Type::Array:
        return QStringLiteral("Array");
    case Type::Packet:
        return QStringLiteral("Packet");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("?");
}

void Variant::expect(Type wanted) const
{
    // An Integer read with toText() gives "Valor do tipo Integer lido como Text."
    if (m_type != wanted)
        throw VariantError(QStringLiteral("Valor do tipo %1 lido como %2.")
                               .arg(typeName(m_type), typeName(wanted)));
}

QString Variant::toText() const
{
    expect(Type::Text);
    return m_text;
}

qint32 Variant::toInt() const
{
    expect(Type::Integer);
    return m_int;
}

double Variant::toFloat() const
{
    expect(Type::Float);
    return m_number;
}

bool Variant::toBool() const
{
    expect(Type::Boolean);
    return m_int != 0;
}

double Variant::toOleDate() const
{
    expect(Type::Date);
    return m_number;
}

QDateTime Variant::toDateTime() const
{
    expect(Type::Date);
    // The free function again, which gives a QDateTime; the static member of the same name would
    // give a Variant.
    return ::fromOleDate(m_number);
}

QList<Variant> Variant::toArray() const
{
    // The list is returned by value and shares its data until one side changes it, so a caller's
    // edits do not reach this value.
    expect(Type::Array);
    return m_array;
}

DataPacket Variant::toPacket() const
{
    expect(Type::Packet);
    return m_packet;
}

bool Variant::operator==(const Variant &other) const
{
    // The types must match before the contents count: Integer 1 and Boolean true both hold 1 in
    // m_int but differ, and so do Integer 2 and Float 2.
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case Type::Null:
        return true;
    case Type::Text:
        return m_text == other.m_text;
    case Type::Integer:
    case Type::Boolean:
        return m_int == other.m_int;
    case Type::Float:
    case Type::Date:
        // An exact comparison with no tolerance, so two numbers that differ in the last bit are
        // unequal, and a NaN does not equal another NaN.
        return m_number == other.m_number;
    case Type::Array:
        // Compares the sizes and then the items, coming back to this operator for each pair,
        // nested arrays included.
        return m_array == other.m_array;
    case Type::Packet:
        return m_packet == other.m_packet;
    }
    return false;
}
