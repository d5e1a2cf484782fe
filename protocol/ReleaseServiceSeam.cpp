/*
 * Routes service calls through one shared pointer that scoped objects replace and later restore,
 * so nested scopes must end in the reverse order of their creation; while it is null, calls go to
 * the connection.
 */
#include "protocol/ReleaseServiceSeam.h"

#include "net/TNetConnection.h"

namespace {

ReleaseServiceInterceptor *installed = nullptr;

} // namespace

ReleaseServiceInterceptor::~ReleaseServiceInterceptor() = default;

ScopedReleaseServiceInterceptor::ScopedReleaseServiceInterceptor(
    ReleaseServiceInterceptor *interceptor)
    : m_previous(installed)
{
    installed = interceptor;
}

ScopedReleaseServiceInterceptor::~ScopedReleaseServiceInterceptor()
{
    installed = m_previous;
}

Variant callReleaseService(TNetConnection &conn, const QString &method, const QList<NetArg> &args)
{
    if (installed)
        return installed->call(conn, method, args);
    return conn.call(method, args);
}
