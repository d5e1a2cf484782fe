#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

// A TCP relay on 127.0.0.1 in front of a server on 127.0.0.1: what the client sends reaches the
// server only after the delay when its bytes hold the marker (a method's name, say). Makes one
// call of a flow last on a server that answers at once; everything else passes untouched.
class DelayingProxy
{
public:
    DelayingProxy(int serverPort, std::string marker, std::chrono::milliseconds delay);
    ~DelayingProxy();
    DelayingProxy(const DelayingProxy &) = delete;
    DelayingProxy &operator=(const DelayingProxy &) = delete;

    int port() const { return m_port; }
    // How many client writes were held back.
    int delayed() const { return m_delayed; }

private:
    void accept();
    void relay(int client);

    const int m_serverPort;
    const std::string m_marker;
    const std::chrono::milliseconds m_delay;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_delayed {0};
    std::thread m_acceptor;
    std::vector<std::thread> m_relays;
};
