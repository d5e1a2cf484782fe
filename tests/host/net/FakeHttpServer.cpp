/*
 * Serves canned JSON answers over HTTP from a background thread and keeps a record of each POST. A
 * request is parsed, recorded, then answered by the handler registered for its path or by a
 * default. Handlers run on the server's threads while the test uses the object from its own, so
 * m_mutex guards both the record and the handler map.
 */
#include "FakeHttpServer.h"

#include <httplib.h>

#include <chrono>
#include <map>
#include <stdexcept>

FakeHttpServer::FakeHttpServer()
    : m_server(std::make_unique<httplib::Server>())
{
    m_server->Post(".*", [this](const httplib::Request &req, httplib::Response &res) {
        Request request;
        request.path = req.path;
        // With exceptions off, a bad body parses to a discarded value, which is stored as null.
        request.body = nlohmann::json::parse(req.body, nullptr, false);
        if (request.body.is_discarded())
            request.body = nullptr;
        {
            std::lock_guard lock(m_mutex);
            m_requests.append(request);
        }
        // Called after the lock is released, because answer() takes the same non-recursive mutex.
        const Reply reply = answer(request);
        res.status = reply.status;
        res.set_content(reply.body, "application/json");
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the fake server could not bind a port");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() before the listening loop runs is lost, and the join would then wait forever.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeHttpServer::~FakeHttpServer()
{
    // stop() makes the listening call return; joining first would never end.
    m_server->stop();
    m_thread.join();
}

// A second handler for the same path replaces the first, even while the server runs.
void FakeHttpServer::setHandler(const std::string &path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handlers[path] = std::move(handler);
}

QList<FakeHttpServer::Request> FakeHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

QList<FakeHttpServer::Request> FakeHttpServer::requestsTo(const std::string &path) const
{
    QList<Request> matching;
    // requests() returns a copy, so the filtering needs no lock.
    for (const Request &request : requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

FakeHttpServer::Reply FakeHttpServer::callAnswer(const nlohmann::json &payload,
                                                 const nlohmann::json &args)
{
    // The integer is wrapped by type, so the result reads {"array":[{"int":0},"",payload]}.
    nlohmann::json code = nlohmann::json::object();
    code["int"] = 0;
    nlohmann::json result = nlohmann::json::object();
    result["array"] = nlohmann::json::array({code, "", payload});
    nlohmann::json answer = nlohmann::json::object();
    answer["ok"] = true;
    answer["result"] = result;
    answer["args"] = args;
    return {200, answer.dump()};
}

FakeHttpServer::Reply FakeHttpServer::answer(const Request &request)
{
    // Copied out under the lock and called without it, so a slow handler blocks neither requests()
    // nor other answers.
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_handlers.find(request.path);
        if (found != m_handlers.end())
            handler = found->second;
    }
    if (handler)
        return handler(request);
    if (request.path == "/call") {
        // The key is checked first because reading a missing one from a const object is not
        // allowed.
        const nlohmann::json args = request.body.is_object() && request.body.contains("args")
            ? request.body["args"]
            : nlohmann::json::array();
        return callAnswer(nullptr, args);
    }
    return {200, R"({"ok":true})"};
}
