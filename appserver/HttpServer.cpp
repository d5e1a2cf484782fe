/*
 * Accepts TCP connections and turns each into a plain or TLS connection object that runs on its
 * own strand. bind() has to succeed before listen(), which then blocks while the caller and the
 * extra network threads run one io_context. A single accept loop rearms itself, slows down after
 * failures and ends once the acceptor closes. stop() posts its work to that io_context, drains
 * first when configured, then asks the open connections to finish, so the threads leave when no
 * work remains. The transport context holds what the handlers share: the stopping and draining
 * flags, the limits and the connection map under its mutex.
 */
#include "appserver/HttpServer.h"

#include "appserver/HttpConnection.h"
#include "appserver/ListenQueue.h"
#include "appserver/Log.h"
#include "appserver/OpenFilesLimit.h"
#include "appserver/RequestHandler.h"
#include "appserver/TransportContext.h"
#include "appserver/WorkerPool.h"

#include <QFile>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <openssl/ssl.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Covers TLS 1.2 alone, since OpenSSL sets the TLS 1.3 suites through a separate call. The DHE
// entries at the end work only with the Diffie-Hellman parameters that bind() switches on.
const char *const forwardSecretCiphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305:"
    "DHE-RSA-AES128-GCM-SHA256:DHE-RSA-AES256-GCM-SHA384:DHE-RSA-CHACHA20-POLY1305";

// Only the bits for other users count: 0644 draws the warning, 0640 does not. A failing stat() is
// passed over in silence, because this check only advises and never stops bind().
void warnOfReadableKey(const QString &path)
{
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return;
    // Drops the file type and keeps the permission bits: 0100644 becomes 0644.
    const unsigned mode = status.st_mode & 07777;
    if (mode & S_IRWXO)
        Log::warning(QStringLiteral("TLS key %1 is open to other users (mode %2): make it "
                                    "readable by the server alone (chmod 600)")
                         .arg(path, QString::number(mode, 8).rightJustified(4, QLatin1Char('0'))));
}

} // namespace

// The order of the members matters. handler and pool come before context, whose initializer uses
// them, and io comes before the acceptor and timers built on it. Destruction runs backwards, so
// handlers still queued in io are destroyed while context exists.
struct HttpServer::Private
{
    Private(const ServerConfig &config, DatabaseConnections &connections,
            const SessionStore &sessions, const ServiceRegistry &registry)
        : handler(connections, sessions, registry, config.throttle)
        , pool(config.threads, config.queueLimit)
        , context {config, handler, pool,
                   ConnectionLimits(config.maxConnections, config.maxConnectionsPerAddress)}
        , acceptor(io)
        , retryTimer(io)
        , drainTimer(io)
    {
        QString checkedAtParse;
        // What parse() leaves in the second argument is not read here. The parsed proxies decide
        // in onAccepted() which addresses are exempt from the count per address.
        context.proxies.parse(config.trustedProxies, checkedAtParse);
    }

    void accept();
    void run();
    void stopNow();
    void onAccepted(const boost::system::error_code &error, tcp::socket socket);

    RequestHandler handler;
    WorkerPool pool;
    TransportContext context;
    asio::io_context io;
    tcp::acceptor acceptor;
    asio::steady_timer retryTimer;
    asio::steady_timer drainTimer;
    static constexpr std::chrono::milliseconds firstAcceptDelay {50};
    std::chrono::milliseconds acceptDelay = firstAcceptDelay;
    int acceptFailures = 0;
    std::chrono::steady_clock::time_point lastAcceptLog;
    std::unique_ptr<asio::ssl::context> tls;
    QString bindError;
    // Atomic because isRunning() may be asked from another thread while listen() blocks its own.
    std::atomic<bool> running {false};
};

// Arms one accept. The new socket gets a strand of its own, so its handlers do not overlap
// although several threads run io.
void HttpServer::Private::accept()
{
    acceptor.async_accept(asio::make_strand(io),
                          [this](const boost::system::error_code &error, tcp::socket socket) {
                              onAccepted(error, std::move(socket));
                          });
}

void HttpServer::Private::onAccepted(const boost::system::error_code &error, tcp::socket socket)
{
    // Has to come before the error branch: closing the acceptor completes the pending accept with
    // an error, which would otherwise be logged and retried. Returning without accept() is what
    // ends the loop.
    if (context.stopping || !acceptor.is_open())
        return;
    if (error) {
        // Out of descriptors, say: wait longer after each failure instead of spinning on it, and
        // log one line for a run of them.
        ++acceptFailures;
        const auto now = std::chrono::steady_clock::now();
        // The first failure of a run is logged at once, later ones at most every ten seconds with
        // the count so far.
        if (acceptFailures == 1 || now - lastAcceptLog >= std::chrono::seconds(10)) {
            Log::warning(QStringLiteral("accept failed %1 time(s): %2; retrying in %3 ms")
                             .arg(acceptFailures)
                             .arg(QString::fromStdString(error.message()))
                             .arg(acceptDelay.count()));
            lastAcceptLog = now;
        }
        retryTimer.expires_after(acceptDelay);
        // Consecutive failures wait 50, 100, 200, 400, 800 and then 1000 ms each time; one
        // successful accept starts again at 50.
        acceptDelay = std::min(acceptDelay * 2, std::chrono::milliseconds(1000));
        retryTimer.async_wait([this](const boost::system::error_code &failure) {
            // A cancelled wait arrives as an error, so the cancel in stopNow() ends the retries.
            if (!failure)
                accept();
        });
        return;
    }
    acceptFailures = 0;
    acceptDelay = firstAcceptDelay;
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored); // small answers go out at once
    // Fails when the peer has already gone; the connection is then admitted under an empty
    // address.
    const auto endpoint = socket.remote_endpoint(ignored);
    const std::string address = ignored ? std::string() : endpoint.address().to_string();
    ConnectionLimits::Admission admission;
    // A balancer's connections carry many clients: its requests are counted per client.
    auto ticket = context.limits.admit(address, admission, !context.proxies.contains(address));
    if (admission == ConnectionLimits::Admission::ServerFull) {
        Log::warning(QStringLiteral("connection from %1 closed: %2 connections open")
                         .arg(QString::fromStdString(address))
                         .arg(context.limits.open()));
        socket.close(ignored);
    } else {
        // A full server closes the socket outright, but an address over its cap still gets a
        // connection object, which is told so by this flag.
        const bool overCap = admission == ConnectionLimits::Admission::AddressFull;
        // Registers before starting, so that stopNow() can find the connection, and starts it
        // outside the lock. The map keeps only a weak reference: once start() returns, the
        // connection must be kept alive by its own pending work.
        auto begin = [this](auto connection) {
            std::uint64_t id = 0;
            {
                std::lock_guard lock(context.mutex);
                id = context.nextId++;
                context.connections.emplace(id, connection);
            }
            connection->start(id);
        };
        if (tls)
            begin(std::make_shared<HttpConnection<TlsStream>>(TlsStream(std::move(socket), *tls),
                                                              context, std::move(ticket), overCap));
        else
            begin(std::make_shared<HttpConnection<PlainStream>>(
                PlainStream(std::move(socket)), context, std::move(ticket), overCap));
    }
    // Reached after a refusal too. At most one accept or retry wait is pending, so the failure
    // count and delay need no lock.
    accept();
}

// Connections catch their own failures; this is the last line, so that no handler can end the
// process.
void HttpServer::Private::run()
{
    for (;;) {
        try {
            io.run();
            return;
        } catch (const std::exception &failure) {
            ++context.connectionFailures;
            Log::error(QStringLiteral("a network handler failed: %1")
                           .arg(QString::fromUtf8(failure.what())));
        }
    }
}

HttpServer::HttpServer(const ServerConfig &config, DatabaseConnections &connections,
                       const SessionStore &sessions, const ServiceRegistry &registry)
    : d(std::make_unique<Private>(config, connections, sessions, registry))
{
    // A cap the process cannot keep would end in failed accepts: match the caps to the limit.
    const long files = OpenFilesLimit::raiseToHard();
    if (files > 0) {
        const long room = files - OpenFilesLimit::reserved(config.threads, config.ioThreads);
        // With a limit of 1024 and 100 reserved, 5000 configured connections become 924, while 500
        // stay 500. Even a negative room leaves one connection.
        const int allowed = int(std::clamp(room, 1L, long(config.maxConnections)));
        if (allowed < config.maxConnections)
            Log::warning(QStringLiteral("the open-files limit (%1) allows %2 connections: "
                                        "max_connections lowered from %3 to %2")
                             .arg(files)
                             .arg(allowed)
                             .arg(config.maxConnections));
        if (allowed < config.maxConnectionsPerAddress)
            Log::warning(QStringLiteral("the open-files limit (%1) allows %2 connections: "
                                        "max_connections_per_address lowered from %3 to %2")
                             .arg(files)
                             .arg(allowed)
                             .arg(config.maxConnectionsPerAddress));
        // Runs even when nothing was logged and passes one value for both caps, so it relies on
        // lowerCaps() leaving a smaller cap as it is.
        d->context.limits.lowerCaps(allowed, allowed);
    }
}

HttpServer::~HttpServer()
{
    // context and io are destroyed before the pool, so it is stopped while they still exist. After
    // listen() this is a second stop.
    d->pool.stop();
}

int HttpServer::bind(const QString &address, int port)
{
    const ServerConfig &config = d->context.config;
    if (!config.tlsCertificate.isEmpty()) {
        d->tls = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
        d->tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2
                            | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1
                            | asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
        boost::system::error_code failure;
        d->tls->use_certificate_chain_file(config.tlsCertificate.toStdString(), failure);
        if (failure) {
            d->bindError =
                QStringLiteral("TLS certificate %1 cannot be used: %2")
                    .arg(config.tlsCertificate, QString::fromStdString(failure.message()));
            return -1;
        }
        // Loaded after the certificate, so that OpenSSL can compare the two and refuse a key that
        // does not belong to it.
        d->tls->use_private_key_file(config.tlsKey.toStdString(), asio::ssl::context::pem, failure);
        if (failure) {
            d->bindError = QStringLiteral("TLS key %1 cannot be used: %2")
                               .arg(config.tlsKey, QString::fromStdString(failure.message()));
            return -1;
        }
        warnOfReadableKey(config.tlsKey);
        // TLS 1.2 with forward secrecy and AEAD only; TLS 1.3's suites all are.
        SSL_CTX *native = d->tls->native_handle();
        if (SSL_CTX_set_cipher_list(native, forwardSecretCiphers) != 1
            || SSL_CTX_set_dh_auto(native, 1) != 1) {
            d->bindError = QStringLiteral("TLS cipher suites cannot be set");
            return -1;
        }
    }
    boost::system::error_code error;
    // Takes numeric addresses only: "localhost" ends here as invalid, with no name lookup.
    const auto ip = asio::ip::make_address(address.toStdString(), error);
    if (error) {
        d->bindError = QStringLiteral("invalid address \"%1\"").arg(address);
        return -1;
    }
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    // Opens IPv4 or IPv6 as the address demands. Each later step runs only if those before it
    // succeeded, so error keeps the first failure.
    d->acceptor.open(endpoint.protocol(), error);
    // SO_REUSEADDR only lets a restart bind past connections in TIME_WAIT; it never lets two
    // listeners share the port on Linux (that would be SO_REUSEPORT, which stays off).
    if (!error)
        d->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error)
        d->acceptor.bind(endpoint, error);
    if (!error)
        d->acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        d->bindError = error == asio::error::address_in_use
            ? QStringLiteral("address in use (another process listens on that port)")
            : QString::fromStdString(error.message());
        // The message is built first because close() overwrites error. A closed acceptor also
        // makes listen() return false.
        d->acceptor.close(error);
        return -1;
    }
    return d->acceptor.local_endpoint().port();
}

QString HttpServer::bindError() const
{
    return d->bindError;
}

bool HttpServer::listen()
{
    if (!d->acceptor.is_open())
        return false;
    d->running = true;
    // Must precede run(): an io_context without work returns at once.
    d->accept();
    std::vector<std::thread> threads;
    // The caller is the first network thread, so ioThreads of 4 starts three more.
    for (int i = 1; i < d->context.config.ioThreads; ++i)
        threads.emplace_back([this] { d->run(); });
    d->run();
    for (std::thread &thread : threads)
        thread.join();
    // With the network threads joined, no handler is left to give the pool work.
    d->pool.stop();
    d->running = false;
    return true;
}

// With a drain of 10 seconds, handshakes stop at 10 s, the port closes at 10.3 s and stopNow()
// runs at 10.6 s. A second call during the drain goes straight to stopNow().
void HttpServer::stop()
{
    asio::post(d->io, [this] {
        const int drain = d->context.config.drainSeconds;
        if (drain <= 0 || d->context.draining)
            return d->stopNow();
        Log::info(
            QStringLiteral("draining for %1 s before stopping: /ready answers 503").arg(drain));
        d->context.draining = true;
        d->drainTimer.expires_after(std::chrono::seconds(drain));
        d->drainTimer.async_wait([this](const boost::system::error_code &error) {
            if (error)
                return;
            // No handshake completes from here on, the ones completed are taken in by the
            // accept loop meanwhile, and only then the port closes: closing it at once would
            // reset a connection a balancer has already sent a request on. One accepted a
            // moment ago gets the time to send its request, which is then answered.
            ListenQueue::stopCompletingHandshakes(d->acceptor.native_handle());
            d->drainTimer.expires_after(std::chrono::milliseconds(300));
            d->drainTimer.async_wait([this](const boost::system::error_code &failure) {
                if (failure)
                    return;
                boost::system::error_code ignored;
                d->acceptor.close(ignored);
                d->drainTimer.expires_after(std::chrono::milliseconds(300));
                d->drainTimer.async_wait([this](const boost::system::error_code &closing) {
                    if (!closing)
                        d->stopNow();
                });
            });
        });
    });
}

// Does not stop io itself: run() returns once the remaining connections and timers are done, which
// lets running requests finish.
void HttpServer::Private::stopNow()
{
    {
        context.stopping = true;
        boost::system::error_code ignored;
        acceptor.close(ignored);
        retryTimer.cancel();
        std::vector<std::shared_ptr<OpenConnection>> open;
        {
            std::lock_guard lock(context.mutex);
            for (const auto &entry : context.connections) {
                // Connections already destroyed yield null and are skipped. The others are held by
                // strong references, so stopWhenIdle() can be called after the mutex is released.
                if (auto connection = entry.second.lock())
                    open.push_back(std::move(connection));
            }
        }
        for (const auto &connection : open)
            connection->stopWhenIdle();
    }
}

// Stays true through a drain and the last requests, until listen() has stopped the pool.
bool HttpServer::isRunning() const
{
    return d->running;
}
