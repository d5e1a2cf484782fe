// HTTPS between the host and the real server, with a throwaway certificate authority: the host
// verifies the certificate and its name, and refuses an untrusted or misnamed one clearly.

#include "TestCertificates.h"

#include "AppServerProcess.h"
#include "GuiTestFixture.h"

#include "context/LoginContext.h"
#include "errors/HostError.h"
#include "net/ServerLogin.h"
#include "net/ServerTls.h"
#include "net/TNetConnection.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class TlsTest : public GuiTestFixture
{
protected:
    void TearDown() override
    {
        setServerTls({});
        GuiTestFixture::TearDown();
    }

    // A server on loopback serving HTTPS with the certificate.
    std::unique_ptr<AppServerProcess> serverWith(const TestCertificates::Pair &pair)
    {
        AppServerProcess::Options options;
        options.extraServeArguments = {QStringLiteral("--tls-cert"), pair.certificate,
                                       QStringLiteral("--tls-key"), pair.key};
        auto server = std::make_unique<AppServerProcess>(options);
        EXPECT_TRUE(server->isRunning()) << server->errorString().toStdString();
        return server;
    }

    // Why opening a connection to the server failed; empty when it opened.
    static QString openFailure(const AppServerProcess &server)
    {
        TNetConnection connection;
        connection.setServerName(QStringLiteral("CDP31400.rdmLibCardProd"));
        connection.setHost(server.host());
        connection.setPort(server.port());
        try {
            connection.Open();
        } catch (const EHostError &error) {
            return error.message();
        }
        return QString();
    }

    TestCertificates certificates;
};

TEST_F(TlsTest, aTrustedCertificateForTheAddressServesLoginAndCalls)
{
    ASSERT_TRUE(certificates.isValid()) << certificates.errorString().toStdString();
    const auto server =
        serverWith(certificates.issue(QStringLiteral("good"), QStringLiteral("IP:127.0.0.1")));
    ASSERT_TRUE(server->isRunning());
    setServerTls({true, certificates.caFile()});
    EXPECT_EQ(openFailure(*server), QString());
    const QString token = serverLogin(server->host(), server->port(), QStringLiteral("ADMIN"),
                                      server->demoPassword());
    EXPECT_FALSE(token.isEmpty());

    // Plain HTTP against it gets no answer it could mistake for the server's.
    setServerTls({});
    EXPECT_FALSE(openFailure(*server).isEmpty());
}

TEST_F(TlsTest, anUntrustedOrMisnamedCertificateIsRefusedClearly)
{
    ASSERT_TRUE(certificates.isValid()) << certificates.errorString().toStdString();
    const struct
    {
        const char *name;
        QString altNames;
        bool trustTheAuthority;
    } cases[] = {
        {"untrusted", QStringLiteral("IP:127.0.0.1"), false},
        {"misnamed", QStringLiteral("DNS:other.test,IP:127.0.0.2"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto server = serverWith(certificates.issue(QString::fromLatin1(c.name), c.altNames));
        ASSERT_TRUE(server->isRunning());
        // The system's store does not know the throwaway authority.
        setServerTls({true, c.trustTheAuthority ? certificates.caFile() : QString()});
        const QString message = openFailure(*server);
        EXPECT_TRUE(message.contains(QStringLiteral("certificado do servidor foi recusado")))
            << message.toStdString();
    }
}

} // namespace
