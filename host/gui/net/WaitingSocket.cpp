#include "net/WaitingSocket.h"

#include "busy/DropUserInput.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace {

// How long the caller sleeps on the socket before it runs its event loop instead: a trivial
// call is answered within it, without the cost of the loop, and a few milliseconds without the
// loop go unnoticed on screen.
constexpr int quickAnswerMs = 3;

int millisecondsLeft(WaitingSocket::Deadline deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    return left > 0 ? int(left) : 0;
}

} // namespace

const short WaitingSocket::pollIn = POLLIN;
const short WaitingSocket::pollOut = POLLOUT;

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

bool WaitingSocket::waited(short events, boost::system::error_code &error)
{
    if (m_noWait) {
        error = boost::asio::error::would_block;
        return false;
    }
    switch (waitFor(events)) {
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
    for (;;) {
        if (m_aborted)
            return Wait::Aborted;
        const int left = millisecondsLeft(m_deadline);
        if (left == 0)
            return Wait::Timeout;
        pollfd entries[2] = {{m_socket.native_handle(), events, 0}, {m_wake, POLLIN, 0}};
        const bool withLoop = QCoreApplication::instance() != nullptr;
        const int ready = ::poll(entries, 2, withLoop ? std::min(left, quickAnswerMs) : left);
        if (m_aborted || entries[1].revents)
            return Wait::Aborted;
        if (ready > 0)
            return Wait::Ready;
        if (withLoop && left > quickAnswerMs)
            return waitInEventLoop(events);
    }
}

WaitingSocket::Wait WaitingSocket::waitInEventLoop(short events)
{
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
