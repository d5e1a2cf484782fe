#pragma once

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <csignal>

#include <memory>

// A private, throw-away PostgreSQL server: a cluster made by initdb in a temporary directory, the
// server listening on 127.0.0.1 only, on a free port, with its socket in that directory, and one
// login role with a random password that owns the databases made with createDatabase(). Local
// connections use peer authentication (only the cluster's own OS user gets in), TCP ones a SCRAM
// password. When the test runs as root the cluster runs as the "postgres" OS user, since
// PostgreSQL refuses to run as root. The destructor stops the server and removes the directory;
// a test program that dies takes the server with it.
class PostgresInstance
{
public:
    // A streaming standby of a running primary: a base backup of its cluster, on a port and in
    // a directory of its own, read-only until promote(). It shares the primary's role.
    struct StandbyOf
    {
        const PostgresInstance &primary;
    };

    PostgresInstance();
    explicit PostgresInstance(StandbyOf standby);
    ~PostgresInstance();
    PostgresInstance(const PostgresInstance &) = delete;
    PostgresInstance &operator=(const PostgresInstance &) = delete;

    bool isRunning() const;
    // Why the start (or the last database operation) failed, with the tool's output.
    QString errorString() const { return m_error; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString user() const { return m_role; }
    // The role's password: for PGPASSWORD in a child's environment or a connection's
    // setPassword(), never for a command line or a log.
    QString password() const { return m_password; }
    QString directory() const { return m_dir.path(); }
    // A folder that the cluster's OS user owns, for files its tools write (dumps).
    QString scratchDirectory() const { return runDirectory(); }

    // A new database owned by user(), empty or a copy of templateName; empty (see errorString())
    // on failure.
    QString createDatabase(const QString &templateName = QString());
    bool dropDatabase(const QString &name);
    // Stops the server, as a crash or an administrator would, and starts it again on the same
    // cluster and port: for tests of what clients do while it is away.
    void stop();
    bool start();

    // Runs SQL as the cluster's superuser in a database, for what a test sets up beyond the
    // role's rights; false (see errorString()) when it fails.
    bool executeAsSuperuser(const QString &sql,
                            const QString &database = QStringLiteral("postgres"));
    // Runs a bash script as the cluster's OS user, with PGHOST and PGPORT naming this server and
    // its tools first on the PATH, as an administrator runs the steps of a guide after
    // "sudo -iu postgres". The exit code (-1 when it did not finish) and the output.
    int runScript(const QString &script, const QMap<QString, QString> &environment, QString *output,
                  int timeoutMs = 120000) const;

    // On a primary: every commit from now on waits until a standby has it, and this waits until
    // one streams synchronously. False (see errorString()) when none does within a minute.
    bool requireSynchronousStandby();
    // On a standby: it becomes a primary that takes writes. False when it did not within a
    // minute.
    bool promote();
    // Stops the server at once, without a checkpoint, as a crash of its machine would.
    void crash();
    // The first value the superuser's query gives, as text; a null string on failure.
    QString queryAsSuperuser(const QString &sql,
                             const QString &database = QStringLiteral("postgres"));

    // Writes every dirty page, so that the cluster's files hold all that was committed.
    bool checkpoint();
    // Every file of the cluster and of the server's log.
    QStringList files() const;
    QString serverLog() const;

    // The directory holding initdb, postgres and psql ($POSTGRES_BIN_DIR, the newest
    // /usr/lib/postgresql/N/bin, or the PATH); empty when they are not installed.
    static QString binDirectory();

private:
    bool prepareDirectories();
    bool copyCluster(const PostgresInstance &primary);
    bool initializeCluster();
    bool startServer(int port = 0);
    bool waitUntilReady();
    bool createRole();
    // Runs a tool of the cluster as its OS user; the exit code (-1 when it did not finish).
    int runTool(const QString &tool, const QStringList &arguments, QString *output,
                const QByteArray &input = QByteArray(), int timeoutMs = 60000) const;
    bool runSql(const QString &sql, const QString &purpose,
                const QString &database = QStringLiteral("postgres"));
    void prepareChild(QProcess &process) const;
    QProcessEnvironment childEnvironment() const;
    QString dataDirectory() const;
    QString runDirectory() const;
    void stopServer(int signal = SIGINT);

    QTemporaryDir m_dir;
    QString m_binDir;
    QString m_error;
    QString m_superuser;
    QString m_role = QStringLiteral("appserver_test");
    QString m_password;
    std::unique_ptr<QProcess> m_server;
    int m_port = 0;
    int m_nextDatabase = 1;
    bool m_dropPrivileges = false;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
};
