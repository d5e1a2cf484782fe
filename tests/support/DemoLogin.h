#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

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

// Runs a statement on the demo database through a connection of the test's own (not the host's
// read-only one), binding params in order. A statement that fails fails the test.
QSqlQuery runOnDemoDatabase(const AppServerProcess &server, const QString &sql,
                            const QVariantList &params = {});
// Closes that connection, before the server and its database go away.
void closeDemoDatabase();
