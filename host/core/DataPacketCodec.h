#pragma once

#include "host_core_export.h"
#include "core/DataPacket.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <string_view>

// The JSON form of a data packet is described in DataPacketFormat.md.
HOST_CORE_EXPORT nlohmann::json encodePacket(const DataPacket &packet);
HOST_CORE_EXPORT QByteArray encodePacketText(const DataPacket &packet);

// Decoding checks everything and raises PacketError naming the field and the row at fault.
// A tree and a text go through the same decoder: the tree is walked as the events a parser
// would give, and the text is decoded as it is parsed, with no tree of its own.
HOST_CORE_EXPORT DataPacket decodePacket(const nlohmann::json &json);
HOST_CORE_EXPORT DataPacket decodePacket(std::string_view text);
HOST_CORE_EXPORT DataPacket decodePacket(const QByteArray &text);
