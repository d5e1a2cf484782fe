#pragma once

#include "host_export.h"

#include <QString>

// Logs an operator in at the application server and returns the session token that every call
// then carries (put it in the login context's sessionToken). A refusal (wrong password, unknown
// operator) raises EHostError with the server's message; so does an unreachable server. The
// password is sent once and not kept. Waits like a server call: windows keep painting.
// deviceToken: the one the server gave at this operator's last login here, if any; the new one
// it gives now goes to *nextDeviceToken.
HOST_EXPORT QString serverLogin(const QString &host, int port, const QString &operatorCode,
                                const QString &password, int timeoutMs = 60000,
                                const QString &deviceToken = QString(),
                                QString *nextDeviceToken = nullptr);

// Ends a session at the server. A session the server no longer knows is not a failure.
HOST_EXPORT void serverLogout(const QString &host, int port, const QString &sessionToken,
                              int timeoutMs = 60000);
