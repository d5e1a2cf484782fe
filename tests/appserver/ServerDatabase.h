#pragma once

#include "AppServerProcess.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The test's own connection to the server's database (its SQLite file, or its PostgreSQL
// database as the same role), to look at what the server recorded and to set up faults.
// Failures are test failures.
class ServerDatabase
{
public:
    explicit ServerDatabase(const AppServerProcess &server);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    QVariant scalar(const QString &sql, const QVariantList &params = {});
    int count(const QString &table)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    // Without params the statement is run as it is (DDL cannot be prepared on PostgreSQL).
    void exec(const QString &sql, const QVariantList &params = {});
    // False when the database refuses the statement (no test failure).
    bool tryExec(const QString &sql, const QVariantList &params);
    // Lifts the schema's length check of a text column, as a database written by another tool
    // that widened it would be.
    void allowLongTexts(const QString &table, const QString &column);
    QList<QVariantList> rows(const QString &sql, const QVariantList &params = {});

    // A snapshot of the tables that releases and blocks write, to prove that nothing changed.
    QString releaseState();

    // Makes the database refuse every insert into LIBCARDMES and every update of it for the
    // branch, as a full disk would, until endReleaseWriteFailure().
    void failReleaseWritesFor(const QString &branch);
    // Makes the database skip those writes without an error, as a row changed or removed by
    // another writer between the read and the write leaves the statement fewer rows to write.
    void skipReleaseWritesFor(const QString &branch);
    void endReleaseWriteFailure();

    bool isPostgres() const { return m_postgres; }

private:
    QString m_name;
    bool m_postgres = false;
};
