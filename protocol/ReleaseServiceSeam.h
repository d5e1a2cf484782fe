#pragma once

#include "core/Variant.h"

#include "net/NetArg.h"

#include <QList>
#include <QString>

class TNetConnection;

// Where the release service's calls go. By default each one goes to its connection; a test of the
// screens installs an interceptor to see which method ran with which arguments and to give the
// answer, without a server deciding it. An interceptor writes by-reference arguments back through
// their targets, as the connection would.
class ReleaseServiceInterceptor
{
public:
    virtual ~ReleaseServiceInterceptor();
    virtual Variant call(TNetConnection &conn, const QString &method,
                         const QList<NetArg> &args) = 0;
};

// Installs an interceptor for a scope (not owned) and puts the previous one back at its end.
class ScopedReleaseServiceInterceptor
{
public:
    explicit ScopedReleaseServiceInterceptor(ReleaseServiceInterceptor *interceptor);
    ~ScopedReleaseServiceInterceptor();
    ScopedReleaseServiceInterceptor(const ScopedReleaseServiceInterceptor &) = delete;
    ScopedReleaseServiceInterceptor &operator=(const ScopedReleaseServiceInterceptor &) = delete;

private:
    ReleaseServiceInterceptor *m_previous = nullptr;
};

// Sends a call of the release service: to the interceptor when one is installed, else to conn.
Variant callReleaseService(TNetConnection &conn, const QString &method, const QList<NetArg> &args);
