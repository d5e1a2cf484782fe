#include "RawHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string lower(std::string text)
{
    // The parameter is unsigned char because std::tolower is undefined for the negative values a
    // plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t");
    // Empty or all-blank text ends here; substr would throw if it were given npos as its start.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

RawHttpClient::~RawHttpClient()
{
    close();
}

bool RawHttpClient::connect(int port, const std::string &sourceAddress)
{
    close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in source {};
    // The source port stays zero, so the kernel picks a free one and bind fixes the address alone.
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, sourceAddress.c_str(), &source.sin_addr);
    sockaddr_in target {};
    target.sin_family = AF_INET;
    target.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, "127.0.0.1", &target.sin_addr);
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0
        || ::connect(m_fd, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0) {
        close();
        return false;
    }
    m_peerClosed = false;
    m_input.clear();
    return true;
}

bool RawHttpClient::send(const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would
        // end the whole test program.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

bool RawHttpClient::fill(std::chrono::steady_clock::time_point deadline)
{
    if (m_fd < 0 || m_peerClosed)
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return false;
    pollfd entry {m_fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, int(left.count()));
    if (ready <= 0)
        return false;
    char chunk[65536];
    const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
        m_peerClosed = true;
        return false;
    }
    m_input.append(chunk, std::size_t(n));
    return true;
}

RawHttpClient::Answer RawHttpClient::read(std::chrono::milliseconds timeout)
{
    // One deadline covers head and body together, so an answer that trickles in cannot stretch the
    // wait past timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t headEnd;
    while ((headEnd = m_input.find("\r\n\r\n")) == std::string::npos) {
        if (!fill(deadline))
            return {};
    }
    Answer answer;
    const std::string head = m_input.substr(0, headEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string statusLine = head.substr(0, lineEnd);
    const auto space = statusLine.find(' ');
    if (space == std::string::npos)
        return {};
    const int status = std::atoi(statusLine.c_str() + space + 1);
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            answer.headers[lower(trimmed(line.substr(0, colon)))] = trimmed(line.substr(colon + 1));
    }
    std::size_t length = 0;
    if (answer.headers.count("content-length"))
        length = std::size_t(std::stoull(answer.headers["content-length"]));
    // For "HTTP/1.1 200 OK" and "Content-Length: 2", headEnd is 34, the body starts at 38 after
    // the blank line, and the answer ends at 40.
    const std::size_t bodyStart = headEnd + 4;
    while (m_input.size() < bodyStart + length) {
        if (!fill(deadline))
            return {};
    }
    answer.body = m_input.substr(bodyStart, length);
    m_input.erase(0, bodyStart + length);
    answer.status = status;
    return answer;
}

bool RawHttpClient::waitClosed(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_peerClosed) {
        // fill returns false for a timeout and for a closed peer alike; m_peerClosed tells the two
        // apart.
        if (!fill(deadline) && !m_peerClosed)
            return false;
    }
    return true;
}

void RawHttpClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::string RawHttpClient::post(const std::string &path, const std::string &body,
                                const std::string &extraHeaders)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
        + extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}
