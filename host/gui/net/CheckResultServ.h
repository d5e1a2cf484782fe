#pragma once

#include "host_export.h"

#include "core/Variant.h"

#include <QString>

// The three parts of a server object's raw result: [code, message, payload].
struct HOST_EXPORT RawResult
{
    qint32 code = 0;
    QString message;
    Variant payload;
};

// Splits a raw result; anything but an array of an integer code, a text (or null) message and a
// payload raises EHostError (not shown) saying what is wrong.
HOST_EXPORT RawResult splitRawResult(const Variant &raw);

// The text a refusal shows: the server's message, or one naming the code when it sent none.
HOST_EXPORT QString refusalText(const RawResult &result);

// The payload of a successful raw result (code 0). A refusal (code != 0), or a raw value of any
// other shape, raises: with showError through MensErro, so the text is shown once and the
// failure is marked as shown; otherwise as an EHostError that whoever catches it shows. helpCtx
// is the callers' help context; the host has no help system, so it is not used.
HOST_EXPORT Variant CheckResultServ(const Variant &raw, bool showError = true, int helpCtx = 0);
