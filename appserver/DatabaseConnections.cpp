#include "appserver/DatabaseConnections.h"

#include "appserver/Log.h"
#include "appserver/PrivateFiles.h"
#include "appserver/SqlExecution.h"

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <map>
#include <sstream>
#include <thread>

namespace {

std::atomic<quint64> g_nextId {1};

// Removes this thread's connections when the thread ends.
struct ThreadConnectionNames
{
    std::map<quint64, QString> names;
    ~ThreadConnectionNames()
    {
        for (const auto &entry : names) {
            {
                QSqlDatabase database = QSqlDatabase::database(entry.second, false);
                database.close();
            }
            QSqlDatabase::removeDatabase(entry.second);
        }
    }
};

thread_local ThreadConnectionNames t_connections;

// A value of libpq's connection string. Qt turns every ';' of the options into a space, so the
// settings refuse it before it gets here.
QString quotedOption(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

QString postgresOptions(const DatabaseSettings &settings)
{
    // Of several hosts only the one that accepts writes serves: after a standby is promoted the
    // next connection finds it, and a standby is never written to.
    QStringList options = {
        QStringLiteral("target_session_attrs=read-write"),
        QStringLiteral("connect_timeout=%1").arg(settings.connectTimeoutSeconds)};
    if (settings.ports.size() > 1) {
        QStringList ports;
        for (const int port : settings.ports)
            ports << QString::number(port);
        options << QStringLiteral("port=%1").arg(quotedOption(ports.join(QLatin1Char(','))));
    }
    if (!settings.passwordFile.isEmpty())
        options << QStringLiteral("passfile=%1").arg(quotedOption(settings.passwordFile));
    return options.join(QLatin1Char(';'));
}

DatabaseConnections::DatabaseConnections(DatabaseSettings settings)
    : m_settings(std::move(settings))
    , m_id(g_nextId++)
{ }

DatabaseConnections::~DatabaseConnections()
{
    // The owner's thread may hold one; worker threads have ended before this runs.
    const auto found = t_connections.names.find(m_id);
    if (found == t_connections.names.end())
        return;
    const QString name = found->second;
    t_connections.names.erase(found);
    {
        QSqlDatabase database = QSqlDatabase::database(name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QSqlDatabase DatabaseConnections::forCurrentThread()
{
    const auto found = t_connections.names.find(m_id);
    if (found != t_connections.names.end()) {
        QSqlDatabase database = QSqlDatabase::database(found->second, false);
        if (database.isOpen() && isAlive(database))
            return database;
        // A connection that broke (the database server restarted, the network dropped) still
        // reads as open; it is reopened once, before any transaction of the request starts.
        database.close();
        if (!database.open())
            throw DatabaseError(QStringLiteral("conexão com %1").arg(m_settings.describe()),
                                database.lastError().text());
        Log::info(QStringLiteral("reopened database connection %1").arg(found->second));
        return database;
    }
    std::ostringstream thread;
    thread << std::this_thread::get_id();
    const QString name = QStringLiteral("appserver-%1-thread-%2")
                             .arg(m_id)
                             .arg(QString::fromStdString(thread.str()));
    QSqlDatabase database = open(name);
    t_connections.names.emplace(m_id, name);
    return database;
}

bool DatabaseConnections::isAlive(const QSqlDatabase &database) const
{
    // An SQLite file has no connection to lose.
    if (m_settings.isSqlite())
        return true;
    QSqlQuery query(database);
    return query.exec(QStringLiteral("SELECT 1")) && query.next();
}

void DatabaseConnections::checkReady()
{
    const QSqlDatabase database = forCurrentThread();
    QSqlQuery query = runQuery(database, QStringLiteral("SELECT COUNT(*) FROM SCHEMAVERSAO"), {},
                               QStringLiteral("verificação do banco de dados"));
    if (!query.next() || query.value(0).toInt() < 1)
        throw DatabaseError(QStringLiteral("verificação do banco de dados"),
                            QStringLiteral("no schema version recorded"));
}

QSqlDatabase DatabaseConnections::open(const QString &name) const
{
    QSqlDatabase database = QSqlDatabase::addDatabase(m_settings.driver, name);
    if (m_settings.isSqlite()) {
        QString error;
        if (!PrivateFiles::createDatabaseFile(m_settings.path, &error)) {
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            throw DatabaseError(QStringLiteral("criação de %1").arg(m_settings.describe()), error);
        }
        database.setDatabaseName(m_settings.path);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        database.setHostName(m_settings.host);
        database.setDatabaseName(m_settings.name);
        database.setUserName(m_settings.user);
        database.setConnectOptions(postgresOptions(m_settings));
        if (m_settings.ports.size() <= 1)
            database.setPort(m_settings.port);
    }
    if (!database.open()) {
        const QString text = database.lastError().text();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DatabaseError(QStringLiteral("conexão com %1").arg(m_settings.describe()), text);
    }
    if (m_settings.isSqlite()) {
        // WAL lets readers run beside the one writer; NORMAL is durable enough with WAL.
        runStatement(database, QStringLiteral("PRAGMA journal_mode=WAL"),
                     QStringLiteral("modo WAL"));
        runStatement(database, QStringLiteral("PRAGMA synchronous=NORMAL"),
                     QStringLiteral("sincronização"));
        runStatement(database, QStringLiteral("PRAGMA foreign_keys=ON"),
                     QStringLiteral("chaves estrangeiras"));
    }
    Log::debug(QStringLiteral("opened database connection %1").arg(name));
    return database;
}
