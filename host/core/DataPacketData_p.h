#pragma once

#include "DataPacket.h"

#include <QList>
#include <QSharedData>
#include <QVariant>

// Cells are stored row after row in one list: one allocation for the whole packet.
class DataPacketData : public QSharedData
{
public:
    QList<PacketField> fields;
    QList<QVariant> cells;
    int rows = 0;
};

// Characters in a text (code points).
int textLength(const QString &text);

// Fills a packet without re-checking what a decoder has checked already.
class PacketBuilder
{
public:
    static DataPacketData &data(DataPacket &packet) { return *packet.d; }
};
