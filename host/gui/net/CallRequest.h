#pragma once

#include "host_export.h"
#include "net/NetArg.h"

#include <QList>
#include <QString>

#include <string>

// The JSON body of a call, the text a tree of it would dump to, written straight: it is made
// for every call. Raises ProtocolError for an argument the wire cannot carry.
HOST_EXPORT std::string callRequestBody(const QString &session, const QString &object,
                                        const QString &method, const QList<NetArg> &args);
