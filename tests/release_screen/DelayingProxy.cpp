/*
 * One thread accepts clients and starts a relay thread for each, which opens its own connection to
 * the server and copies bytes both ways. Both loops wait in poll for at most 50 ms at a time, so
 * they notice m_stop soon after the destructor sets it. The acceptor is joined first because it is
 * the thread that adds to m_relays.
 */
#include "DelayingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    return address;
}

// send may take only part of the data, so the rest is sent until nothing is left. MSG_NOSIGNAL
// turns a closed peer into an error result instead of a SIGPIPE that would end the test program.
bool sendAll(int socket, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(socket, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

} // namespace

DelayingProxy::DelayingProxy(int serverPort, std::string marker, std::chrono::milliseconds delay)
    : m_serverPort(serverPort)
    , m_marker(std::move(marker))
    , m_delay(delay)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the system choose a free port, which getsockname then reads back. If a step
    // fails, m_port stays 0.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::listen(m_listener, 16) == 0
        && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { accept(); });
}

DelayingProxy::~DelayingProxy()
{
    m_stop = true;
    m_acceptor.join();
    for (std::thread &relay : m_relays)
        relay.join();
    ::close(m_listener);
}

void DelayingProxy::accept()
{
    while (!m_stop) {
        pollfd entry {m_listener, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            m_relays.emplace_back([this, client] { relay(client); });
    }
}

void DelayingProxy::relay(int client)
{
    const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = loopback(m_serverPort);
    if (::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
        while (!m_stop) {
            pollfd entries[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(entries, 2, 50) <= 0)
                continue;
            char chunk[65536];
            // A hang-up or an error also sets revents; recv then returns 0 or less and the relay
            // ends.
            if (entries[0].revents) {
                const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
                if (n <= 0)
                    break;
                if (std::string_view(chunk, std::size_t(n)).find(m_marker)
                    != std::string_view::npos) {
                    // Counted before the sleep, so delayed() already shows a write that is still
                    // being held. Replies on this connection wait too, as one thread serves both
                    // directions.
                    ++m_delayed;
                    std::this_thread::sleep_for(m_delay);
                }
                if (!sendAll(server, chunk, std::size_t(n)))
                    break;
            }
            if (entries[1].revents) {
                const ssize_t n = ::recv(server, chunk, sizeof chunk, 0);
                if (n <= 0 || !sendAll(client, chunk, std::size_t(n)))
                    break;
            }
        }
    }
    ::close(server);
    ::close(client);
}
