/*
 * Turns an HTTP reply into a checked JSON answer or an EHostError with a text for the user. Each
 * entry point rules out a transport failure first, since status and body count only after a
 * completed exchange, then parses the body and passes it to checkedAnswer(). An unusable body
 * travels as a null JSON value, so that the HTTP status can still decide which error is told.
 * wireAnswer() and wireCallAnswer() add a last step that raises refusals too.
 */
#include "net/WireAnswer.h"

#include "errors/HostError.h"

#include "core/VariantJson.h"

namespace {

// Three significant digits without trailing zeros: 2500 gives "2.5" and 30000 gives "30".
QString seconds(int milliseconds)
{
    return QString::number(milliseconds / 1000.0, 'g', 3);
}

[[noreturn]] void transportFailure(const HttpReply &reply, const WireContext &context)
{
    // Every path throws. Kinds without a text of their own leave the switch for the general
    // message, which carries the failure detail.
    switch (reply.failure) {
    case HttpReply::Failure::Refused:
        throw EHostError(QStringLiteral("Não foi possível conectar ao servidor de aplicação %1: "
                                        "o servidor não está acessível.")
                             .arg(context.endpoint));
    case HttpReply::Failure::ConnectTimeout:
        throw EHostError(QStringLiteral("O servidor de aplicação %1 não aceitou a conexão em %2 s.")
                             .arg(context.endpoint, seconds(context.timeoutMs)));
    case HttpReply::Failure::Timeout:
        throw EHostError(
            QStringLiteral("O servidor de aplicação %1 não respondeu em %2 s (%3).")
                .arg(context.endpoint, seconds(context.timeoutMs), context.description()));
    case HttpReply::Failure::Broken:
        throw EHostError(
            QStringLiteral("A conexão com o servidor de aplicação %1 foi interrompida (%2).")
                .arg(context.endpoint, context.description()));
    case HttpReply::Failure::Aborted:
        throw EHostError(
            QStringLiteral("A comunicação com o servidor de aplicação %1 foi cancelada (%2).")
                .arg(context.endpoint, context.description()));
    case HttpReply::Failure::Other:
    case HttpReply::Failure::None:
        break;
    }
    throw EHostError(QStringLiteral("Falha na comunicação com o servidor de aplicação %1 (%2): %3.")
                         .arg(context.endpoint, context.description(), reply.failureDetail));
}

nlohmann::json parseObject(const HttpReply &reply)
{
    // With exceptions turned off, malformed JSON comes back as a discarded value, which is turned
    // into null here like any non-object.
    nlohmann::json answer = nlohmann::json::parse(reply.body, nullptr, false);
    if (answer.is_discarded() || !answer.is_object())
        return nlohmann::json();
    return answer;
}

} // namespace

void invalidAnswer(const WireContext &context, const QString &detail)
{
    throw EHostError(QStringLiteral("Resposta inválida do servidor de aplicação %1 (%2): %3.")
                         .arg(context.endpoint, context.description(), detail));
}

// Accepts any JSON value, null included: without a textual error.message the text falls back to
// the context and the HTTP status.
QString refusalMessage(const nlohmann::json &answer, int status, const WireContext &context)
{
    if (answer.is_object()) {
        const auto error = answer.find("error");
        if (error != answer.end() && error->is_object()) {
            const auto message = error->find("message");
            if (message != error->end() && message->is_string() && !message->empty())
                return QString::fromStdString(message->get<std::string>());
        }
    }
    return QStringLiteral("O servidor de aplicação %1 recusou o pedido (%2, HTTP %3).")
        .arg(context.endpoint, context.description())
        .arg(status);
}

namespace {

nlohmann::json checkedAnswer(const HttpReply &reply, const WireContext &context,
                             nlohmann::json answer)
{
    // The order of the tests matters: indexing a JSON value that is not an object by key throws,
    // and indexing a missing key would insert it.
    const bool hasOk = answer.is_object() && answer.contains("ok") && answer["ok"].is_boolean();
    if (reply.status != 200) {
        // A refusal the server explains is handed back; any other HTTP error is a failure.
        if (hasOk && !answer["ok"].get<bool>() && reply.status >= 400 && reply.status < 500)
            return answer;
        throw EHostError(refusalMessage(answer, reply.status, context));
    }
    if (!answer.is_object())
        invalidAnswer(context, QStringLiteral("o corpo não é um objeto JSON"));
    if (!hasOk)
        invalidAnswer(context, QStringLiteral("falta o campo \"ok\""));
    return answer;
}

} // namespace

nlohmann::json wireAnswerOrRefusal(const HttpReply &reply, const WireContext &context)
{
    if (reply.failure != HttpReply::Failure::None)
        transportFailure(reply, context);
    return checkedAnswer(reply, context, parseObject(reply));
}

WireCallAnswer wireCallAnswer(const HttpReply &reply, const WireContext &context)
{
    if (reply.failure != HttpReply::Failure::None)
        transportFailure(reply, context);
    WireCallAnswer call;
    nlohmann::json answer;
    // The packets go straight into the result while the rest of the body becomes the answer. A
    // failed parse is not raised here, so that checkedAnswer() can tell an HTTP error from a bad
    // body.
    if (!parseStreamingPackets(reply.body, answer, call.packets) || !answer.is_object())
        answer = nlohmann::json();
    call.answer = checkedAnswer(reply, context, std::move(answer));
    // checkedAnswer() has made sure that "ok" is a boolean, but may have let a refusal through.
    if (!call.answer["ok"].get<bool>())
        throw EHostError(refusalMessage(call.answer, reply.status, context));
    return call;
}

nlohmann::json wireAnswer(const HttpReply &reply, const WireContext &context)
{
    nlohmann::json answer = wireAnswerOrRefusal(reply, context);
    if (!answer["ok"].get<bool>())
        throw EHostError(refusalMessage(answer, reply.status, context));
    return answer;
}
