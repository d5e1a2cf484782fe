/*
 * Checks the shape of a server's raw result before its parts are used, then either hands out the
 * payload or raises. CheckResultServ splits the value first and looks at the code afterwards, so a
 * malformed result is never mistaken for a refusal.
 */
#include "net/CheckResultServ.h"

#include "errors/HostError.h"

namespace {

[[noreturn]] void badShape(const QString &detail)
{
    throw EHostError(
        QStringLiteral("Resultado inválido do servidor de aplicação: %1.").arg(detail));
}

} // namespace

RawResult splitRawResult(const Variant &raw)
{
    if (raw.type() != Variant::Type::Array)
        badShape(QStringLiteral("esperava-se um array [código, mensagem, dados], veio %1")
                     .arg(Variant::typeName(raw.type())));
    const QList<Variant> items = raw.toArray();
    // The size is settled before any element is indexed below.
    if (items.size() != 3)
        badShape(
            QStringLiteral("esperava-se um array de 3 elementos, veio um de %1").arg(items.size()));
    if (items[0].type() != Variant::Type::Integer)
        badShape(QStringLiteral("o código (elemento 0) deve ser inteiro, veio %1")
                     .arg(Variant::typeName(items[0].type())));
    // A null message is accepted and becomes an empty string. For code 5 with a null message,
    // refusalText then builds a text naming code 5.
    if (items[1].type() != Variant::Type::Text && !items[1].isNull())
        badShape(QStringLiteral("a mensagem (elemento 1) deve ser texto, veio %1")
                     .arg(Variant::typeName(items[1].type())));

    RawResult result;
    result.code = items[0].toInt();
    result.message = items[1].isNull() ? QString() : items[1].toText();
    result.payload = items[2];
    return result;
}

QString refusalText(const RawResult &result)
{
    if (!result.message.trimmed().isEmpty())
        return result.message;
    return QStringLiteral("O servidor de aplicação recusou a operação (código %1).")
        .arg(result.code);
}

Variant CheckResultServ(const Variant &raw, bool showError, int /*helpCtx*/)
{
    RawResult result;
    try {
        result = splitRawResult(raw);
    } catch (const EHostError &error) {
        if (showError)
            MensErro(error.message(), true);
        throw;
    }
    // This relies on MensErro raising whether or not it shows the text; if it returned, a
    // refusal's payload would go out as a success.
    if (result.code != 0)
        MensErro(refusalText(result), showError);
    return result.payload;
}
