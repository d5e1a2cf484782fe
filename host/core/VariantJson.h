#pragma once

#include "host_core_export.h"
#include "core/Variant.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string_view>
#include <vector>

// A request or answer that does not follow the wire protocol. what() is UTF-8.
class HOST_CORE_EXPORT ProtocolError : public std::runtime_error
{
public:
    explicit ProtocolError(const QString &message);
};

// Variants on the wire: null, a string, true/false, or an object with exactly one of the keys
// "int", "float", "date", "array", "packet".
HOST_CORE_EXPORT nlohmann::json variantToJson(const Variant &value);
// Raises ProtocolError naming what is wrong and where; arrays nest at most 32 deep.
HOST_CORE_EXPORT Variant variantFromJson(const nlohmann::json &json);

// The packets of an answer, decoded while its text streamed by (see parseStreamingPackets).
class HOST_CORE_EXPORT StreamedPackets
{
public:
    struct Entry
    {
        DataPacket packet;
        QString error; // why the packet was refused; empty when it was not
    };
    std::vector<Entry> entries;
};

// Parses a JSON text into a tree, except for the packets inside the variants of its top-level
// "result" and the items of its "args": those are decoded as they stream by, with no tree of
// their own, and the tree keeps a placeholder that variantFromJson(json, packets) resolves.
// A refused packet is kept as its error, raised where the tree decoder would raise it. False
// when the text is not JSON.
HOST_CORE_EXPORT bool parseStreamingPackets(std::string_view text, nlohmann::json &tree,
                                            StreamedPackets &packets);
HOST_CORE_EXPORT Variant variantFromJson(const nlohmann::json &json,
                                         const StreamedPackets &packets);
