#pragma once

#include "appserver/Log.h"
#include "appserver/LoginThrottle.h"

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Where the server's database lives. There is deliberately no password here: PostgreSQL takes
// it from a libpq password file (passwordFile, PGPASSFILE or ~/.pgpass) or PGPASSWORD, so it
// never sits in a file of ours or a log.
struct DatabaseSettings
{
    QString driver = QStringLiteral("QSQLITE"); // QSQLITE or QPSQL
    QString path; // SQLite file
    // PostgreSQL: one host, or several ("pg1,pg2") of which the one that accepts writes serves.
    QString host;
    int port = 5432; // the first of ports
    QList<int> ports = {5432}; // one for every host, or one for them all
    QString name;
    QString user;
    QString passwordFile; // a libpq password file, owner-only, which the commands read too
    int connectTimeoutSeconds = 10;

    QStringList hosts() const;

    bool isSqlite() const { return driver == QLatin1String("QSQLITE"); }
    // For logs: never carries a secret.
    QString describe() const;
};

struct ServerConfig
{
    QString listenAddress = QStringLiteral("127.0.0.1");
    int port = 8400; // 0: an ephemeral port, printed on stdout
    int threads = 8;
    // Neither --threads nor server/threads given: the server sizes the pool (DatabasePool).
    bool threadsFollowMachine = true;
    int sessionTtlSeconds = 8 * 3600;
    int keepAliveTimeoutSeconds = 5;
    qint64 maxBodyBytes = 8 * 1024 * 1024;
    int passwordIterations = 120000;
    LogLevel logLevel = LogLevel::Info;
    QString instanceName; // several instances on one host: each log line names its own
    DatabaseSettings database;
    bool initDemo = false;
    bool serve = true;
    QString demoPassword; // only for --init-demo; from APPSERVER_DEMO_PASSWORD or demo/password

    // The transport's limits: what one client may hold of the server.
    int ioThreads = 2; // network threads; the database work runs on the `threads` pool
    int headerTimeoutSeconds = 10; // a request's head must be complete within this
    int bodyTimeoutSeconds = 30; // reading a body, writing an answer
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 256; // behind a balancer: above its connection count
    int queueLimit = 256; // requests waiting for a database thread before 503
    int retryAfterSeconds = 2; // told with a 503
    ThrottleSettings throttle; // back-off of /login and /authorize after wrong passwords
    QString tlsCertificate; // PEM chain; with tlsKey the server speaks HTTPS only
    QString tlsKey; // PEM private key file, readable by the server alone
    // The operator groups that may read the release history; empty: who may block and who may
    // authorize releases.
    QStringList historyReaderGroups;
    // Balancers whose X-Forwarded-For names the client (addresses or subnets); none by default.
    QStringList trustedProxies;
    // On SIGTERM: seconds of serving on with /ready at 503, so that a balancer moves away first.
    int drainSeconds = 0;
};

struct ConfigParseResult
{
    enum class Outcome { Run, ShowHelp, Error, ShowVersion };
    Outcome outcome = Outcome::Run;
    QString text; // the help or version text, or the error
    ServerConfig config;
    QStringList warnings; // settings that were read but do nothing, such as misspelt keys
};

inline constexpr int minimumPasswordIterations = 100000;

// Command line over the INI file of --config over the defaults. arguments[0] is the program.
ConfigParseResult parseServerConfig(const QStringList &arguments,
                                    const QProcessEnvironment &environment);
