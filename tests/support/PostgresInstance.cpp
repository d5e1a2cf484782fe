/*
 * Builds a throw-away PostgreSQL cluster, runs its server as a child process and drives it through
 * the command-line tools. Both constructors prepare the directories, fill the data directory
 * (initdb or a base backup), then start the server on a free port until it answers. Every tool and
 * the server itself go through prepareChild(), which sets the environment, the OS user and the tie
 * to the test's life. The tools connect over the socket in runDirectory(), where peer
 * authentication needs no password. Most failures leave their reason in m_error, and isRunning()
 * tells whether the instance can be used.
 */
#include "PostgresInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>
#include <QVersionNumber>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace {

// Bounds the start loops of both constructors. Each round asks for a new port, so a port lost to
// another process costs one round.
constexpr int startAttempts = 5;

// Letters and digits only, so the result can stand between quotes in SQL without escaping. The
// array holds 56 characters and a closing NUL; sizeof gives 57, and bounded(56) yields 0 to 55, so
// the NUL is never picked.
QString randomSecret(int length)
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString secret;
    for (int i = 0; i < length; ++i)
        secret +=
            QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return secret;
}

// A port nobody listens on right now. Another process may take it before the server binds it;
// the start then fails and is retried on another port.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname() then reads back. If any step
    // fails the function returns 0, which startServer() reports as having no port.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// One missing program rules the directory out: an installation with only the client tools has psql
// but no initdb, and could not make a cluster.
bool hasTools(const QString &directory)
{
    for (const char *tool : {"initdb", "postgres", "psql", "pg_isready"}) {
        if (!QFileInfo(QDir(directory).filePath(QLatin1String(tool))).isExecutable())
            return false;
    }
    return true;
}

} // namespace

QString PostgresInstance::binDirectory()
{
    const QString configured = qEnvironmentVariable("POSTGRES_BIN_DIR");
    // A configured directory is final. If it lacks a tool the result is empty, and the other
    // places are not searched.
    if (!configured.isEmpty())
        return hasTools(configured) ? configured : QString();
    // Debian keeps the server's tools out of the PATH, one directory per major version.
    QString best;
    QVersionNumber bestVersion;
    const QDir versions(QStringLiteral("/usr/lib/postgresql"));
    for (const QString &entry : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber version = QVersionNumber::fromString(entry);
        const QString bin = versions.filePath(entry + QStringLiteral("/bin"));
        // Versions are compared as numbers, so 15 beats 9.6 although "9.6" sorts after "15" as
        // text. An entry whose name does not start with a number gives a null version and is
        // skipped, and so is a newer version without its server tools.
        if (!version.isNull() && version > bestVersion && hasTools(bin)) {
            best = bin;
            bestVersion = version;
        }
    }
    if (!best.isEmpty())
        return best;
    const QString initdb = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!initdb.isEmpty() && hasTools(QFileInfo(initdb).absolutePath()))
        return QFileInfo(initdb).absolutePath();
    return QString();
}

PostgresInstance::PostgresInstance()
    : m_binDir(binDirectory())
    , m_password(randomSecret(24))
{
    if (m_binDir.isEmpty()) {
        m_error = QStringLiteral(
            "the PostgreSQL server programs (initdb, postgres, psql, pg_isready) were not found "
            "in $POSTGRES_BIN_DIR, /usr/lib/postgresql/N/bin or the PATH; install the Debian "
            "package postgresql (scripts/install-deps.sh does)");
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary directory for PostgreSQL");
        return;
    }
    // The directories come first: they also settle the OS user and the superuser name that initdb
    // runs with.
    if (!prepareDirectories() || !initializeCluster())
        return;
    // startServer() without a port picks a new one each round. When the server does not become
    // ready, stopServer() drops it, isRunning() turns false and the loop goes on; a server that is
    // ready ends the loop.
    for (int attempt = 0; attempt < startAttempts && !isRunning(); ++attempt) {
        if (startServer() && !waitUntilReady())
            stopServer();
    }
    if (!isRunning())
        return;
    // Without its role the instance is of no use to a test, so the server is stopped and
    // isRunning() alone tells callers whether construction succeeded.
    if (!createRole())
        stopServer();
}

// No role is created here: the base backup brings the primary's roles and their passwords along,
// and a standby would refuse the write. That is why the role and password are copied from the
// primary.
PostgresInstance::PostgresInstance(StandbyOf standby)
    : m_binDir(standby.primary.m_binDir)
    , m_role(standby.primary.m_role)
    , m_password(standby.primary.m_password)
{
    if (!standby.primary.isRunning()) {
        m_error =
            QStringLiteral("the primary is not running: %1").arg(standby.primary.errorString());
        return;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary directory for PostgreSQL");
        return;
    }
    if (!prepareDirectories() || !copyCluster(standby.primary))
        return;
    for (int attempt = 0; attempt < startAttempts && !isRunning(); ++attempt) {
        if (startServer() && !waitUntilReady())
            stopServer();
    }
}

bool PostgresInstance::copyCluster(const PostgresInstance &primary)
{
    // The standby logs in over the primary's socket as the cluster's own OS user (peer), and
    // -R leaves it the settings that make it follow the primary.
    QString output;
    // The target must be empty, as prepareDirectories() leaves it. Streaming the WAL during the
    // copy makes the backup complete in itself, and the fast checkpoint spares the wait for a
    // spread-out one.
    const int code =
        runTool(QStringLiteral("pg_basebackup"),
                {QStringLiteral("--pgdata"), dataDirectory(), QStringLiteral("--host"),
                 primary.runDirectory(), QStringLiteral("--port"), QString::number(primary.port()),
                 QStringLiteral("--username"), primary.m_superuser,
                 QStringLiteral("--write-recovery-conf"), QStringLiteral("--wal-method=stream"),
                 QStringLiteral("--checkpoint=fast"), QStringLiteral("--no-sync")},
                &output);
    if (code != 0) {
        m_error = QStringLiteral("pg_basebackup failed (%1): %2").arg(code).arg(output);
        return false;
    }
    return true;
}

// Unaligned, tuples-only output leaves the bare value, without header, padding or row count.
// ON_ERROR_STOP makes psql exit with an error code when a statement fails; otherwise it would
// carry on and report success.
QString PostgresInstance::queryAsSuperuser(const QString &sql, const QString &database)
{
    QString output;
    const int code =
        runTool(QStringLiteral("psql"),
                {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"),
                 QStringLiteral("--tuples-only"), QStringLiteral("--no-align"),
                 QStringLiteral("--set=ON_ERROR_STOP=1"), QStringLiteral("--host"), runDirectory(),
                 QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--username"),
                 m_superuser, QStringLiteral("--dbname"), database, QStringLiteral("--file=-")},
                &output, sql.toUtf8());
    if (code != 0) {
        m_error = QStringLiteral("query failed (%1): %2").arg(code).arg(output);
        return QString();
    }
    // Null is kept for failure, so a query that succeeds without rows must give an empty string
    // that is not null. Of several lines only the first counts: "a\nb" gives "a".
    return output.isNull() ? QStringLiteral("") : output.section(QLatin1Char('\n'), 0, 0);
}

bool PostgresInstance::requireSynchronousStandby()
{
    // Not on the command line, nor before the base backup: the standby must not inherit it, or
    // once promoted it would wait at every commit for a standby of its own.
    if (!runSql(QStringLiteral("ALTER SYSTEM SET synchronous_standby_names = '*';\n"
                               "SELECT pg_reload_conf();\n"
                               "ALTER ROLE %1 SET synchronous_commit = on;\n")
                    .arg(m_role),
                QStringLiteral("requiring a synchronous standby")))
        return false;
    // The reload takes effect a little later and the standby may still be connecting or catching
    // up, so the state is polled. The role's own setting is needed because the server is started
    // with synchronous_commit=off, which a role setting overrides for new sessions.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (queryAsSuperuser(QStringLiteral("SELECT sync_state FROM pg_stat_replication WHERE "
                                            "sync_state = 'sync';\n"))
            == QLatin1String("sync"))
            return true;
        QThread::msleep(100);
    }
    m_error = QStringLiteral("no synchronous standby within a minute: %1").arg(serverLog());
    return false;
}

bool PostgresInstance::promote()
{
    // pg_promote() itself waits up to 60 seconds and gives "t" once the promotion is done. The
    // loop below then confirms that the server has left recovery and takes writes.
    if (queryAsSuperuser(QStringLiteral("SELECT pg_promote(true, 60);\n")) != QLatin1String("t"))
        return false;
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (queryAsSuperuser(QStringLiteral("SELECT pg_is_in_recovery();\n")) == QLatin1String("f"))
            return true;
        QThread::msleep(100);
    }
    m_error = QStringLiteral("the standby was not promoted within a minute: %1").arg(serverLog());
    return false;
}

// The data directory and m_port stay as they are, so start() can bring the same cluster back,
// which then goes through crash recovery.
void PostgresInstance::crash()
{
    // SIGQUIT: immediate shutdown, nothing written on the way out.
    stopServer(SIGQUIT);
}

PostgresInstance::~PostgresInstance()
{
    // This body runs before the members are destroyed, so the server has stopped before m_dir
    // removes the files under it.
    stopServer();
}

bool PostgresInstance::isRunning() const
{
    // Tells only that the process lives and has a port, not that it accepts connections;
    // waitUntilReady() checks that.
    return m_server && m_server->state() == QProcess::Running && m_port > 0;
}

QString PostgresInstance::dataDirectory() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

QString PostgresInstance::runDirectory() const
{
    return m_dir.filePath(QStringLiteral("run"));
}

QString PostgresInstance::serverLog() const
{
    // The file is opened for appending at each start, so the text covers all starts of this
    // instance, failed attempts included.
    QFile file(QDir(runDirectory()).filePath(QStringLiteral("postgres.log")));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList PostgresInstance::files() const
{
    // Starts at the temporary directory itself, so it covers both the data and the run directory,
    // hidden files included.
    QStringList list;
    QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        list << it.next();
    return list;
}

bool PostgresInstance::prepareDirectories()
{
    m_dropPrivileges = ::geteuid() == 0;
    if (m_dropPrivileges) {
        // The returned record belongs to the C library and may be overwritten by a later call, so
        // the ids are copied out at once.
        const passwd *account = ::getpwnam("postgres");
        if (!account) {
            m_error = QStringLiteral("the test runs as root, and there is no \"postgres\" OS user "
                                     "to run PostgreSQL as (the postgresql package creates it)");
            return false;
        }
        m_uid = account->pw_uid;
        m_gid = account->pw_gid;
        m_superuser = QStringLiteral("postgres");
    } else {
        // The superuser must bear the OS user's name: peer authentication lets a socket connection
        // in only when the two match.
        const passwd *account = ::getpwuid(::geteuid());
        m_superuser = account ? QString::fromLocal8Bit(account->pw_name) : QString();
        if (m_superuser.isEmpty()) {
            m_error = QStringLiteral("the current OS user has no name to run initdb as");
            return false;
        }
    }
    // Mode 0700 matters for the data directory, since postgres refuses to start on one that is
    // open to others. As root, the directories must also change owner, or the postgres user could
    // not write to them.
    for (const QString &path : {dataDirectory(), runDirectory()}) {
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) != 0
            || (m_dropPrivileges && ::chown(native.constData(), m_uid, m_gid) != 0)) {
            m_error = QStringLiteral("cannot create %1 for PostgreSQL").arg(path);
            return false;
        }
    }
    // The cluster's own user must get through the temporary directory, and only through it.
    if (m_dropPrivileges && ::chmod(QFile::encodeName(m_dir.path()).constData(), 0711) != 0) {
        m_error = QStringLiteral("cannot open %1 to the postgres user").arg(m_dir.path());
        return false;
    }
    return true;
}

QProcessEnvironment PostgresInstance::childEnvironment() const
{
    // Nothing of the caller's libpq settings (PGHOST, PGPASSWORD, ...) may reach the tools.
    QProcessEnvironment environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    // PGHOST is dropped by its prefix, while POSTGRES_BIN_DIR begins with "PO" and stays.
    // PGAPPNAME is inserted after the filter, so it survives.
    for (const QString &key : system.keys()) {
        if (!key.startsWith(QLatin1String("PG")))
            environment.insert(key, system.value(key));
    }
    // Programs that look for per-user files through HOME find the throw-away directory instead of
    // the caller's settings.
    environment.insert(QStringLiteral("HOME"), runDirectory());
    environment.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("test-support"));
    return environment;
}

void PostgresInstance::prepareChild(QProcess &process) const
{
    process.setProcessEnvironment(childEnvironment());
    process.setWorkingDirectory(runDirectory());
    // Plain copies for the lambda: it captures these values, not the object, and the child needs
    // nothing but numbers.
    const bool dropPrivileges = m_dropPrivileges;
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    const pid_t parent = ::getpid();
    // Runs in the child between fork and exec: system calls only.
    process.setChildProcessModifier([=] {
        // The order matters: after setuid() the child no longer has the right to change its
        // groups. Any failure ends the child before exec, so that nothing runs as root by mistake.
        if (dropPrivileges
            && (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        // Set after the change of user, which clears it: the server must not outlive the test.
        ::prctl(PR_SET_PDEATHSIG, SIGQUIT);
        // The parent may have died before prctl() took effect, and then no signal would come. A
        // changed parent id shows this, and the child leaves.
        if (::getppid() != parent)
            ::_exit(125);
    });
}

// Returns the tool's exit code, or -1 when it did not start, ran out of time or crashed. The
// timeout applies to starting and to finishing separately. Standard error is merged into the
// output, so messages reach m_error.
int PostgresInstance::runTool(const QString &tool, const QStringList &arguments, QString *output,
                              const QByteArray &input, int timeoutMs) const
{
    QProcess process;
    prepareChild(process);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QDir(m_binDir).filePath(tool), arguments);
    if (!process.waitForStarted(timeoutMs)) {
        if (output)
            *output = process.errorString();
        return -1;
    }
    if (!input.isEmpty())
        process.write(input);
    // The pending input is still written before the channel closes. The end of input is what makes
    // psql finish when it reads its script with --file=-.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(timeoutMs);
    if (output)
        *output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (!finished) {
        // The killed process is waited for, so that it is gone before the QProcess object is
        // destroyed.
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool PostgresInstance::initializeCluster()
{
    QString output;
    // Peer for the socket and SCRAM for TCP is what lets the tools here connect without a password
    // while test clients must give one. With --no-locale, sorting does not depend on the machine's
    // language settings.
    const int code = runTool(
        QStringLiteral("initdb"),
        {QStringLiteral("--pgdata"), dataDirectory(), QStringLiteral("--username"), m_superuser,
         QStringLiteral("--encoding"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
         QStringLiteral("--auth-local=peer"), QStringLiteral("--auth-host=scram-sha-256"),
         QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")},
        &output);
    if (code != 0) {
        m_error = QStringLiteral("initdb failed (%1): %2").arg(code).arg(output);
        return false;
    }
    return true;
}

void PostgresInstance::stop()
{
    stopServer();
}

bool PostgresInstance::start()
{
    // Reusing m_port keeps the connection settings that clients already hold valid across a stop
    // and start.
    return startServer(m_port) && waitUntilReady();
}

bool PostgresInstance::startServer(int port)
{
    // An earlier server must be gone first: two servers cannot share one data directory, and its
    // QProcess is replaced below.
    stopServer();
    m_port = port > 0 ? port : freeLoopbackPort();
    if (m_port <= 0) {
        m_error = QStringLiteral("no free loopback port for PostgreSQL");
        return false;
    }
    m_server = std::make_unique<QProcess>();
    prepareChild(*m_server);
    m_server->setStandardOutputFile(QProcess::nullDevice());
    m_server->setStandardErrorFile(QDir(runDirectory()).filePath(QStringLiteral("postgres.log")),
                                   QIODevice::Append);
    // Throw-away data: durability is traded for speed. No statement text is ever logged, so that
    // a failed CREATE ROLE cannot put the role's password in the log.
    const QStringList settings = {
        QStringLiteral("listen_addresses=127.0.0.1"),
        QStringLiteral("port=%1").arg(m_port),
        QStringLiteral("unix_socket_directories=%1").arg(runDirectory()),
        QStringLiteral("unix_socket_permissions=0700"),
        QStringLiteral("max_connections=200"),
        QStringLiteral("fsync=off"),
        QStringLiteral("synchronous_commit=off"),
        QStringLiteral("full_page_writes=off"),
        QStringLiteral("log_statement=none"),
        QStringLiteral("log_min_error_statement=panic"),
        QStringLiteral("password_encryption=scram-sha-256"),
    };
    // Settings given with -c win over the configuration files, so a standby gets its own port and
    // socket directory even though its files were copied from the primary.
    QStringList arguments = {QStringLiteral("-D"), dataDirectory()};
    for (const QString &setting : settings)
        arguments << QStringLiteral("-c") << setting;
    m_server->start(QDir(m_binDir).filePath(QStringLiteral("postgres")), arguments);
    if (!m_server->waitForStarted(30000)) {
        m_error = QStringLiteral("cannot start postgres: %1").arg(m_server->errorString());
        // A zero port makes isRunning() false, and a later start picks a new port instead of
        // trying this one again.
        m_port = 0;
        return false;
    }
    return true;
}

bool PostgresInstance::waitUntilReady()
{
    const QDeadlineTimer deadline(60000);
    QString output;
    while (!deadline.hasExpired()) {
        if (m_server->state() != QProcess::Running) {
            m_error = QStringLiteral("postgres exited at start-up: %1").arg(serverLog());
            return false;
        }
        // pg_isready exits with 0 only when the server accepts connections; while it is still
        // starting up the code differs and the loop tries again. It needs no login, so it works
        // before the role exists.
        if (runTool(QStringLiteral("pg_isready"),
                    {QStringLiteral("--host"), runDirectory(), QStringLiteral("--port"),
                     QString::number(m_port), QStringLiteral("--quiet")},
                    &output)
            == 0)
            return true;
        QThread::msleep(100);
    }
    m_error =
        QStringLiteral("postgres did not accept connections within a minute: %1").arg(serverLog());
    return false;
}

// The SQL goes in through standard input and may hold several statements; ON_ERROR_STOP ends the
// run at the first that fails, and what earlier statements committed stays. The purpose only names
// the step in the error text.
bool PostgresInstance::runSql(const QString &sql, const QString &purpose, const QString &database)
{
    QString output;
    const int code =
        runTool(QStringLiteral("psql"),
                {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"),
                 QStringLiteral("--set=ON_ERROR_STOP=1"), QStringLiteral("--host"), runDirectory(),
                 QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--username"),
                 m_superuser, QStringLiteral("--dbname"), database, QStringLiteral("--file=-")},
                &output, sql.toUtf8());
    if (code != 0) {
        // psql may echo the statement; the password never leaves this object.
        output.replace(m_password, QStringLiteral("********"));
        m_error = QStringLiteral("%1 failed (%2): %3").arg(purpose).arg(code).arg(output);
        return false;
    }
    return true;
}

bool PostgresInstance::createRole()
{
    // Through psql's standard input, not its command line: the password is secret.
    return runSql(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2';\n").arg(m_role, m_password),
                  QStringLiteral("creating the role %1").arg(m_role));
}

QString PostgresInstance::createDatabase(const QString &templateName)
{
    if (!isRunning())
        return QString();
    // The counter moves on even when the creation fails, so an instance never tries a name twice:
    // appserver_1, then appserver_2.
    const QString name = QStringLiteral("appserver_%1").arg(m_nextDatabase++);
    // template0 is the untouched template and the one that allows a chosen encoding whatever the
    // cluster's default. When another template is named, nobody may be connected to it, or
    // PostgreSQL refuses to copy it.
    const QString source = templateName.isEmpty() ? QStringLiteral("template0") : templateName;
    if (!runSql(QStringLiteral("CREATE DATABASE %1 OWNER %2 TEMPLATE %3 ENCODING 'UTF8';\n")
                    .arg(name, m_role, source),
                QStringLiteral("creating the database %1").arg(name)))
        return QString();
    return name;
}

bool PostgresInstance::dropDatabase(const QString &name)
{
    // FORCE ends sessions still open on the database, which would otherwise block the drop. A name
    // that does not exist counts as success. The name goes into the SQL unquoted, so it must be a
    // plain identifier, as createDatabase() makes.
    return isRunning()
        && runSql(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);\n").arg(name),
                  QStringLiteral("dropping the database %1").arg(name));
}

bool PostgresInstance::executeAsSuperuser(const QString &sql, const QString &database)
{
    return isRunning() && runSql(sql, QStringLiteral("a statement as superuser"), database);
}

int PostgresInstance::runScript(const QString &script, const QMap<QString, QString> &environment,
                                QString *output, int timeoutMs) const
{
    QProcess process;
    prepareChild(process);
    // prepareChild() has set the user, the working directory and a basic environment; this fuller
    // environment replaces the latter before the start.
    QProcessEnvironment variables = childEnvironment();
    variables.insert(QStringLiteral("PGHOST"), runDirectory());
    variables.insert(QStringLiteral("PGPORT"), QString::number(m_port));
    variables.insert(QStringLiteral("PATH"),
                     m_binDir + QLatin1Char(':') + variables.value(QStringLiteral("PATH")));
    // The caller's variables go in last, so they can replace any of the above, PGHOST and PATH
    // included.
    for (auto it = environment.begin(); it != environment.end(); ++it)
        variables.insert(it.key(), it.value());
    process.setProcessEnvironment(variables);
    process.setProcessChannelMode(QProcess::MergedChannels);
    // With these options the script ends at the first failing command, at an unset variable, or
    // when any stage of a pipeline fails, so a later success cannot hide an earlier error.
    process.start(
        QStringLiteral("/bin/bash"),
        {QStringLiteral("-euo"), QStringLiteral("pipefail"), QStringLiteral("-c"), script});
    const bool finished = process.waitForStarted(timeoutMs) && process.waitForFinished(timeoutMs);
    // Read before the kill below, so a script that ran out of time still hands over what it had
    // printed. Unlike in runTool(), the text is not trimmed.
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool PostgresInstance::checkpoint()
{
    return isRunning() && runSql(QStringLiteral("CHECKPOINT;\n"), QStringLiteral("CHECKPOINT"));
}

void PostgresInstance::stopServer(int signal)
{
    // Makes a repeated stop harmless: the destructor may run after stop() or crash(), or when no
    // server was ever started.
    if (!m_server)
        return;
    if (m_server->state() != QProcess::NotRunning) {
        // SIGINT: fast shutdown, which ends the sessions still open.
        ::kill(pid_t(m_server->processId()), signal);
        // Each step is harsher than the one before: 30 seconds for the given signal, 10 for
        // SIGQUIT, then SIGKILL and up to 10 more. SIGKILL comes last because the main process
        // then cannot tell its own children to leave.
        if (!m_server->waitForFinished(30000)) {
            ::kill(pid_t(m_server->processId()), SIGQUIT);
            if (!m_server->waitForFinished(10000)) {
                m_server->kill();
                m_server->waitForFinished(10000);
            }
        }
    }
    // m_port is deliberately not cleared here, since start() needs it; without m_server,
    // isRunning() is false anyway.
    m_server.reset();
}
