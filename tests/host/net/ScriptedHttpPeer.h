#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// A peer on 127.0.0.1 that answers every request with the bytes it was given, written a piece
// at a time with a pause between pieces: a trickling or malformed server that no HTTP library
// would play. Runs on a thread of its own.
class ScriptedHttpPeer
{
public:
    struct Script
    {
        std::string answer;
        std::size_t pieceBytes = 0; // 0: all at once
        std::chrono::milliseconds pause {0};
        bool closeAfter = false;
        std::size_t wholeBytes = 0; // sent at once before the pieces (a head, say)
    };

    explicit ScriptedHttpPeer(Script script);
    ~ScriptedHttpPeer();
    ScriptedHttpPeer(const ScriptedHttpPeer &) = delete;
    ScriptedHttpPeer &operator=(const ScriptedHttpPeer &) = delete;

    int port() const { return m_port; }
    int requests() const { return m_requests; }
    // Bytes of answers written so far, over all requests.
    std::size_t sentBytes() const { return m_sent; }

private:
    void run();
    void serve(int client);

    Script m_script;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_requests {0};
    std::atomic<std::size_t> m_sent {0};
    std::thread m_thread;
};
