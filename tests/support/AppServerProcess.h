#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class PostgresInstance;

// The real application server for a test: a temporary directory with a demo SQLite database
// ($APPSERVER_BIN --init-demo), then the server on an ephemeral loopback port. The destructor
// stops it with SIGTERM and waits. Check isRunning() (or use start()'s error) before using it.
// With Options::postgres the database is instead a fresh one of that PostgreSQL instance, which
// the server reaches as the instance's role, with the password in PGPASSWORD only.
class AppServerProcess
{
public:
    struct Options
    {
        bool initDemo = true; // fill the demo dataset first
        // Keep the releases the demo dataset comes with; by default a test starts with none.
        bool demoReleases = false;
        QStringList extraServeArguments; // e.g. {"--session-ttl", "60"}
        int startTimeoutMs = 30000;
        PostgresInstance *postgres = nullptr; // must outlive the server; nullptr: SQLite
        // A standby of postgres, named before it among the hosts of the server's database: only
        // the wish for a host that takes writes makes the server use the primary.
        PostgresInstance *standby = nullptr;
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
    QString databasePath() const; // the SQLite file
    PostgresInstance *postgres() const { return m_options.postgres; }
    QString databaseName() const { return m_databaseName; } // on PostgreSQL
    QString demoPassword() const { return m_demoPassword; }
    QString directory() const { return m_dir.path(); }
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    // Everything the server wrote to stderr so far (its log, kept in a file of the directory).
    QString serverLog();
    // The files that hold what the server stored and logged: its log and the SQLite database
    // with its WAL, or the whole PostgreSQL cluster, checkpointed first.
    QStringList storedFiles();

    // SIGTERM, then wait; the exit code (or -1 when it had to be killed).
    int stop(int timeoutMs = 15000);
    // Starts it again on the same database (after stop()).
    bool restart();

    static QString serverBinary();

private:
    struct DemoTemplate;
    const DemoTemplate *demoTemplate();
    bool fillDemo(const DemoTemplate &demo);
    bool waitForStandbyDatabase();
    bool copyDemoFile(const QString &demoFile);
    bool removeDemoReleases(const QString &location);
    bool startServer();
    QStringList databaseArguments() const;
    QStringList databaseArguments(const QString &location) const;
    QProcessEnvironment environment() const;

    Options m_options;
    QTemporaryDir m_dir;
    QString m_demoPassword;
    QString m_databaseName;
    std::unique_ptr<QProcess> m_process;
    QString m_error;
    int m_port = 0;
};
