#include "DemoLogin.h"

#include "AppServerProcess.h"

#include "context/HostSettings.h"
#include "context/LoginContext.h"
#include "data/dtmDBGeral.h"
#include "net/ServerLogin.h"

void useDemoDatabase(const AppServerProcess &server)
{
    HostSettings::instance().setDatabasePath(server.databasePath());
    dtmDBGeral::reset();
}

void logInToDemo(const AppServerProcess &server, const DemoLogin &login)
{
    LoginContext context;
    context.operatorCode = login.operatorCode;
    context.branchCode = login.branchCode;
    context.branchName = login.branchName;
    context.branchMode = login.branchMode;
    context.serverHost = server.host();
    context.serverPort = server.port();
    context.sessionToken =
        serverLogin(server.host(), server.port(), login.operatorCode, server.demoPassword());
    setLoginContext(context);
}
