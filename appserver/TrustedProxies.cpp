/*
 * Decides which address a request is attributed to when proxies stand in front of the server.
 * parse() fills the list of networks from the configured entries, contains() tests an address
 * against each of them bit by bit, and clientAddress() uses that test to walk the forwarded hops
 * back from the peer. Configured entries, peer and hops all pass through parseAddress, so they are
 * compared in the same normalized form.
 */
#include "appserver/TrustedProxies.h"

#include <algorithm>
#include <optional>

namespace ip = boost::asio::ip;

namespace {

// An IPv4 client seen through an IPv6 socket is the same client.
ip::address normalized(const ip::address &address)
{
    // Without this a mapped client would count as IPv6 and match no IPv4 network, since samePrefix
    // refuses mixed families.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return ip::make_address_v4(ip::v4_mapped, address.to_v6());
    return address;
}

std::optional<ip::address> parseAddress(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    boost::system::error_code error;
    const ip::address address = ip::make_address(std::string(text), error);
    if (error)
        return std::nullopt;
    return normalized(address);
}

// Compares the leading bits, highest bit of each byte first: with prefix 9, the last bit compared
// is the top one of the second byte. Prefix 0 matches the whole address family. The prefix must
// not exceed the address width, which parse() ensures, or the byte index would run past the end.
bool samePrefix(const ip::address &a, const ip::address &b, unsigned prefix)
{
    if (a.is_v4() != b.is_v4())
        return false;
    const auto bytes = [](const ip::address &address) {
        std::vector<unsigned char> out;
        if (address.is_v4()) {
            const auto v4 = address.to_v4().to_bytes();
            out.assign(v4.begin(), v4.end());
        } else {
            const auto v6 = address.to_v6().to_bytes();
            out.assign(v6.begin(), v6.end());
        }
        return out;
    };
    const auto x = bytes(a);
    const auto y = bytes(b);
    for (unsigned bit = 0; bit < prefix; ++bit) {
        const unsigned mask = 0x80u >> (bit % 8);
        if ((x[bit / 8] & mask) != (y[bit / 8] & mask))
            return false;
    }
    return true;
}

} // namespace

bool TrustedProxies::parse(const QStringList &entries, QString &error)
{
    m_networks.clear();
    for (const QString &entry : entries) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty())
            continue;
        const qsizetype slash = trimmed.indexOf(QLatin1Char('/'));
        // With no slash the index is -1, and left(-1) returns the whole string.
        const auto address = parseAddress(trimmed.left(slash).toStdString());
        bool ok = address.has_value();
        // A lone address gets its full width, so it matches only itself. The same width is the
        // upper limit for a written prefix.
        unsigned prefix = address && address->is_v4() ? 32 : 128;
        if (ok && slash >= 0) {
            const unsigned parsed = trimmed.mid(slash + 1).toUInt(&ok);
            ok = ok && parsed <= prefix;
            prefix = parsed;
        }
        if (!ok) {
            error = QStringLiteral("not an address or subnet: \"%1\"").arg(trimmed);
            // A failed parse leaves no half-read list behind: nobody is trusted, not even the
            // entries that were valid.
            m_networks.clear();
            return false;
        }
        m_networks.push_back({*address, prefix});
    }
    return true;
}

bool TrustedProxies::contains(const ip::address &address) const
{
    return std::any_of(m_networks.begin(), m_networks.end(), [&](const Network &network) {
        return samePrefix(network.address, address, network.prefix);
    });
}

bool TrustedProxies::contains(std::string_view address) const
{
    const auto parsed = parseAddress(address);
    return parsed && contains(*parsed);
}

std::string TrustedProxies::clientAddress(const std::string &peer,
                                          const std::vector<std::string_view> &forwardedFor) const
{
    if (!contains(std::string_view(peer)))
        return peer;
    std::vector<std::string_view> hops;
    for (std::string_view value : forwardedFor) {
        // The lines are joined into one list in their order. An empty piece is kept as a hop, and
        // it ends the walk below because it does not parse.
        for (std::size_t comma; (comma = value.find(',')) != std::string_view::npos;) {
            hops.push_back(value.substr(0, comma));
            value.remove_prefix(comma + 1);
        }
        hops.push_back(value);
    }
    std::string client = peer;
    for (auto hop = hops.rbegin(); hop != hops.rend(); ++hop) {
        const auto address = parseAddress(*hop);
        // What a trusted proxy did not write cannot be trusted further: stop at the last hop it
        // vouches for.
        if (!address)
            break;
        // Taken before the trust test, so the first untrusted hop is itself the answer. With hops
        // A, B, P and only P trusted, the walk passes P, returns B and never looks at A. If all
        // hops are trusted, the leftmost one is returned.
        client = address->to_string();
        if (!contains(*address))
            break;
    }
    return client;
}
