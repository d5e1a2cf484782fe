/*
 * Checks password hashing from the bottom up: the raw key derivation against fixed hex outputs,
 * then the create and verify round trip, then the byte comparison. The derivation takes its salt
 * as an argument and so can be tested with exact values, while a created record has a salt of its
 * own and can only be tested through verify and its fields.
 */
#include "appserver/PasswordHash.h"

#include <gtest/gtest.h>

TEST(PasswordHashTest, derivesTheKnownPbkdf2Sha256Values)
{
    struct Case
    {
        QByteArray password;
        QByteArray salt;
        int iterations;
        int bytes;
        QByteArray hex;
    };
    // The 64-byte outputs span two SHA-256 blocks of 32 bytes, so they also cover joining blocks;
    // the 32-byte one fits a single block. One iteration covers the case without repeated rounds.
    const Case cases[] = {
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc49ca9cccf179b645991664b3"
         "9d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56a1d425a1225833549adb841b"
         "51c9b3176a272bdebba1d078478f62b397f33c8d"},
        {"password", "salt", 4096, 32,
         "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        EXPECT_EQ(PasswordHash::pbkdf2Sha256(c.password, c.salt, c.iterations, c.bytes).toHex(),
                  c.hex);
    }
}

TEST(PasswordHashTest, verifiesOnlyTheRightPassword)
{
    const PasswordHash::Stored stored =
        PasswordHash::create(QStringLiteral("Senha forte 1"), 100000);
    EXPECT_EQ(stored.iterations, 100000);
    EXPECT_EQ(stored.saltHex.size(), PasswordHash::saltBytes * 2);
    // The same password and iteration count must still give another salt on each call.
    EXPECT_NE(stored.saltHex,
              PasswordHash::create(QStringLiteral("Senha forte 1"), 100000).saltHex);

    struct Case
    {
        QString password;
        bool ok;
    };
    const Case cases[] = {{QStringLiteral("Senha forte 1"), true},
                          {QStringLiteral("senha forte 1"), false},
                          {QStringLiteral("Senha forte 1 "), false},
                          {QString(), false}};
    for (const Case &c : cases)
        EXPECT_EQ(PasswordHash::verify(c.password, stored), c.ok) << c.password.toStdString();

    // Each damaged copy starts from the good record, so that a refusal has one cause.
    PasswordHash::Stored broken = stored;
    // Two hex digits are one byte: a hash cut short must not match as a prefix.
    broken.hashHex.chop(2);
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("Senha forte 1"), broken));
    broken = stored;
    broken.iterations = 0;
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("Senha forte 1"), broken));
}

TEST(PasswordHashTest, comparesWholeValues)
{
    EXPECT_TRUE(PasswordHash::constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(PasswordHash::constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(PasswordHash::constantTimeEquals("abc", "ab"));
    EXPECT_FALSE(PasswordHash::constantTimeEquals("", "a"));
}
