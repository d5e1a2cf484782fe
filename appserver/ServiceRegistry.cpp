/*
 * Finds the method that a call names and checks the call's arguments before the method may run.
 * addObject fills a two-level map, from object name to method name to signature; find reads it,
 * and checkArguments holds a call's arguments and session against such a signature. Both report a
 * bad call by throwing ApiError. successResult and refusalResult give both outcomes the same
 * shape.
 */
#include "appserver/ServiceRegistry.h"

#include "appserver/ApiError.h"
#include "appserver/SessionStore.h"

QString argKindName(ArgKind kind)
{
    switch (kind) {
    case ArgKind::Text:
        return QStringLiteral("text");
    case ArgKind::Integer:
        return QStringLiteral("integer");
    case ArgKind::Date:
        return QStringLiteral("date");
    case ArgKind::Packet:
        return QStringLiteral("packet");
    }
    return QStringLiteral("?");
}

namespace {

// The types must agree exactly, with no conversion: an Integer is refused where Text is declared,
// and a type outside these four matches nothing.
bool matches(ArgKind kind, Variant::Type type)
{
    switch (kind) {
    case ArgKind::Text:
        return type == Variant::Type::Text;
    case ArgKind::Integer:
        return type == Variant::Type::Integer;
    case ArgKind::Date:
        return type == Variant::Type::Date;
    case ArgKind::Packet:
        return type == Variant::Type::Packet;
    }
    return false;
}

} // namespace

void ServiceRegistry::addObject(const QString &object, const QList<MethodSignature> &methods)
{
    // operator[] creates a missing object, so a second call for the same object adds to its
    // methods; a repeated method name replaces the earlier signature.
    auto &entry = m_objects[object];
    for (const MethodSignature &method : methods)
        entry.insert(method.name, method);
}

// The reference points into m_objects: it holds while the registry lives and is not changed.
const MethodSignature &ServiceRegistry::find(const QString &object, const QString &method) const
{
    const auto foundObject = m_objects.constFind(object);
    if (foundObject == m_objects.constEnd())
        throw ApiError(404, QStringLiteral("unknown_object"),
                       QStringLiteral("Objeto do servidor desconhecido: \"%1\".").arg(object));
    const auto foundMethod = foundObject->constFind(method);
    if (foundMethod == foundObject->constEnd())
        throw ApiError(404, QStringLiteral("unknown_method"),
                       QStringLiteral("Método desconhecido: \"%1.%2\".").arg(object, method));
    return *foundMethod;
}

void ServiceRegistry::checkArguments(const MethodSignature &signature,
                                     const QList<Variant> &arguments, const Session &session)
{
    // Comes first because the code below indexes both lists by the same positions.
    if (arguments.size() != signature.arguments.size())
        throw ApiError(400, QStringLiteral("arguments"),
                       QStringLiteral("%1 espera %2 argumento(s), recebeu %3.")
                           .arg(signature.name)
                           .arg(signature.arguments.size())
                           .arg(arguments.size()));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (!matches(signature.arguments[i], arguments[i].type()))
            throw ApiError(400, QStringLiteral("arguments"),
                           QStringLiteral("%1: o argumento %2 deve ser %3, recebeu %4.")
                               .arg(signature.name)
                               .arg(i + 1)
                               .arg(argKindName(signature.arguments[i]),
                                    Variant::typeName(arguments[i].type())));
    }
    // A negative index means that no argument names the operator. Otherwise " ana " becomes "ANA"
    // before it is compared with the session's code, which login stored in the same form.
    if (signature.operatorArgument >= 0) {
        const QString given =
            SessionStore::normalizeOperator(arguments[signature.operatorArgument].toText());
        if (given != session.operatorCode)
            throw ApiError(403, QStringLiteral("operator"),
                           QStringLiteral("O operador informado não é o operador da sessão."));
    }
}

Variant successResult(const Variant &payload)
{
    // Three items: code, message, payload. Code 0 marks success, so a refusal needs another code.
    return Variant::fromArray({Variant::fromInt(0), Variant(QString()), payload});
}

Variant refusalResult(int code, const QString &message)
{
    return Variant::fromArray({Variant::fromInt(code), Variant(message), Variant()});
}
