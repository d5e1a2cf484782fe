#pragma once

#include <QSqlDatabase>

// Creates and upgrades the server's schema. Migrations run in order, each once, recorded in
// SCHEMAVERSAO; several servers starting at once on one PostgreSQL database take turns.
namespace SchemaMigrations {

int latestVersion();
// The version found before migrating; raises DatabaseError, leaving a failed migration undone.
int migrate(const QSqlDatabase &database);

} // namespace SchemaMigrations
