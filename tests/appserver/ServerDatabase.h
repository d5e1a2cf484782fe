#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The test's own connection to the server's SQLite file, to look at what the server recorded
// and to set up faults. Failures are test failures.
class ServerDatabase
{
public:
    explicit ServerDatabase(const QString &path);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase &) = delete;
    ServerDatabase &operator=(const ServerDatabase &) = delete;

    QVariant scalar(const QString &sql, const QVariantList &params = {});
    int count(const QString &table)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    void exec(const QString &sql, const QVariantList &params = {});
    QList<QVariantList> rows(const QString &sql, const QVariantList &params = {});

    // A snapshot of the tables that releases and blocks write, to prove that nothing changed.
    QString releaseState();

private:
    QString m_name;
};
