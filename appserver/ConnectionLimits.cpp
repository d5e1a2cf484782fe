#include "appserver/ConnectionLimits.h"

ConnectionLimits::ConnectionLimits(int maxConnections, int maxPerAddress)
    : m_maxConnections(maxConnections)
    , m_maxPerAddress(maxPerAddress)
{ }

ConnectionLimits::Ticket::Ticket(ConnectionLimits &limits, std::string address)
    : m_limits(limits)
    , m_address(std::move(address))
{ }

ConnectionLimits::Ticket::~Ticket()
{
    m_limits.release(m_address);
}

std::unique_ptr<ConnectionLimits::Ticket> ConnectionLimits::admit(const std::string &address,
                                                                  Admission &admission)
{
    std::lock_guard lock(m_mutex);
    if (m_open >= m_maxConnections) {
        admission = Admission::ServerFull;
        return nullptr;
    }
    ++m_open;
    int &count = m_perAddress[address];
    if (count >= m_maxPerAddress) {
        admission = Admission::AddressFull;
        return std::make_unique<Ticket>(*this, std::string());
    }
    ++count;
    admission = Admission::Admitted;
    return std::make_unique<Ticket>(*this, address);
}

int ConnectionLimits::open() const
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

void ConnectionLimits::release(const std::string &address)
{
    std::lock_guard lock(m_mutex);
    --m_open;
    if (address.empty())
        return;
    const auto found = m_perAddress.find(address);
    if (found != m_perAddress.end() && --found->second <= 0)
        m_perAddress.erase(found);
}
