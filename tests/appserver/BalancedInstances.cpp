/*
 * Runs the extra processes of the balancer tests: more server instances on the first one's
 * database, and an nginx that spreads calls over two of them. An instance takes its port when
 * constructed and is launched by start(), which returns once the server reports that it listens.
 * nginx gets its configuration and is launched in its constructor, so the instances' ports must be
 * known by then, and ready() tells when calls get through. The destructors end the processes.
 */
#include "BalancedInstances.h"

#include "PostgresInstance.h"

#include <QFile>
#include <QTcpServer>
#include <QThread>

#include <httplib.h>

#include <signal.h>
#include <unistd.h>

// Port 0 lets the system pick. The port is held only until the function returns, when the probe
// closes.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The first server must run on PostgreSQL, since its connection settings are read here without a
// null check; the tests assert that beforehand.
SecondInstance::SecondInstance(const AppServerProcess &first, QString logFile,
                               const QStringList &extraArguments)
    : m_arguments({QStringLiteral("--serve"), QStringLiteral("--listen"),
                   QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                   QString::number(freePort()), QStringLiteral("--db-driver"),
                   QStringLiteral("QPSQL"), QStringLiteral("--db-host"), first.postgres()->host(),
                   QStringLiteral("--db-port"), QString::number(first.postgres()->port()),
                   QStringLiteral("--db-name"), first.databaseName(), QStringLiteral("--db-user"),
                   first.postgres()->user(), QStringLiteral("--max-connections-per-address"),
                   QStringLiteral("1000")})
    , m_logFile(std::move(logFile))
{
    // Index 4 is the value after --port. It is read back because a second call of freePort() would
    // give another port.
    m_port = m_arguments[4].toInt();
    m_arguments += extraArguments;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // libpq takes the password from the environment, which keeps it off the command line.
    environment.insert(QStringLiteral("PGPASSWORD"), first.postgres()->password());
    m_process.setProcessEnvironment(environment);
    // Appending keeps earlier runs' lines across a restart, so callers compare callsLogged()
    // before and after.
    m_process.setStandardErrorFile(m_logFile, QIODevice::Append);
}
SecondInstance::~SecondInstance()
{
    stop();
}

bool SecondInstance::start()
{
    m_process.start(AppServerProcess::serverBinary(), m_arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    // The 30 s apply to each wait for output, not to the whole start. A process that exits ends
    // the loop as well.
    while (m_process.waitForReadyRead(30000)) {
        if (m_process.readAll().contains("listening on"))
            return true;
    }
    return false;
}
int SecondInstance::stop()
{
    // Also covers a second stop(), such as the destructor's after a test has stopped the instance.
    if (m_process.state() == QProcess::NotRunning)
        return m_process.exitCode();
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(15000)) {
        m_process.kill();
        m_process.waitForFinished();
        return -1;
    }
    return m_process.exitCode();
}
int SecondInstance::callsLogged() const
{
    QFile file(m_logFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count("getMesCard by ADMIN"));
}

Nginx::Nginx(int port, int first, int second)
    : m_port(port)
{
    QFile sample(QStringLiteral(SOURCE_DIR "/packaging/nginx/appserver.conf"));
    if (!sample.open(QIODevice::ReadOnly))
        return;
    QString site = QString::fromUtf8(sample.readAll());
    // The replacements rely on the sample naming exactly these three addresses.
    site.replace(QStringLiteral("127.0.0.1:8401"), QStringLiteral("127.0.0.1:%1").arg(first));
    site.replace(QStringLiteral("127.0.0.1:8402"), QStringLiteral("127.0.0.1:%1").arg(second));
    site.replace(QStringLiteral("127.0.0.1:8400"), QStringLiteral("127.0.0.1:%1").arg(port));
    const QString dir = m_dir.path();
    QFile config(m_dir.filePath(QStringLiteral("nginx.conf")));
    if (!config.open(QIODevice::WriteOnly))
        return;
    // With "daemon off" nginx stays our child, so its state and process id are valid. As root the
    // workers must stay root, because the default user cannot enter the owner-only temporary
    // directory.
    config.write(QStringLiteral("%1daemon off;\nworker_processes 1;\npid %2/nginx.pid;\n"
                                "error_log %2/error.log;\nevents { worker_connections 512; }\n"
                                "http {\naccess_log off;\nclient_body_temp_path %2/body;\n"
                                "proxy_temp_path %2/proxy;\nfastcgi_temp_path %2/fastcgi;\n"
                                "uwsgi_temp_path %2/uwsgi;\nscgi_temp_path %2/scgi;\n%3\n}\n")
                     .arg(::getuid() == 0 ? QStringLiteral("user root;\n") : QString(), dir, site)
                     .toUtf8());
    // Flushes the file before nginx reads it.
    config.close();
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("/usr/sbin/nginx"),
                    {QStringLiteral("-p"), dir, QStringLiteral("-c"),
                     m_dir.filePath(QStringLiteral("nginx.conf"))});
    m_process.waitForStarted(10000);
}
Nginx::~Nginx()
{
    // SIGQUIT is nginx's graceful stop.
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process.processId()), SIGQUIT);
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
}
bool Nginx::ready()
{
    httplib::Client client("127.0.0.1", m_port);
    // About 10 s of tries; nothing is tried if nginx was never started.
    for (int i = 0; i < 100 && m_process.state() == QProcess::Running; ++i) {
        if (auto answer = client.Post("/ping", "{}", "application/json");
            answer && answer->status == 200)
            return true;
        QThread::msleep(100);
    }
    return false;
}
QString Nginx::output()
{
    // Reading empties the buffer, so a second call gives only newer output.
    return QString::fromLocal8Bit(m_process.readAll());
}

QString Nginx::errorLog() const
{
    QFile log(m_dir.filePath(QStringLiteral("error.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}
