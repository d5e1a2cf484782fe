/*
 * Shares one server process among the tests of a suite and gives each test its own login. SetUp
 * checks that the process runs, then logIn stores address and token in the login context, where
 * connections prepared by aim look them up.
 */
#include "RealServerTest.h"

#include "context/LoginContext.h"
#include "net/ServerLogin.h"
#include "net/TNetConnection.h"

std::unique_ptr<AppServerProcess> RealServerTest::s_server;

void RealServerTest::SetUpTestSuite()
{
    s_server = std::make_unique<AppServerProcess>();
}

void RealServerTest::TearDownTestSuite()
{
    s_server.reset();
}

void RealServerTest::SetUp()
{
    GuiTestFixture::SetUp();
    ASSERT_TRUE(s_server && s_server->isRunning()) << s_server->errorString().toStdString();
    logIn(QStringLiteral("ADMIN"));
}

QString RealServerTest::logIn(const QString &operatorCode)
{
    // Changes a copy and stores it last: if serverLogin throws, the login context keeps its former
    // session and address.
    LoginContext context = loginContext();
    context.operatorCode = operatorCode;
    context.serverHost = s_server->host();
    context.serverPort = s_server->port();
    context.sessionToken =
        serverLogin(s_server->host(), s_server->port(), operatorCode, s_server->demoPassword());
    setLoginContext(context);
    return context.sessionToken;
}

void RealServerTest::aim(TNetConnection &connection, const QString &serverName)
{
    connection.setServerName(serverName);
    // As the screens do: the address comes from the login context at every connect.
    connection.setBeforeConnect([&connection](QObject *) {
        connection.setHost(WebURL());
        connection.setPort(WebPort());
    });
}
