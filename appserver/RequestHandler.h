#pragma once

#include "appserver/LoginThrottle.h"
#include "appserver/RefusalLog.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

class DatabaseConnections;
class ServiceRegistry;
class SessionStore;

// The answer to one request: an HTTP status and a JSON object with "ok".
struct HandlerAnswer
{
    int status = 200;
    std::string body;
    int retryAfterSeconds = 0; // > 0: sent as Retry-After
};

// The JSON endpoints (POST /login, /logout, /authorize, /call, /ping, /ready), apart from the
// transport so that tests and fuzzers feed a body and see the answer. A request that fails changes
// nothing.
class RequestHandler
{
public:
    RequestHandler(DatabaseConnections &connections, const SessionStore &sessions,
                   const ServiceRegistry &registry, const ThrottleSettings &throttle = {});

    // False for the paths answered without the database (on the network thread).
    static bool needsDatabase(std::string_view path);

    // peer is the client's address, for the log. Database paths run on a worker thread.
    HandlerAnswer handle(std::string_view path, std::string_view body, const QString &peer) const;

    static HandlerAnswer error(int status, const QString &code, const QString &message);

private:
    using json = nlohmann::json;

    json login(const json &body, const QString &peer) const;
    json logout(const json &body) const;
    json authorize(const json &body, const QString &peer) const;
    // The whole answer's text: a call's result is written straight, never built as a tree.
    std::string call(const json &body) const;
    json ready(int &status) const;
    // Raises the back-off refusal (429) while the attempt must wait; what refused is logged as
    // "refused" says, counted per interval.
    LoginThrottle::Admission admit(const LoginThrottle::Attempt &attempt,
                                   const QString &refused) const;

    DatabaseConnections &m_connections;
    const SessionStore &m_sessions;
    const ServiceRegistry &m_registry;
    mutable LoginThrottle m_throttle;
    mutable RefusalLog m_refusals;
};
