/*
 * Makes throwaway TLS certificates for tests by running the openssl command line tool. The
 * constructor creates a certificate authority in m_dir, and issue then uses its key and
 * certificate to sign server certificates, so the authority must exist first. Both go through run,
 * which keeps the tool's output in m_error on failure.
 */
#include "TestCertificates.h"

#include <QFile>
#include <QProcess>

TestCertificates::TestCertificates()
{
    // The self-signed authority is valid for two days, and -nodes leaves its key unencrypted so
    // that no passphrase is asked for.
    run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
         QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
         QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-keyout"), m_dir.filePath(QStringLiteral("ca.key")),
         QStringLiteral("-out"), caFile(), QStringLiteral("-days"), QStringLiteral("2"),
         QStringLiteral("-subj"), QStringLiteral("/CN=Test CA")});
}

bool TestCertificates::run(const QStringList &arguments)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // Also covers a tool that cannot be started, as waitForFinished then returns false;
    // errorString supplies the reason when there is no output.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1: %2")
                      .arg(arguments.join(QLatin1Char(' ')),
                           QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString());
        return false;
    }
    return true;
}

TestCertificates::Pair TestCertificates::issue(const QString &name, const QString &subjectAltNames)
{
    const QString key = m_dir.filePath(name + QStringLiteral(".key"));
    const QString request = m_dir.filePath(name + QStringLiteral(".csr"));
    const QString certificate = m_dir.filePath(name + QStringLiteral(".pem"));
    const QString extensions = m_dir.filePath(name + QStringLiteral(".ext"));
    QFile file(extensions);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\n"
                              "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
                   .arg(subjectAltNames)
                   .toUtf8());
    // Closing flushes the extensions to disk before openssl reads them.
    file.close();
    // Creates key and signing request, then signs the request; if the first step fails, the second
    // does not run and the result is an empty pair.
    if (!run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
              QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
              QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"),
              request, QStringLiteral("-subj"), QStringLiteral("/CN=") + name})
        || !run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                 QStringLiteral("-CA"), caFile(), QStringLiteral("-CAkey"),
                 m_dir.filePath(QStringLiteral("ca.key")), QStringLiteral("-CAcreateserial"),
                 QStringLiteral("-out"), certificate, QStringLiteral("-days"), QStringLiteral("2"),
                 QStringLiteral("-extfile"), extensions}))
        return {};
    return {certificate, key};
}
