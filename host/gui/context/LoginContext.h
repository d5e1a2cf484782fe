#pragma once

#include "host_export.h"

#include <QString>

// Who is logged in, where, and which application server serves the session. Set once by the shell
// after the login; read by modules through the host functions below.
struct HOST_EXPORT LoginContext
{
    QString operatorCode;
    QString branchCode;
    QString branchName;
    bool branchMode = false;
    QString serverHost = QStringLiteral("127.0.0.1");
    int serverPort = 8400;
    QString sessionToken;
};

HOST_EXPORT void setLoginContext(const LoginContext &context);
HOST_EXPORT const LoginContext &loginContext();

// The operator's code.
HOST_EXPORT QString Operador();
// Code and name of the branch logged in at.
HOST_EXPORT QString FiliProc();
HOST_EXPORT QString NomeFiliProc();
// True when the host runs at a branch (branch mode), false at the central.
HOST_EXPORT bool ModuFili();
// The application server's host name or address, and its port.
HOST_EXPORT QString WebURL();
HOST_EXPORT int WebPort();
