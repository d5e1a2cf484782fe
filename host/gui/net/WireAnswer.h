#pragma once

#include "host_export.h"
#include "net/HttpChannel.h"

#include "core/VariantJson.h"

#include <QString>

#include <nlohmann/json.hpp>

// Where an exchange went and what it was for, to name both in failure texts.
struct WireContext
{
    QString endpoint; // host:port
    QString what; // e.g. "login", "chamada"
    int timeoutMs = 0;
    // A call's server object and method; the texts join them only when a failure is told.
    QString object;
    QString method;

    // e.g. "chamada CDP31400.rdmLibCardProd.getMesCard"
    QString description() const
    {
        return method.isEmpty() ? what : QStringLiteral("%1 %2.%3").arg(what, object, method);
    }
};

// The answer object of a successful exchange ("ok": true). Any other outcome raises EHostError:
// a transport failure, an HTTP error (with the server's message when it sent one), or a body
// that is not a JSON object with "ok".
nlohmann::json wireAnswer(const HttpReply &reply, const WireContext &context);

// The answer of a call, as wireAnswer, with the packets of its result and arguments decoded as
// the body streams by (see parseStreamingPackets): read its variants with
// variantFromJson(value, packets).
struct WireCallAnswer
{
    nlohmann::json answer;
    StreamedPackets packets;
};
HOST_EXPORT WireCallAnswer wireCallAnswer(const HttpReply &reply, const WireContext &context);

// Like wireAnswer, but an answer with "ok": false is handed back instead of raised, so that the
// caller can tell a refusal from a failure.
nlohmann::json wireAnswerOrRefusal(const HttpReply &reply, const WireContext &context);

// The server's message of a refusal answer, or a text naming its status.
QString refusalMessage(const nlohmann::json &answer, int status, const WireContext &context);

// Raises EHostError for an answer that breaks the protocol.
[[noreturn]] void invalidAnswer(const WireContext &context, const QString &detail);
