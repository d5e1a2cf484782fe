#pragma once

#include <QByteArray>
#include <QString>

// Salted slow password hashes: PBKDF2-HMAC-SHA256 with a per-password random salt.
namespace PasswordHash {

inline constexpr int derivedKeyBytes = 32;
inline constexpr int saltBytes = 16;

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int keyBytes = derivedKeyBytes);

struct Stored
{
    QByteArray hashHex;
    QByteArray saltHex;
    int iterations = 0;
};

Stored create(const QString &password, int iterations);
// Constant-time in the compared bytes. A malformed stored record never verifies.
bool verify(const QString &password, const Stored &stored);

bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
// Random bytes from the system's cryptographic source.
QByteArray randomBytes(int count);

} // namespace PasswordHash
