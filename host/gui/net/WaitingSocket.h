#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <sys/uio.h>

#include <atomic>
#include <chrono>
#include <functional>

// A TCP socket that blocks its caller the way a call to the application server may: a read or
// a write that cannot go on at once sleeps a moment, then runs the caller's event loop (windows
// repaint, timers run, user input is dropped) until the socket is ready, the deadline passes
// (timed_out) or abort() is called (operation_aborted). It never spins. A read's moment is
// slept in the receive itself, which the kernel times in ticks (some milliseconds more than
// asked); an abort from another thread is seen when that moment ends.
//
// It is the next layer of Beast's synchronous HTTP calls and of Asio's TLS stream, so that
// those run unchanged while the wait happens here.
class WaitingSocket
{
public:
    using lowest_layer_type = boost::asio::ip::tcp::socket;
    using executor_type = lowest_layer_type::executor_type;
    using Deadline = std::chrono::steady_clock::time_point;
    enum class Wait { Ready, Timeout, Aborted };

    explicit WaitingSocket(boost::asio::io_context &io);
    ~WaitingSocket();
    WaitingSocket(const WaitingSocket &) = delete;
    WaitingSocket &operator=(const WaitingSocket &) = delete;

    executor_type get_executor() { return m_socket.get_executor(); }
    lowest_layer_type &lowest_layer() { return m_socket; }
    lowest_layer_type &socket() { return m_socket; }

    // Every wait ends at the deadline.
    void setDeadline(Deadline deadline) { m_deadline = deadline; }
    // A read or write that would have to wait fails at once with would_block instead.
    void setNoWait(bool on) { m_noWait = on; }
    // Ends the wait in progress, if any, and every later one until clearAbort(); callable from
    // anywhere, also from an event that runs during the wait.
    void abort();
    void clearAbort();

    // The socket is connected: from now on a read sleeps the short first part of its wait in
    // the receive itself, which costs the caller microseconds less than sleeping on the socket
    // and then receiving. False (with the error) when the socket refuses; reads then sleep on
    // the socket.
    bool sleepInReceive(boost::system::error_code &error);
    void close();

    // Waits until the socket is ready for events (POLLIN, POLLOUT).
    Wait waitFor(short events);

    // While alive, the first wait that runs the event loop calls the hook before it does.
    class EventLoopHook
    {
    public:
        EventLoopHook(WaitingSocket &socket, const std::function<void()> &hook)
            : m_socket(socket)
        {
            m_socket.m_onEventLoop = hook ? &hook : nullptr;
        }
        ~EventLoopHook() { m_socket.m_onEventLoop = nullptr; }
        EventLoopHook(const EventLoopHook &) = delete;
        EventLoopHook &operator=(const EventLoopHook &) = delete;

    private:
        WaitingSocket &m_socket;
    };

    template<class MutableBuffers>
    std::size_t read_some(const MutableBuffers &buffers, boost::system::error_code &error)
    {
        iovec pieces[maxPieces];
        return receive(pieces, piecesOf(buffers, pieces), error);
    }
    template<class MutableBuffers>
    std::size_t read_some(const MutableBuffers &buffers)
    {
        boost::system::error_code error;
        const std::size_t n = read_some(buffers, error);
        if (error)
            throw boost::system::system_error(error);
        return n;
    }
    template<class ConstBuffers>
    std::size_t write_some(const ConstBuffers &buffers, boost::system::error_code &error)
    {
        iovec pieces[maxPieces];
        return send(pieces, piecesOf(buffers, pieces), error);
    }
    template<class ConstBuffers>
    std::size_t write_some(const ConstBuffers &buffers)
    {
        boost::system::error_code error;
        const std::size_t n = write_some(buffers, error);
        if (error)
            throw boost::system::system_error(error);
        return n;
    }

private:
    static constexpr int maxPieces = 16;

    // Empty buffers are left out; past maxPieces, a read or write takes only the first ones.
    template<class Buffers>
    static int piecesOf(const Buffers &buffers, iovec (&pieces)[maxPieces])
    {
        int count = 0;
        const auto end = boost::asio::buffer_sequence_end(buffers);
        for (auto at = boost::asio::buffer_sequence_begin(buffers); at != end && count < maxPieces;
             ++at) {
            const auto buffer = *at;
            if (buffer.size() == 0)
                continue;
            pieces[count].iov_base = const_cast<void *>(static_cast<const void *>(buffer.data()));
            pieces[count].iov_len = buffer.size();
            ++count;
        }
        return count;
    }
    std::size_t receive(iovec *pieces, int count, boost::system::error_code &error);
    std::size_t send(const iovec *pieces, int count, boost::system::error_code &error);
    // False with the error set when the wait did not end with the socket ready. The wait's
    // short first part ends at quickEnd.
    bool waited(short events, Deadline quickEnd, boost::system::error_code &error);
    Wait waitFor(short events, Deadline quickEnd);
    Wait waitInEventLoop(short events);

    lowest_layer_type m_socket;
    Deadline m_deadline;
    bool m_noWait = false;
    bool m_sleepInReceive = false;
    int m_wake = -1; // eventfd that abort() signals
    const std::function<void()> *m_onEventLoop = nullptr;
    std::atomic<bool> m_aborted {false};
};
