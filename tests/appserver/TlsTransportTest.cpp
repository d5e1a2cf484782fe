// The server over TLS, with a certificate made for the test and the openssl client: TLS 1.2
// offers only suites with forward secrecy, the transport's limits hold inside TLS as outside,
// and a private key that other users may read is named in a warning.

#include "ServerTestFixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

namespace {

// Runs the server with a certificate made for the test and talks to it through the openssl
// command, whose printed output is the evidence in each test. The fixture's constructor makes the
// key and certificate, options() puts their paths on the server's command line, and SetUp starts
// the rest only if they were made. tlsClient carries out one exchange and returns what was
// printed; an exit code of -1 means that the client did not start, was killed or did not end
// normally.
struct TlsExchange
{
    int exitCode = -1;
    QString output;
};

// openssl s_client against the server: the options, then input sent after the handshake.
TlsExchange tlsClient(int port, const QStringList &options, const QByteArray &input = {})
{
    QProcess client;
    // Handshake details and errors may go to either stream, so both are collected into one text to
    // search.
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral("openssl"),
                 QStringList {QStringLiteral("s_client"), QStringLiteral("-connect"),
                              QStringLiteral("127.0.0.1:%1").arg(port)}
                     + options);
    TlsExchange exchange;
    // The exchange is returned as it was initialised, with empty output, so the callers' searches
    // find nothing.
    if (!client.waitForStarted(10000))
        return exchange;
    client.write(input);
    // End of input makes s_client leave once the handshake is done, unless it is given -ign_eof. A
    // caller that wants to read an answer has to pass that option.
    client.closeWriteChannel();
    // A client that hangs is killed and then waited for, so that it does not outlive the exchange;
    // what it printed so far is still returned.
    if (!client.waitForFinished(30000)) {
        client.kill();
        client.waitForFinished();
    }
    exchange.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    exchange.output = QString::fromLocal8Bit(client.readAll());
    return exchange;
}

class TlsTransportTest : public ServerTest
{
protected:
    // The files are made here because options() names them on the command line, so they must exist
    // before the server starts. A fatal assertion cannot be used in a constructor, so a failure is
    // kept in m_made for SetUp.
    TlsTransportTest()
    {
        QProcess make;
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                    QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                    keyPath(), QStringLiteral("-out"), certPath(), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")});
        make.waitForFinished(60000);
        // Empty after exit code 0; otherwise it holds what openssl printed, to be shown as the
        // reason.
        m_made = make.exitCode() == 0 ? QString() : QString::fromLocal8Bit(make.readAll());
        // As a careless administrator leaves it.
        QFile::setPermissions(keyPath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }

    void SetUp() override
    {
        // Comes before the base class's SetUp, so that a missing certificate is reported as such
        // and not as a server that fails to start.
        ASSERT_TRUE(m_made.isEmpty()) << m_made.toStdString();
        ServerTest::SetUp();
    }

    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        options.extraServeArguments = {QStringLiteral("--tls-cert"), certPath(),
                                       QStringLiteral("--tls-key"), keyPath()};
        return options;
    }

    QString certPath() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString keyPath() const { return m_dir.filePath(QStringLiteral("key.pem")); }

private:
    // Holds the key and certificate and removes them with the fixture.
    QTemporaryDir m_dir;
    QString m_made;
};

TEST_F(TlsTransportTest, offersOnlyForwardSecretSuitesOnTls12)
{
    struct Case
    {
        const char *cipher;
        bool accepted;
    };
    // In the refused suites the session key would be sent under the certificate's key; the ECDHE
    // suites agree on a fresh one for each connection.
    const Case cases[] = {
        {"AES256-GCM-SHA384", false}, // static RSA key exchange
        {"AES128-SHA256", false},
        {"ECDHE-RSA-AES256-GCM-SHA384", true},
        {"ECDHE-RSA-CHACHA20-POLY1305", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cipher);
        // -tls1_2 is needed because -cipher has no say over the suites of TLS 1.3, which the two
        // sides would otherwise agree on.
        const TlsExchange exchange = tlsClient(
            server().port(),
            {QStringLiteral("-tls1_2"), QStringLiteral("-cipher"), QString::fromLatin1(c.cipher)});
        // The words "Cipher is" belong to the search: AES256-GCM-SHA384 alone is also the tail of
        // ECDHE-RSA-AES256-GCM-SHA384. Without an agreement s_client names no suite there.
        const bool agreed =
            exchange.output.contains(QStringLiteral("Cipher is %1").arg(QLatin1String(c.cipher)));
        EXPECT_EQ(agreed, c.accepted) << exchange.output.toStdString();
    }
    const TlsExchange modern = tlsClient(server().port(), {QStringLiteral("-tls1_3")});
    EXPECT_TRUE(modern.output.contains(QStringLiteral("TLSv1.3"))) << modern.output.toStdString();
}

TEST_F(TlsTransportTest, refusesAnOverLongTrailerFieldAndServesOn)
{
    // A complete chunked body of two bytes, then, after the last chunk, a trailer field with a
    // value of 65535 characters.
    const QByteArray request = "POST /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: "
                               "chunked\r\n\r\n2\r\n{}\r\n0\r\nX: "
        + QByteArray(65535, 'a') + "\r\n\r\n";
    // -ign_eof keeps the client reading after its input has ended, so that the answer is seen;
    // -quiet leaves out the session details.
    const TlsExchange refused =
        tlsClient(server().port(), {QStringLiteral("-quiet"), QStringLiteral("-ign_eof")}, request);
    EXPECT_TRUE(refused.output.contains(QStringLiteral("HTTP/1.1 431")))
        << refused.output.left(2000).toStdString();
    // A new connection shows that the server survived the refusal. Connection: close is needed
    // here: the client ignores the end of its own input and would otherwise wait for the server to
    // hang up.
    const TlsExchange ping =
        tlsClient(server().port(), {QStringLiteral("-quiet"), QStringLiteral("-ign_eof")},
                  "POST /ping HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Length: "
                  "2\r\n\r\n{}");
    EXPECT_TRUE(ping.output.contains(QStringLiteral("HTTP/1.1 200"))) << ping.output.toStdString();
}

TEST_F(TlsTransportTest, warnsOfAKeyThatOtherUsersMayRead)
{
    // The constructor gave the key read and write for its owner and read for group and others,
    // which is mode 0644.
    const QString log = server().serverLog();
    EXPECT_TRUE(log.contains(
        QStringLiteral("TLS key %1 is open to other users (mode 0644)").arg(keyPath())))
        << log.toStdString();

    // The same key, readable by its owner alone: no warning.
    QTemporaryDir dir;
    const QString own = dir.filePath(QStringLiteral("key.pem"));
    ASSERT_TRUE(QFile::copy(keyPath(), own));
    // QFile::copy takes the permissions along, so the copy starts out as open as the original and
    // has to be narrowed before the server sees it.
    QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose a free port, so this server can run beside the fixture's.
    second.start(AppServerProcess::serverBinary(),
                 {QStringLiteral("--listen"), server().host(), QStringLiteral("--port"),
                  QStringLiteral("0"), QStringLiteral("--db"), server().databasePath(),
                  QStringLiteral("--tls-cert"), certPath(), QStringLiteral("--tls-key"), own});
    ASSERT_TRUE(second.waitForStarted(10000));
    QString output;
    // At most 100 waits of 100 ms, about ten seconds, ended early once the server reports that it
    // listens.
    for (int i = 0; i < 100 && !output.contains(QStringLiteral("listening on")); ++i) {
        second.waitForReadyRead(100);
        output += QString::fromLocal8Bit(second.readAll());
    }
    second.terminate();
    second.waitForFinished(15000);
    // Picks up what was printed between the last wait and the exit, so a late warning is not
    // missed.
    output += QString::fromLocal8Bit(second.readAll());
    // Without this check a server that failed early would pass the next one simply by printing
    // little.
    EXPECT_TRUE(output.contains(QStringLiteral("listening on"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("open to other users"))) << output.toStdString();
}

} // namespace
