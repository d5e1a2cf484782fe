#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

// Counts the open connections in all and per client address. Behind a load balancer every
// connection comes from the balancer, so the per-address cap is a setting of its own.
class ConnectionLimits
{
public:
    ConnectionLimits(int maxConnections, int maxPerAddress);

    enum class Admission { Admitted, AddressFull, ServerFull };

    // Held by an open connection; gives its place back when destroyed.
    class Ticket
    {
    public:
        Ticket(ConnectionLimits &limits, std::string address); // empty: not counted per address
        ~Ticket();
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;

    private:
        ConnectionLimits &m_limits;
        std::string m_address;
    };

    // A ticket unless the server is full. A connection over its address's cap still gets one,
    // counted in the total only, so that it can be answered 503 and closed.
    std::unique_ptr<Ticket> admit(const std::string &address, Admission &admission);

    int open() const;

private:
    void release(const std::string &address);

    const int m_maxConnections;
    const int m_maxPerAddress;
    mutable std::mutex m_mutex;
    int m_open = 0;
    std::map<std::string, int> m_perAddress;
};
