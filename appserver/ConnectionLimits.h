#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

// Counts the open connections in all and per client address. Behind a load balancer every
// connection comes from the balancer, so its connections are counted in the total only and
// each of its requests against the address of the client it forwards.
class ConnectionLimits
{
public:
    ConnectionLimits(int maxConnections, int maxPerAddress);

    enum class Admission { Admitted, AddressFull, ServerFull };

    // Held by an open connection (or a forwarded request); gives its place back when destroyed.
    class Ticket
    {
    public:
        // address empty: not counted per address; inTotal: counted in the total.
        Ticket(ConnectionLimits &limits, std::string address, bool inTotal);
        ~Ticket();
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;

    private:
        ConnectionLimits &m_limits;
        std::string m_address;
        bool m_inTotal;
    };

    // A ticket unless the server or the address is full. A connection over its address's cap
    // holds no place at all: it is answered 503 at once and closed. perAddress false: a trusted
    // proxy's connection, counted in the total only.
    std::unique_ptr<Ticket> admit(const std::string &address, Admission &admission,
                                  bool perAddress = true);
    // A place for one request forwarded for the client at address, or nullptr when that
    // address holds its cap already.
    std::unique_ptr<Ticket> admitRequest(const std::string &address);

    int open() const;
    // The caps may be lowered to what the process can hold, before any connection.
    void lowerCaps(int maxConnections, int maxPerAddress);

private:
    void release(const std::string &address, bool inTotal);

    int m_maxConnections;
    int m_maxPerAddress;
    mutable std::mutex m_mutex;
    int m_open = 0;
    std::map<std::string, int> m_perAddress;
};
