// The data packet decoder on any text: it decodes or raises PacketError, nothing else.

#include "FuzzSupport.h"

#include "core/DataPacket.h"
#include "core/DataPacketCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    try {
        const DataPacket packet = decodePacket(bytesView(data, size));
        // What decodes must encode again and decode to the same text.
        const QByteArray text = encodePacketText(packet);
        if (encodePacketText(decodePacket(text)) != text)
            __builtin_trap();
    } catch (const PacketError &) { }
    return 0;
}
