#pragma once

#include "host_export.h"

#include <QSqlDatabase>
#include <QString>

// The one shared connection to the local database, opened read-only at its first use from the
// host settings: the SQLite file of database/path, or PostgreSQL with database/host, port, name
// and user (libpq finds the password in PGPASSWORD or ~/.pgpass). Raises (MensErro) when the
// database cannot be opened.
class HOST_EXPORT dtmDBGeral
{
public:
    static dtmDBGeral &instance();

    QSqlDatabase database();
    QSqlDatabase adcGeral() { return database(); }
    QSqlDatabase dtbGeral() { return database(); }
    // The same database through a connection that cannot write; queries read through it.
    QSqlDatabase readOnlyDatabase();
    bool isOpen() const;

    // Closes both connections; the next use reads the settings again.
    static void reset();

    static QString connectionName();

private:
    dtmDBGeral() = default;
};
