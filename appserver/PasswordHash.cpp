/*
 * Turns passwords into salted PBKDF2-HMAC-SHA256 records and checks passwords against them.
 * Creating a record draws a fresh salt, derives the key over it and keeps both as hex beside the
 * iteration count. Verifying decodes the record, repeats the derivation with the record's own
 * count and compares the bytes, so records made with different counts can live side by side. One
 * HMAC object with mutable hash state serves a whole derivation and stays local to that call.
 */
#include "appserver/PasswordHash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cstring>

namespace {

constexpr int sha256Block = 64;
constexpr int sha256Size = 32;

// HMAC-SHA256 with the key's pads prepared once, since PBKDF2 runs it many thousand times.
class HmacSha256
{
public:
    explicit HmacSha256(QByteArray key)
        : m_inner(QCryptographicHash::Sha256)
        , m_outer(QCryptographicHash::Sha256)
    {
        // HMAC needs a key of exactly one block. A 100-byte password is replaced by its 32-byte
        // digest and then filled with zeros to 64; a 10-byte one just gets 54 zeros.
        if (key.size() > sha256Block)
            key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
        key.resize(sha256Block, '\0');
        m_innerPad = key;
        m_outerPad = key;
        for (int i = 0; i < sha256Block; ++i) {
            m_innerPad[i] = char(key[i] ^ 0x36);
            m_outerPad[i] = char(key[i] ^ 0x5c);
        }
    }

    // out receives sha256Size bytes.
    void mac(const char *data, int size, char *out)
    {
        // All of data is hashed before out is written, so both may be the same buffer, as they are
        // in the PBKDF2 loop. The inner view must be consumed before m_inner is reset again.
        m_inner.reset();
        m_inner.addData(m_innerPad);
        m_inner.addData(QByteArrayView(data, size));
        const QByteArrayView inner = m_inner.resultView();
        m_outer.reset();
        m_outer.addData(m_outerPad);
        m_outer.addData(inner);
        const QByteArrayView outer = m_outer.resultView();
        std::memcpy(out, outer.data(), sha256Size);
    }

private:
    QCryptographicHash m_inner;
    QCryptographicHash m_outer;
    QByteArray m_innerPad;
    QByteArray m_outerPad;
};

} // namespace

namespace PasswordHash {

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations,
                        int keyBytes)
{
    HmacSha256 hmac(password);
    QByteArray result;
    result.reserve(keyBytes);
    // The four bytes after the salt carry the block number, big-endian and counted from 1. With
    // keyBytes 40 the outer loop runs twice and takes 32 bytes, then 8.
    QByteArray block = salt + QByteArray(4, '\0');
    char u[sha256Size];
    char t[sha256Size];
    for (quint32 index = 1; result.size() < keyBytes; ++index) {
        block[salt.size()] = char((index >> 24) & 0xff);
        block[salt.size() + 1] = char((index >> 16) & 0xff);
        block[salt.size() + 2] = char((index >> 8) & 0xff);
        block[salt.size() + 3] = char(index & 0xff);
        hmac.mac(block.constData(), int(block.size()), u);
        std::memcpy(t, u, sha256Size);
        // Starts at 1 because the MAC over the salt block was the first iteration.
        for (int i = 1; i < iterations; ++i) {
            hmac.mac(u, sha256Size, u);
            for (int j = 0; j < sha256Size; ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        result.append(t, std::min<qsizetype>(sha256Size, keyBytes - result.size()));
    }
    return result;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    auto *generator = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = char(generator->bounded(256));
    return bytes;
}

Stored create(const QString &password, int iterations)
{
    const QByteArray salt = randomBytes(saltBytes);
    Stored stored;
    stored.saltHex = salt.toHex();
    stored.iterations = iterations;
    stored.hashHex = pbkdf2Sha256(password.toUtf8(), salt, iterations).toHex();
    return stored;
}

bool verify(const QString &password, const Stored &stored)
{
    const QByteArray salt = QByteArray::fromHex(stored.saltHex);
    const QByteArray expected = QByteArray::fromHex(stored.hashHex);
    // A broken record still costs the full work, so it cannot be told apart by timing.
    const int iterations = stored.iterations > 0 ? stored.iterations : 100000;
    const QByteArray actual = pbkdf2Sha256(password.toUtf8(), salt, iterations, derivedKeyBytes);
    const bool wellFormed =
        stored.iterations > 0 && expected.size() == derivedKeyBytes && !salt.isEmpty();
    return constantTimeEquals(actual, expected) && wellFormed;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences gather by OR over the full length, so the time taken does not tell where the
    // first mismatch lies.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace PasswordHash
