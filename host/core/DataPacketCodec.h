#pragma once

#include "host_core_export.h"
#include "DataPacket.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <string_view>

// The JSON form of a data packet is described in DataPacketFormat.md.
HOST_CORE_EXPORT nlohmann::json encodePacket(const DataPacket &packet);
HOST_CORE_EXPORT QByteArray encodePacketText(const DataPacket &packet);

// Decoding checks everything and raises PacketError naming the field and the row at fault.
HOST_CORE_EXPORT DataPacket decodePacket(const nlohmann::json &json);
// From the JSON text: parsed into a tree first, so that both forms go through one decoder.
HOST_CORE_EXPORT DataPacket decodePacket(std::string_view text);
HOST_CORE_EXPORT DataPacket decodePacket(const QByteArray &text);
