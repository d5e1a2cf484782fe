/*
 * Carries one HTTP POST at a time over a connection that is kept for the next one. A call sets the
 * deadline, builds the head, then lets exchange check or open the socket, send, and read the
 * answer. Connecting, TLS and plain traffic all go through the same WaitingSocket, so they share
 * its deadline and abort state. Failures come back as an HttpReply rather than an exception, and
 * any failure closes the connection, so the next call starts on a fresh one.
 */
#include "net/HttpChannel.h"

#include "net/HttpAnswerParser.h"
#include "net/WaitingSocket.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

// Both limits are set on every parser in exchange: 64 KiB of header and 1 GiB of body. An answer
// beyond either fails the read and comes back as Broken.
constexpr std::uint32_t maxHeadBytes = 64 * 1024;
constexpr std::uint64_t maxBodyBytes = std::uint64_t(1) << 30;

// The body may hold a password: overwrite it before the memory goes back to the heap.
void wipe(std::string &text)
{
    // A plain memset before the memory is released may be optimised away; explicit_bzero may not.
    // It must run before clear(), which sets the size to 0.
    explicit_bzero(text.data(), text.size());
    text.clear();
}

HttpReply failure(HttpReply::Failure kind, const QString &detail)
{
    HttpReply reply;
    reply.failure = kind;
    reply.failureDetail = detail;
    return reply;
}

QString errorText(const beast::error_code &error)
{
    return QString::fromLocal8Bit(error.message());
}

// A failure while sending or reading; what names the phase.
HttpReply transportFailure(const beast::error_code &error, const QString &what)
{
    // The kernel's own ETIMEDOUT has this same error value, so it is reported as a Timeout too.
    if (error == asio::error::timed_out)
        return failure(HttpReply::Failure::Timeout, what);
    if (error == asio::error::operation_aborted)
        return failure(HttpReply::Failure::Aborted, QString());
    return failure(HttpReply::Failure::Broken, errorText(error));
}

bool isIpAddress(const std::string &host)
{
    beast::error_code error;
    asio::ip::make_address(host, error);
    return !error;
}

} // namespace

// The state behind a channel. Member order matters: m_tls refers to m_socket, which is built on
// m_io, so each must be declared after what it uses and is destroyed before it.
class HttpChannel::Connection
{
public:
    Connection(const QString &host, int port, const ServerTls &tls)
        : m_host(host)
        , m_port(port)
        , m_tlsSettings(tls)
        , m_socket(m_io)
    { }
    ~Connection() { close(); }

    HttpReply post(const std::string &path, std::string body, int timeoutMs,
                   const std::function<void()> &onEventLoop);
    void abort() { m_socket.abort(); }

    const QString m_host;
    const int m_port;

private:
    HttpReply exchange(const std::string &body);
    bool connectTo(HttpReply &reply);
    bool startTls(HttpReply &reply);
    bool stillOpen();
    void close();

    const ServerTls m_tlsSettings;
    asio::io_context m_io;
    WaitingSocket m_socket;
    std::unique_ptr<ssl::context> m_tlsContext;
    std::unique_ptr<ssl::stream<WaitingSocket &>> m_tls;
    // Bytes read from the stream but not yet parsed; it has to outlive a single read, because a
    // read may fetch more than one message.
    beast::flat_buffer m_buffer;
    std::string m_headFields; // after the target, up to the length's digits
    std::string m_head;
};

HttpReply HttpChannel::Connection::post(const std::string &path, std::string body, int timeoutMs,
                                        const std::function<void()> &onEventLoop)
{
    // An absolute point in time, set once per call: with timeoutMs 60000, a connect that takes 2 s
    // leaves 58 s for the rest.
    m_socket.setDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    m_socket.clearAbort();
    const WaitingSocket::EventLoopHook hook(m_socket, onEventLoop);
    // The head is the same for every call but its target and length: made once, it saves its
    // allocations on each call.
    if (m_headFields.empty())
        m_headFields = " HTTP/1.1\r\nHost: " + m_host.toStdString() + ':' + std::to_string(m_port)
            + "\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: ";
    m_head.assign("POST ");
    m_head += path;
    m_head += m_headFields;
    // The largest 64-bit size has 20 digits, so to_chars cannot run out of room here.
    char digits[24];
    m_head.append(digits, std::to_chars(digits, digits + sizeof digits, body.size()).ptr);
    m_head += "\r\n\r\n";
    // The body goes by reference, so the string wiped next is the one that was sent and no second
    // copy is made here.
    HttpReply reply = exchange(body);
    wipe(body);
    // After a failure the stream may stand in the middle of a message, and a late answer could be
    // taken for that of the next call.
    if (reply.failure != HttpReply::Failure::None)
        close();
    return reply;
}

// Sends the prepared m_head and the body, then reads the final answer. The request is not repeated
// after an error, since the server may already have acted on it.
HttpReply HttpChannel::Connection::exchange(const std::string &body)
{
    if (m_socket.socket().is_open() && !stillOpen())
        close();
    if (!m_socket.socket().is_open()) {
        HttpReply reply;
        if (!connectTo(reply))
            return reply;
    }

    beast::error_code error;
    // Two buffers in one write spare joining head and body into another string.
    const std::array<asio::const_buffer, 2> request {asio::buffer(m_head), asio::buffer(body)};
    if (m_tls)
        asio::write(*m_tls, request, error);
    else
        asio::write(m_socket, request, error);
    if (error)
        return transportFailure(error, QStringLiteral("envio"));

    // A parser takes a single message, so each turn of the loop builds a new one, while m_buffer
    // keeps what was already read.
    std::optional<HttpAnswerParser> parser;
    for (;;) {
        parser.emplace();
        parser->header_limit(maxHeadBytes);
        parser->body_limit(maxBodyBytes);
        if (m_tls)
            http::read(*m_tls, m_buffer, *parser, error);
        else
            http::read(m_socket, m_buffer, *parser, error);
        if (error)
            return transportFailure(error, QStringLiteral("resposta"));
        // Interim answers (100 Continue) come before the real one.
        const unsigned status = parser->status();
        // 100 / 100 is 1 and reads on; 200 / 100 is 2 and stops. 101 stops as well, because no
        // further HTTP answer follows it.
        if (status / 100 != 1 || status == 101)
            break;
    }
    // The request asks for no coding; a body in one it cannot read is no answer.
    if (parser->hasTransferEncoding() && !parser->chunked())
        return failure(HttpReply::Failure::Broken,
                       QStringLiteral("codificação de transferência desconhecida"));
    // Any final status gets here, 404 or 500 included, with failure still None; judging the status
    // is left to the caller.
    HttpReply reply;
    reply.status = int(parser->status());
    reply.body = std::move(parser->body());
    // False when the server announces a close or when the body was delimited by the end of the
    // stream; the next call then connects anew.
    if (!parser->keep_alive())
        close();
    return reply;
}

// Tries the resolved addresses in order until one accepts. On false, reply holds the reason, that
// of the last address if several refused.
bool HttpChannel::Connection::connectTo(HttpReply &reply)
{
    tcp::resolver resolver(m_io);
    beast::error_code error;
    const tcp::resolver::results_type found =
        resolver.resolve(m_host.toStdString(), std::to_string(m_port), error);
    if (error) {
        reply = failure(HttpReply::Failure::Refused, errorText(error));
        return false;
    }
    // Stands as the answer if the list is empty or no socket could be opened for any entry.
    reply = failure(HttpReply::Failure::Refused, QStringLiteral("sem endereço"));
    tcp::socket &socket = m_socket.socket();
    for (const tcp::resolver::results_type::value_type &entry : found) {
        const tcp::endpoint endpoint = entry.endpoint();
        socket.open(endpoint.protocol(), error);
        if (error)
            continue;
        // Makes connect return at once with EINPROGRESS, so that waitFor does the waiting.
        socket.non_blocking(true, error);
        // Asio's own connect would block until the peer answers: the wait must be ours.
        int connectError = 0;
        if (::connect(socket.native_handle(), endpoint.data(), endpoint.size()) != 0) {
            connectError = errno;
            if (connectError == EINPROGRESS) {
                const WaitingSocket::Wait wait = m_socket.waitFor(POLLOUT);
                if (wait != WaitingSocket::Wait::Ready) {
                    // A timeout or abort ends the whole attempt instead of moving to the next
                    // address, as the deadline belongs to the call.
                    close();
                    reply = wait == WaitingSocket::Wait::Timeout
                        ? failure(HttpReply::Failure::ConnectTimeout, QString())
                        : failure(HttpReply::Failure::Aborted, QString());
                    return false;
                }
                // Writable only means that the attempt has ended. SO_ERROR replaces EINPROGRESS
                // with the outcome: 0 for connected, or an error such as ECONNREFUSED.
                socklen_t length = sizeof connectError;
                ::getsockopt(socket.native_handle(), SOL_SOCKET, SO_ERROR, &connectError, &length);
            }
        }
        if (connectError == 0) {
            // Small request/answer pairs: Nagle would add its delay to each call.
            socket.set_option(tcp::no_delay(true), error);
            // Without it reads still wait, only at a higher cost.
            m_socket.sleepInReceive(error);
            // Drops the failure left by the preset or by an earlier address that refused.
            reply = HttpReply();
            if (m_tlsSettings.enabled && !startTls(reply)) {
                close();
                return false;
            }
            return true;
        }
        reply = failure(HttpReply::Failure::Refused,
                        QString::fromLocal8Bit(std::strerror(connectError)));
        // The socket must be closed before the next turn, since open() fails on one that is
        // already open.
        close();
    }
    return false;
}

// Needs a connected socket. Sets up verification and does the handshake; on false the caller
// closes the connection.
bool HttpChannel::Connection::startTls(HttpReply &reply)
{
    beast::error_code error;
    if (!m_tlsContext) {
        auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
        SSL_CTX_set_min_proto_version(context->native_handle(), TLS1_2_VERSION);
        context->set_verify_mode(ssl::verify_peer);
        if (m_tlsSettings.caFile.isEmpty())
            context->set_default_verify_paths(error);
        else
            context->load_verify_file(m_tlsSettings.caFile.toLocal8Bit().toStdString(), error);
        if (error) {
            reply = failure(HttpReply::Failure::Other,
                            QStringLiteral("as autoridades certificadoras de %1 não puderam ser "
                                           "lidas: %2")
                                .arg(m_tlsSettings.caFile, errorText(error)));
            return false;
        }
        // Stored only once the authorities are loaded, so a failed load is tried again on the next
        // connect. It survives close(), so reconnecting does not read them again.
        m_tlsContext = std::move(context);
    }
    m_tls = std::make_unique<ssl::stream<WaitingSocket &>>(m_socket, *m_tlsContext);
    SSL *tls = m_tls->native_handle();
    const std::string host = m_host.toStdString();
    // The certificate must name the host as it was given: an address or a DNS name.
    if (isIpAddress(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls), host.c_str());
    } else {
        // The first call tells the server which name is wanted, so it can pick its certificate;
        // the second makes verification check that name. The address branch sends no name, as this
        // extension carries DNS names only.
        SSL_set_tlsext_host_name(tls, host.c_str());
        SSL_set1_host(tls, host.c_str());
    }
    m_tls->handshake(ssl::stream_base::client, error);
    if (!error)
        return true;
    if (error == asio::error::timed_out) {
        reply = failure(HttpReply::Failure::Timeout, QStringLiteral("TLS"));
    } else if (error == asio::error::operation_aborted) {
        reply = failure(HttpReply::Failure::Aborted, QString());
    } else {
        // Tells a refused certificate from any other handshake failure.
        const long verified = SSL_get_verify_result(tls);
        if (verified != X509_V_OK)
            reply = failure(HttpReply::Failure::Other,
                            QStringLiteral("o certificado do servidor foi recusado: %1")
                                .arg(QString::fromLatin1(X509_verify_cert_error_string(verified))));
        else
            reply = failure(HttpReply::Failure::Other,
                            QStringLiteral("a negociação TLS falhou: %1").arg(errorText(error)));
    }
    // OpenSSL's error queue belongs to the thread; leftovers could be taken for the result of a
    // later TLS operation.
    ERR_clear_error();
    return false;
}

bool HttpChannel::Connection::stillOpen()
{
    // A kept-alive socket the server has closed meanwhile (its idle limit) reads as readable;
    // a fresh connection is made instead of sending into it. Over TLS, what reads may also be
    // the server's session tickets, which the TLS layer takes without any data for us.
    char byte;
    // MSG_PEEK leaves the byte in the socket, so the TLS layer can still read its record whole. A
    // result of 0 is the end of the stream.
    const ssize_t peeked =
        ::recv(m_socket.socket().native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    // The end of the stream, a reset, or data.
    if (peeked <= 0 || !m_tls || m_buffer.size() > 0)
        return false;
    beast::error_code error;
    // With nothing for us the read must return at once instead of waiting. If only session tickets
    // came, it gives 0 bytes and a would-block error, and the connection is reused.
    m_socket.setNoWait(true);
    const std::size_t read = m_tls->read_some(asio::buffer(&byte, 1), error);
    m_socket.setNoWait(false);
    ERR_clear_error();
    // Data: an answer nobody asked for.
    return read == 0 && (error == asio::error::would_block || error == asio::error::try_again);
}

// Also runs on a socket that is not open, as in the destructor. The TLS stream goes first because
// it refers to the socket, and the buffer is emptied so that old bytes never begin the next
// connection's answer.
void HttpChannel::Connection::close()
{
    m_tls.reset();
    m_socket.close();
    m_buffer.clear();
}

HttpChannel::HttpChannel(const QString &host, int port, const ServerTls &tls)
    : m_connection(std::make_unique<Connection>(host, port, tls))
{ }

// Defined here because unique_ptr needs the complete Connection type to delete it.
HttpChannel::~HttpChannel() = default;

HttpReply HttpChannel::post(const std::string &path, std::string body, int timeoutMs,
                            const std::function<void()> &onEventLoop)
{
    // Moving the body on hands over the string itself, which the connection wipes after the
    // exchange.
    return m_connection->post(path, std::move(body), timeoutMs, onEventLoop);
}

void HttpChannel::abort()
{
    m_connection->abort();
}

QString HttpChannel::host() const
{
    return m_connection->m_host;
}

int HttpChannel::port() const
{
    return m_connection->m_port;
}
