#pragma once

#include "appserver/ServerConfig.h"

#include <QSqlDatabase>
#include <QString>

// The libpq connection options of the settings, as QSqlDatabase::setConnectOptions takes them.
QString postgresOptions(const DatabaseSettings &settings);

// One Qt SQL connection per thread: a QSqlDatabase may only be used in the thread that opened
// it, and the HTTP worker threads serve requests in parallel. Connections are opened on first
// use in a thread, named after the thread, and removed when the thread ends.
class DatabaseConnections
{
public:
    explicit DatabaseConnections(DatabaseSettings settings);
    ~DatabaseConnections();
    DatabaseConnections(const DatabaseConnections &) = delete;
    DatabaseConnections &operator=(const DatabaseConnections &) = delete;

    // The calling thread's open connection, reopened when it broke; raises DatabaseError when
    // it cannot be opened.
    QSqlDatabase forCurrentThread();
    // Raises DatabaseError unless the database answers and holds the schema.
    void checkReady();

    const DatabaseSettings &settings() const { return m_settings; }

private:
    QSqlDatabase open(const QString &name) const;
    bool isAlive(const QSqlDatabase &database) const;

    DatabaseSettings m_settings;
    quint64 m_id;
};
