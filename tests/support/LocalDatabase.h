#pragma once

#include <QString>
#include <QTemporaryDir>

// A local database in a temporary SQLite file with the tables the components read, a few
// branches, operator rights and groups, set as the host's local database.
class LocalDatabase
{
public:
    LocalDatabase();
    ~LocalDatabase();

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    // Runs a statement on a connection of its own (for setting up and checking afterwards).
    bool exec(const QString &sql);
    // The number of rows of a table, read on a connection of its own.
    int rowCount(const QString &table);

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_valid = false;
};
