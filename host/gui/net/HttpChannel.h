#pragma once

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Client;
}

// What came back from one HTTP exchange. A transport failure leaves status at 0 and describes
// itself in failure.
struct HttpReply
{
    enum class Failure { None, Refused, ConnectTimeout, Timeout, Broken, Aborted, Other };

    Failure failure = Failure::None;
    QString failureDetail;
    int status = 0;
    std::string body;
};

// One kept-alive HTTP/1.1 connection to a server, driven by a thread of its own so that the
// user-interface thread can keep painting while it waits. Not exported: TNetConnection and the
// login call are its only users.
class HttpChannel
{
public:
    HttpChannel(const QString &host, int port);
    ~HttpChannel();

    HttpChannel(const HttpChannel &) = delete;
    HttpChannel &operator=(const HttpChannel &) = delete;

    // Posts a JSON body and waits for the answer in a local event loop that holds back user
    // input. Must be called from the thread that owns the application's event loop.
    HttpReply post(const std::string &path, std::string body, int timeoutMs);

    // Breaks the exchange in progress, if any; callable from anywhere.
    void abort();

    QString host() const { return m_host; }
    int port() const { return m_port; }

private:
    struct Exchange;

    void run();
    void perform(Exchange &exchange);

    const QString m_host;
    const int m_port;
    std::unique_ptr<httplib::Client> m_client;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<Exchange> m_pending;
    bool m_quit = false;
    std::thread m_thread;
};
