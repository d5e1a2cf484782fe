/*
 * Starts a server process for each test and hands the test a client and a database connection to
 * it. SetUp() builds them in that order, since the latter two read their address and database from
 * the running server, and TearDown() releases them before stopping it. The accessors are valid
 * only between the two.
 */
#pragma once

#include "AppServerProcess.h"
#include "PostgresInstance.h"
#include "ServerBackend.h"
#include "ServerClient.h"
#include "ServerDatabase.h"

#include <QDate>

#include <gtest/gtest.h>

#include <memory>

// A fresh server with the demo dataset for each test, a client and a look into its database.
// The database is SQLite or PostgreSQL, as the test program chose (ServerBackend.h).
class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppServerProcess::Options serverOptions = options();
        // Set after options(), so a derived fixture cannot choose the database itself.
        serverOptions.postgres = serverTestPostgres();
        if (serverOptions.postgres) {
            ASSERT_TRUE(serverOptions.postgres->isRunning())
                << serverOptions.postgres->errorString().toStdString();
        }
        m_server = std::make_unique<AppServerProcess>(serverOptions);
        ASSERT_TRUE(m_server->isRunning()) << m_server->errorString().toStdString();
        m_client = std::make_unique<ServerClient>(*m_server);
        m_database = std::make_unique<ServerDatabase>(*m_server);
    }

    void TearDown() override
    {
        m_client.reset();
        m_database.reset();
        // TearDown() also runs after a failed SetUp(), which may have ended before the server was
        // created.
        if (m_server) {
            EXPECT_EQ(m_server->stop(), 0) << "the server did not stop cleanly";
        }
    }

    virtual AppServerProcess::Options options() const { return {}; }

    AppServerProcess &server() { return *m_server; }
    ServerClient &client() { return *m_client; }
    ServerDatabase &database() { return *m_database; }

    QString loginAs(const QString &operatorCode)
    {
        return m_client->login(operatorCode, m_server->demoPassword());
    }

    static QDate thisMonth()
    {
        const QDate today = QDate::currentDate();
        return QDate(today.year(), today.month(), 1);
    }
    static QDate lastDay(QDate month)
    {
        // For any day in February 2024 this gives the 29th.
        return QDate(month.year(), month.month(), month.daysInMonth());
    }

private:
    std::unique_ptr<AppServerProcess> m_server;
    std::unique_ptr<ServerClient> m_client;
    std::unique_ptr<ServerDatabase> m_database;
};
