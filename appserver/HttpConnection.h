#pragma once

#include "appserver/ConnectionLimits.h"
#include "appserver/RequestHandler.h"

#include <QString>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct TransportContext;

// Headers that some answers carry besides the usual ones.
struct AnswerHeaders
{
    bool retryAfter = false; // 503: when to try again
    bool allowPost = false; // 405
};

// What a stop needs of a connection, whatever its stream.
class OpenConnection
{
public:
    virtual ~OpenConnection() = default;
    // From any thread: closes the connection unless a request's head has arrived; that request
    // is read and answered first.
    virtual void stopWhenIdle() = 0;
};

using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// What a connection does with the transport under its stream: TCP for the server's streams,
// something else for a stream in memory (which specialises this).
template<class Stream>
struct StreamTransport
{
    static std::string peerAddress(Stream &stream)
    {
        boost::beast::error_code error;
        const auto endpoint =
            boost::beast::get_lowest_layer(stream).socket().remote_endpoint(error);
        return error ? std::string() : endpoint.address().to_string();
    }
    static void expiresAfter(Stream &stream, std::chrono::steady_clock::duration limit)
    {
        boost::beast::get_lowest_layer(stream).expires_after(limit);
    }
    static void shutdownSend(Stream &stream)
    {
        boost::beast::error_code ignored;
        boost::beast::get_lowest_layer(stream).socket().shutdown(
            boost::asio::ip::tcp::socket::shutdown_send, ignored);
    }
    static void close(Stream &stream)
    {
        boost::beast::error_code ignored;
        auto &lowest = boost::beast::get_lowest_layer(stream);
        lowest.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
        lowest.close();
    }
};

// One client connection, driven by completion handlers on a strand of its own: no thread waits
// for it. Requests are read one at a time (a pipelined one waits in the buffer), so answers go
// out in the order of the requests. Each wait has its limit: the TLS handshake and the head of a
// request, the body, the answer's write, and the idle time between kept-alive requests.
template<class Stream>
class HttpConnection : public OpenConnection,
                       public std::enable_shared_from_this<HttpConnection<Stream>>
{
public:
    // overAddressCap: the client's address holds too many connections already; the connection
    // gets 503 at once, without a ticket, and is closed.
    HttpConnection(Stream stream, TransportContext &context,
                   std::unique_ptr<ConnectionLimits::Ticket> ticket, bool overAddressCap);
    ~HttpConnection() override;

    void start(std::uint64_t id);
    void stopWhenIdle() override;

private:
    using std::enable_shared_from_this<HttpConnection<Stream>>::shared_from_this;

    void expiresAfter(std::chrono::steady_clock::duration limit);

    // Runs a step of the connection; a failure that escapes it closes this connection only.
    template<class Step>
    void guarded(Step &&step);

    void handshake();
    void awaitNextRequest();
    void readHeader();
    void onHeader();
    void readBody();
    void onBody();
    // Feeds the parser what is buffered, then reads more until the head (or the whole
    // message) is parsed.
    void parse();
    void onRead(boost::beast::error_code error, std::size_t bytes);
    // The buffer is full and the parser still needs more.
    void onOverflow();
    // A message the parser refused gets its answer; any other failure just closes.
    void endOnError(boost::beast::error_code error);
    void dispatch();
    void answer(HandlerAnswer answer, bool keepAlive, AnswerHeaders extra = {});
    void onWritten(boost::beast::error_code error, bool keepAlive);
    void refuse(int status, const QString &code, const QString &message, AnswerHeaders extra = {});
    void refuseOverCap();
    void drainAndClose();
    void close();

    Stream m_stream;
    boost::asio::any_io_executor m_executor;
    boost::beast::flat_buffer m_buffer;
    bool m_readingBody = false;
    std::size_t m_headBytes = 0;
    std::size_t m_headFields = 0;
    std::uint64_t m_framedBytes = 0; // a chunked body's data, extensions and size lines
    std::function<void(std::uint64_t, std::string_view, boost::beast::error_code &)>
        m_onChunkHeader;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
    std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> m_response;
    TransportContext &m_context;
    std::unique_ptr<ConnectionLimits::Ticket> m_ticket;
    const bool m_overAddressCap;
    QString m_peer; // the connection's peer
    QString m_client; // the current request's client: the peer, or whom a trusted proxy names
    bool m_fromProxy = false;
    std::unique_ptr<ConnectionLimits::Ticket> m_requestTicket; // a proxied request's place
    std::uint64_t m_id = 0;
    bool m_inFlight = false; // a request's head has arrived: a stop waits for its answer
    bool m_closed = false;
    std::size_t m_drained = 0;
    std::string m_scratch;
};

extern template class HttpConnection<PlainStream>;
extern template class HttpConnection<TlsStream>;
// The members are defined in HttpConnectionImpl.h, where another stream can instantiate them.
