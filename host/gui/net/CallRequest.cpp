/*
 * Builds the JSON text of a server call by appending straight into one string. The escaped forms
 * of session, object and method stay in member pairs of source text and JSON, which jsonOf
 * refreshes when the text differs. Arguments are written anew on each call.
 */
#include "net/CallRequest.h"

#include "core/VariantJsonWriter.h"

#include <cstring>

namespace {

// An empty cachedJson means nothing is cached yet: even an empty text gives two quote marks, so it
// cannot be mistaken for that state.
const std::string &jsonOf(const QString &text, QString &cachedText, std::string &cachedJson)
{
    if (cachedJson.empty() || text != cachedText) {
        cachedJson.clear();
        appendJsonString(cachedJson, text);
        cachedText = text;
    }
    return cachedJson;
}

} // namespace

CallRequestWriter::~CallRequestWriter()
{
    // The session's text is a credential.
    explicit_bzero(m_sessionJson.data(), m_sessionJson.size());
}

std::string CallRequestWriter::body(const QString &session, const QString &object,
                                    const QString &method, const QList<NetArg> &args)
{
    const std::string &sessionJson = jsonOf(session, m_session, m_sessionJson);
    const std::string &objectJson = jsonOf(object, m_object, m_objectJson);
    const std::string &methodJson = jsonOf(method, m_method, m_methodJson);
    std::string body;
    body.reserve(std::size_t(64 + 16 * args.size()) + methodJson.size() + sessionJson.size()
                 + objectJson.size());
    // The keys in a tree's order.
    body += "{\"args\":[";
    // Commas go before every argument but the first, so no arguments give [] and two give [a,b].
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (i > 0)
            body.push_back(',');
        appendVariantJson(body, args[i].value());
    }
    body += "],\"method\":";
    body += methodJson;
    body += ",\"object\":";
    body += objectJson;
    body += ",\"session\":";
    body += sessionJson;
    body.push_back('}');
    return body;
}
