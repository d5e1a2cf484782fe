#pragma once

#include <QList>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

// A stand-in application server on 127.0.0.1 and an ephemeral port, for answers the real one
// never gives. Every request is recorded. By default /ping and /authorize answer {"ok":true} and
// /call answers success with the arguments as they came.
class FakeHttpServer
{
public:
    struct Request
    {
        std::string path;
        nlohmann::json body; // null when the body was not JSON
    };
    struct Reply
    {
        int status = 200;
        std::string body;
    };
    using Handler = std::function<Reply(const Request &)>;

    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    int port() const { return m_port; }

    // Answers every request on one path (e.g. "/call") with the handler.
    void setHandler(const std::string &path, Handler handler);
    QList<Request> requests() const;
    // The recorded requests to one path.
    QList<Request> requestsTo(const std::string &path) const;

    // The success answer of /call: {"ok":true,"result":[0,"",payload],"args":args}.
    static Reply callAnswer(const nlohmann::json &payload, const nlohmann::json &args);

private:
    Reply answer(const Request &request);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
    std::map<std::string, Handler> m_handlers;
};
