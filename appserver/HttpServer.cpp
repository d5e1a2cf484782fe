#include "HttpServer.h"

#include "ApiError.h"
#include "DatabaseConnections.h"
#include "Log.h"
#include "MethodRefusal.h"
#include "ServiceRegistry.h"
#include "SessionStore.h"
#include "SqlSupport.h"

#include "DataPacket.h"
#include "VariantJson.h"

#include <QElapsedTimer>

namespace {

using nlohmann::json;

const char *jsonType = "application/json; charset=utf-8";

json errorBody(const QString &code, const QString &message)
{
    return {{"ok", false},
            {"error", {{"code", code.toStdString()}, {"message", message.toStdString()}}}};
}

std::string dump(const json &value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

QString requireString(const json &body, const char *key)
{
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string())
        throw ApiError(400, QStringLiteral("malformed"),
                       QStringLiteral("Requisição inválida: \"%1\" deve ser um texto.")
                           .arg(QLatin1String(key)));
    return QString::fromStdString(found->get<std::string>());
}

// A missing session is the caller's login problem (401); a session of the wrong kind is a
// malformed request.
QString sessionToken(const json &body)
{
    if (!body.contains("session") || body["session"].is_null())
        throw ApiError(401, QStringLiteral("session"),
                       QStringLiteral("Sessão não informada: faça o login."));
    return requireString(body, "session");
}

QString statusText(int status)
{
    switch (status) {
    case 404:
        return QStringLiteral("Recurso desconhecido.");
    case 405:
        return QStringLiteral("Método HTTP não permitido: use POST.");
    case 413:
        return QStringLiteral("Requisição maior que o limite do servidor.");
    default:
        return QStringLiteral("Requisição recusada (HTTP %1).").arg(status);
    }
}

QString statusCode(int status)
{
    switch (status) {
    case 404:
        return QStringLiteral("not_found");
    case 413:
        return QStringLiteral("too_large");
    default:
        return QStringLiteral("http");
    }
}

} // namespace

HttpServer::HttpServer(const ServerConfig &config, DatabaseConnections &connections,
                       const SessionStore &sessions, const ServiceRegistry &registry)
    : m_config(config)
    , m_connections(connections)
    , m_sessions(sessions)
    , m_registry(registry)
{
    const int threads = config.threads;
    m_server.new_task_queue = [threads] {
        return new httplib::ThreadPool(size_t(threads));
    };
    m_server.set_payload_max_length(size_t(config.maxBodyBytes));
    m_server.set_keep_alive_timeout(config.keepAliveTimeoutSeconds);
    m_server.set_keep_alive_max_count(1000);
    // Small answers go out at once instead of waiting for the client's delayed ACK.
    m_server.set_tcp_nodelay(true);
    m_server.set_read_timeout(30, 0);
    m_server.set_write_timeout(30, 0);

    // Answers that httplib makes itself (unknown path, oversized body) get the JSON error form;
    // answers that a handler made keep their body.
    m_server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request &, httplib::Response &response) {
            if (!response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            response.set_content(
                dump(errorBody(statusCode(response.status), statusText(response.status))),
                jsonType);
            return httplib::Server::HandlerResponse::Handled;
        }));
    m_server.set_exception_handler([](const httplib::Request &, httplib::Response &response,
                                      std::exception_ptr) {
        response.status = 500;
        response.set_content(
            dump(errorBody(QStringLiteral("server"), QStringLiteral("Erro interno do servidor."))),
            jsonType);
    });

    route("/login", [this](const json &body, int &status) { return login(body, status); });
    route("/logout", [this](const json &body, int &status) { return logout(body, status); });
    route("/authorize", [this](const json &body, int &status) { return authorize(body, status); });
    route("/call", [this](const json &body, int &status) { return call(body, status); });
    // Unlike /ping, ready only while the database answers: for load balancers and service
    // managers.
    route("/ready", [this](const json &, int &status) {
        try {
            m_connections.checkReady();
        } catch (const DatabaseError &error) {
            Log::warning(QStringLiteral("not ready: %1 (%2)")
                             .arg(QString::fromUtf8(error.what()), error.driverText()));
            status = 503;
            return errorBody(QStringLiteral("database"),
                             QStringLiteral("Banco de dados indisponível."));
        }
        return json {{"ok", true}};
    });
    route("/ping", [](const json &body, int &) {
        json answer = {{"ok", true}};
        if (body.contains("echo"))
            answer["echo"] = body["echo"];
        return answer;
    });
}

HttpServer::~HttpServer() = default;

void HttpServer::route(const char *path, JsonHandler handler)
{
    const QString name = QString::fromLatin1(path);
    m_server.Post(
        path, [handler, name](const httplib::Request &request, httplib::Response &response) {
            QElapsedTimer timer;
            timer.start();
            int status = 200;
            json answer;
            try {
                json body;
                try {
                    body = json::parse(request.body);
                } catch (const json::exception &) {
                    throw ApiError(400, QStringLiteral("malformed"),
                                   QStringLiteral("Requisição inválida: o corpo não é JSON."));
                }
                if (!body.is_object())
                    throw ApiError(400, QStringLiteral("malformed"),
                                   QStringLiteral("Requisição inválida: o corpo deve ser um objeto "
                                                  "JSON."));
                answer = handler(body, status);
            } catch (const ApiError &error) {
                status = error.httpStatus();
                answer = errorBody(error.code(), error.message());
            } catch (const DatabaseError &error) {
                Log::error(QStringLiteral("%1: %2 (%3)")
                               .arg(name, QString::fromUtf8(error.what()), error.driverText()));
                status = 500;
                answer = errorBody(QStringLiteral("database"),
                                   QString::fromUtf8(error.what())
                                       + QStringLiteral(" Nada foi gravado."));
            } catch (const std::exception &error) {
                Log::error(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(error.what())));
                status = 500;
                answer = errorBody(QStringLiteral("server"),
                                   QStringLiteral("Erro interno do servidor. Nada foi gravado."));
            }
            response.status = status;
            response.set_content(dump(answer), jsonType);
            Log::debug(
                QStringLiteral("%1 -> %2 in %3 ms").arg(name).arg(status).arg(timer.elapsed()));
        });
}

int HttpServer::bind(const QString &address, int port)
{
    const std::string host = address.toStdString();
    if (port == 0)
        return m_server.bind_to_any_port(host);
    return m_server.bind_to_port(host, port) ? port : -1;
}

bool HttpServer::listen()
{
    return m_server.listen_after_bind();
}

void HttpServer::stop()
{
    m_server.stop();
}

bool HttpServer::isRunning() const
{
    return m_server.is_running();
}

json HttpServer::login(const json &body, int &)
{
    const QString operatorCode = requireString(body, "operator");
    const QString password = requireString(body, "password");
    const QSqlDatabase database = m_connections.forCurrentThread();
    const SessionStore::Login login = m_sessions.login(database, operatorCode, password);
    return {{"ok", true}, {"session", login.token.toStdString()}, {"expiresIn", login.expiresIn}};
}

json HttpServer::logout(const json &body, int &)
{
    const QString token = sessionToken(body);
    m_sessions.logout(m_connections.forCurrentThread(), token);
    return {{"ok", true}};
}

json HttpServer::authorize(const json &body, int &)
{
    const QString token = sessionToken(body);
    const auto kind = body.find("kind");
    if (kind == body.end() || !kind->is_number_integer())
        throw ApiError(400, QStringLiteral("malformed"),
                       QStringLiteral("Requisição inválida: \"kind\" deve ser um inteiro."));
    const QString code = requireString(body, "code");
    const QString supervisor = requireString(body, "supervisor");
    const QString password = requireString(body, "password");
    const QSqlDatabase database = m_connections.forCurrentThread();
    const Session session = m_sessions.authenticate(database, token);
    const auto kindValue = kind->get<long long>();
    if (kindValue < INT_MIN || kindValue > INT_MAX)
        throw ApiError(400, QStringLiteral("malformed"),
                       QStringLiteral("Requisição inválida: \"kind\" fora do intervalo."));
    m_sessions.authorize(database, session, int(kindValue), code, supervisor, password);
    return {{"ok", true}};
}

json HttpServer::call(const json &body, int &)
{
    const QString token = sessionToken(body);
    const QString object = requireString(body, "object");
    const QString method = requireString(body, "method");
    const auto argsJson = body.find("args");
    if (argsJson == body.end() || !argsJson->is_array())
        throw ApiError(400, QStringLiteral("malformed"),
                       QStringLiteral("Requisição inválida: \"args\" deve ser uma lista."));

    const QSqlDatabase database = m_connections.forCurrentThread();
    const Session session = m_sessions.authenticate(database, token);
    const MethodSignature &signature = m_registry.find(object, method);

    QList<Variant> args;
    args.reserve(qsizetype(argsJson->size()));
    for (size_t i = 0; i < argsJson->size(); ++i) {
        try {
            args << variantFromJson((*argsJson)[i]);
        } catch (const std::runtime_error &error) { // ProtocolError, PacketError
            throw ApiError(400, QStringLiteral("arguments"),
                           QStringLiteral("%1: o argumento %2 é inválido: %3")
                               .arg(method)
                               .arg(i + 1)
                               .arg(QString::fromUtf8(error.what())));
        }
    }
    ServiceRegistry::checkArguments(signature, args, session);

    CallContext context {database, SqlDialect::forDatabase(database), session, m_sessions};
    Variant result;
    try {
        result = successResult(signature.run(context, args));
    } catch (const MethodRefusal &refusal) {
        Log::info(QStringLiteral("%1.%2 by %3 refused: %4")
                      .arg(object, method, session.operatorCode, refusal.message()));
        result = refusalResult(refusal.code(), refusal.message());
    }
    Log::info(QStringLiteral("%1.%2 by %3").arg(object, method, session.operatorCode));
    return {{"ok", true}, {"result", variantToJson(result)}, {"args", *argsJson}};
}
