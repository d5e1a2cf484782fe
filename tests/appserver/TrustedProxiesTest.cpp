// Whom a request comes from behind balancers: only a trusted proxy's X-Forwarded-For counts,
// and of it the rightmost address that is not itself a trusted proxy.

#include "appserver/TrustedProxies.h"

#include <gtest/gtest.h>

// Parses one list of trusted proxies, then runs a table of requests against it, each pairing a
// peer and its forwarded lines with the client address expected back.
TEST(TrustedProxiesTest, takesTheRightmostUntrustedForwardedAddress)
{
    TrustedProxies proxies;
    QString error;
    // The 10.x hops below count as trusted only if the entry with the leading space is accepted; a
    // failed parse ends the test, as the cases depend on this list.
    ASSERT_TRUE(proxies.parse(
        {QStringLiteral("127.0.0.1"), QStringLiteral(" 10.0.0.0/8"), QStringLiteral("fd00::/8")},
        error))
        << error.toStdString();
    struct Case
    {
        const char *name;
        std::string peer;
        // One element per field line, each possibly a comma-separated list; empty means the field
        // is absent.
        std::vector<std::string_view> forwardedFor;
        std::string client;
    };
    const Case cases[] = {
        {"untrusted peer: the field is ignored", "192.0.2.7", {"198.51.100.1"}, "192.0.2.7"},
        {"trusted peer without the field", "127.0.0.1", {}, "127.0.0.1"},
        {"trusted peer naming a client", "127.0.0.1", {"198.51.100.1"}, "198.51.100.1"},
        {"a client's own entry before the real one",
         "127.0.0.1",
         {"6.6.6.6, 198.51.100.1"},
         "198.51.100.1"},
        {"through a second trusted proxy", "127.0.0.1", {"198.51.100.1, 10.1.2.3"}, "198.51.100.1"},
        {"over two field lines", "127.0.0.1", {"6.6.6.6", "198.51.100.2"}, "198.51.100.2"},
        {"every hop trusted", "127.0.0.1", {"10.0.0.5, 10.0.0.6"}, "10.0.0.5"},
        {"garbage stops at the last trusted hop",
         "127.0.0.1",
         {"198.51.100.1, nonsense"},
         "127.0.0.1"},
        {"garbage beyond a trusted hop", "127.0.0.1", {"nonsense, 10.0.0.9"}, "10.0.0.9"},
        {"IPv6 client", "127.0.0.1", {"2001:db8::1"}, "2001:db8::1"},
        {"IPv6 proxy subnet", "fd12::1", {"198.51.100.3"}, "198.51.100.3"},
        {"IPv4 peer seen as mapped IPv6", "::ffff:127.0.0.1", {"198.51.100.4"}, "198.51.100.4"},
        {"mapped IPv6 client", "127.0.0.1", {"::ffff:198.51.100.5"}, "198.51.100.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(proxies.clientAddress(c.peer, c.forwardedFor), c.client);
    }
}

// Bad entries must fail the parse, among them prefixes longer than the address: /33 exceeds IPv4's
// 32 bits, /129 IPv6's 128.
TEST(TrustedProxiesTest, refusesEntriesThatAreNotAddressesOrSubnets)
{
    for (const char *entry : {"localhost", "10.0.0.0/33", "10.0.0.0/x", "fd00::/129", "1.2.3"}) {
        SCOPED_TRACE(entry);
        // A new object per entry, so isEmpty() reflects this parse alone.
        TrustedProxies proxies;
        QString error;
        EXPECT_FALSE(proxies.parse({QString::fromLatin1(entry)}, error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(entry))) << error.toStdString();
        EXPECT_TRUE(proxies.isEmpty());
    }
    TrustedProxies none;
    QString error;
    // An empty list is valid and trusts nobody, so even a loopback peer is itself the client.
    EXPECT_TRUE(none.parse({}, error));
    EXPECT_EQ(none.clientAddress("127.0.0.1", {"198.51.100.1"}), "127.0.0.1");
}
