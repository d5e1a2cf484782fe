#pragma once

#include "AppServerProcess.h"
#include "GuiTestFixture.h"

#include <QString>

#include <memory>

class TNetConnection;

// Tests against the real application server: one server (with the demo database) per test
// suite, and each test logged in as ADMIN with the session in the login context.
class RealServerTest : public GuiTestFixture
{
public:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

protected:
    void SetUp() override;

    static AppServerProcess &server() { return *s_server; }
    // Logs in and puts the session into the login context.
    static QString logIn(const QString &operatorCode);
    // Points a connection at the server and the object.
    static void aim(TNetConnection &connection, const QString &serverName);

private:
    static std::unique_ptr<AppServerProcess> s_server;
};
