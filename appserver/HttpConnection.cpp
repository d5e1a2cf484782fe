#include "appserver/HttpConnection.h"

#include "appserver/Log.h"
#include "appserver/RequestFraming.h"
#include "appserver/TransportContext.h"
#include "appserver/WorkerPool.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <chrono>
#include <type_traits>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

const char *jsonType = "application/json; charset=utf-8";

// Bytes of an unread body read and thrown away after a refusal, so that the client sees the
// answer instead of a reset; beyond this (or after the time) the connection is simply closed.
constexpr std::size_t drainLimit = 16 * 1024 * 1024;
constexpr std::chrono::seconds drainTime(2);

bool isParseError(const beast::error_code &error)
{
    return error.category() == http::make_error_code(http::error::bad_method).category()
        && error != http::error::end_of_stream && error != http::error::partial_message;
}

PlainStream makeStream(asio::ip::tcp::socket socket, asio::ssl::context *, PlainStream *)
{
    return PlainStream(std::move(socket));
}

TlsStream makeStream(asio::ip::tcp::socket socket, asio::ssl::context *tls, TlsStream *)
{
    return TlsStream(std::move(socket), *tls);
}

} // namespace

template<class Stream>
HttpConnection<Stream>::HttpConnection(asio::ip::tcp::socket socket, asio::ssl::context *tls,
                                       TransportContext &context,
                                       std::unique_ptr<ConnectionLimits::Ticket> ticket,
                                       bool overAddressCap)
    : m_stream(makeStream(std::move(socket), tls, static_cast<Stream *>(nullptr)))
    , m_executor(m_stream.get_executor())
    , m_context(context)
    , m_ticket(std::move(ticket))
    , m_overAddressCap(overAddressCap)
{
    beast::error_code error;
    const auto endpoint = transport().socket().remote_endpoint(error);
    if (!error)
        m_peer = QString::fromStdString(endpoint.address().to_string());
}

template<class Stream>
HttpConnection<Stream>::~HttpConnection()
{
    std::lock_guard lock(m_context.mutex);
    m_context.connections.erase(m_id);
}

template<class Stream>
beast::tcp_stream &HttpConnection<Stream>::transport()
{
    return beast::get_lowest_layer(m_stream);
}

template<class Stream>
void HttpConnection<Stream>::start(std::uint64_t id)
{
    m_id = id;
    asio::post(m_executor, [self = shared_from_this()] { self->handshake(); });
}

template<class Stream>
void HttpConnection<Stream>::handshake()
{
    if constexpr (std::is_same_v<Stream, TlsStream>) {
        // The handshake counts against the head's limit: a silent peer holds nothing longer.
        transport().expires_after(std::chrono::seconds(m_context.config.headerTimeoutSeconds));
        m_stream.async_handshake(
            asio::ssl::stream_base::server, [self = shared_from_this()](beast::error_code error) {
                if (error) {
                    Log::debug(QStringLiteral("TLS handshake with %1 failed: %2")
                                   .arg(self->m_peer, QString::fromStdString(error.message())));
                    return self->close();
                }
                self->readHeader();
            });
    } else {
        readHeader();
    }
}

template<class Stream>
void HttpConnection<Stream>::stopWhenIdle()
{
    asio::post(m_executor, [self = shared_from_this()] {
        if (!self->m_inFlight)
            self->close();
    });
}

template<class Stream>
void HttpConnection<Stream>::awaitNextRequest()
{
    if (m_context.stopping)
        return close();
    if (m_buffer.size() > 0) // pipelined
        return readHeader();
    // Idle between requests: the keep-alive limit runs until the next request's first byte.
    transport().expires_after(std::chrono::seconds(m_context.config.keepAliveTimeoutSeconds));
    m_stream.async_read_some(
        m_buffer.prepare(8192),
        [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
            if (error)
                return self->close();
            self->m_buffer.commit(bytes);
            self->readHeader();
        });
}

template<class Stream>
void HttpConnection<Stream>::readHeader()
{
    if (m_closed)
        return;
    m_parser.emplace();
    m_parser->header_limit(16 * 1024);
    m_parser->body_limit(std::uint64_t(m_context.config.maxBodyBytes));
    transport().expires_after(std::chrono::seconds(m_context.config.headerTimeoutSeconds));
    http::async_read_header(m_stream, m_buffer, *m_parser,
                            [self = shared_from_this()](beast::error_code error, std::size_t) {
                                self->onHeader(error);
                            });
}

template<class Stream>
void HttpConnection<Stream>::onHeader(beast::error_code error)
{
    if (error)
        return endOnError(error);

    if (m_overAddressCap) {
        Log::warning(QStringLiteral("connection from %1 refused: too many connections from "
                                    "that address")
                         .arg(m_peer));
        return refuse(503, QStringLiteral("busy"),
                      QStringLiteral("Conexões demais deste endereço: tente de novo em %1 s.")
                          .arg(m_context.config.retryAfterSeconds),
                      {true, false});
    }
    const FramingVerdict verdict =
        checkFraming(m_parser->get().base(), std::uint64_t(m_context.config.maxBodyBytes));
    if (!verdict.acceptable())
        return refuse(verdict.status, verdict.code, verdict.message);

    if (m_parser->get().count(http::field::expect) > 0) {
        auto interim = std::make_shared<http::response<http::empty_body>>(
            http::status::continue_, m_parser->get().version());
        transport().expires_after(std::chrono::seconds(m_context.config.bodyTimeoutSeconds));
        http::async_write(
            m_stream, *interim,
            [self = shared_from_this(), interim](beast::error_code failure, std::size_t) {
                if (failure)
                    return self->close();
                self->readBody();
            });
        return;
    }
    readBody();
}

template<class Stream>
void HttpConnection<Stream>::readBody()
{
    transport().expires_after(std::chrono::seconds(m_context.config.bodyTimeoutSeconds));
    http::async_read(
        m_stream, m_buffer, *m_parser,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->onBody(error); });
}

template<class Stream>
void HttpConnection<Stream>::onBody(beast::error_code error)
{
    if (error)
        return endOnError(error);
    dispatch();
}

template<class Stream>
void HttpConnection<Stream>::endOnError(beast::error_code error)
{
    if (error == http::error::header_limit)
        return refuse(431, QStringLiteral("http"),
                      QStringLiteral("Cabeçalho da requisição maior que o limite."));
    if (error == http::error::body_limit)
        return refuse(413, QStringLiteral("too_large"),
                      QStringLiteral("Requisição maior que o limite do servidor."));
    if (isParseError(error))
        return refuse(400, QStringLiteral("http"), QStringLiteral("Requisição HTTP malformada."));
    close(); // timeout, reset, end of stream, stop
}

template<class Stream>
void HttpConnection<Stream>::dispatch()
{
    auto &request = m_parser->get();
    const bool keepAlive = request.keep_alive();
    const std::string_view target(request.target().data(), request.target().size());
    std::string path(target.substr(0, target.find('?')));

    if (request.method() != http::verb::post) {
        answer(RequestHandler::error(405, QStringLiteral("http"),
                                     QStringLiteral("Método HTTP não permitido: use POST.")),
               keepAlive, {false, true});
        return;
    }
    if (!RequestHandler::needsDatabase(path)) {
        answer(m_context.handler.handle(path, request.body(), m_peer), keepAlive);
        return;
    }

    m_inFlight = true;
    auto body = std::make_shared<std::string>(std::move(request.body()));
    auto work = asio::make_work_guard(m_executor); // the answer's post must find the loop running
    const bool queued = m_context.pool.tryPost(
        [self = shared_from_this(), work, path = std::move(path), body, keepAlive]() {
            HandlerAnswer result = self->m_context.handler.handle(path, *body, self->m_peer);
            asio::post(self->m_executor, [self, result = std::move(result), keepAlive]() mutable {
                self->answer(std::move(result), keepAlive);
            });
        });
    if (!queued) {
        m_inFlight = false;
        Log::warning(
            QStringLiteral("request from %1 refused: every database thread is busy").arg(m_peer));
        answer(RequestHandler::error(503, QStringLiteral("busy"),
                                     QStringLiteral("Servidor ocupado: tente de novo em %1 s.")
                                         .arg(m_context.config.retryAfterSeconds)),
               keepAlive, {true, false});
    }
}

template<class Stream>
void HttpConnection<Stream>::answer(HandlerAnswer result, bool keepAlive, AnswerHeaders extra)
{
    m_inFlight = true;
    const unsigned version = m_parser ? m_parser->get().version() : 11;
    m_response = std::make_shared<http::response<http::string_body>>(
        http::int_to_status(unsigned(result.status)), version);
    m_response->set(http::field::content_type, jsonType);
    if (result.retryAfterSeconds > 0)
        m_response->set(http::field::retry_after, std::to_string(result.retryAfterSeconds));
    else if (extra.retryAfter)
        m_response->set(http::field::retry_after,
                        std::to_string(m_context.config.retryAfterSeconds));
    if (extra.allowPost)
        m_response->set(http::field::allow, "POST");
    m_response->body() = std::move(result.body);
    const bool staying = keepAlive && !m_context.stopping;
    m_response->keep_alive(staying);
    m_response->prepare_payload();
    transport().expires_after(std::chrono::seconds(m_context.config.bodyTimeoutSeconds));
    http::async_write(m_stream, *m_response,
                      [self = shared_from_this(), staying](beast::error_code error, std::size_t) {
                          self->onWritten(error, staying);
                      });
}

template<class Stream>
void HttpConnection<Stream>::onWritten(beast::error_code error, bool keepAlive)
{
    m_inFlight = false;
    m_response.reset();
    if (error)
        return close();
    if (!keepAlive)
        return drainAndClose();
    awaitNextRequest();
}

template<class Stream>
void HttpConnection<Stream>::refuse(int status, const QString &code, const QString &message,
                                    AnswerHeaders extra)
{
    Log::debug(QStringLiteral("request from %1 refused with HTTP %2").arg(m_peer).arg(status));
    answer(RequestHandler::error(status, code, message), false, extra);
}

template<class Stream>
void HttpConnection<Stream>::drainAndClose()
{
    if (m_closed)
        return;
    beast::error_code ignored;
    transport().socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    if (m_drained == 0)
        transport().expires_after(drainTime);
    m_scratch.resize(64 * 1024);
    m_stream.async_read_some(
        asio::buffer(m_scratch),
        [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
            self->m_drained += bytes + 1;
            if (error || self->m_drained > drainLimit)
                return self->close();
            self->drainAndClose();
        });
}

template<class Stream>
void HttpConnection<Stream>::close()
{
    if (m_closed)
        return;
    m_closed = true;
    beast::error_code ignored;
    transport().socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    transport().close();
}

template class HttpConnection<PlainStream>;
template class HttpConnection<TlsStream>;
