/*
 * Turns one HTTP path and body into a status and a JSON text. handle maps the path to an endpoint,
 * parses the body into an object and passes it to that endpoint's method; failures travel as
 * exceptions and become error bodies in handle alone, except that ready reports its own 503. login
 * and authorize pass through the back-off before a password is checked, then report the outcome to
 * the admission they hold. call authenticates the session, converts and checks the arguments, runs
 * the registered method and writes its answer as text. The throttle and refusal log are state
 * shared by all requests.
 */
#include "appserver/RequestHandler.h"

#include "appserver/ApiError.h"
#include "appserver/DatabaseConnections.h"
#include "appserver/Log.h"
#include "appserver/MethodRefusal.h"
#include "appserver/ServiceRegistry.h"
#include "appserver/SessionStore.h"
#include "appserver/SqlExecution.h"

#include "core/DataPacket.h"
#include "core/EchoedText.h"
#include "core/VariantJson.h"
#include "core/VariantJsonWriter.h"

#include <QElapsedTimer>

#include <climits>

namespace {

using nlohmann::json;

// A message may quote the request (a selection string, a method name): it goes out without
// control characters and at a bounded length, whoever composed it.
constexpr qsizetype maxMessageChars = 500;

QString outgoing(const QString &message)
{
    return echoedText(message, maxMessageChars);
}

// Bounds the message itself, so callers pass it raw. handle's failures and the 503 of ready share
// this shape.
json errorBody(const QString &code, const QString &message)
{
    return {
        {"ok", false},
        {"error", {{"code", code.toStdString()}, {"message", outgoing(message).toStdString()}}}};
}

// Compact output. Bytes that are not valid UTF-8 are replaced instead of making dump throw, which
// matters most in handle's catch blocks: an exception raised there would leave handle with no
// answer.
std::string dump(const json &value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A missing key, a null and a number are all refused with 400; an empty string passes, so
// rejecting one is left to whoever uses the value.
QString requireString(const json &body, const char *key)
{
    const auto found = body.find(key);
    if (found == body.end() || !found->is_string())
        throw ApiError(400, QStringLiteral("malformed"),
                       QStringLiteral("Requisição inválida: \"%1\" deve ser um texto.")
                           .arg(QLatin1String(key)));
    return QString::fromStdString(found->get<std::string>());
}

// Absent or null: empty.
QString optionalString(const json &body, const char *key)
{
    const auto found = body.find(key);
    if (found == body.end() || found->is_null())
        return {};
    // A value of another type is still refused: "device": 5 gives 400, not an empty device.
    return requireString(body, key);
}

// A missing session is the caller's login problem (401); a session of the wrong kind is a
// malformed request.
QString sessionToken(const json &body)
{
    // contains must come first: on a const object, operator[] with an absent key is undefined
    // behaviour in nlohmann::json.
    if (!body.contains("session") || body["session"].is_null())
        throw ApiError(401, QStringLiteral("session"),
                       QStringLiteral("Sessão não informada: faça o login."));
    return requireString(body, "session");
}

// A refusal that says when to try again.
class BackoffRefusal : public ApiError
{
public:
    explicit BackoffRefusal(int seconds)
        : ApiError(
            429, QStringLiteral("backoff"),
            QStringLiteral("Muitas tentativas sem sucesso: tente de novo em %1 s.").arg(seconds))
        , m_seconds(seconds)
    { }
    int seconds() const { return m_seconds; }

private:
    int m_seconds;
};

enum class Endpoint { Login, Logout, Authorize, Call, Ping, Ready, Unknown };

// Matches the whole path, case included: "/login/" or "/login?x=1" is Unknown, so the query has to
// be cut off beforehand.
Endpoint endpointOf(std::string_view path)
{
    if (path == "/login")
        return Endpoint::Login;
    if (path == "/logout")
        return Endpoint::Logout;
    if (path == "/authorize")
        return Endpoint::Authorize;
    if (path == "/call")
        return Endpoint::Call;
    if (path == "/ping")
        return Endpoint::Ping;
    if (path == "/ready")
        return Endpoint::Ready;
    return Endpoint::Unknown;
}

// An empty text is not JSON either, so even /ping and /ready need at least {} as their body.
json parseBody(std::string_view text)
{
    json body;
    try {
        body = json::parse(text.begin(), text.end());
    } catch (const json::exception &) {
        // Translated here because a parse error left as it is would reach handle's last catch and
        // blame the server with a 500.
        throw ApiError(400, QStringLiteral("malformed"),
                       QStringLiteral("Requisição inválida: o corpo não é JSON."));
    }
    if (!body.is_object())
        throw ApiError(400, QStringLiteral("malformed"),
                       QStringLiteral("Requisição inválida: o corpo deve ser um objeto JSON."));
    return body;
}

} // namespace

// The connections, sessions and registry are kept by reference and must outlive the handler. /ping
// runs on the network thread and the database paths on workers, so the mutable throttle and
// refusal log are reached from several threads.
RequestHandler::RequestHandler(DatabaseConnections &connections, const SessionStore &sessions,
                               const ServiceRegistry &registry, const ThrottleSettings &throttle)
    : m_connections(connections)
    , m_sessions(sessions)
    , m_registry(registry)
    , m_throttle(throttle)
    , m_refusals(throttle.refusalLogSeconds)
{ }

// On return the attempt may go on, and the caller owes the admission a failed() or succeeded()
// once the password is checked. The refusal log is keyed by name and source together, so the same
// name tried from two sources is counted apart.
LoginThrottle::Admission RequestHandler::admit(const LoginThrottle::Attempt &attempt,
                                               const QString &refused) const
{
    LoginThrottle::Admission admission = m_throttle.admit(attempt);
    const int wait = admission.waitSeconds();
    if (wait > 0) {
        m_refusals.refused(
            attempt.name + QLatin1Char('\n') + attempt.source,
            QStringLiteral("%1 refused: back-off for %2 s more").arg(refused).arg(wait));
        throw BackoffRefusal(wait);
    }
    return admission;
}

// Must agree with handle: a path given false here may not touch m_connections there. /ready counts
// as needing the database since it probes it.
bool RequestHandler::needsDatabase(std::string_view path)
{
    const Endpoint endpoint = endpointOf(path);
    return endpoint != Endpoint::Ping && endpoint != Endpoint::Unknown;
}

// retryAfterSeconds stays 0; handle fills it in afterwards for a back-off refusal.
HandlerAnswer RequestHandler::error(int status, const QString &code, const QString &message)
{
    return {status, dump(errorBody(code, message))};
}

HandlerAnswer RequestHandler::handle(std::string_view path, std::string_view body,
                                     const QString &peer) const
{
    const Endpoint endpoint = endpointOf(path);
    const QString name = QString::fromUtf8(path.data(), qsizetype(path.size()));
    // Answered before the body is parsed, so an unknown path gives 404 even with a malformed body.
    if (endpoint == Endpoint::Unknown)
        return error(404, QStringLiteral("not_found"), QStringLiteral("Recurso desconhecido."));

    QElapsedTimer timer;
    timer.start();
    m_refusals.sweep();
    HandlerAnswer answer;
    try {
        const json request = parseBody(body);
        json result;
        switch (endpoint) {
        case Endpoint::Login:
            result = login(request, peer);
            break;
        case Endpoint::Logout:
            result = logout(request);
            break;
        case Endpoint::Authorize:
            result = authorize(request, peer);
            break;
        case Endpoint::Call:
            // Already finished text, unlike the other endpoints, which leave a tree in result.
            answer.body = call(request);
            break;
        case Endpoint::Ready:
            // Takes the status by reference, as a database that is down is an answer here and not
            // an exception.
            result = ready(answer.status);
            break;
        // Unknown has returned above; it is listed so that the switch names every endpoint.
        case Endpoint::Ping:
        case Endpoint::Unknown:
            result = {{"ok", true}};
            if (request.contains("echo"))
                result["echo"] = request["echo"];
            break;
        }
        // After a call, result is still null, and dumping it would overwrite the finished body
        // with "null".
        if (endpoint != Endpoint::Call)
            answer.body = dump(result);
    } catch (const BackoffRefusal &failure) {
        // This catch has to stand before the one for ApiError, its base class, which would
        // otherwise take the refusal and lose the seconds to wait.
        answer = error(failure.httpStatus(), failure.code(), failure.message());
        answer.retryAfterSeconds = failure.seconds();
    } catch (const ApiError &failure) {
        answer = error(failure.httpStatus(), failure.code(), failure.message());
    } catch (const DatabaseError &failure) {
        // The driver's own text goes to the log only; the client gets just what().
        Log::error(QStringLiteral("%1: %2 (%3)")
                       .arg(name, QString::fromUtf8(failure.what()), failure.driverText()));
        answer = error(500, QStringLiteral("database"),
                       QString::fromUtf8(failure.what()) + QStringLiteral(" Nada foi gravado."));
    } catch (const std::exception &failure) {
        Log::error(QStringLiteral("%1: %2").arg(name, QString::fromUtf8(failure.what())));
        answer = error(500, QStringLiteral("server"),
                       QStringLiteral("Erro interno do servidor. Nada foi gravado."));
    }
    Log::debug(
        QStringLiteral("%1 -> %2 in %3 ms").arg(name).arg(answer.status).arg(timer.elapsed()));
    return answer;
}

json RequestHandler::login(const json &body, const QString &peer) const
{
    const QString operatorCode = requireString(body, "operator");
    const QString password = requireString(body, "password");
    const QString device = optionalString(body, "device");
    const QSqlDatabase database = m_connections.forCurrentThread();
    LoginThrottle::Attempt attempt;
    // Built from the normalized code, so spellings that normalize alike share one back-off.
    attempt.name = QStringLiteral("login of \"%1\"")
                       .arg(echoedText(SessionStore::normalizeOperator(operatorCode)));
    attempt.address = peer;
    attempt.knownDevice = m_sessions.isKnownDevice(database, operatorCode, device);
    // A known device is its own source whatever address it comes from; any other client is
    // identified by its address. The key holds the token's hash, never the token.
    attempt.source = attempt.knownDevice
        ? QStringLiteral("device %1").arg(SessionStore::hashToken(device))
        : peer;
    const QString from =
        attempt.knownDevice ? QStringLiteral("%1 (a known device)").arg(peer) : peer;
    LoginThrottle::Admission admission =
        admit(attempt, QStringLiteral("%1 from %2").arg(attempt.name, from));
    SessionStore::Login login;
    try {
        // A device token that was not recognized is dropped here, so login sees an empty one.
        login = m_sessions.login(database, operatorCode, password,
                                 attempt.knownDevice ? device : QString());
    } catch (const ApiError &) {
        Log::warning(QStringLiteral("login refused: operator \"%1\" from %2")
                         .arg(echoedText(operatorCode), from));
        // Only an ApiError counts against the caller; a DatabaseError passes by without failed().
        admission.failed();
        throw;
    }
    admission.succeeded();
    return {{"ok", true},
            {"session", login.token.toStdString()},
            {"expiresIn", login.expiresIn},
            {"device", login.device.toStdString()}};
}

// Unlike /ping, ready only while the database answers: for load balancers and service managers.
json RequestHandler::ready(int &status) const
{
    try {
        // Caught below instead of in handle, which would answer 500 rather than 503.
        m_connections.checkReady();
    } catch (const DatabaseError &error) {
        Log::warning(QStringLiteral("not ready: %1 (%2)")
                         .arg(QString::fromUtf8(error.what()), error.driverText()));
        status = 503;
        return errorBody(QStringLiteral("database"),
                         QStringLiteral("Banco de dados indisponível."));
    }
    return {{"ok", true}};
}

json RequestHandler::logout(const json &body) const
{
    const QString token = sessionToken(body);
    m_sessions.logout(m_connections.forCurrentThread(), token);
    return {{"ok", true}};
}

json RequestHandler::authorize(const json &body, const QString &peer) const
{
    const QString token = sessionToken(body);
    const auto kind = body.find("kind");
    // 3.0 is refused as well: the parser stores it as a floating-point number.
    if (kind == body.end() || !kind->is_number_integer())
        throw ApiError(400, QStringLiteral("malformed"),
                       QStringLiteral("Requisição inválida: \"kind\" deve ser um inteiro."));
    const QString code = requireString(body, "code");
    const QString supervisor = requireString(body, "supervisor");
    const QString password = requireString(body, "password");
    const QSqlDatabase database = m_connections.forCurrentThread();
    // Comes before the throttle, whose source needs the operator code, and keeps callers without a
    // valid session from trying supervisor passwords.
    const Session session = m_sessions.authenticate(database, token);
    const auto kindValue = kind->get<long long>();
    // Checked before the cast to int: 2147483648, one above INT_MAX, is refused instead of turning
    // into another kind.
    if (kindValue < INT_MIN || kindValue > INT_MAX)
        throw ApiError(400, QStringLiteral("malformed"),
                       QStringLiteral("Requisição inválida: \"kind\" fora do intervalo."));
    // Keyed on who asks too, so that no operator can hold a supervisor back elsewhere, and
    // every refusal names that operator.
    LoginThrottle::Attempt attempt;
    attempt.name = QStringLiteral("authorization by \"%1\"")
                       .arg(echoedText(SessionStore::normalizeOperator(supervisor)));
    attempt.source = QStringLiteral("%1 from %2").arg(session.operatorCode, peer);
    attempt.address = peer;
    LoginThrottle::Admission admission =
        admit(attempt, QStringLiteral("%1 asked by %2").arg(attempt.name, attempt.source));
    try {
        m_sessions.authorize(database, session, int(kindValue), code, supervisor, password);
    } catch (const ApiError &) {
        admission.failed();
        Log::warning(
            QStringLiteral("authorization %1 \"%2\" refused: supervisor \"%3\" asked "
                           "by %4 from %5")
                .arg(kindValue)
                .arg(echoedText(code), echoedText(supervisor), session.operatorCode, peer));
        throw;
    }
    admission.succeeded();
    return {{"ok", true}};
}

std::string RequestHandler::call(const json &body) const
{
    const QString token = sessionToken(body);
    const QString object = requireString(body, "object");
    const QString method = requireString(body, "method");
    const auto argsJson = body.find("args");
    if (argsJson == body.end() || !argsJson->is_array())
        throw ApiError(400, QStringLiteral("malformed"),
                       QStringLiteral("Requisição inválida: \"args\" deve ser uma lista."));

    const QSqlDatabase database = m_connections.forCurrentThread();
    // Authenticated before the method is looked up or any argument converted, so without a valid
    // session the answer says nothing about either.
    const Session session = m_sessions.authenticate(database, token);
    const MethodSignature &signature = m_registry.find(object, method);

    QList<Variant> args;
    args.reserve(qsizetype(argsJson->size()));
    for (size_t i = 0; i < argsJson->size(); ++i) {
        try {
            args << variantFromJson((*argsJson)[i]);
        } catch (const std::runtime_error &failure) { // ProtocolError, PacketError
            // Counted from 1 for the reader: a bad args[0] is reported as argument 1.
            throw ApiError(400, QStringLiteral("arguments"),
                           QStringLiteral("%1: o argumento %2 é inválido: %3")
                               .arg(echoedText(method))
                               .arg(i + 1)
                               .arg(QString::fromUtf8(failure.what())));
        }
    }
    // Must precede run, which receives the arguments as converted, not yet held against the
    // method's signature.
    ServiceRegistry::checkArguments(signature, args, session);

    CallContext context {database, SqlDialect::forDatabase(database), session, m_sessions};
    Variant result;
    try {
        // A MethodRefusal is a regular outcome: the status stays 200 and "ok" true, with the
        // refusal inside "result". Other exceptions go on to handle and become error answers.
        result = successResult(signature.run(context, args));
    } catch (const MethodRefusal &refusal) {
        Log::info(QStringLiteral("%1.%2 by %3 refused: %4")
                      .arg(object, method, session.operatorCode, outgoing(refusal.message())));
        result = refusalResult(refusal.code(), outgoing(refusal.message()));
    }
    Log::info(QStringLiteral("%1.%2 by %3").arg(object, method, session.operatorCode));
    // The keys in the order the tree's text has them.
    std::string text = "{\"args\":";
    // The arguments are echoed as received, not as converted: an empty list gives
    // {"args":[],"ok":true,"result":...}.
    text += dump(*argsJson);
    text += ",\"ok\":true,\"result\":";
    appendVariantJson(text, result);
    text.push_back('}');
    return text;
}
