/*
 * Sends JSON requests to the application server over HTTP and unpacks its answers for the tests.
 * Requests go through post(), which turns a failed exchange, an unreadable body and a good answer
 * alike into an HttpAnswer, so the caller judges the status. The token from login() is what call()
 * and authorize() send back as the session. The free functions then peel an answer in layers:
 * rawResult() takes out the result, payload() wants code 0 and three parts, payloadPacket() wants
 * a packet.
 */
#include "ServerClient.h"

#include "core/VariantJson.h"

#include <gtest/gtest.h>

ServerClient::ServerClient(const AppServerProcess &server)
    : ServerClient(server.host().toStdString(), server.port())
{ }

ServerClient::ServerClient(const std::string &host, int port)
    : m_client(std::make_unique<httplib::Client>(host, port))
{
    m_client->set_keep_alive(true);
    // Seconds, then microseconds: an answer may take up to a minute, a connection ten seconds.
    m_client->set_read_timeout(60, 0);
    m_client->set_connection_timeout(10, 0);
}

HttpAnswer ServerClient::post(const std::string &path, const std::string &body)
{
    HttpAnswer answer;
    auto response = m_client->Post(path.c_str(), body, "application/json");
    // The exchange itself failed; status 0 keeps this apart from any HTTP error status.
    if (!response)
        return answer;
    answer.status = response->status;
    answer.text = response->body;
    // A body that is not JSON must not throw into the test: it is wrapped in an object, so that
    // contains() and describe() still work on it.
    try {
        answer.body = nlohmann::json::parse(response->body);
    } catch (const nlohmann::json::exception &) {
        answer.body = nlohmann::json {{"unparsed", response->body}};
    }
    return answer;
}

HttpAnswer ServerClient::postJson(const std::string &path, const nlohmann::json &body)
{
    return post(path, body.dump());
}

QString ServerClient::login(const QString &operatorCode, const QString &password)
{
    const HttpAnswer answer = postJson(
        "/login", {{"operator", operatorCode.toStdString()}, {"password", password.toStdString()}});
    EXPECT_EQ(answer.status, 200) << describe(answer).toStdString();
    if (answer.status != 200 || !answer.body.contains("session"))
        return QString();
    return QString::fromStdString(answer.body["session"].get<std::string>());
}

HttpAnswer ServerClient::call(const QString &token, const QString &object, const QString &method,
                              const QList<Variant> &args)
{
    // An explicit array, so that a call without arguments sends [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const Variant &arg : args)
        list.push_back(variantToJson(arg));
    return postJson("/call",
                    {{"session", token.toStdString()},
                     {"object", object.toStdString()},
                     {"method", method.toStdString()},
                     {"args", list}});
}

HttpAnswer ServerClient::authorize(const QString &token, const QString &supervisor,
                                   const QString &password, int kind, const QString &code)
{
    return postJson("/authorize",
                    {{"session", token.toStdString()},
                     {"kind", kind},
                     {"code", code.toStdString()},
                     {"supervisor", supervisor.toStdString()},
                     {"password", password.toStdString()},
                     {"text", ""}});
}

QString describe(const HttpAnswer &answer)
{
    // Only the first 600 bytes, so that a large packet does not flood the test log. Without an
    // answer this reads "HTTP 0: null".
    return QStringLiteral("HTTP %1: %2")
        .arg(answer.status)
        .arg(QString::fromStdString(answer.body.dump().substr(0, 600)));
}

Variant rawResult(const HttpAnswer &answer)
{
    // contains() is false for a body that is not an object, so a null body ends here too.
    if (answer.status != 200 || !answer.body.contains("result")) {
        ADD_FAILURE() << "not a call result: " << describe(answer).toStdString();
        return Variant();
    }
    return variantFromJson(answer.body["result"]);
}

int resultCode(const HttpAnswer &answer)
{
    const Variant raw = rawResult(answer);
    if (raw.type() != Variant::Type::Array)
        return -1;
    // value() gives a default Variant when the array is too short, where indexing would run past
    // its end.
    return raw.toArray().value(0).toInt();
}

QString resultMessage(const HttpAnswer &answer)
{
    const Variant raw = rawResult(answer);
    if (raw.type() != Variant::Type::Array)
        return QString();
    return raw.toArray().value(1).toText();
}

Variant payload(const HttpAnswer &answer)
{
    const Variant raw = rawResult(answer);
    if (raw.type() != Variant::Type::Array || raw.toArray().size() != 3) {
        ADD_FAILURE() << "result is not [code, message, payload]: "
                      << describe(answer).toStdString();
        return Variant();
    }
    const QList<Variant> parts = raw.toArray();
    // Records a refusal with the server's message, but still hands the payload back.
    EXPECT_EQ(parts[0].toInt(), 0) << parts[1].toText().toStdString();
    return parts[2];
}

DataPacket payloadPacket(const HttpAnswer &answer)
{
    const Variant value = payload(answer);
    if (value.type() != Variant::Type::Packet) {
        ADD_FAILURE() << "payload is not a packet: " << describe(answer).toStdString();
        return DataPacket();
    }
    return value.toPacket();
}

QStringList fieldNames(const DataPacket &packet)
{
    QStringList names;
    for (const PacketField &field : packet.fields())
        names << field.name;
    return names;
}

QString cellText(const DataPacket &packet, int row, const QString &field)
{
    const int column = packet.fieldIndex(field);
    EXPECT_GE(column, 0) << field.toStdString();
    // An unknown field is reported by name above and then read as an empty text.
    return column < 0 ? QString() : packet.value(row, column).toString();
}

double cellNumber(const DataPacket &packet, int row, const QString &field)
{
    const int column = packet.fieldIndex(field);
    EXPECT_GE(column, 0) << field.toStdString();
    return column < 0 ? 0.0 : packet.value(row, column).toDouble();
}
