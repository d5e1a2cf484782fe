/*
 * Carries one client connection through a cycle of completion handlers: handshake, head, body,
 * dispatch, answer, then the next request or a drained close. parse feeds the buffer to the parser
 * and hands over to onHeader or onBody, as m_readingBody says; dispatch answers on the strand or
 * through the worker pool, whose result is posted back to the strand. Every pending operation
 * holds a shared pointer to the connection, so a shared_ptr must own the object before start is
 * called. State that belongs to one request is reset in readHeader and onWritten.
 */
#pragma once

// The members of HttpConnection, for the files that instantiate it for a stream.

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

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <string_view>
#include <type_traits>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Each stream's connection is instantiated in one file only, so these stay private to it.
namespace {

inline const char *jsonType = "application/json; charset=utf-8";

// Bytes of an unread body read and thrown away after a refusal, so that the client sees the
// answer instead of a reset; beyond this (or after the time) the connection is simply closed.
constexpr std::size_t drainLimit = 16 * 1024 * 1024;
// Covers the whole drain, not each read: drainAndClose sets the timer in its first round alone.
constexpr std::chrono::seconds drainTime(2);

// The head of a request, and its trailer with it. Beast throws on a field of 64 KiB: the read
// buffer's maximum keeps every unparsed line well below that.
constexpr std::size_t headerLimit = 16 * 1024;
// 32768 bytes. When this much is buffered and the parser can take none of it, parse treats it as
// an overflow.
constexpr std::size_t maxBufferBytes = 2 * headerLimit;
constexpr std::size_t readChunk = maxBufferBytes;

// Whether buffered chunked framing begins with the last chunk ("0", after the previous chunk's
// line end).
inline bool isLastChunk(asio::const_buffer buffer)
{
    std::string_view text(static_cast<const char *>(buffer.data()), buffer.size());
    if (text.starts_with("\r\n"))
        text.remove_prefix(2);
    const std::size_t digits = text.find_first_not_of('0');
    // "0" before a line end and "00;x" are the last chunk; "0a" is a chunk of ten bytes, and text
    // that does not start with a zero leaves digits at 0.
    return digits != 0 && (digits == std::string_view::npos || !std::isxdigit(uchar(text[digits])));
}

// Length of a chunk size written without leading zeros: 255 is "ff", so 2; zero still takes 1.
inline std::size_t hexDigits(std::uint64_t value)
{
    std::size_t digits = 1;
    while (value >>= 4)
        ++digits;
    return digits;
}

inline std::size_t fieldCount(const http::fields &fields)
{
    return std::size_t(std::distance(fields.begin(), fields.end()));
}

// Compares categories, so every error of Beast's HTTP parser counts except the two that only mean
// the client stopped sending. The limit errors are in that category too, so endOnError has to test
// for them first.
inline bool isParseError(const beast::error_code &error)
{
    return error.category() == http::make_error_code(http::error::bad_method).category()
        && error != http::error::end_of_stream && error != http::error::partial_message;
}

} // namespace

template<class Stream>
HttpConnection<Stream>::HttpConnection(Stream stream, TransportContext &context,
                                       std::unique_ptr<ConnectionLimits::Ticket> ticket,
                                       bool overAddressCap)
    : m_stream(std::move(stream))
    , m_executor(m_stream.get_executor())
    , m_buffer(maxBufferBytes)
    , m_context(context)
    , m_ticket(std::move(ticket))
    , m_overAddressCap(overAddressCap)
{
    // Extensions and size lines count against the body's limit like its data: a body is what
    // the client sends, not only what it means.
    m_onChunkHeader = [this](std::uint64_t size, std::string_view extensions,
                             beast::error_code &error) {
        // The 4 is the line end after the size line and the one after the data. A chunk of 255
        // bytes without extensions therefore counts 255 + 0 + 2 + 4 = 261.
        m_framedBytes += size + extensions.size() + hexDigits(size) + 4;
        if (m_framedBytes > std::uint64_t(m_context.config.maxBodyBytes))
            error = http::error::body_limit;
    };
    // Read once, while the socket is still connected; the address is empty when it cannot be read.
    const std::string peer = StreamTransport<Stream>::peerAddress(m_stream);
    m_peer = QString::fromStdString(peer);
    m_client = m_peer;
    m_fromProxy = m_context.proxies.contains(peer);
}

// Runs on whichever thread drops the last shared pointer, possibly a pool thread, hence the lock
// around the shared registry.
template<class Stream>
HttpConnection<Stream>::~HttpConnection()
{
    std::lock_guard lock(m_context.mutex);
    m_context.connections.erase(m_id);
}

template<class Stream>
void HttpConnection<Stream>::expiresAfter(std::chrono::steady_clock::duration limit)
{
    StreamTransport<Stream>::expiresAfter(m_stream, limit);
}

// Each handler on the strand does its work inside this call. An exception that got past it would
// leave through the event loop's run and reach far beyond this connection.
template<class Stream>
template<class Step>
void HttpConnection<Stream>::guarded(Step &&step)
{
    try {
        step();
    } catch (const std::exception &failure) {
        ++m_context.connectionFailures;
        Log::error(QStringLiteral("connection from %1 closed after an unexpected failure: %2")
                       .arg(m_peer, QString::fromUtf8(failure.what())));
        close();
    }
}

// The first step is posted rather than called, so that even it runs on the strand and not on the
// caller's thread.
template<class Stream>
void HttpConnection<Stream>::start(std::uint64_t id)
{
    m_id = id;
    asio::post(m_executor,
               [self = shared_from_this()] { self->guarded([&] { self->handshake(); }); });
}

// The address cap is tested after the TLS handshake, since the 503 can only be sent over an
// established session. Streams other than TlsStream go straight to the refusal or the first head.
template<class Stream>
void HttpConnection<Stream>::handshake()
{
    if constexpr (std::is_same_v<Stream, TlsStream>) {
        // The handshake counts against the head's limit: a silent peer holds nothing longer.
        expiresAfter(std::chrono::seconds(m_context.config.headerTimeoutSeconds));
        m_stream.async_handshake(
            asio::ssl::stream_base::server, [self = shared_from_this()](beast::error_code error) {
                self->guarded([&] {
                    if (error) {
                        Log::debug(QStringLiteral("TLS handshake with %1 failed: %2")
                                       .arg(self->m_peer, QString::fromStdString(error.message())));
                        return self->close();
                    }
                    if (self->m_overAddressCap)
                        return self->refuseOverCap();
                    self->readHeader();
                });
            });
    } else if (m_overAddressCap) {
        refuseOverCap();
    } else {
        readHeader();
    }
}

template<class Stream>
void HttpConnection<Stream>::refuseOverCap()
{
    // Answered at once, without waiting for a head, so that it holds its descriptor briefly.
    Log::warning(
        QStringLiteral("connection from %1 refused: too many connections from that address")
            .arg(m_peer));
    refuse(503, QStringLiteral("busy"),
           QStringLiteral("Conexões demais deste endereço: tente de novo em %1 s.")
               .arg(m_context.config.retryAfterSeconds),
           {true, false});
}

template<class Stream>
void HttpConnection<Stream>::stopWhenIdle()
{
    // Posted to the strand, so m_inFlight and m_closed need no lock. A request in flight is left
    // alone here; the connection ends after its answer, through the stopping checks in answer and
    // awaitNextRequest.
    asio::post(m_executor, [self = shared_from_this()] {
        self->guarded([&] {
            if (!self->m_inFlight)
                self->close();
        });
    });
}

template<class Stream>
void HttpConnection<Stream>::awaitNextRequest()
{
    // Catches a stop that arrived while the last answer was being written, when stopWhenIdle left
    // the connection open.
    if (m_context.stopping)
        return close();
    // The bytes are already here, so waiting for the socket could stall until the client sends
    // something more.
    if (m_buffer.size() > 0) // pipelined
        return readHeader();
    // Idle between requests: the keep-alive limit runs until the next request's first byte.
    expiresAfter(std::chrono::seconds(m_context.config.keepAliveTimeoutSeconds));
    m_stream.async_read_some(
        m_buffer.prepare(std::min(readChunk, m_buffer.max_size() - m_buffer.size())),
        [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
            self->guarded([&] {
                if (error)
                    return self->close();
                self->m_buffer.commit(bytes);
                // The bytes just read belong to the new request; readHeader replaces the idle
                // limit with the head's and parses them.
                self->readHeader();
            });
        });
}

// Starts a request with a fresh parser, because a Beast parser handles one message only. Views
// into the previous request's fields end here, while m_buffer keeps any bytes of the next one.
template<class Stream>
void HttpConnection<Stream>::readHeader()
{
    if (m_closed)
        return;
    m_parser.emplace();
    m_parser->header_limit(headerLimit);
    m_parser->body_limit(std::uint64_t(m_context.config.maxBodyBytes));
    m_readingBody = false;
    m_headBytes = 0;
    m_framedBytes = 0;
    // Beast keeps a reference to this callback, not a copy, so it must be a member that outlives
    // the parser.
    m_parser->on_chunk_header(m_onChunkHeader);
    expiresAfter(std::chrono::seconds(m_context.config.headerTimeoutSeconds));
    parse();
}

// Serves both phases: with m_readingBody false it stops at the end of the head, otherwise at the
// end of the message. It does not renew the time limit, so a client that trickles bytes gains no
// time.
template<class Stream>
void HttpConnection<Stream>::parse()
{
    if (m_closed)
        return;
    beast::error_code error;
    const auto finished = [this] {
        return m_readingBody ? m_parser->is_done() : m_parser->is_header_done();
    };
    while (m_buffer.size() > 0 && !finished()) {
        const std::size_t used = m_parser->put(m_buffer.data(), error);
        m_buffer.consume(used);
        if (!m_readingBody)
            m_headBytes += used;
        // Not a failure: the unparsed rest stays at the front of the buffer and the next read
        // appends to it.
        if (error == http::error::need_more) {
            error = {};
            break;
        }
        if (error)
            return endOnError(error);
    }
    // A request without a body is complete as soon as its head is, so the call from readBody gets
    // here without another read.
    if (finished())
        return m_readingBody ? onBody() : onHeader();
    // Without this test the room below would be 0, and a read of no bytes completes at once, again
    // and again.
    if (m_buffer.size() >= m_buffer.max_size())
        return onOverflow();
    // prepare throws beyond the buffer's maximum, so the read is cut to the space left: with 10000
    // bytes unparsed, 22768 remain.
    const std::size_t room = std::min(readChunk, m_buffer.max_size() - m_buffer.size());
    m_stream.async_read_some(
        m_buffer.prepare(room),
        [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
            self->guarded([&] { self->onRead(error, bytes); });
        });
}

template<class Stream>
void HttpConnection<Stream>::onRead(beast::error_code error, std::size_t bytes)
{
    // A stop may have closed the connection after this read completed but before its handler ran.
    if (m_closed)
        return;
    if (error)
        return close(); // timeout, reset, end of stream, stop
    m_buffer.commit(bytes);
    parse();
}

template<class Stream>
void HttpConnection<Stream>::onOverflow()
{
    // What the parser has not taken is a line of the chunked framing: the size line of a chunk
    // with its extensions, or the last chunk with the trailer, which the head's limit covers.
    if (!m_readingBody || isLastChunk(m_buffer.data()))
        return endOnError(http::error::header_limit);
    // Left over is an ordinary chunk's size line whose extensions fill the buffer, which counts as
    // body: 413 instead of 431.
    endOnError(http::error::body_limit);
}

// Decides from the head alone whether the body is worth reading. Each refusal here closes the
// connection after the answer, because the unread body would otherwise be taken for the next
// request.
template<class Stream>
void HttpConnection<Stream>::onHeader()
{
    if (m_closed)
        return;
    // From here on a stop waits for the answer: once the head is in, the request is the
    // client's to finish and ours to answer.
    m_inFlight = true;
    // Taken now because a trailer's fields later land in the same container; onBody compares
    // against this count.
    m_headFields = fieldCount(m_parser->get().base());
    const FramingVerdict verdict =
        checkFraming(m_parser->get().base(), std::uint64_t(m_context.config.maxBodyBytes));
    if (!verdict.acceptable())
        return refuse(verdict.status, verdict.code, verdict.message);
    if (m_fromProxy) {
        // Read from the head alone: a trailer cannot name the client.
        std::vector<std::string_view> forwarded;
        const auto range = m_parser->get().equal_range("X-Forwarded-For");
        for (auto field = range.first; field != range.second; ++field)
            forwarded.emplace_back(field->value().data(), field->value().size());
        m_client = QString::fromStdString(
            m_context.proxies.clientAddress(m_peer.toStdString(), forwarded));
        // Admission is per request here, since one proxy connection can carry many clients. The
        // ticket is held until onWritten, and a null one means that the client is over its cap.
        m_requestTicket = m_context.limits.admitRequest(m_client.toStdString());
        if (!m_requestTicket) {
            Log::warning(QStringLiteral("request from %1 refused: too many connections from "
                                        "that address")
                             .arg(m_client));
            return refuse(503, QStringLiteral("busy"),
                          QStringLiteral("Conexões demais deste endereço: tente de novo em %1 s.")
                              .arg(m_context.config.retryAfterSeconds),
                          {true, false});
        }
    }

    if (m_parser->get().count(http::field::expect) > 0) {
        // The handler holds the message because async_write needs it alive until the write ends.
        // The body is read only after that, so this write cannot overlap the final answer's.
        auto interim = std::make_shared<http::response<http::empty_body>>(
            http::status::continue_, m_parser->get().version());
        expiresAfter(std::chrono::seconds(m_context.config.bodyTimeoutSeconds));
        http::async_write(
            m_stream, *interim,
            [self = shared_from_this(), interim](beast::error_code failure, std::size_t) {
                self->guarded([&] {
                    if (failure)
                        return self->close();
                    self->readBody();
                });
            });
        return;
    }
    readBody();
}

template<class Stream>
void HttpConnection<Stream>::readBody()
{
    expiresAfter(std::chrono::seconds(m_context.config.bodyTimeoutSeconds));
    m_readingBody = true;
    // Turned on only now: without it the parser stops after the head, which is what lets onHeader
    // judge the request before any of the body is parsed.
    m_parser->eager(true);
    parse();
}

template<class Stream>
void HttpConnection<Stream>::onBody()
{
    if (m_closed)
        return;
    // A trailer's fields join the head's, and so does its size.
    const auto &fields = m_parser->get().base();
    std::size_t trailerBytes = 0;
    std::size_t index = 0;
    for (const auto &field : fields) {
        // The 4 stands for the colon, the space and the line end, so "A: b" counts 6.
        if (index++ >= m_headFields)
            trailerBytes += field.name_string().size() + field.value().size() + 4;
    }
    // Head and trailer share the 16384 bytes: a head of 16000 with 400 of trailer makes 16400 and
    // gets 431.
    if (m_headBytes + trailerBytes > headerLimit)
        return endOnError(http::error::header_limit);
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

// Runs once the whole message has been read, so even an error answer may keep the connection open:
// the next bytes are a new request.
template<class Stream>
void HttpConnection<Stream>::dispatch()
{
    auto &request = m_parser->get();
    const bool keepAlive = request.keep_alive();
    std::string path(
        requestPath(std::string_view(request.target().data(), request.target().size())));

    if (request.method() != http::verb::post) {
        answer(RequestHandler::error(405, QStringLiteral("http"),
                                     QStringLiteral("Método HTTP não permitido: use POST.")),
               keepAlive, {false, true});
        return;
    }
    // While draining, other paths are still served; this one turns to 503 so that whoever polls it
    // goes elsewhere.
    if (m_context.draining && path == "/ready") {
        answer(RequestHandler::error(503, QStringLiteral("stopping"),
                                     QStringLiteral("Servidor parando: use outra instância.")),
               false, {true, false});
        return;
    }
    // Handled on the event loop's own thread, so such a path must not block.
    if (!RequestHandler::needsDatabase(path)) {
        answer(m_context.handler.handle(path, request.body(), m_client), keepAlive);
        return;
    }

    // Shared, so that copying the job does not copy the body.
    auto body = std::make_shared<std::string>(std::move(request.body()));
    auto work = asio::make_work_guard(m_executor); // the answer's post must find the loop running
    const bool queued = m_context.pool.tryPost(
        [self = shared_from_this(), work, path = std::move(path), body, keepAlive]() {
            // Runs on a pool thread. m_client can be read without a lock because the strand next
            // changes it in onWritten, after this job's answer. No read or write is pending
            // meanwhile, so the stream's time limits do not cover the handler.
            HandlerAnswer result = self->m_context.handler.handle(path, *body, self->m_client);
            // Back to the strand, where the stream and m_response are used.
            asio::post(self->m_executor, [self, result = std::move(result), keepAlive]() mutable {
                self->guarded([&] { self->answer(std::move(result), keepAlive); });
            });
        });
    if (!queued) {
        Log::warning(
            QStringLiteral("request from %1 refused: every database thread is busy").arg(m_client));
        answer(RequestHandler::error(503, QStringLiteral("busy"),
                                     QStringLiteral("Servidor ocupado: tente de novo em %1 s.")
                                         .arg(m_context.config.retryAfterSeconds)),
               keepAlive, {true, false});
    }
}

template<class Stream>
void HttpConnection<Stream>::answer(HandlerAnswer result, bool keepAlive, AnswerHeaders extra)
{
    // Also set here for refuseOverCap, which answers before any head has arrived; a stop then
    // waits for that answer too.
    m_inFlight = true;
    // Without a parser, as in refuseOverCap, the answer goes out as HTTP/1.1.
    const unsigned version = m_parser ? m_parser->get().version() : 11;
    m_response = std::make_shared<http::response<http::string_body>>(
        http::int_to_status(unsigned(result.status)), version);
    m_response->set(http::field::content_type, jsonType);
    // A delay chosen by the handler wins over the configured one.
    if (result.retryAfterSeconds > 0)
        m_response->set(http::field::retry_after, std::to_string(result.retryAfterSeconds));
    else if (extra.retryAfter)
        m_response->set(http::field::retry_after,
                        std::to_string(m_context.config.retryAfterSeconds));
    if (extra.allowPost)
        m_response->set(http::field::allow, "POST");
    m_response->body() = std::move(result.body);
    // Decided once and passed on to onWritten, so that the connection does what the header told
    // the client.
    const bool staying = keepAlive && !m_context.stopping && !m_context.draining;
    m_response->keep_alive(staying);
    // Must follow the body's assignment, because it derives Content-Length from it.
    m_response->prepare_payload();
    expiresAfter(std::chrono::seconds(m_context.config.bodyTimeoutSeconds));
    http::async_write(m_stream, *m_response,
                      [self = shared_from_this(), staying](beast::error_code error, std::size_t) {
                          self->guarded([&] { self->onWritten(error, staying); });
                      });
}

// Ends the request's state before anything else: the proxied client's place is freed, and m_client
// returns to the peer because the next request may come from someone else.
template<class Stream>
void HttpConnection<Stream>::onWritten(beast::error_code error, bool keepAlive)
{
    m_inFlight = false;
    m_response.reset();
    m_requestTicket.reset();
    m_client = m_peer;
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
    Log::debug(QStringLiteral("request from %1 refused with HTTP %2").arg(m_client).arg(status));
    answer(RequestHandler::error(status, code, message), false, extra);
}

// Calls itself through its read handler until the client closes, the limit is passed or the time
// runs out. The sending side is shut first, so the client sees the end of the answer while its
// remaining bytes are discarded.
template<class Stream>
void HttpConnection<Stream>::drainAndClose()
{
    if (m_closed)
        return;
    StreamTransport<Stream>::shutdownSend(m_stream);
    if (m_drained == 0)
        expiresAfter(drainTime);
    m_scratch.resize(64 * 1024);
    m_stream.async_read_some(
        asio::buffer(m_scratch),
        [self = shared_from_this()](beast::error_code error, std::size_t bytes) {
            self->guarded([&] {
                // The extra 1 makes the count nonzero after any read, so the timer is not set
                // again, and makes empty reads count too. With full reads of 65536 bytes the limit
                // is passed at the 256th.
                self->m_drained += bytes + 1;
                if (error || self->m_drained > drainLimit)
                    return self->close();
                self->drainAndClose();
            });
        });
}

// May be called repeatedly; only the first call acts. Operations still pending then complete with
// an error, and their handlers release the shared pointers that keep the connection alive.
template<class Stream>
void HttpConnection<Stream>::close()
{
    if (m_closed)
        return;
    m_closed = true;
    StreamTransport<Stream>::close(m_stream);
}
