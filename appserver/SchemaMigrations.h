#pragma once

#include "appserver/SqlDialect.h"

#include <QSqlDatabase>

// Creates and upgrades the server's schema. Migrations run in order, each once, recorded in
// SCHEMAVERSAO; several servers starting at once on one PostgreSQL database take turns.
namespace SchemaMigrations {

int latestVersion();
// Inside the caller's write transaction: waits for any other instance's schema or demo work, and
// holds it off until the transaction ends.
void lockSchema(const QSqlDatabase &database, const SqlDialect &dialect);
// The version found before migrating; raises DatabaseError, leaving a failed migration undone.
int migrate(const QSqlDatabase &database);

} // namespace SchemaMigrations
