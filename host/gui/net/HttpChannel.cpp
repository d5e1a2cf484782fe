#include "net/HttpChannel.h"

#include "net/HttpAnswerParser.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// How long the caller sleeps on the socket before it runs its event loop instead: a trivial
// call is answered within it, without the cost of the loop, and a few milliseconds without the
// loop go unnoticed on screen.
constexpr int quickAnswerMs = 3;

// The body may hold a password: overwrite it before the memory goes back to the heap.
void wipe(std::string &text)
{
    volatile char *p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

int millisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    return left > 0 ? int(left) : 0;
}

HttpReply failure(HttpReply::Failure kind, const QString &detail)
{
    HttpReply reply;
    reply.failure = kind;
    reply.failureDetail = detail;
    return reply;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

HttpChannel::HttpChannel(const QString &host, int port)
    : m_host(host)
    , m_port(port)
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{ }

HttpChannel::~HttpChannel()
{
    closeSocket();
    if (m_wake >= 0)
        ::close(m_wake);
}

void HttpChannel::abort()
{
    m_aborted = true;
    const std::uint64_t one = 1;
    if (m_wake >= 0) [[maybe_unused]]
        const ssize_t ignored = ::write(m_wake, &one, sizeof one);
}

void HttpChannel::clearAbort()
{
    m_aborted = false;
    std::uint64_t count = 0;
    if (m_wake >= 0) [[maybe_unused]]
        const ssize_t ignored = ::read(m_wake, &count, sizeof count);
}

void HttpChannel::closeSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

HttpReply HttpChannel::post(const std::string &path, std::string body, int timeoutMs)
{
    const Deadline deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    clearAbort();
    std::string request = "POST " + path + " HTTP/1.1\r\nHost: " + m_host.toStdString() + ':'
        + std::to_string(m_port)
        + "\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\n\r\n";
    request += body;
    wipe(body);
    HttpReply reply = exchange(request, deadline);
    wipe(request);
    if (reply.failure != HttpReply::Failure::None)
        closeSocket();
    return reply;
}

HttpReply HttpChannel::exchange(const std::string &request, Deadline deadline)
{
    if (m_socket >= 0) {
        // A kept-alive socket the server has closed meanwhile (its idle limit) reads as
        // readable; a fresh connection is made instead of sending into it.
        pollfd entry {m_socket, POLLIN, 0};
        if (::poll(&entry, 1, 0) != 0)
            closeSocket();
    }
    if (m_socket < 0) {
        HttpReply reply;
        if (!connectTo(deadline, reply))
            return reply;
    }

    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n =
            ::send(m_socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Wait wait = waitFor(POLLOUT, deadline);
            if (wait == Wait::Timeout)
                return failure(HttpReply::Failure::Timeout, QStringLiteral("envio"));
            if (wait == Wait::Aborted)
                return failure(HttpReply::Failure::Aborted, QString());
            continue;
        }
        return failure(HttpReply::Failure::Broken, systemError(errno));
    }

    HttpAnswerParser parser;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (n > 0) {
            if (!parser.feed(chunk, std::size_t(n)))
                return failure(HttpReply::Failure::Broken, parser.error());
            if (parser.complete())
                break;
            continue;
        }
        if (n == 0) {
            if (parser.finishAtEnd())
                break;
            return failure(HttpReply::Failure::Broken,
                           QStringLiteral("o servidor fechou a conexão"));
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return failure(HttpReply::Failure::Broken, systemError(errno));
        const Wait wait = waitFor(POLLIN, deadline);
        if (wait == Wait::Timeout)
            return failure(HttpReply::Failure::Timeout, QStringLiteral("resposta"));
        if (wait == Wait::Aborted)
            return failure(HttpReply::Failure::Aborted, QString());
    }
    HttpReply reply;
    reply.status = parser.status();
    reply.body = parser.takeBody();
    if (!parser.keepAlive())
        closeSocket();
    return reply;
}

bool HttpChannel::connectTo(Deadline deadline, HttpReply &reply)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const std::string port = std::to_string(m_port);
    const int resolved = ::getaddrinfo(m_host.toStdString().c_str(), port.c_str(), &hints, &found);
    if (resolved != 0) {
        reply =
            failure(HttpReply::Failure::Refused, QString::fromLocal8Bit(gai_strerror(resolved)));
        return false;
    }
    reply = failure(HttpReply::Failure::Refused, QStringLiteral("sem endereço"));
    for (addrinfo *address = found; address; address = address->ai_next) {
        m_socket = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address->ai_protocol);
        if (m_socket < 0)
            continue;
        int error = 0;
        if (::connect(m_socket, address->ai_addr, address->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                const Wait wait = waitFor(POLLOUT, deadline);
                if (wait != Wait::Ready) {
                    ::freeaddrinfo(found);
                    closeSocket();
                    reply = wait == Wait::Timeout
                        ? failure(HttpReply::Failure::ConnectTimeout, QString())
                        : failure(HttpReply::Failure::Aborted, QString());
                    return false;
                }
                socklen_t length = sizeof error;
                ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length);
            }
        }
        if (error == 0) {
            // Small request/answer pairs: Nagle would add its delay to each call.
            const int on = 1;
            ::setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::freeaddrinfo(found);
            reply = HttpReply();
            return true;
        }
        reply = failure(HttpReply::Failure::Refused, systemError(error));
        closeSocket();
    }
    ::freeaddrinfo(found);
    return false;
}

HttpChannel::Wait HttpChannel::waitFor(short events, Deadline deadline)
{
    if (m_aborted)
        return Wait::Aborted;
    const int left = millisecondsLeft(deadline);
    if (left == 0)
        return Wait::Timeout;
    pollfd entries[2] = {{m_socket, events, 0}, {m_wake, POLLIN, 0}};
    const bool withLoop = QCoreApplication::instance() != nullptr;
    const int ready = ::poll(entries, 2, withLoop ? std::min(left, quickAnswerMs) : left);
    if (m_aborted || entries[1].revents)
        return Wait::Aborted;
    if (ready > 0)
        return Wait::Ready;
    if (!withLoop || left <= quickAnswerMs)
        return millisecondsLeft(deadline) == 0 ? Wait::Timeout : waitFor(events, deadline);
    return waitInEventLoop(events, deadline);
}

HttpChannel::Wait HttpChannel::waitInEventLoop(short events, Deadline deadline)
{
    QEventLoop loop;
    Wait result = Wait::Timeout;
    QSocketNotifier socket(qintptr(m_socket),
                           events == POLLIN ? QSocketNotifier::Read : QSocketNotifier::Write);
    QSocketNotifier wake(qintptr(m_wake), QSocketNotifier::Read);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&socket, &QSocketNotifier::activated, &loop, [&] {
        result = Wait::Ready;
        loop.quit();
    });
    QObject::connect(&wake, &QSocketNotifier::activated, &loop, [&] {
        result = Wait::Aborted;
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        result = Wait::Timeout;
        loop.quit();
    });
    timer.start(std::max(1, millisecondsLeft(deadline)));
    // Paint events and timers go on (the busy animation keeps moving); input waits.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (m_aborted)
        return Wait::Aborted;
    return result;
}
