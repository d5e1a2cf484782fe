// The private PostgreSQL instance the server tests run on: reachable by its role only with the
// role's password, on the loopback only, keeping no password in the clear, and gone without a
// trace when destroyed.

#include "PostgresInstance.h"
#include "ServerBackend.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Opens a connection as the instance's role; the error text when it is refused.
class RoleConnection
{
public:
    // Qt keeps connections in a global table by name, and adding a name again replaces the earlier
    // connection. The counter gives each object its own name, starting with instance-test-1.
    RoleConnection(const PostgresInstance &instance, const QString &database,
                   const std::optional<QString> &password)
        : m_name(QStringLiteral("instance-test-%1").arg(++s_next))
    {
        QSqlDatabase connection = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        connection.setHostName(instance.host());
        connection.setPort(instance.port());
        connection.setDatabaseName(database);
        connection.setUserName(instance.user());
        // With nullopt no password is set at all, which is a different case from a wrong one.
        if (password)
            connection.setPassword(*password);
        // A refusal is stored, not reported as a failure, since some tests expect it. The error
        // text is copied here because the local handle ends with the constructor.
        m_open = connection.open();
        m_error = connection.lastError().text();
    }
    ~RoleConnection()
    {
        {
            // The inner scope destroys the handle before removeDatabase, which requires that no
            // handle to the connection is left. The false argument keeps Qt from opening a refused
            // connection again just to close it.
            QSqlDatabase connection = QSqlDatabase::database(m_name, false);
            connection.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // A copy would share the connection name, and the first destructor to run would remove the
    // connection under the other object.
    RoleConnection(const RoleConnection &) = delete;
    RoleConnection &operator=(const RoleConnection &) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    // Gives the first column of the first row as text, or an empty string when there is no row. A
    // failed statement also fails the test.
    QString scalar(const QString &sql) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        EXPECT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        return query.next() ? query.value(0).toString() : QString();
    }

private:
    static inline int s_next = 0;
    QString m_name;
    bool m_open = false;
    QString m_error;
};

// The tests share one server instance, but each gets a fresh database, made before the test body
// and dropped after it.
class PostgresInstanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_instance = serverTestPostgres();
        ASSERT_NE(m_instance, nullptr);
        ASSERT_TRUE(m_instance->isRunning()) << m_instance->errorString().toStdString();
        m_database = m_instance->createDatabase();
        ASSERT_FALSE(m_database.isEmpty()) << m_instance->errorString().toStdString();
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp stopped at an assertion, so there may be no database to
        // drop. Connections made in a test body are closed by then; PostgreSQL refuses to drop a
        // database that is in use.
        if (!m_database.isEmpty()) {
            EXPECT_TRUE(m_instance->dropDatabase(m_database))
                << m_instance->errorString().toStdString();
        }
    }

    PostgresInstance *m_instance = nullptr;
    QString m_database;
};

} // namespace

TEST_F(PostgresInstanceTest, letsTheRoleInWithItsPasswordOnly)
{
    struct Case
    {
        const char *name;
        std::optional<QString> password;
        bool opens;
    };
    const Case cases[] = {
        {"its password", m_instance->password(), true},
        {"a wrong password", m_instance->password() + QStringLiteral("x"), false},
        {"no password", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RoleConnection connection(*m_instance, m_database, c.password);
        EXPECT_EQ(connection.isOpen(), c.opens) << connection.error().toStdString();
        if (!c.opens) {
            // The message must speak of the password, so that a server that is down or a missing
            // database doesn't count as the expected refusal.
            EXPECT_TRUE(connection.error().contains(QLatin1String("password"), Qt::CaseInsensitive))
                << connection.error().toStdString();
        }
    }
}

TEST_F(PostgresInstanceTest, listensOnTheLoopbackOnlyAndTheRoleOwnsItsDatabase)
{
    const RoleConnection connection(*m_instance, m_database, m_instance->password());
    ASSERT_TRUE(connection.isOpen()) << connection.error().toStdString();
    EXPECT_EQ(connection.scalar(QStringLiteral("SHOW listen_addresses")),
              QStringLiteral("127.0.0.1"));
    EXPECT_EQ(connection.scalar(QStringLiteral("SHOW port")), QString::number(m_instance->port()));
    // The driver returns a PostgreSQL boolean as a bool, whose text is "true" or "false", not the
    // "t" or "f" that psql prints.
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = "
                                               "current_user")),
              QStringLiteral("false"));
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database "
                                               "WHERE datname = current_database()")),
              m_instance->user());
    // The server creates its tables in the public schema.
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT has_schema_privilege('public', 'CREATE')")),
              QStringLiteral("true"));
}

TEST_F(PostgresInstanceTest, keepsTheRolePasswordOutOfItsFilesAndLog)
{
    // A checkpoint writes changed pages out to the data files. Without it, the role's catalog row
    // might still be only in memory or in the write-ahead log when the files are searched.
    ASSERT_TRUE(m_instance->checkpoint()) << m_instance->errorString().toStdString();
    const QByteArray password = m_instance->password().toUtf8();
    int read = 0;
    for (const QString &path : m_instance->files()) {
        QFile file(path);
        // Files that can't be opened are passed over, as a running server may remove some after
        // they were listed. The count below keeps the test from passing with little or nothing
        // read.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++read;
        EXPECT_FALSE(file.readAll().contains(password)) << path.toStdString();
    }
    EXPECT_GT(read, 100); // the whole cluster, not just a few files
    EXPECT_FALSE(m_instance->serverLog().isEmpty());
}

TEST(PostgresInstanceLifetimeTest, stopsTheServerAndRemovesEverything)
{
    QString directory;
    int port = 0;
    QString password;
    {
        // The instance lives only in this scope, so its destructor has run before the checks
        // below. What they need is copied out first.
        const PostgresInstance instance;
        ASSERT_TRUE(instance.isRunning()) << instance.errorString().toStdString();
        directory = instance.directory();
        port = instance.port();
        password = instance.password();
        ASSERT_TRUE(QDir(directory).exists());
        // Proves that this password opens a connection while the server runs, which gives the
        // later refusal its meaning. Being declared after the instance, the connection is closed
        // before the server goes.
        const RoleConnection connection(instance, QStringLiteral("postgres"), password);
        EXPECT_TRUE(connection.isOpen()) << connection.error().toStdString();
    }
    EXPECT_FALSE(QDir(directory).exists());
    QSqlDatabase connection =
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("instance-gone"));
    connection.setHostName(QStringLiteral("127.0.0.1"));
    connection.setPort(port);
    connection.setDatabaseName(QStringLiteral("postgres"));
    connection.setUserName(QStringLiteral("appserver_test"));
    connection.setPassword(password);
    EXPECT_FALSE(connection.open());
    // Lets go of the handle, as removeDatabase needs; this one has no inner scope to end it.
    connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("instance-gone"));
}
