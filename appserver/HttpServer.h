#pragma once

#include "appserver/ServerConfig.h"

#include <QString>

#include <memory>

class DatabaseConnections;
class ServiceRegistry;
class SessionStore;

// The HTTP/1.1 front: an event-driven listener (Boost.Beast on Boost.Asio) on a few network
// threads, with the database work on a bounded pool of its own. Every answer is a JSON object
// with "ok"; a request that fails changes nothing and the server goes on serving.
class HttpServer
{
public:
    HttpServer(const ServerConfig &config, DatabaseConnections &connections,
               const SessionStore &sessions, const ServiceRegistry &registry);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // The bound port (the ephemeral one for port 0), or -1 with the reason in bindError().
    // A port in use is an error: the listener never shares its port with another process.
    int bind(const QString &address, int port);
    QString bindError() const;
    // Serves until stop(); in-flight requests finish first.
    bool listen();
    // From any thread.
    void stop();
    bool isRunning() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
