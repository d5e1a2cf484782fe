#pragma once

#include "host_core_export.h"
#include "core/DataPacket.h"

#include <string>

// Appends a packet's JSON, the very text encodePacket(packet).dump() gives, read straight from
// its columns without building a tree.
HOST_CORE_EXPORT void appendPacketJson(std::string &out, const DataPacket &packet);
