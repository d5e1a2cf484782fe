#pragma once

#include "AppServerProcess.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A free loopback port, for processes whose port must be known before they start.
int freePort();

// A second instance on the database of a first one, on a port of its own that it keeps across
// restarts (the balancer's list names it).
class SecondInstance
{
public:
    // extraArguments: settings besides the first's database, such as the trusted proxies.
    SecondInstance(const AppServerProcess &first, QString logFile,
                   const QStringList &extraArguments = {});
    ~SecondInstance();
    SecondInstance(const SecondInstance &) = delete;
    SecondInstance &operator=(const SecondInstance &) = delete;

    bool start();
    // SIGTERM, then wait: the exit code, or -1 when it had to be killed.
    int stop();
    int port() const { return m_port; }
    qint64 processId() const { return m_process.processId(); }
    // How often its log records a getMesCard of ADMIN.
    int callsLogged() const;

private:
    QStringList m_arguments;
    QString m_logFile;
    QProcess m_process;
    int m_port = 0;
};

// nginx with the committed sample's upstream and server, in a directory of its own.
class Nginx
{
public:
    Nginx(int port, int first, int second);
    ~Nginx();
    Nginx(const Nginx &) = delete;
    Nginx &operator=(const Nginx &) = delete;

    // Waits until nginx answers a ping through to an instance.
    bool ready();
    QString output();
    // nginx's own account of a failed call (which upstream, what it saw).
    QString errorLog() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port;
};
