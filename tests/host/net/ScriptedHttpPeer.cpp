/*
 * Plays one scripted answer to each request over a loopback socket, serving one connection at a
 * time on its own thread. The constructor opens the listener and starts run, which accepts a
 * client and keeps it in serve until that client is done. The atomic stop flag and counters are
 * what the owner's thread and the peer's thread share while both run.
 */
#include "ScriptedHttpPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

ScriptedHttpPeer::ScriptedHttpPeer(Script script)
    : m_script(std::move(script))
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    socklen_t length = sizeof address;
    // The address leaves the port at 0, so the kernel picks a free one and getsockname reads it
    // back. If a step fails, m_port stays 0.
    if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::listen(m_listener, 16) == 0
        && ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

ScriptedHttpPeer::~ScriptedHttpPeer()
{
    m_stop = true;
    // The thread polls m_listener, so it must have ended before the descriptor is closed.
    m_thread.join();
    ::close(m_listener);
}

void ScriptedHttpPeer::run()
{
    while (!m_stop) {
        pollfd entry {m_listener, POLLIN, 0};
        // Waits at most 50 ms at a time, so that a set m_stop is noticed without any client
        // connecting.
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        serve(client);
        ::close(client);
    }
}

void ScriptedHttpPeer::serve(int client)
{
    std::string input;
    while (!m_stop) {
        // One request: its head, then the body its Content-Length announces.
        std::size_t headEnd;
        while ((headEnd = input.find("\r\n\r\n")) == std::string::npos) {
            pollfd entry {client, POLLIN, 0};
            if (m_stop || ::poll(&entry, 1, 50) < 0)
                return;
            if (!entry.revents)
                continue;
            char chunk[4096];
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            input.append(chunk, std::size_t(n));
        }
        std::size_t length = 0;
        const std::size_t field = input.find("Content-Length: ");
        // A field found beyond headEnd belongs to the body and is ignored; without the header the
        // body length is 0.
        if (field != std::string::npos && field < headEnd)
            length = std::size_t(std::atol(input.c_str() + field + 16));
        while (input.size() < headEnd + 4 + length) {
            char chunk[4096];
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            input.append(chunk, std::size_t(n));
        }
        // Drops just this request; bytes of a following one that arrived with it stay for the next
        // round.
        input.erase(0, headEnd + 4 + length);
        ++m_requests;

        const std::string &answer = m_script.answer;
        // With a 10-byte answer, wholeBytes 4 and pieceBytes 3, the writes are 4, 3 and 3 bytes.
        // The cap at the answer's size keeps a larger wholeBytes from reading past its end.
        const std::size_t whole = std::min(m_script.wholeBytes, answer.size());
        if (whole > 0) {
            if (::send(client, answer.data(), whole, MSG_NOSIGNAL) < 0)
                return;
            m_sent += whole;
        }
        const std::size_t piece = m_script.pieceBytes ? m_script.pieceBytes : answer.size();
        for (std::size_t sent = whole; sent < answer.size() && !m_stop; sent += piece) {
            const std::size_t bytes = std::min(piece, answer.size() - sent);
            if (::send(client, answer.data() + sent, bytes, MSG_NOSIGNAL) < 0)
                return;
            m_sent += bytes;
            if (m_script.pause.count() > 0)
                std::this_thread::sleep_for(m_script.pause);
        }
        if (m_script.closeAfter)
            return;
    }
}
