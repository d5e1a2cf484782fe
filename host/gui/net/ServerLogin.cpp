/*
 * Logs an operator in and out, each with a single HTTP exchange of its own. Both functions check
 * the address, build a JSON body, post it over a channel that lives only for that call and pass
 * the reply on to be judged. The session token that the login returns is what the logout sends
 * back.
 */
#include "net/ServerLogin.h"

#include "net/HttpChannel.h"
#include "net/WireAnswer.h"

#include "errors/HostError.h"

#include <nlohmann/json.hpp>

namespace {

// Runs before any channel is made. A host of blanks counts as missing, and ports 1 to 65535 pass,
// so 0 and 65536 are refused.
void checkAddress(const QString &host, int port)
{
    if (host.trimmed().isEmpty())
        throw EHostError(QStringLiteral("O endereço do servidor de aplicação não foi informado."));
    if (port <= 0 || port > 65535)
        throw EHostError(
            QStringLiteral("Porta inválida para o servidor de aplicação: %1.").arg(port));
}

QString endpointOf(const QString &host, int port)
{
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

} // namespace

QString serverLogin(const QString &host, int port, const QString &operatorCode,
                    const QString &password, int timeoutMs, const QString &deviceToken,
                    QString *nextDeviceToken)
{
    checkAddress(host, port);
    if (operatorCode.trimmed().isEmpty())
        throw EHostError(QStringLiteral("Informe o operador."));

    nlohmann::json request;
    request["operator"] = operatorCode.toStdString();
    request["password"] = password.toStdString();
    // Without a token the field is left out altogether, not sent as an empty text.
    if (!deviceToken.isEmpty())
        request["device"] = deviceToken.toStdString();

    const WireContext context {endpointOf(host, port), QStringLiteral("login"), timeoutMs};
    HttpChannel channel(host, port);
    const nlohmann::json answer =
        wireAnswer(channel.post("/login", request.dump(), timeoutMs), context);
    const auto session = answer.find("session");
    if (session == answer.end() || !session->is_string() || session->empty())
        invalidAnswer(context, QStringLiteral("falta o token da sessão"));
    const auto device = answer.find("device");
    // Written only after the session was accepted, so a failed login leaves the caller's variable
    // as it was. A missing device token is no error: the variable is then emptied.
    if (nextDeviceToken)
        *nextDeviceToken = device != answer.end() && device->is_string()
            ? QString::fromStdString(device->get<std::string>())
            : QString();
    return QString::fromStdString(session->get<std::string>());
}

void serverLogout(const QString &host, int port, const QString &sessionToken, int timeoutMs)
{
    checkAddress(host, port);
    nlohmann::json request;
    request["session"] = sessionToken.toStdString();
    const WireContext context {endpointOf(host, port), QStringLiteral("logout"), timeoutMs};
    HttpChannel channel(host, port);
    // An expired or unknown session is already over: only transport failures matter here.
    wireAnswerOrRefusal(channel.post("/logout", request.dump(), timeoutMs), context);
}
