/*
 * Admits connections and forwarded requests against a total cap and a cap per address, under one
 * mutex. Admission raises the counters and hands out a ticket; the ticket's destructor calls
 * release(), which lowers the same counters. The limits object must therefore outlive its tickets,
 * and no ticket may be destroyed while the mutex is held.
 */
#include "appserver/ConnectionLimits.h"

#include <algorithm>

ConnectionLimits::ConnectionLimits(int maxConnections, int maxPerAddress)
    : m_maxConnections(maxConnections)
    , m_maxPerAddress(maxPerAddress)
{ }

ConnectionLimits::Ticket::Ticket(ConnectionLimits &limits, std::string address, bool inTotal)
    : m_limits(limits)
    , m_address(std::move(address))
    , m_inTotal(inTotal)
{ }

ConnectionLimits::Ticket::~Ticket()
{
    m_limits.release(m_address, m_inTotal);
}

std::unique_ptr<ConnectionLimits::Ticket>
ConnectionLimits::admit(const std::string &address, Admission &admission, bool perAddress)
{
    std::lock_guard lock(m_mutex);
    // The total is tested before the address is looked up, so a refusal here leaves no entry in
    // the map.
    if (m_open >= m_maxConnections) {
        admission = Admission::ServerFull;
        return nullptr;
    }
    if (perAddress) {
        int &count = m_perAddress[address];
        if (count >= m_maxPerAddress) {
            admission = Admission::AddressFull;
            return nullptr;
        }
        ++count;
    }
    ++m_open;
    admission = Admission::Admitted;
    return std::make_unique<Ticket>(*this, perAddress ? address : std::string(), true);
}

std::unique_ptr<ConnectionLimits::Ticket> ConnectionLimits::admitRequest(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    int &count = m_perAddress[address];
    if (count >= m_maxPerAddress)
        return nullptr;
    ++count;
    return std::make_unique<Ticket>(*this, address, false);
}

int ConnectionLimits::open() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

void ConnectionLimits::lowerCaps(int maxConnections, int maxPerAddress)
{
    std::lock_guard lock(m_mutex);
    m_maxConnections = std::min(m_maxConnections, maxConnections);
    m_maxPerAddress = std::min(m_maxPerAddress, maxPerAddress);
}

void ConnectionLimits::release(const std::string &address, bool inTotal)
{
    std::lock_guard lock(m_mutex);
    if (inTotal)
        --m_open;
    // Tickets counted in the total only carry an empty address and have no map entry to lower.
    if (address.empty())
        return;
    const auto found = m_perAddress.find(address);
    // The entry goes with its last place, so the map does not grow with past clients.
    if (found != m_perAddress.end() && --found->second <= 0)
        m_perAddress.erase(found);
}
