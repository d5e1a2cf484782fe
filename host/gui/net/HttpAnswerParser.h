#pragma once

#include <QString>

#include <cstddef>
#include <string>

// Reads one HTTP/1.1 answer as its bytes arrive: the status line, the head, and a body framed
// by Content-Length, chunked coding or the end of the connection. Interim answers (1xx) are
// skipped. Anything else than HTTP is an error, as are a head or a body over their limits.
class HttpAnswerParser
{
public:
    static constexpr std::size_t maxHeadBytes = 64 * 1024;
    static constexpr std::size_t maxBodyBytes = std::size_t(1) << 30;

    // False on malformed input; error() says what.
    bool feed(const char *data, std::size_t size);
    // The peer closed the connection: true when that ends the answer (a body up to the end).
    bool finishAtEnd();

    bool complete() const { return m_state == State::Done; }
    int status() const { return m_status; }
    bool keepAlive() const { return m_keepAlive; }
    std::string takeBody() { return std::move(m_body); }
    QString error() const { return m_error; }

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkDataEnd, Trailer, UntilEnd, Done };

    bool fail(const QString &message);
    bool parseHead(const std::string &head);
    bool step();

    State m_state = State::Head;
    std::string m_input;
    std::string m_body;
    std::size_t m_remaining = 0;
    int m_status = 0;
    bool m_keepAlive = true;
    QString m_error;
};
