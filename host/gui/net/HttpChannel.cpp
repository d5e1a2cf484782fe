#include "net/HttpChannel.h"

#include <QEventLoop>
#include <QMetaObject>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

struct HttpChannel::Exchange
{
    std::string path;
    std::string body;
    int timeoutMs = 0;

    std::atomic<bool> finished {false}; // done, readable without the mutex
    std::mutex mutex;
    bool done = false;
    QEventLoop *loop = nullptr;
    HttpReply reply;
};

namespace {

// How long the caller waits for an answer before it starts its event loop.
constexpr std::chrono::milliseconds quickAnswer(2);

void setTimeout(httplib::Client &client, int timeoutMs)
{
    const time_t sec = timeoutMs / 1000;
    const time_t usec = (timeoutMs % 1000) * 1000;
    client.set_connection_timeout(sec, usec);
    client.set_read_timeout(sec, usec);
    client.set_write_timeout(sec, usec);
}

// The body may hold a password: overwrite it before the memory goes back to the heap.
void wipe(std::string &text)
{
    volatile char *p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

} // namespace

HttpChannel::HttpChannel(const QString &host, int port)
    : m_host(host)
    , m_port(port)
    , m_client(std::make_unique<httplib::Client>(host.toStdString(), port))
{
    m_client->set_keep_alive(true);
    // Small request/answer pairs on a kept-alive socket: Nagle would add its delay to each call.
    m_client->set_tcp_nodelay(true);
    m_client->set_follow_location(false);
    m_thread = std::thread([this] { run(); });
}

HttpChannel::~HttpChannel()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_one();
    abort();
    m_thread.join();
}

void HttpChannel::abort()
{
    m_client->stop();
}

HttpReply HttpChannel::post(const std::string &path, std::string body, int timeoutMs)
{
    auto exchange = std::make_shared<Exchange>();
    exchange->path = path;
    exchange->body = std::move(body);
    exchange->timeoutMs = timeoutMs;
    {
        std::lock_guard lock(m_mutex);
        m_pending = exchange;
    }
    m_wake.notify_one();

    // Only the exchange is touched from here on: the channel may go away while we wait.
    // A short answer is awaited by yielding rather than sleeping: waking a sleeping thread costs
    // more than the whole exchange of a small call, and a few milliseconds without the event
    // loop go unnoticed on screen.
    const auto quickUntil = std::chrono::steady_clock::now() + quickAnswer;
    while (std::chrono::steady_clock::now() < quickUntil) {
        if (exchange->finished.load(std::memory_order_acquire)) {
            std::lock_guard lock(exchange->mutex);
            return std::move(exchange->reply);
        }
        std::this_thread::yield();
    }
    QEventLoop loop;
    for (;;) {
        {
            std::lock_guard lock(exchange->mutex);
            if (exchange->done) {
                exchange->loop = nullptr;
                break;
            }
            exchange->loop = &loop;
        }
        // Paint events and timers go on (the busy animation keeps moving); input waits.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return std::move(exchange->reply);
}

void HttpChannel::run()
{
    for (;;) {
        std::shared_ptr<Exchange> exchange;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || m_pending; });
            if (m_quit && !m_pending)
                return;
            exchange = std::move(m_pending);
        }
        perform(*exchange);
        std::lock_guard lock(exchange->mutex);
        exchange->done = true;
        exchange->finished.store(true, std::memory_order_release);
        if (exchange->loop)
            QMetaObject::invokeMethod(exchange->loop, "quit", Qt::QueuedConnection);
    }
}

void HttpChannel::perform(Exchange &exchange)
{
    HttpReply reply;
    bool quitting = false;
    {
        std::lock_guard lock(m_mutex);
        quitting = m_quit;
    }
    if (quitting) {
        reply.failure = HttpReply::Failure::Aborted;
        wipe(exchange.body);
        exchange.reply = std::move(reply);
        return;
    }

    setTimeout(*m_client, exchange.timeoutMs);
    const auto started = std::chrono::steady_clock::now();
    httplib::Result result = m_client->Post(exchange.path, exchange.body, "application/json");
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count();
    wipe(exchange.body);

    if (result) {
        reply.status = result->status;
        reply.body = std::move(result->body);
    } else {
        {
            std::lock_guard lock(m_mutex);
            quitting = m_quit;
        }
        const httplib::Error error = result.error();
        reply.failureDetail = QString::fromStdString(httplib::to_string(error));
        if (quitting || error == httplib::Error::Canceled) {
            reply.failure = HttpReply::Failure::Aborted;
        } else if (error == httplib::Error::Connection) {
            reply.failure = HttpReply::Failure::Refused;
        } else if (error == httplib::Error::ConnectionTimeout) {
            reply.failure = HttpReply::Failure::ConnectTimeout;
        } else if (error == httplib::Error::Read || error == httplib::Error::Write) {
            // A silent peer surfaces as a read failure once the read timeout has run out.
            reply.failure = elapsed + 50 >= exchange.timeoutMs ? HttpReply::Failure::Timeout
                                                               : HttpReply::Failure::Broken;
        } else {
            reply.failure = HttpReply::Failure::Other;
        }
    }
    exchange.reply = std::move(reply);
}
