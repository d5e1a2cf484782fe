#include "net/HttpChannel.h"

#include "net/HttpAnswerParser.h"

#include "busy/DropUserInput.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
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

QString tlsError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("falha de TLS");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

bool isIpAddress(const std::string &host)
{
    unsigned char buffer[16];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1
        || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace

HttpChannel::HttpChannel(const QString &host, int port, const ServerTls &tls)
    : m_host(host)
    , m_port(port)
    , m_tlsSettings(tls)
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{ }

HttpChannel::~HttpChannel()
{
    closeSocket();
    if (m_tlsContext)
        SSL_CTX_free(m_tlsContext);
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
    if (m_tls) {
        SSL_free(m_tls);
        m_tls = nullptr;
    }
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
    if (m_socket >= 0 && !socketStillOpen())
        closeSocket();
    if (m_socket < 0) {
        HttpReply reply;
        if (!connectTo(deadline, reply))
            return reply;
    }

    std::size_t sent = 0;
    while (sent < request.size()) {
        short events = POLLOUT;
        const long n = sendSome(request.data() + sent, request.size() - sent, &events);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            const Wait wait = waitFor(events, deadline);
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
        short events = POLLIN;
        const long n = receiveSome(chunk, sizeof chunk, &events);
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
        if (errno != EAGAIN)
            return failure(HttpReply::Failure::Broken, systemError(errno));
        const Wait wait = waitFor(events, deadline);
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
            if (m_tlsSettings.enabled && !startTls(deadline, reply)) {
                closeSocket();
                return false;
            }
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
    // Paint events and timers go on (the busy animation keeps moving). Input is taken and
    // thrown away: held back, it would act on the screens after the call.
    const DropUserInput dropInput;
    loop.exec(QEventLoop::AllEvents);
    if (m_aborted)
        return Wait::Aborted;
    return result;
}

bool HttpChannel::startTls(Deadline deadline, HttpReply &reply)
{
    if (!m_tlsContext) {
        m_tlsContext = SSL_CTX_new(TLS_client_method());
        if (!m_tlsContext) {
            reply = failure(HttpReply::Failure::Other, tlsError());
            return false;
        }
        SSL_CTX_set_min_proto_version(m_tlsContext, TLS1_2_VERSION);
        SSL_CTX_set_verify(m_tlsContext, SSL_VERIFY_PEER, nullptr);
        const bool loaded = m_tlsSettings.caFile.isEmpty()
            ? SSL_CTX_set_default_verify_paths(m_tlsContext) == 1
            : SSL_CTX_load_verify_locations(m_tlsContext,
                                            m_tlsSettings.caFile.toLocal8Bit().constData(), nullptr)
                == 1;
        if (!loaded) {
            reply = failure(HttpReply::Failure::Other,
                            QStringLiteral("as autoridades certificadoras de %1 não puderam ser "
                                           "lidas: %2")
                                .arg(m_tlsSettings.caFile, tlsError()));
            SSL_CTX_free(m_tlsContext);
            m_tlsContext = nullptr;
            return false;
        }
    }
    m_tls = SSL_new(m_tlsContext);
    SSL_set_fd(m_tls, m_socket);
    const std::string host = m_host.toStdString();
    // The certificate must name the host as it was given: an address or a DNS name.
    X509_VERIFY_PARAM *verify = SSL_get0_param(m_tls);
    if (isIpAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(verify, host.c_str());
    } else {
        SSL_set_tlsext_host_name(m_tls, host.c_str());
        SSL_set1_host(m_tls, host.c_str());
    }
    for (;;) {
        const int result = SSL_connect(m_tls);
        if (result == 1)
            return true;
        const int error = SSL_get_error(m_tls, result);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            const Wait wait = waitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
            if (wait == Wait::Timeout) {
                reply = failure(HttpReply::Failure::Timeout, QStringLiteral("TLS"));
                return false;
            }
            if (wait == Wait::Aborted) {
                reply = failure(HttpReply::Failure::Aborted, QString());
                return false;
            }
            continue;
        }
        const long verified = SSL_get_verify_result(m_tls);
        if (verified != X509_V_OK)
            reply = failure(HttpReply::Failure::Other,
                            QStringLiteral("o certificado do servidor foi recusado: %1")
                                .arg(QString::fromLatin1(X509_verify_cert_error_string(verified))));
        else
            reply = failure(HttpReply::Failure::Other,
                            QStringLiteral("a negociação TLS falhou: %1").arg(tlsError()));
        ERR_clear_error();
        return false;
    }
}

bool HttpChannel::socketStillOpen()
{
    // A kept-alive socket the server has closed meanwhile (its idle limit) reads as readable;
    // a fresh connection is made instead of sending into it. Over TLS, what reads may also be
    // the server's session tickets, which the TLS layer takes without any data for us.
    pollfd entry {m_socket, POLLIN, 0};
    if (::poll(&entry, 1, 0) == 0)
        return true;
    if (!m_tls)
        return false;
    char byte;
    const int result = SSL_read(m_tls, &byte, 1);
    if (result > 0)
        return false; // an answer nobody asked for
    const int error = SSL_get_error(m_tls, result);
    ERR_clear_error();
    return error == SSL_ERROR_WANT_READ;
}

long HttpChannel::sendSome(const char *data, std::size_t size, short *waitEvents)
{
    if (!m_tls) {
        const ssize_t n = ::send(m_socket, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EWOULDBLOCK)
            errno = EAGAIN;
        *waitEvents = POLLOUT;
        return long(n);
    }
    const int n = SSL_write(m_tls, data, int(std::min<std::size_t>(size, 1 << 30)));
    if (n > 0)
        return n;
    const int error = SSL_get_error(m_tls, n);
    ERR_clear_error();
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        *waitEvents = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
        errno = EAGAIN;
        return -1;
    }
    errno = EPIPE;
    return -1;
}

long HttpChannel::receiveSome(char *data, std::size_t size, short *waitEvents)
{
    if (!m_tls) {
        const ssize_t n = ::recv(m_socket, data, size, 0);
        if (n < 0 && errno == EWOULDBLOCK)
            errno = EAGAIN;
        *waitEvents = POLLIN;
        return long(n);
    }
    const int n = SSL_read(m_tls, data, int(std::min<std::size_t>(size, 1 << 30)));
    if (n > 0)
        return n;
    const int error = SSL_get_error(m_tls, n);
    ERR_clear_error();
    if (error == SSL_ERROR_ZERO_RETURN || (error == SSL_ERROR_SYSCALL && n == 0))
        return 0;
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
        *waitEvents = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
        errno = EAGAIN;
        return -1;
    }
    errno = ECONNRESET;
    return -1;
}
