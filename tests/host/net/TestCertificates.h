#pragma once

#include <QString>
#include <QTemporaryDir>

// A throwaway certificate authority and server certificates it signs, made with the openssl
// program in a temporary directory, for tests of HTTPS on loopback.
class TestCertificates
{
public:
    TestCertificates();

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    // A certificate and key for the names, e.g. "IP:127.0.0.1" or "DNS:other.test";
    // empty strings when openssl failed.
    struct Pair
    {
        QString certificate;
        QString key;
    };
    Pair issue(const QString &name, const QString &subjectAltNames);

private:
    bool run(const QStringList &arguments);

    QTemporaryDir m_dir;
    QString m_error;
};
