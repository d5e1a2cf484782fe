#pragma once

#include "host_core_export.h"
#include "Variant.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <stdexcept>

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
