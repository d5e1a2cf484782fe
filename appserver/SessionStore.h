#pragma once

#include "appserver/Session.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// Logins, sessions and authorization grants, all kept in the database so that any server
// instance can serve any call. Tokens are random 256-bit values; only their SHA-256 is stored.
class SessionStore
{
public:
    static constexpr int grantLifetimeSeconds = 10 * 60;

    SessionStore(int sessionTtlSeconds, int passwordIterations);

    int sessionTtlSeconds() const { return m_sessionTtl; }

    static constexpr int deviceLifetimeSeconds = 180 * 24 * 60 * 60;

    struct Login
    {
        QString token;
        int expiresIn = 0;
        QString device; // the device token for the next login of the operator from there
    };
    // Raises ApiError 401 with the same text for an unknown operator and a wrong password.
    // knownDevice: the device token the client sent, when isKnownDevice said so; it is replaced
    // by a new one.
    Login login(const QSqlDatabase &database, const QString &operatorCode, const QString &password,
                const QString &knownDevice = QString()) const;
    // True when the token was given at a login of the operator (stored as its SHA-256 only) and
    // has not expired.
    bool isKnownDevice(const QSqlDatabase &database, const QString &operatorCode,
                       const QString &deviceToken) const;
    // Raises ApiError 401 for a missing, unknown or expired session.
    Session authenticate(const QSqlDatabase &database, const QString &token) const;
    void logout(const QSqlDatabase &database, const QString &token) const;

    // The supervisor's password is checked and the supervisor must belong to a group that may
    // grant the kind and code; success records a one-use grant on the session. ApiError 403
    // otherwise.
    void authorize(const QSqlDatabase &database, const Session &session, int kind,
                   const QString &code, const QString &supervisor, const QString &password) const;

    struct Grant
    {
        qint64 id = 0;
        QString supervisor;
    };
    std::optional<Grant> findGrant(const QSqlDatabase &database, const Session &session, int kind,
                                   const QString &code) const;
    // Inside the caller's transaction; false when another call used it first.
    bool consumeGrant(const QSqlDatabase &database, qint64 grantId) const;

    void recordCheck(const QSqlDatabase &database, const Session &session, int costType,
                     QDate month) const;

    static QString hashToken(const QString &token);
    // The stored form of an operator code as typed: trimmed, upper case.
    static QString normalizeOperator(const QString &code);
    // True when the operator exists, is active and the password matches; always does the work.
    bool checkPassword(const QSqlDatabase &database, const QString &operatorCode,
                       const QString &password) const;

private:
    int m_sessionTtl;
    int m_passwordIterations;
};
