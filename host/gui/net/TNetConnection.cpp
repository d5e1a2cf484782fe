/*
 * Carries synchronous calls to the application server over one HTTP channel. Opening lets a
 * handler set the address, validates it and stores the channel only after the server has answered
 * a ping. A call or an authorization obtains that channel, opening it if needed, then passes
 * through the common exchange step, which marks the connection busy, posts the body and survives
 * the connection being deleted during the wait. Replies are decoded into local values first, and
 * only a fully checked answer is written back to the caller's arguments. The busy flag makes
 * opening, closing and further calls fail until the exchange ends.
 */
#include "net/TNetConnection.h"

#include "busy/CallWait.h"
#include "net/CheckResultServ.h"
#include "net/HttpChannel.h"
#include "net/WireAnswer.h"

#include "context/LoginContext.h"
#include "errors/HostError.h"

#include "core/PlainAnswer.h"
#include "core/VariantJson.h"

#include <QDebug>
#include <QPointer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <optional>

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

void checkArgCount(const WireContext &context, std::size_t received, qsizetype sent)
{
    // The counts must match exactly, since call() later indexes the decoded values by argument
    // position: three sent and two received is refused here instead of reading past the end.
    if (received != std::size_t(sent))
        invalidAnswer(
            context,
            QStringLiteral("\"args\" tem %1 valores, a chamada enviou %2").arg(received).arg(sent));
}

// Any answer: a refusal, a failure, packets, or whatever breaks the protocol.
void decodeAnswer(const HttpReply &reply, const WireContext &context, qsizetype sent,
                  Variant &result, QList<Variant> &values)
{
    // Stays outside the try, so a transport failure or a refusal keeps the error raised for it.
    // The object must live through the decoding, because the variants are read with its packets.
    const WireCallAnswer call = wireCallAnswer(reply, context);
    const nlohmann::json &answer = call.answer;
    try {
        const auto resultJson = answer.find("result");
        if (resultJson == answer.end())
            invalidAnswer(context, QStringLiteral("falta o campo \"result\""));
        result = variantFromJson(*resultJson, call.packets);
        const auto argsJson = answer.find("args");
        if (argsJson == answer.end() || !argsJson->is_array())
            invalidAnswer(context, QStringLiteral("falta o array \"args\""));
        checkArgCount(context, argsJson->size(), sent);
        values.reserve(sent);
        for (const nlohmann::json &value : *argsJson)
            values.append(variantFromJson(value, call.packets));
    } catch (const ProtocolError &error) {
        // A value that cannot be decoded becomes the same kind of error as a missing field, naming
        // the exchange it came from.
        invalidAnswer(context, QString::fromUtf8(error.what()));
    }
}

} // namespace

TNetConnection::TNetConnection(QObject *parent)
    : QObject(parent)
{ }

TNetConnection::~TNetConnection()
{
    // An exchange still waiting (the connection was deleted from inside its wait) holds its
    // own reference to its channel; breaking the exchange lets that wait end at once.
    if (m_inFlight)
        m_inFlight->abort();
}

void TNetConnection::setTimeout(int milliseconds)
{
    // Zero is refused along with negative values, and the previous limit stays in force.
    if (milliseconds <= 0)
        throw EHostError(QStringLiteral("O tempo limite da conexão com o servidor de aplicação "
                                        "deve ser positivo (veio %1 ms).")
                             .arg(milliseconds));
    m_timeoutMs = milliseconds;
}

QString TNetConnection::endpoint() const
{
    // Named in every exchange's context, needed only by its failure texts: made once per address.
    if (m_endpoint.isEmpty() || m_endpointHost != m_host || m_endpointPort != m_port) {
        // Host and port are remembered with the text, so changing either one rebuilds it at the
        // next use.
        m_endpoint = QStringLiteral("%1:%2").arg(m_host).arg(m_port);
        m_endpointHost = m_host;
        m_endpointPort = m_port;
    }
    return m_endpoint;
}

void TNetConnection::refuseWhileBusy(const QString &what) const
{
    if (m_busy)
        throw EHostError(QStringLiteral("Não é possível %1 enquanto uma chamada ao servidor de "
                                        "aplicação %2 aguarda resposta.")
                             .arg(what, m_serverName));
}

void TNetConnection::setConnected(bool connected)
{
    // Comes before the busy check: while the opening ping waits, the channel is not stored yet, so
    // a nested close returns quietly here, whereas a nested open goes on to open() and is refused.
    if (connected == Connected())
        return;
    if (connected)
        open();
    else
        close();
}

void TNetConnection::open()
{
    refuseWhileBusy(QStringLiteral("abrir a conexão"));
    if (m_beforeConnect)
        m_beforeConnect(this);
    // Checked after the handler, which may have just supplied the host and port.
    if (m_host.trimmed().isEmpty())
        throw EHostError(QStringLiteral("O endereço do servidor de aplicação não foi informado."));
    // The initial port 0 is refused too, so a port must have been set; 65535 is the highest
    // accepted.
    if (m_port <= 0 || m_port > 65535)
        throw EHostError(
            QStringLiteral("Porta inválida para o servidor de aplicação: %1.").arg(m_port));

    auto channel = std::make_shared<HttpChannel>(m_host, m_port);
    const WireContext context {endpoint(), QStringLiteral("abertura da conexão"), m_timeoutMs};
    // The server must answer the check the way the application server does, so that a wrong
    // address shows at the connect and not at the first call.
    wireAnswer(exchange(*channel, "/ping", "{}", context), context);
    // Reached only when the ping was accepted. Any earlier exception drops the local channel and
    // leaves the connection closed, with no signal sent.
    m_channel = std::move(channel);
    emit connectedChanged(true);
}

void TNetConnection::close()
{
    refuseWhileBusy(QStringLiteral("fechar a conexão"));
    // Reset before the signal, so its receivers already see Connected() as false.
    m_channel.reset();
    emit connectedChanged(false);
}

HttpReply TNetConnection::exchange(HttpChannel &channel, const std::string &path, std::string body,
                                   const WireContext &context)
{
    // The wait runs other events; one of them may delete this connection.
    QPointer<TNetConnection> self(this);
    // Set before the post, because events run during the wait may call back into this object and
    // must find it busy.
    m_busy = true;
    m_inFlight = &channel;
    HttpReply reply;
    try {
        // Made only when the wait runs the event loop, where its timer can run at all: a quick
        // call makes no timer.
        std::optional<CallWait> wait;
        const auto started = std::chrono::steady_clock::now();
        reply = channel.post(path, std::move(body), m_timeoutMs, [&wait, started] {
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            // Time already spent counts towards the delay: after 3 ms the remaining delay is 247
            // ms, and after 300 ms it is 0 rather than negative.
            wait.emplace(std::max(0, waitCursorDelayMs - int(waited.count())));
        });
    } catch (...) {
        // Members may be touched only if the object still exists; the original exception goes on
        // either way.
        if (self) {
            m_busy = false;
            m_inFlight = nullptr;
        }
        throw;
    }
    // Throwing here keeps the callers from returning to code that uses members of a deleted
    // object. The context is still valid, as it belongs to the caller's frame.
    if (!self)
        throw EHostError(
            QStringLiteral("A conexão foi destruída durante a espera da resposta (%1).")
                .arg(context.description()));
    m_busy = false;
    m_inFlight = nullptr;
    // Beside the dialogs' trace: a test driving the real windows from outside knows a call is
    // over (what it brings is on the screen once the events after it have run).
    static const bool traced = qEnvironmentVariableIsSet("HOST_DIALOG_TRACE");
    // The variable is looked up once per process, so setting it later has no effect. An exchange
    // that throws prints nothing.
    if (traced)
        qInfo().noquote() << "answer:" << context.description();
    return reply;
}

std::shared_ptr<HttpChannel> TNetConnection::channelForCall()
{
    refuseWhileBusy(QStringLiteral("fazer outra chamada"));
    if (!m_channel)
        open();
    // Returned as a shared pointer so that the caller's copy keeps the channel alive through the
    // exchange even if the connection is deleted meanwhile.
    return m_channel;
}

Variant TNetConnection::call(const QString &method, std::initializer_list<NetArg> args)
{
    return call(method, QList<NetArg>(args));
}

Variant TNetConnection::call(const QString &method, const QList<NetArg> &args)
{
    if (QStringView(method).trimmed().isEmpty())
        throw EHostError(QStringLiteral("Chamada ao servidor de aplicação sem nome de método."));
    // Checked before the channel is obtained, so the name must be set before the call;
    // BeforeConnect runs too late to supply it.
    if (QStringView(m_serverName).trimmed().isEmpty())
        throw EHostError(QStringLiteral("A conexão com o servidor de aplicação não tem o nome do "
                                        "objeto do servidor (ServerName)."));

    const std::shared_ptr<HttpChannel> channel = channelForCall();
    // Built after the channel is obtained, since opening may run the handler that changes the
    // address.
    const WireContext context {endpoint(), QStringLiteral("chamada"), m_timeoutMs, m_serverName,
                               method};

    const HttpReply reply =
        exchange(*channel, "/call",
                 m_requests.body(loginContext().sessionToken, m_serverName, method, args), context);

    // Decode everything before writing anything back, so a bad answer changes nothing.
    Variant result;
    QList<Variant> values;
    PlainAnswer plain;
    // Tries the direct decoder first. Whatever it does not accept, including failures and statuses
    // other than 200, goes to decodeAnswer(), which decodes it or raises the error.
    if (reply.failure == HttpReply::Failure::None && reply.status == 200
        && decodePlainAnswer(reply.body, plain)) {
        result = std::move(plain.result);
        values = std::move(plain.args);
        checkArgCount(context, std::size_t(values.size()), args.size());
    } else {
        decodeAnswer(reply, context, args.size(), result, values);
    }
    // A separate pass ahead of the writing: if argument 0 is valid and argument 2 has the wrong
    // type, argument 0 must stay untouched as well.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i].textTarget() && values[i].type() != Variant::Type::Text)
            invalidAnswer(context,
                          QStringLiteral("o argumento %1, de texto, voltou como %2")
                              .arg(i)
                              .arg(Variant::typeName(values[i].type())));
    }
    // Arguments with neither target were passed by value, and their returned values are ignored.
    for (int i = 0; i < args.size(); ++i) {
        if (QString *text = args[i].textTarget())
            *text = values[i].toText();
        else if (Variant *variant = args[i].variantTarget())
            *variant = values[i];
    }

    // Comes after the write-back, so the caller's arguments are already updated when a refusal is
    // raised.
    if (m_throwException) {
        const RawResult raw = splitRawResult(result);
        if (raw.code != 0)
            throw EHostError(refusalText(raw));
    }
    return result;
}

bool TNetConnection::authorize(int kind, const QString &code, const QString &supervisor,
                               const QString &password, const QString &text, QString *refusal)
{
    const std::shared_ptr<HttpChannel> channel = channelForCall();
    const WireContext context {endpoint(), QStringLiteral("pedido de autorização"), m_timeoutMs};

    nlohmann::json request;
    request["session"] = utf8(loginContext().sessionToken);
    request["kind"] = kind;
    request["code"] = utf8(code);
    request["supervisor"] = utf8(supervisor);
    request["password"] = utf8(password);
    request["text"] = utf8(text);
    const HttpReply reply = exchange(*channel, "/authorize", request.dump(), context);
    // A refusal comes back as an answer here, so it can be reported by returning false; other
    // failures still raise.
    const nlohmann::json answer = wireAnswerOrRefusal(reply, context);
    if (answer["ok"].get<bool>())
        return true;
    // The caller may pass null when it does not need the reason; on success the text is left as it
    // was.
    if (refusal)
        *refusal = refusalMessage(answer, reply.status, context);
    return false;
}
