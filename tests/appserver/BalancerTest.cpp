// Two server instances on one PostgreSQL database behind nginx, with the sample configuration:
// sessions work whichever instance answers, and while one instance is stopped and started again
// the calls go on through the other.

#include "PostgresInstance.h"
#include "ServerBackend.h"
#include "ServerClient.h"
#include "ServerTestFixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <httplib.h>

#include <signal.h>
#include <unistd.h>

#include <memory>

namespace {

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A second instance on the database of the first, on a port of its own that it keeps across
// restarts (the balancer's list names it).
class SecondInstance
{
public:
    SecondInstance(const AppServerProcess &first, QString logFile)
        : m_arguments({QStringLiteral("--serve"), QStringLiteral("--listen"),
                       QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                       QString::number(freePort()), QStringLiteral("--db-driver"),
                       QStringLiteral("QPSQL"), QStringLiteral("--db-host"),
                       first.postgres()->host(), QStringLiteral("--db-port"),
                       QString::number(first.postgres()->port()), QStringLiteral("--db-name"),
                       first.databaseName(), QStringLiteral("--db-user"), first.postgres()->user(),
                       QStringLiteral("--max-connections-per-address"), QStringLiteral("1000")})
        , m_logFile(std::move(logFile))
    {
        m_port = m_arguments[4].toInt();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PGPASSWORD"), first.postgres()->password());
        m_process.setProcessEnvironment(environment);
        m_process.setStandardErrorFile(m_logFile, QIODevice::Append);
    }
    ~SecondInstance() { stop(); }

    bool start()
    {
        m_process.start(AppServerProcess::serverBinary(), m_arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        while (m_process.waitForReadyRead(30000)) {
            if (m_process.readAll().contains("listening on"))
                return true;
        }
        return false;
    }
    int stop()
    {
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
    int port() const { return m_port; }
    int callsLogged() const
    {
        QFile file(m_logFile);
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return int(file.readAll().count("getMesCard by ADMIN"));
    }

private:
    QStringList m_arguments;
    QString m_logFile;
    QProcess m_process;
    int m_port = 0;
};

// nginx as an ordinary user would run it, with the committed sample's upstream and server.
class Nginx
{
public:
    Nginx(int port, int first, int second)
        : m_port(port)
    {
        QFile sample(QStringLiteral(SOURCE_DIR "/packaging/nginx/appserver.conf"));
        if (!sample.open(QIODevice::ReadOnly))
            return;
        QString site = QString::fromUtf8(sample.readAll());
        site.replace(QStringLiteral("127.0.0.1:8401"), QStringLiteral("127.0.0.1:%1").arg(first));
        site.replace(QStringLiteral("127.0.0.1:8402"), QStringLiteral("127.0.0.1:%1").arg(second));
        site.replace(QStringLiteral("127.0.0.1:8400"), QStringLiteral("127.0.0.1:%1").arg(port));
        const QString dir = m_dir.path();
        QFile config(m_dir.filePath(QStringLiteral("nginx.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(
            QStringLiteral("%1daemon off;\nworker_processes 1;\npid %2/nginx.pid;\n"
                           "error_log %2/error.log;\nevents { worker_connections 512; }\n"
                           "http {\naccess_log off;\nclient_body_temp_path %2/body;\n"
                           "proxy_temp_path %2/proxy;\nfastcgi_temp_path %2/fastcgi;\n"
                           "uwsgi_temp_path %2/uwsgi;\nscgi_temp_path %2/scgi;\n%3\n}\n")
                .arg(::getuid() == 0 ? QStringLiteral("user root;\n") : QString(), dir, site)
                .toUtf8());
        config.close();
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/sbin/nginx"),
                        {QStringLiteral("-p"), dir, QStringLiteral("-c"),
                         m_dir.filePath(QStringLiteral("nginx.conf"))});
        m_process.waitForStarted(10000);
    }
    ~Nginx()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGQUIT);
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Waits until nginx answers a ping through to an instance.
    bool ready()
    {
        httplib::Client client("127.0.0.1", m_port);
        for (int i = 0; i < 100 && m_process.state() == QProcess::Running; ++i) {
            if (auto answer = client.Post("/ping", "{}", "application/json");
                answer && answer->status == 200)
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    QString output() { return QString::fromLocal8Bit(m_process.readAll()); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port;
};

class BalancerTest : public ServerTest
{
protected:
    AppServerProcess::Options options() const override
    {
        AppServerProcess::Options options;
        options.extraServeArguments = {QStringLiteral("--max-connections-per-address"),
                                       QStringLiteral("1000")};
        return options;
    }
};

TEST_F(BalancerTest, callsGoOnWhileOneInstanceStopsAndStartsAgain)
{
    ASSERT_NE(server().postgres(), nullptr);
    QTemporaryDir dir;
    SecondInstance second(server(), dir.filePath(QStringLiteral("second.log")));
    ASSERT_TRUE(second.start());
    const int port = freePort();
    Nginx nginx(port, server().port(), second.port());
    ASSERT_TRUE(nginx.ready()) << nginx.output().toStdString();

    httplib::Client balanced("127.0.0.1", port);
    balanced.set_keep_alive(true);
    balanced.set_read_timeout(60, 0);
    const auto post = [&](const std::string &path, const nlohmann::json &body) {
        HttpAnswer answer;
        if (auto result = balanced.Post(path, body.dump(), "application/json")) {
            answer.status = result->status;
            answer.body = nlohmann::json::parse(result->body, nullptr, false);
        }
        return answer;
    };
    const HttpAnswer login = post(
        "/login", {{"operator", "ADMIN"}, {"password", server().demoPassword().toStdString()}});
    ASSERT_EQ(login.status, 200);
    const std::string token = login.body["session"];
    const nlohmann::json months = {{"session", token},
                                   {"object", "CDP31400.rdmLibCardProd"},
                                   {"method", "getMesCard"},
                                   {"args", {"0100", "T", "T"}}};
    const auto callMany = [&](int calls) {
        int failed = 0;
        for (int i = 0; i < calls; ++i) {
            const HttpAnswer answer = post("/call", months);
            // A failure is an answer the caller can tell from success, never a false success.
            if (answer.status != 200) {
                ++failed;
                EXPECT_TRUE(answer.status == 0 || answer.status >= 500) << answer.status;
            } else {
                EXPECT_EQ(answer.body["result"]["array"][0]["int"], 0);
            }
        }
        return failed;
    };

    // The session made on one instance serves on both.
    EXPECT_EQ(callMany(40), 0);
    EXPECT_GT(second.callsLogged(), 0);
    EXPECT_GT(server().serverLog().count(QStringLiteral("getMesCard by ADMIN")), 0);

    EXPECT_EQ(second.stop(), 0);
    EXPECT_LE(callMany(40), 1); // at most the one caught in the stop
    ASSERT_TRUE(second.start());
    const int before = second.callsLogged();
    int failed = 0;
    for (int i = 0; i < 20 && second.callsLogged() == before; ++i) // nginx retries it in 2 s
        failed += callMany(10);
    EXPECT_EQ(failed, 0);
    EXPECT_GT(second.callsLogged(), before) << "the restarted instance got no call";
}

} // namespace
