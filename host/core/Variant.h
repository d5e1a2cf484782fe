#pragma once

#include "host_core_export.h"
#include "core/DataPacket.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <stdexcept>

// A value read as the wrong kind. what() is UTF-8.
class HOST_CORE_EXPORT VariantError : public std::runtime_error
{
public:
    explicit VariantError(const QString &message);
};

// The values that travel between the host and the application server.
class HOST_CORE_EXPORT Variant
{
public:
    enum class Type { Null, Text, Integer, Float, Boolean, Date, Array, Packet };

    Variant() = default;
    Variant(const QString &text); // NOLINT: a text converts implicitly, as the platform's did
    Variant(QString &&text); // NOLINT: as above

    static Variant fromInt(qint32 value);
    static Variant fromFloat(double value);
    static Variant fromBool(bool value);
    static Variant fromOleDate(double oleDate);
    static Variant fromDateTime(const QDateTime &dateTime);
    static Variant fromDate(QDate date);
    static Variant fromArray(const QList<Variant> &items);
    static Variant fromArray(QList<Variant> &&items);
    static Variant fromPacket(const DataPacket &packet);
    static Variant fromPacket(DataPacket &&packet);

    static QString typeName(Type type);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }

    // Each accessor raises VariantError unless the value is of its kind.
    QString toText() const;
    qint32 toInt() const;
    double toFloat() const;
    bool toBool() const;
    double toOleDate() const;
    QDateTime toDateTime() const;
    QList<Variant> toArray() const;
    DataPacket toPacket() const;

    bool operator==(const Variant &other) const;
    bool operator!=(const Variant &other) const { return !(*this == other); }

private:
    void expect(Type wanted) const;

    Type m_type = Type::Null;
    qint32 m_int = 0;
    double m_number = 0; // Float and Date
    QString m_text;
    QList<Variant> m_array;
    DataPacket m_packet;
};
