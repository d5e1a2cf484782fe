#include "net/WaitingSocket.h"

#include "busy/DropUserInput.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <utility>

namespace {

// How long the caller sleeps on the socket before it runs its event loop instead: a trivial
// call is answered within it, without the cost of the loop, and a few milliseconds without the
// loop go unnoticed on screen.
constexpr int quickAnswerMs = 3;
// A receive's own sleep may last some kernel ticks longer: nearer the deadline than this, a read
// sleeps on the socket instead, which keeps to the millisecond.
constexpr int receiveSleepMarginMs = 50;

int millisecondsLeft(WaitingSocket::Deadline deadline,
                     WaitingSocket::Deadline now = std::chrono::steady_clock::now())
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    return left > 0 ? int(left) : 0;
}

// What a receive or a send that failed with errno number calls for; the error is set for Error.
enum class Failure { Retry, Wait, Error };

Failure failureOf(int number, boost::system::error_code &error)
{
    if (number == EINTR)
        return Failure::Retry;
    if (number == EAGAIN || number == EWOULDBLOCK)
        return Failure::Wait;
    error = {number, boost::system::system_category()};
    return Failure::Error;
}

} // namespace

WaitingSocket::WaitingSocket(boost::asio::io_context &io)
    : m_socket(io)
    , m_deadline(std::chrono::steady_clock::now())
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{ }

WaitingSocket::~WaitingSocket()
{
    if (m_wake >= 0)
        ::close(m_wake);
}

void WaitingSocket::abort()
{
    // The wake first: every wake then has its flag, by which clearAbort() knows to drain it.
    const std::uint64_t one = 1;
    if (m_wake >= 0) [[maybe_unused]]
        const ssize_t ignored = ::write(m_wake, &one, sizeof one);
    m_aborted = true;
}

void WaitingSocket::clearAbort()
{
    // The wake is signalled only after an abort: most exchanges have nothing to drain.
    if (!m_aborted.exchange(false))
        return;
    std::uint64_t count = 0;
    if (m_wake >= 0) [[maybe_unused]]
        const ssize_t ignored = ::read(m_wake, &count, sizeof count);
}

bool WaitingSocket::sleepInReceive(boost::system::error_code &error)
{
    m_sleepInReceive = false;
    m_socket.non_blocking(false, error);
    if (error)
        return false;
    const timeval quick {0, quickAnswerMs * 1000};
    if (::setsockopt(m_socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &quick, sizeof quick)
        != 0) {
        // Every read and write says MSG_DONTWAIT but that sleep: the socket works on unchanged.
        error = {errno, boost::system::system_category()};
        return false;
    }
    m_sleepInReceive = true;
    return true;
}

void WaitingSocket::close()
{
    m_sleepInReceive = false;
    boost::system::error_code ignored;
    m_socket.close(ignored);
}

std::size_t WaitingSocket::receive(iovec *pieces, int count, boost::system::error_code &error)
{
    error.clear();
    if (count == 0)
        return 0;
    msghdr message {};
    message.msg_iov = pieces;
    message.msg_iovlen = std::size_t(count);
    for (;;) {
        const Deadline now = std::chrono::steady_clock::now();
        // A sleep on the socket and then the receive cost the caller several microseconds more
        // than the receive's own sleep, which a quick answer ends.
        const bool sleepHere = m_sleepInReceive && !m_noWait && !m_aborted
            && millisecondsLeft(m_deadline, now) > receiveSleepMarginMs;
        const ssize_t n =
            ::recvmsg(m_socket.native_handle(), &message, sleepHere ? 0 : MSG_DONTWAIT);
        if (n > 0)
            return std::size_t(n);
        if (n == 0) {
            error = boost::asio::error::eof;
            return 0;
        }
        const Failure failure = failureOf(errno, error);
        if (failure == Failure::Retry)
            continue;
        if (failure == Failure::Error)
            return 0;
        // Having slept in the receive, the wait's short first part is over.
        const Deadline quickEnd = sleepHere ? now : now + std::chrono::milliseconds(quickAnswerMs);
        if (!waited(POLLIN, quickEnd, error))
            return 0;
    }
}

std::size_t WaitingSocket::send(const iovec *pieces, int count, boost::system::error_code &error)
{
    error.clear();
    if (count == 0)
        return 0;
    msghdr message {};
    message.msg_iov = const_cast<iovec *>(pieces);
    message.msg_iovlen = std::size_t(count);
    for (;;) {
        const ssize_t n =
            ::sendmsg(m_socket.native_handle(), &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0)
            return std::size_t(n);
        const Failure failure = failureOf(errno, error);
        if (failure == Failure::Retry)
            continue;
        if (failure == Failure::Error)
            return 0;
        if (!waited(POLLOUT,
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(quickAnswerMs),
                    error))
            return 0;
    }
}

bool WaitingSocket::waited(short events, Deadline quickEnd, boost::system::error_code &error)
{
    if (m_noWait) {
        error = boost::asio::error::would_block;
        return false;
    }
    switch (waitFor(events, quickEnd)) {
    case Wait::Ready:
        error.clear();
        return true;
    case Wait::Timeout:
        error = boost::asio::error::timed_out;
        return false;
    case Wait::Aborted:
        error = boost::asio::error::operation_aborted;
        return false;
    }
    return false;
}

WaitingSocket::Wait WaitingSocket::waitFor(short events)
{
    return waitFor(events,
                   std::chrono::steady_clock::now() + std::chrono::milliseconds(quickAnswerMs));
}

WaitingSocket::Wait WaitingSocket::waitFor(short events, Deadline quickEnd)
{
    for (;;) {
        if (m_aborted)
            return Wait::Aborted;
        const Deadline now = std::chrono::steady_clock::now();
        const int left = millisecondsLeft(m_deadline, now);
        if (left == 0)
            return Wait::Timeout;
        int timeout = left;
        if (QCoreApplication::instance()) {
            // Past the short first part the event loop runs, unless the deadline is as near.
            const auto quick = std::max<std::int64_t>(
                0, std::chrono::ceil<std::chrono::milliseconds>(quickEnd - now).count());
            if (quick == 0 && left > quickAnswerMs)
                return waitInEventLoop(events);
            if (quick > 0)
                timeout = std::min(left, int(quick));
        }
        pollfd entries[2] = {{m_socket.native_handle(), events, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(entries, 2, timeout);
        if (m_aborted || entries[1].revents)
            return Wait::Aborted;
        if (ready > 0)
            return Wait::Ready;
    }
}

WaitingSocket::Wait WaitingSocket::waitInEventLoop(short events)
{
    if (m_onEventLoop) {
        const std::function<void()> *hook = std::exchange(m_onEventLoop, nullptr);
        (*hook)();
    }
    QEventLoop loop;
    Wait result = Wait::Timeout;
    QSocketNotifier socket(qintptr(m_socket.native_handle()),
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
    timer.start(std::max(1, millisecondsLeft(m_deadline)));
    // Paint events and timers go on (the busy animation keeps moving). Input is taken and
    // thrown away: held back, it would act on the screens after the call.
    const DropUserInput dropInput;
    loop.exec(QEventLoop::AllEvents);
    if (m_aborted)
        return Wait::Aborted;
    return result;
}
