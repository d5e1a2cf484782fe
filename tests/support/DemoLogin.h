#pragma once

#include <QString>

class AppServerProcess;

// Points the host at a running demo server as a logged-in shell would: its database file becomes
// the local database, and the operator logs in at the server, at the central (branch "0100") or,
// with branchMode, at the given branch.
struct DemoLogin
{
    QString operatorCode = QStringLiteral("ADMIN");
    QString branchCode = QStringLiteral("0100");
    QString branchName = QStringLiteral("CENTRAL NORTE");
    bool branchMode = false;
};

void useDemoDatabase(const AppServerProcess &server);
void logInToDemo(const AppServerProcess &server, const DemoLogin &login = DemoLogin());
