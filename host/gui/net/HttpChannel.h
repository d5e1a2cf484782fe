#pragma once

#include "net/ServerTls.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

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

// One kept-alive HTTP/1.1 connection to a server, on the caller's thread: Beast's synchronous
// client, over Asio's TLS stream when serverTls() says so (the certificate verified, its name
// included). The whole exchange (connecting, sending, the complete answer) has one deadline, so
// a server that trickles its answer cannot hold a call past it. While it waits, the caller's
// event loop runs with user input dropped, so windows keep painting; the wait sleeps in the
// kernel, never spins. Not exported: TNetConnection and the login call are its only users.
class HttpChannel
{
public:
    HttpChannel(const QString &host, int port, const ServerTls &tls = serverTls());
    ~HttpChannel();

    HttpChannel(const HttpChannel &) = delete;
    HttpChannel &operator=(const HttpChannel &) = delete;

    // Posts a JSON body and waits for the answer at most timeoutMs. Call it from the thread
    // that owns the application's event loop (or from one without any). onEventLoop, if any, is
    // called once, when the wait first runs the event loop: a quick answer never does.
    HttpReply post(const std::string &path, std::string body, int timeoutMs,
                   const std::function<void()> &onEventLoop = {});

    // Breaks the exchange in progress, if any; callable from anywhere, also from an event that
    // runs during the wait.
    void abort();

    QString host() const;
    int port() const;

private:
    class Connection;
    std::unique_ptr<Connection> m_connection;
};
