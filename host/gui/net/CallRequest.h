#pragma once

#include "host_export.h"
#include "net/NetArg.h"

#include <QList>
#include <QString>

#include <string>

// Writes the JSON bodies of one connection's calls, the text a tree of each would dump to,
// straight. The session and the server object seldom change from call to call, and a screen
// often repeats its method: their texts are written once for all the calls that share them.
class HOST_EXPORT CallRequestWriter
{
public:
    CallRequestWriter() = default;
    ~CallRequestWriter();
    CallRequestWriter(const CallRequestWriter &) = delete;
    CallRequestWriter &operator=(const CallRequestWriter &) = delete;

    // Raises ProtocolError for an argument the wire cannot carry.
    std::string body(const QString &session, const QString &object, const QString &method,
                     const QList<NetArg> &args);

private:
    QString m_session;
    std::string m_sessionJson;
    QString m_object;
    std::string m_objectJson;
    QString m_method;
    std::string m_methodJson;
};
