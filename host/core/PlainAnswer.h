#pragma once

#include "host_core_export.h"
#include "core/Variant.h"

#include <QList>

#include <string_view>

// The answer of a call that went well, as the server sends nearly all of them:
// {"ok": true, "result": v, "args": [v, ...]}.
struct PlainAnswer
{
    Variant result;
    QList<Variant> args;
};

// Reads such an answer straight from its text, with no tree, giving what
// variantFromJson(parseStreamingPackets(text)) gives. False for any other text (another shape or
// key, a value or packet the protocol refuses, a text that is not JSON): the general decoder
// then reads it and tells what is wrong with it.
HOST_CORE_EXPORT bool decodePlainAnswer(std::string_view text, PlainAnswer &answer);
