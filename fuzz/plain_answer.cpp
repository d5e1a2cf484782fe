// The plain answer's reader against the general decoder on any text: what the plain one reads,
// the general one reads alike to the bit (the sign of a zero included); whatever the general
// one refuses, the plain one must not read.

#include "FuzzSupport.h"

#include "core/PlainAnswer.h"
#include "core/VariantJson.h"
#include "tests/host/core/SameVariant.h"

#include <nlohmann/json.hpp>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text = bytesView(data, size);
    PlainAnswer plain;
    if (!decodePlainAnswer(text, plain))
        return 0;
    nlohmann::json tree;
    StreamedPackets packets;
    if (!parseStreamingPackets(text, tree, packets) || !tree.is_object())
        __builtin_trap();
    const auto ok = tree.find("ok");
    const auto result = tree.find("result");
    const auto args = tree.find("args");
    if (ok == tree.end() || !ok->is_boolean() || !ok->get<bool>() || result == tree.end()
        || args == tree.end() || !args->is_array()
        || args->size() != std::size_t(plain.args.size()))
        __builtin_trap();
    try {
        if (!sameVariant(variantFromJson(*result, packets), plain.result))
            __builtin_trap();
        for (qsizetype i = 0; i < plain.args.size(); ++i) {
            if (!sameVariant(variantFromJson((*args)[std::size_t(i)], packets), plain.args[i]))
                __builtin_trap();
        }
    } catch (const ProtocolError &) {
        __builtin_trap();
    }
    return 0;
}
