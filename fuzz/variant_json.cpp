// The variant reader on any JSON: a value that writes back to JSON it reads again the same, or
// ProtocolError (or PacketError for a packet inside).

#include "FuzzSupport.h"

#include "core/DataPacket.h"
#include "core/Variant.h"
#include "core/VariantJson.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text = bytesView(data, size);
    const nlohmann::json json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded())
        return 0;
    try {
        const nlohmann::json written = variantToJson(variantFromJson(json));
        if (variantToJson(variantFromJson(written)) != written)
            __builtin_trap();
    } catch (const ProtocolError &) {
    } catch (const PacketError &) {
    } catch (const VariantError &) { }
    return 0;
}
