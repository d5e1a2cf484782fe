/*
 * Runs the real server executable for a test against a database of its own. The constructor does
 * the whole job: it checks what it needs, obtains a database by copying a cached demo template or
 * by filling one in place, then starts the process and reads its port from standard output. A step
 * that fails sets m_error and ends the sequence, so a failed object still exists, with isRunning()
 * false. Templates are shared by the objects of one test program, while the directory, database
 * and process belong to a single object.
 */
#include "AppServerProcess.h"

#include "PostgresInstance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <csignal>
#include <map>

namespace {

// Never one that holds a demo operator's code, which the server refuses as a password.
QString randomPassword()
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const auto holdsACode = [](const QString &password) {
        for (const char *code : {"ADMIN", "PLAN", "SUP"}) {
            if (password.contains(QLatin1String(code), Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
    QString password;
    // A password that holds a code is thrown away whole and drawn again, not patched.
    do {
        password.clear();
        // sizeof counts the terminating NUL, so bounded(57 - 1) yields 0 to 55 and the NUL is
        // never picked.
        for (int i = 0; i < 20; ++i)
            password += QLatin1Char(
                alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    } while (holdsACode(password));
    return password;
}

// Keyed by the instance's directory, so that two PostgreSQL instances never share a template: a
// database can only be copied within its own cluster. SQLite with releases gives "sqlite with
// releases".
QString demoTemplateKey(const PostgresInstance *postgres, bool demoReleases)
{
    return (postgres ? postgres->directory() : QStringLiteral("sqlite"))
        + (demoReleases ? QStringLiteral(" with releases") : QString());
}

} // namespace

// The demo dataset, made once per test program for each database and kind and copied for every
// server: filling it costs about a second, copying it a few milliseconds.
struct AppServerProcess::DemoTemplate
{
    // The password the template was filled with. It is part of the data, so each copy has to be
    // used with it.
    QString password;
    QString location; // the SQLite file, or the PostgreSQL database
};

AppServerProcess::AppServerProcess()
    : AppServerProcess(Options())
{ }

// The password drawn here is provisional: it gives way to the template's when the demo is copied.
// On any early return m_port stays 0 and errorString() tells why.
AppServerProcess::AppServerProcess(const Options &options)
    : m_options(options)
    , m_demoPassword(randomPassword())
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary directory");
        return;
    }
    if (serverBinary().isEmpty() || !QFileInfo(serverBinary()).isExecutable()) {
        m_error = QStringLiteral("APPSERVER_BIN does not name the server executable: \"%1\"")
                      .arg(serverBinary());
        return;
    }
    if (m_options.postgres) {
        if (!m_options.postgres->isRunning()) {
            m_error = QStringLiteral("PostgreSQL is not running: %1")
                          .arg(m_options.postgres->errorString());
            return;
        }
    }
    // A standby replays a copied database only some time after the copy, and libpq tries no
    // other host for a database it does not find: with one, the demo is filled in place.
    const bool copyDemo = m_options.initDemo && !m_options.standby;
    const DemoTemplate *demo = nullptr;
    if (copyDemo) {
        // On nullptr, demoTemplate() has already set m_error.
        demo = demoTemplate();
        if (!demo)
            return;
        // The copied operators carry the template's password; with the one drawn above, logins to
        // the copy would fail.
        m_demoPassword = demo->password;
    }
    // On SQLite without the demo neither branch does anything, and the server is simply given a
    // path where no file has been put.
    if (m_options.postgres) {
        m_databaseName = m_options.postgres->createDatabase(demo ? demo->location : QString());
        if (m_databaseName.isEmpty()) {
            m_error = m_options.postgres->errorString();
            return;
        }
        if (m_options.standby && !waitForStandbyDatabase())
            return;
    } else if (demo && !copyDemoFile(demo->location)) {
        return;
    }
    // Reached only with a standby. The database exists on both hosts by now, so --init-demo can
    // connect through the same host list as the server. It is filled with m_demoPassword, which
    // therefore stays valid.
    if (m_options.initDemo && !copyDemo) {
        const DemoTemplate inPlace {m_demoPassword, m_databaseName};
        if (!fillDemo(inPlace) || (!m_options.demoReleases && !removeDemoReleases(m_databaseName)))
            return;
    }
    // The result is not needed here: a failure shows in isRunning() and errorString().
    startServer();
}

// The server goes first, because PostgreSQL refuses to drop a database that still has sessions.
// m_databaseName is only set when there is an instance, so the pointer needs no check of its own.
// The SQLite file disappears with m_dir.
AppServerProcess::~AppServerProcess()
{
    stop();
    if (!m_databaseName.isEmpty())
        m_options.postgres->dropDatabase(m_databaseName);
}

QString AppServerProcess::serverBinary()
{
    return QProcessEnvironment::systemEnvironment().value(QStringLiteral("APPSERVER_BIN"));
}

QString AppServerProcess::databasePath() const
{
    return m_dir.filePath(QStringLiteral("demo.db"));
}

// The port tells a server that has announced itself from a process that has merely started.
bool AppServerProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running && m_port > 0;
}

QString AppServerProcess::serverLog()
{
    QFile file(m_dir.filePath(QStringLiteral("server.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList AppServerProcess::storedFiles()
{
    // In WAL mode recent commits may be in the -wal file alone, so it is listed beside the
    // database, whether or not it exists at the moment.
    QStringList files = {m_dir.filePath(QStringLiteral("server.log"))};
    if (!m_options.postgres)
        return files + QStringList {databasePath(), databasePath() + QStringLiteral("-wal")};
    // Changed pages may still be in memory only; the checkpoint writes them to the data files
    // before these are listed.
    m_options.postgres->checkpoint();
    return files + m_options.postgres->files();
}

QStringList AppServerProcess::databaseArguments() const
{
    return databaseArguments(m_options.postgres ? m_databaseName : databasePath());
}

// Takes the location as a parameter because a template is filled through it before m_databaseName
// or databasePath() holds anything.
QStringList AppServerProcess::databaseArguments(const QString &location) const
{
    if (!m_options.postgres)
        return {QStringLiteral("--db"), location};
    QString hosts = m_options.postgres->host();
    QString ports = QString::number(m_options.postgres->port());
    // libpq pairs hosts and ports by position, so both lists must grow at the same end: a standby
    // on 6001 and a primary on 6000 give the ports "6001,6000".
    if (m_options.standby) {
        hosts.prepend(m_options.standby->host() + QLatin1Char(','));
        ports.prepend(QString::number(m_options.standby->port()) + QLatin1Char(','));
    }
    return {QStringLiteral("--db-driver"), QStringLiteral("QPSQL"),
            QStringLiteral("--db-host"),   hosts,
            QStringLiteral("--db-port"),   ports,
            QStringLiteral("--db-name"),   location,
            QStringLiteral("--db-user"),   m_options.postgres->user()};
}

QProcessEnvironment AppServerProcess::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (m_options.postgres) {
        // Only the instance's settings: no PGHOST, PGPASSFILE or PGSSLMODE of the caller.
        for (const QString &key : environment.keys()) {
            // keys() returns a list of its own, so removing entries does not disturb the loop.
            if (key.startsWith(QLatin1String("PG")))
                environment.remove(key);
        }
        // Has to follow the loop, which would remove this variable too.
        environment.insert(QStringLiteral("PGPASSWORD"), m_options.postgres->password());
    }
    return environment;
}

// Makes the template on first use and returns the stored one afterwards. Only a completely filled
// template enters the map, so after a failure the next object tries again. The pointer stays valid
// as others are added, since std::map does not move its elements.
const AppServerProcess::DemoTemplate *AppServerProcess::demoTemplate()
{
    static std::map<QString, DemoTemplate> templates;
    const QString key = demoTemplateKey(m_options.postgres, m_options.demoReleases);
    auto found = templates.find(key);
    if (found != templates.end())
        return &found->second;

    DemoTemplate made;
    // The password of the object that happens to come first becomes that of all copies.
    made.password = m_demoPassword;
    if (m_options.postgres) {
        made.location = m_options.postgres->createDatabase();
        if (made.location.isEmpty()) {
            m_error = m_options.postgres->errorString();
            return nullptr;
        }
    } else {
        // Static, because later objects copy from it for as long as the program runs.
        static QTemporaryDir templateDirectory;
        if (!templateDirectory.isValid()) {
            m_error = QStringLiteral("cannot create a temporary directory for the demo database");
            return nullptr;
        }
        // Both kinds may exist in the same directory, hence two names.
        made.location =
            templateDirectory.filePath(m_options.demoReleases ? QStringLiteral("demo-releases.db")
                                                              : QStringLiteral("demo.db"));
    }
    if (!fillDemo(made) || (!m_options.demoReleases && !removeDemoReleases(made.location)))
        return nullptr;
    return &templates.emplace(key, made).first->second;
}

bool AppServerProcess::waitForStandbyDatabase()
{
    // The standby lists first and libpq tries no other host for a database it lacks, so the
    // standby must have replayed the new database before anyone connects.
    const QDeadlineTimer deadline(m_options.startTimeoutMs);
    const QString sql =
        QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(m_databaseName);
    // Asks the standby's own catalogue every 20 ms; the count is 0 until the creation has been
    // replayed. The deadline is looked at after a query, so at least one is made even with a
    // timeout of 0.
    while (m_options.standby->queryAsSuperuser(sql) != QLatin1String("1")) {
        if (deadline.hasExpired()) {
            m_error =
                QStringLiteral("the standby did not replay the database %1").arg(m_databaseName);
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

// Runs the server executable to its end in --init-demo mode. The password travels in the
// environment, not among the arguments.
bool AppServerProcess::fillDemo(const DemoTemplate &demo)
{
    QProcess init;
    QProcessEnvironment environment = this->environment();
    environment.insert(QStringLiteral("APPSERVER_DEMO_PASSWORD"), demo.password);
    init.setProcessEnvironment(environment);
    init.start(serverBinary(),
               QStringList {QStringLiteral("--init-demo")} + databaseArguments(demo.location));
    // waitForFinished() is also false when the program could not be started. The exit code means
    // something only after a normal exit, so that is tested before it.
    if (!init.waitForFinished(m_options.startTimeoutMs) || init.exitStatus() != QProcess::NormalExit
        || init.exitCode() != 0) {
        m_error = QStringLiteral("--init-demo failed: %1")
                      .arg(QString::fromUtf8(init.readAllStandardError()));
        return false;
    }
    return true;
}

bool AppServerProcess::copyDemoFile(const QString &demoFile)
{
    // The main file must be there, so its copy is tried regardless and fails if it is missing. The
    // -wal file is copied only if present; leaving it behind would lose commits not yet moved into
    // the main file.
    for (const QString &suffix : {QString(), QStringLiteral("-wal")}) {
        const QString source = demoFile + suffix;
        if (suffix.isEmpty() || QFileInfo::exists(source)) {
            if (!QFile::copy(source, databasePath() + suffix)) {
                m_error = QStringLiteral("cannot copy the demo database %1").arg(source);
                return false;
            }
        }
    }
    return true;
}

bool AppServerProcess::removeDemoReleases(const QString &location)
{
    // The object's address keeps the connection name apart from that of any other living object.
    const QString name = QStringLiteral("demo-releases-%1").arg(quintptr(this));
    {
        // The block ends the life of the query and the handle before removeDatabase(), which
        // requires that nothing uses the connection any more.
        QSqlDatabase database;
        if (m_options.postgres) {
            database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            database.setHostName(m_options.postgres->host());
            database.setPort(m_options.postgres->port());
            database.setDatabaseName(location);
            database.setUserName(m_options.postgres->user());
            database.setPassword(m_options.postgres->password());
        } else {
            database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            database.setDatabaseName(location);
        }
        if (database.open()) {
            QSqlQuery query(database);
            for (const char *sql : {"DELETE FROM LOGLIBCARD", "DELETE FROM LIBCARDMES"}) {
                if (!query.exec(QLatin1String(sql))) {
                    m_error = QStringLiteral("removing the demo releases failed: %1")
                                  .arg(query.lastError().text());
                    break;
                }
            }
        } else {
            m_error = QStringLiteral("cannot open the demo database: %1")
                          .arg(database.lastError().text());
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Relies on m_error being empty on entry, which holds because the callers get here only after
    // the earlier steps succeeded.
    return m_error.isEmpty();
}

// Serves both the constructor and restart(). It returns once the server has announced its port, or
// sets m_error. On a timeout the process is left running, and stop() ends it later.
bool AppServerProcess::startServer()
{
    // Makes isRunning() false until the new process has reported its own port.
    m_port = 0;
    m_process = std::make_unique<QProcess>();
    // The demo password is only for --init-demo; the serving process does not get it.
    QProcessEnvironment environment = this->environment();
    environment.remove(QStringLiteral("APPSERVER_DEMO_PASSWORD"));
    m_process->setProcessEnvironment(environment);
    // A file, not a pipe: a test that never reads the log must not stall the server on it.
    m_process->setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")),
                                    QIODevice::Append);
    // Port 0 lets the system choose a free one, so servers can run side by side; the real number
    // has to be read from the output below.
    QStringList arguments = {QStringLiteral("--serve"), QStringLiteral("--listen"), host(),
                             QStringLiteral("--port"), QStringLiteral("0")};
    arguments += databaseArguments();
    arguments += m_options.extraServeArguments;
    m_process->start(serverBinary(), arguments);
    if (!m_process->waitForStarted(m_options.startTimeoutMs)) {
        m_error = QStringLiteral("cannot start the server: %1").arg(m_process->errorString());
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("^listening on [^:]+:(\\d+)"));
    QByteArray output;
    const QDeadlineTimer deadline(m_options.startTimeoutMs);
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        // Waits only when no complete line is buffered. The minimum of 1 ms covers a deadline that
        // runs out between the loop's test and this call.
        if (!m_process->canReadLine())
            m_process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        // Lines printed ahead of the announcement are read and dropped.
        while (m_process->canReadLine()) {
            const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
            const QRegularExpressionMatch match = listening.match(line);
            if (match.hasMatch()) {
                m_port = match.captured(1).toInt();
                return true;
            }
        }
    }
    m_error = QStringLiteral("the server did not report its port: %1").arg(serverLog());
    return false;
}

int AppServerProcess::stop(int timeoutMs)
{
    // A process that has already ended gives its own exit code, and one that was never created
    // gives 0.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return m_process ? m_process->exitCode() : 0;
    ::kill(pid_t(m_process->processId()), SIGTERM);
    // A server that dies of the signal instead of handling it counts as a crash, so it falls
    // through to -1 as well; kill() then has nothing left to do.
    if (m_process->waitForFinished(timeoutMs) && m_process->exitStatus() == QProcess::NormalExit) {
        return m_process->exitCode();
    }
    m_process->kill();
    m_process->waitForFinished(timeoutMs);
    return -1;
}

// The database, password and log file are kept, but the system picks a port anew, so port() must
// be read again. The old error is cleared so that it cannot be taken for one of this start.
bool AppServerProcess::restart()
{
    stop();
    m_error.clear();
    return startServer();
}
