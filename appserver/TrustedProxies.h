#pragma once

#include <QString>
#include <QStringList>

#include <boost/asio/ip/address.hpp>

#include <string>
#include <string_view>
#include <vector>

// The proxies (a balancer) whose X-Forwarded-For the server believes. From any other peer the
// field is the client's own word and ignored; from a trusted one the client is the rightmost
// address that is not itself a trusted proxy, since each proxy appends the peer it saw.
class TrustedProxies
{
public:
    // Each entry an address or a subnet ("10.0.0.0/8", "fd00::/8"); false with the entry named.
    bool parse(const QStringList &entries, QString &error);
    bool isEmpty() const { return m_networks.empty(); }
    bool contains(std::string_view address) const;

    // The client of a request that came from peer with these X-Forwarded-For field values, in
    // the order of their lines.
    std::string clientAddress(const std::string &peer,
                              const std::vector<std::string_view> &forwardedFor) const;

private:
    struct Network
    {
        boost::asio::ip::address address;
        unsigned prefix;
    };
    bool contains(const boost::asio::ip::address &address) const;

    std::vector<Network> m_networks;
};
