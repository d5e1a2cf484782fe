#pragma once

#include "core/DataPacket.h"
#include "core/TextPool_p.h"

#include <QList>
#include <QSharedData>
#include <QString>
#include <QVariant>

#include <cmath>
#include <limits>
#include <vector>

// One column's cells, stored by kind rather than as QVariants (a QVariant is 32 bytes a cell):
// numbers as doubles with NaN for null (a cell never holds NaN), texts as indexes into a pool
// of texts with -1 for null, so that a run of equal texts shares one.
struct PacketColumn
{
    static constexpr double nullNumber = std::numeric_limits<double>::quiet_NaN();

    FieldType type = FieldType::Text;
    std::vector<double> numbers; // Float, DateTime, Integer
    std::vector<qint32> texts; // Text
    TextPool pool;

    bool isText() const { return type == FieldType::Text; }
    bool isNull(int row) const
    {
        return isText() ? texts[std::size_t(row)] < 0 : std::isnan(numbers[std::size_t(row)]);
    }
    void reserve(int rows);
    void resize(int rows); // new cells are null
    void appendNull();
    void appendNumber(double number) { numbers.push_back(number); }
    // Appends a text, sharing the pool's last string when it is equal.
    void appendText(const QString &text);
    void appendPooled(qint32 index) { texts.push_back(index); }
    QVariant value(int row) const;
    // A value already in its stored form (see DataPacket::normalizedFor).
    void set(int row, const QVariant &stored);
    // Null first; texts by UTF-16 units, as QString::compare.
    int compare(int a, int b) const;
    bool equal(int row, const PacketColumn &other, int otherRow) const;
    // Gives back what the storage reserved beyond what it holds, where that is worth a copy.
    void squeeze();
};

class DataPacketData : public QSharedData
{
public:
    QList<PacketField> fields;
    std::vector<PacketColumn> columns;
    int rows = 0;
};

// Characters in a text (code points).
int textLength(const QString &text);

// Fills a packet without re-checking what a decoder has checked already, and reads its cells
// without copying them.
class PacketBuilder
{
public:
    static DataPacketData &data(DataPacket &packet) { return packet.writable(); }
    static const DataPacketData &constData(const DataPacket &packet) { return packet.data(); }
};
