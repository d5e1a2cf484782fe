#pragma once

#include "AppServerProcess.h"

#include "core/DataPacket.h"
#include "core/Variant.h"

#include <httplib.h>

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

struct HttpAnswer
{
    int status = 0; // 0: no answer at all
    nlohmann::json body;
    std::string text; // the body as it came
};

inline const QString releaseObject = QStringLiteral("CDP31400.rdmLibCardProd");
inline const QString costObject = QStringLiteral("VLR18000.rdmCustProd");

// Talks to the server under test over one kept-alive connection.
class ServerClient
{
public:
    explicit ServerClient(const AppServerProcess &server);
    // Another address of the same service, such as a balancer in front of it.
    ServerClient(const std::string &host, int port);

    HttpAnswer post(const std::string &path, const std::string &body);
    HttpAnswer postJson(const std::string &path, const nlohmann::json &body);

    // The session token; empty (and a test failure) when the login is refused.
    QString login(const QString &operatorCode, const QString &password);
    HttpAnswer call(const QString &token, const QString &object, const QString &method,
                    const QList<Variant> &args);
    HttpAnswer release(const QString &token, const QString &method, const QList<Variant> &args)
    {
        return call(token, releaseObject, method, args);
    }
    HttpAnswer authorize(const QString &token, const QString &supervisor, const QString &password,
                         int kind = 9, const QString &code = QStringLiteral("LIBERACAO_CARDAPIO"));

private:
    std::unique_ptr<httplib::Client> m_client;
};

// The raw result of a successful /call answer.
Variant rawResult(const HttpAnswer &answer);
// Code and message of a raw result [code, message, payload].
int resultCode(const HttpAnswer &answer);
QString resultMessage(const HttpAnswer &answer);
// The payload of a result with code 0 (raises a test failure otherwise).
Variant payload(const HttpAnswer &answer);
DataPacket payloadPacket(const HttpAnswer &answer);

QString describe(const HttpAnswer &answer);

// Short forms for arguments.
inline Variant text(const QString &value)
{
    return Variant(value);
}
inline Variant integer(int value)
{
    return Variant::fromInt(value);
}
inline Variant date(QDate value)
{
    return Variant::fromDate(value);
}
inline Variant packet(const DataPacket &value)
{
    return Variant::fromPacket(value);
}

QStringList fieldNames(const DataPacket &packet);
QString cellText(const DataPacket &packet, int row, const QString &field);
double cellNumber(const DataPacket &packet, int row, const QString &field);
