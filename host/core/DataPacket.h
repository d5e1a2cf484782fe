#pragma once

#include "host_core_export.h"

#include <QList>
#include <QSharedDataPointer>
#include <QString>
#include <QVariant>

#include <stdexcept>

// A malformed packet or a value that does not fit its field. what() is UTF-8.
class HOST_CORE_EXPORT PacketError : public std::runtime_error
{
public:
    explicit PacketError(const QString &message);
};

enum class FieldType { Text, DateTime, Float, Integer };

HOST_CORE_EXPORT QString fieldTypeName(FieldType type);

struct PacketField
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // maximum characters for Text, 0 otherwise

    bool operator==(const PacketField &other) const = default;
};

class DataPacketData;

// The rows of a client dataset with the description of its fields; implicitly shared.
//
// Cells are stored by column in compact form and read as QVariants:
//   null          -> an invalid QVariant
//   Text          -> QString
//   DateTime      -> double, the OLE Automation date (see OleDate.h)
//   Float         -> double (never NaN or infinite: JSON cannot carry them)
//   Integer       -> int
// appendRow and setValue accept convertible values (an int for a Float, a QDateTime or QDate
// for a DateTime, a qlonglong within range for an Integer) and store them in the form above;
// anything else, or a text longer than its field's size, raises PacketError. So a packet is
// valid at all times and always encodes to something that decodes again.
//
// Field names are matched case-insensitively, as the datasets bind them.
class HOST_CORE_EXPORT DataPacket
{
public:
    DataPacket();
    DataPacket(const DataPacket &other);
    DataPacket(DataPacket &&other) noexcept;
    DataPacket &operator=(const DataPacket &other);
    DataPacket &operator=(DataPacket &&other) noexcept;
    ~DataPacket();

    // Adds a column; existing rows get a null in it. Refuses a duplicate or empty name and a
    // Text size below 1 (other types take size 0).
    void addField(const QString &name, FieldType type, int size = 0);
    void addField(const PacketField &field);
    const QList<PacketField> &fields() const;
    const PacketField &field(int column) const;
    int fieldIndex(const QString &name) const; // -1 when absent
    int fieldCount() const;

    int rowCount() const;
    void reserveRows(int rows);
    // values: one per field, in field order.
    void appendRow(const QList<QVariant> &values);
    // A row of nulls; fill it with setValue.
    int appendEmptyRow();
    QVariant value(int row, int column) const;
    void setValue(int row, int column, const QVariant &value);
    void clearRows();

    // The stored form of a value for a column, or PacketError naming the field.
    QVariant normalized(int column, const QVariant &value) const;
    static QVariant normalizedFor(const PacketField &field, const QVariant &value);

    bool operator==(const DataPacket &other) const;
    bool operator!=(const DataPacket &other) const { return !(*this == other); }

private:
    friend class PacketBuilder;
    const DataPacketData &data() const;
    DataPacketData &writable(); // detached

    QSharedDataPointer<DataPacketData> d; // null while empty
};
