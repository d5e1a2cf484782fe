#include "net/CallRequest.h"

#include "core/VariantJsonWriter.h"

std::string callRequestBody(const QString &session, const QString &object, const QString &method,
                            const QList<NetArg> &args)
{
    std::string body;
    body.reserve(
        std::size_t(64 + session.size() + object.size() + method.size() + 16 * args.size()));
    // The keys in a tree's order.
    body += "{\"args\":[";
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (i > 0)
            body.push_back(',');
        appendVariantJson(body, args[i].value());
    }
    body += "],\"method\":";
    appendJsonString(body, method);
    body += ",\"object\":";
    appendJsonString(body, object);
    body += ",\"session\":";
    appendJsonString(body, session);
    body.push_back('}');
    return body;
}
