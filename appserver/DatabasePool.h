#pragma once

#include "appserver/SqlDialect.h"

#include <QSqlDatabase>

// How many database threads the server runs when it is not told: as many as the work can use.
// On SQLite readers run at once and writers one at a time, so one thread a core serves both. On
// PostgreSQL each thread holds a connection, so the machine's cores are bounded by the
// connections the database accepts, less those reserved for superusers and a margin for the
// other clients and for administration.
namespace DatabasePool {

// maxConnections, reserved: what PostgreSQL says (ignored for SQLite).
int defaultThreads(const SqlDialect &dialect, int cores, int maxConnections, int reserved);
// The same, asking the database for its limits.
int defaultThreads(const QSqlDatabase &database, int cores);

} // namespace DatabasePool
