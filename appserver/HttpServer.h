#pragma once

#include "ServerConfig.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <functional>

class DatabaseConnections;
class ServiceRegistry;
class SessionStore;

// The HTTP/1.1 front: POST /login, /logout, /authorize, /call and /ping with JSON bodies, on a
// pool of worker threads with keep-alive and a body size limit. Every answer is a JSON object
// with "ok"; a request that fails changes nothing and the server goes on serving.
class HttpServer
{
public:
    HttpServer(const ServerConfig &config, DatabaseConnections &connections,
               const SessionStore &sessions, const ServiceRegistry &registry);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // The bound port (the ephemeral one for port 0), or -1.
    int bind(const QString &address, int port);
    // Serves until stop(); in-flight requests finish first.
    bool listen();
    void stop();
    bool isRunning() const;

private:
    using JsonHandler = std::function<nlohmann::json(const nlohmann::json &body, int &status)>;
    void route(const char *path, JsonHandler handler);

    nlohmann::json login(const nlohmann::json &body, int &status);
    nlohmann::json logout(const nlohmann::json &body, int &status);
    nlohmann::json authorize(const nlohmann::json &body, int &status);
    nlohmann::json call(const nlohmann::json &body, int &status);

    const ServerConfig &m_config;
    DatabaseConnections &m_connections;
    const SessionStore &m_sessions;
    const ServiceRegistry &m_registry;
    httplib::Server m_server;
};
