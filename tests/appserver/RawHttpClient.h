#pragma once

#include <chrono>
#include <map>
#include <string>

// A bare TCP connection for the transport's tests: it writes exactly the bytes a test gives
// (malformed heads, pipelined requests, trickles) and reads answers with a deadline. It may bind
// its own loopback source address (127.0.0.2, ...), so that tests can play several clients.
class RawHttpClient
{
public:
    struct Answer
    {
        int status = 0; // 0: no complete answer (closed or timed out)
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
    };

    RawHttpClient() = default;
    ~RawHttpClient();
    RawHttpClient(const RawHttpClient &) = delete;
    RawHttpClient &operator=(const RawHttpClient &) = delete;

    bool connect(int port, const std::string &sourceAddress = "127.0.0.1");
    bool isOpen() const { return m_fd >= 0; }
    // False when the peer has closed or reset the connection.
    bool send(const std::string &bytes);
    // The next answer, waiting up to timeout.
    Answer read(std::chrono::milliseconds timeout);
    // True when the server closed the connection within timeout (end of stream or reset),
    // false when it is still open then. Bytes that arrive meanwhile are kept.
    bool waitClosed(std::chrono::milliseconds timeout);
    void close();

    // A POST of a JSON body with Content-Length.
    static std::string post(const std::string &path, const std::string &body,
                            const std::string &extraHeaders = std::string());

private:
    // Reads what is there within the deadline; false at end of stream, reset or timeout.
    bool fill(std::chrono::steady_clock::time_point deadline);

    int m_fd = -1;
    bool m_peerClosed = false;
    std::string m_input;
};
