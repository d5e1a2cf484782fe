#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <atomic>
#include <chrono>

// A TCP socket that blocks its caller the way a call to the application server may: a read or
// a write that cannot go on at once sleeps on the socket a moment, then runs the caller's event
// loop (windows repaint, timers run, user input is dropped) until the socket is ready, the
// deadline passes (timed_out) or abort() is called (operation_aborted). It never spins.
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

    // Waits until the socket is ready for events (POLLIN, POLLOUT).
    Wait waitFor(short events);

    template<class MutableBuffers>
    std::size_t read_some(const MutableBuffers &buffers, boost::system::error_code &error)
    {
        // Right after a request nothing can have come yet: sleep first, saving a futile read.
        if (m_answerDue) {
            m_answerDue = false;
            if (!waited(pollIn, error))
                return 0;
        }
        for (;;) {
            const std::size_t n = m_socket.read_some(buffers, error);
            if (!mustWait(error) || !waited(pollIn, error))
                return n;
        }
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
        for (;;) {
            const std::size_t n = m_socket.write_some(buffers, error);
            m_answerDue = !error;
            if (!mustWait(error) || !waited(pollOut, error))
                return n;
        }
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
    static const short pollIn;
    static const short pollOut;

    static bool mustWait(const boost::system::error_code &error)
    {
        return error == boost::asio::error::would_block || error == boost::asio::error::try_again;
    }
    // False with the error set when the wait did not end with the socket ready.
    bool waited(short events, boost::system::error_code &error);
    Wait waitInEventLoop(short events);

    lowest_layer_type m_socket;
    Deadline m_deadline;
    bool m_noWait = false;
    bool m_answerDue = false;
    int m_wake = -1; // eventfd that abort() signals
    std::atomic<bool> m_aborted {false};
};
