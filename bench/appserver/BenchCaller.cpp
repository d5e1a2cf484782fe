/*
 * Opens one connection to the server on the local machine, logs in while being constructed and
 * keeps the session token that later calls carry. A call goes out as JSON to /call, comes back as
 * a three-part result and is handed on as its third part; a missing answer or a refusal becomes a
 * std::runtime_error. The ping shares the connection but sends no token.
 */
#include "BenchCaller.h"

#include "appserver/ReleaseService.h"

#include "core/VariantJson.h"

#include <QList>

#include <stdexcept>

BenchCaller::BenchCaller(int port)
    : m_client("127.0.0.1", port)
{
    m_client.set_keep_alive(true);
    m_client.set_tcp_nodelay(true);
    m_client.set_read_timeout(300, 0);
    auto login = m_client.Post("/login", R"({"operator":"BENCH","password":"bench-password"})",
                               "application/json");
    if (!login || login->status != 200)
        throw std::runtime_error("login failed");
    // A login answer without a "session" text throws here too, since nlohmann does not convert
    // null to a string.
    m_token = nlohmann::json::parse(login->body)["session"];
}

Variant BenchCaller::call(const char *method, const nlohmann::json &args)
{
    const nlohmann::json request = {{"session", m_token},
                                    {"object", ReleaseService::objectName.toStdString()},
                                    {"method", method},
                                    {"args", args}};
    auto response = m_client.Post("/call", request.dump(), "application/json");
    if (!response || response->status != 200)
        throw std::runtime_error(std::string(method) + ": no answer");
    // Decoded as the desktop decodes an answer: its packets as the text streams by.
    nlohmann::json answer;
    StreamedPackets packets;
    if (!parseStreamingPackets(response->body, answer, packets) || !answer.is_object())
        throw std::runtime_error(std::string(method) + ": the answer is not JSON");
    const Variant result = variantFromJson(answer["result"], packets);
    // The result is status, message, payload, and status 0 is success. value(1) gives a default
    // Variant when the list is too short, so the error can still be built.
    const QList<Variant> parts = result.toArray();
    if (parts.size() != 3 || parts[0].toInt() != 0)
        throw std::runtime_error(std::string(method) + ": "
                                 + parts.value(1).toText().toStdString());
    return parts[2];
}

void BenchCaller::ping()
{
    auto response = m_client.Post("/ping", "{}", "application/json");
    if (!response || response->status != 200)
        throw std::runtime_error("ping: no answer");
}
