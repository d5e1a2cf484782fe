#pragma once

#include "net/ServerTls.h"

#include <QString>

#include <atomic>
#include <chrono>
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

struct ssl_ctx_st;
struct ssl_st;

// One kept-alive HTTP/1.1 connection to a server, on the caller's thread, over TLS when
// serverTls() says so (the certificate verified, its name included). The whole exchange
// (connecting, sending, the complete answer) has one deadline, so a server that trickles its
// answer cannot hold a call past it. While it waits, the caller's event loop runs with user input
// held back, so windows keep painting; the wait sleeps in the kernel, never spins. Not exported:
// TNetConnection and the login call are its only users.
class HttpChannel
{
public:
    HttpChannel(const QString &host, int port, const ServerTls &tls = serverTls());
    ~HttpChannel();

    HttpChannel(const HttpChannel &) = delete;
    HttpChannel &operator=(const HttpChannel &) = delete;

    // Posts a JSON body and waits for the answer at most timeoutMs. Call it from the thread
    // that owns the application's event loop (or from one without any).
    HttpReply post(const std::string &path, std::string body, int timeoutMs);

    // Breaks the exchange in progress, if any; callable from anywhere, also from an event that
    // runs during the wait.
    void abort();

    QString host() const { return m_host; }
    int port() const { return m_port; }

private:
    using Deadline = std::chrono::steady_clock::time_point;
    enum class Wait { Ready, Timeout, Aborted };

    HttpReply exchange(const std::string &request, Deadline deadline);
    bool connectTo(Deadline deadline, HttpReply &reply);
    bool startTls(Deadline deadline, HttpReply &reply);
    bool socketStillOpen();
    // Like send()/recv(): bytes moved, 0 at the peer's end, -1 with errno (EAGAIN: wait for
    // *waitEvents).
    long sendSome(const char *data, std::size_t size, short *waitEvents);
    long receiveSome(char *data, std::size_t size, short *waitEvents);
    Wait waitFor(short events, Deadline deadline);
    Wait waitInEventLoop(short events, Deadline deadline);
    void closeSocket();
    void clearAbort();

    const QString m_host;
    const int m_port;
    const ServerTls m_tlsSettings;
    ssl_ctx_st *m_tlsContext = nullptr;
    ssl_st *m_tls = nullptr;
    int m_socket = -1;
    int m_wake = -1; // eventfd that abort() signals
    std::atomic<bool> m_aborted {false};
};
