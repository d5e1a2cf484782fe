#pragma once

#include "host_core_export.h"
#include "core/Variant.h"

#include <QStringView>

#include <string>

// Appends the JSON of a value, the very text variantToJson(value).dump() gives, without building
// its tree; raises ProtocolError where variantToJson does.
HOST_CORE_EXPORT void appendVariantJson(std::string &out, const Variant &value);

// Appends a text as a JSON string, in UTF-8 and escaped as nlohmann's dump() writes it (a lone
// surrogate, which UTF-8 cannot carry, becomes '?' as in QString::toStdString).
HOST_CORE_EXPORT void appendJsonString(std::string &out, QStringView text);

// Appends a whole number as the tree writes it.
HOST_CORE_EXPORT void appendJsonInteger(std::string &out, qint64 value);

// Appends a finite number as the tree writes it, to the last digit (the shortest text that reads
// back the same, always with a point or an exponent).
HOST_CORE_EXPORT void appendJsonNumber(std::string &out, double value);
