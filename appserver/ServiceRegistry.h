#pragma once

#include "appserver/Session.h"
#include "appserver/SqlDialect.h"

#include "core/Variant.h"

#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class SessionStore;

// What a method gets besides its arguments: the thread's connection and the caller's session.
struct CallContext
{
    QSqlDatabase database;
    SqlDialect dialect;
    Session session;
    const SessionStore &sessions;
};

enum class ArgKind { Text, Integer, Date, Packet };

QString argKindName(ArgKind kind);

struct MethodSignature
{
    QString name;
    QList<ArgKind> arguments;
    int operatorArgument = -1; // must equal the session's operator
    // Returns the payload of a success; raises MethodRefusal for a refusal.
    std::function<Variant(CallContext &, const QList<Variant> &)> run;
};

// The server objects and their methods, looked up by name.
class ServiceRegistry
{
public:
    void addObject(const QString &object, const QList<MethodSignature> &methods);

    // Raises ApiError 404 for an unknown object or method.
    const MethodSignature &find(const QString &object, const QString &method) const;
    // Raises ApiError 400 for a wrong number or kind of arguments, 403 for an operator argument
    // that is not the session's operator.
    static void checkArguments(const MethodSignature &signature, const QList<Variant> &arguments,
                               const Session &session);

private:
    QMap<QString, QMap<QString, MethodSignature>> m_objects;
};

// The raw results that the client hands to CheckResultServ.
Variant successResult(const Variant &payload);
Variant refusalResult(int code, const QString &message);
