#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The real application server for a test: a temporary directory with a demo SQLite database
// ($APPSERVER_BIN --init-demo), then the server on an ephemeral loopback port. The destructor
// stops it with SIGTERM and waits. Check isRunning() (or use start()'s error) before using it.
class AppServerProcess
{
public:
    struct Options
    {
        bool initDemo = true; // fill the demo dataset first
        QStringList extraServeArguments; // e.g. {"--session-ttl", "60"}
        int startTimeoutMs = 30000;
    };

    AppServerProcess();
    explicit AppServerProcess(const Options &options);
    ~AppServerProcess();
    AppServerProcess(const AppServerProcess &) = delete;
    AppServerProcess &operator=(const AppServerProcess &) = delete;

    bool isRunning() const;
    // Why the start failed (empty when it did not), with the server's error output.
    QString errorString() const { return m_error; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString databasePath() const;
    QString demoPassword() const { return m_demoPassword; }
    QString directory() const { return m_dir.path(); }
    // Everything the server wrote to stderr so far (its log, kept in a file of the directory).
    QString serverLog();

    // SIGTERM, then wait; the exit code (or -1 when it had to be killed).
    int stop(int timeoutMs = 15000);
    // Starts it again on the same database (after stop()).
    bool restart();

    static QString serverBinary();

private:
    bool initDemo();
    bool startServer();

    Options m_options;
    QTemporaryDir m_dir;
    QString m_demoPassword;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
    int m_port = 0;
};
