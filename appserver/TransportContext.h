#pragma once

#include "appserver/ConnectionLimits.h"
#include "appserver/ServerConfig.h"
#include "appserver/TrustedProxies.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class OpenConnection;
class RequestHandler;
class WorkerPool;

// What every connection of one server shares: its settings, the handler, the database pool,
// the limits, and the list of open connections that a stop goes through.
struct TransportContext
{
    const ServerConfig &config;
    const RequestHandler &handler;
    WorkerPool &pool;
    ConnectionLimits limits;
    TrustedProxies proxies;
    std::atomic<bool> stopping {false};
    // Stopping soon: /ready answers 503 and every answer closes its connection.
    std::atomic<bool> draining {false};
    // Failures that escaped a connection's handler and closed it; none is expected.
    std::atomic<int> connectionFailures {0};

    std::mutex mutex;
    std::map<std::uint64_t, std::weak_ptr<OpenConnection>> connections;
    std::uint64_t nextId = 1;
};
