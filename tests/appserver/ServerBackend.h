#pragma once

class PostgresInstance;

// The PostgreSQL instance that the server tests of this program run on, or nullptr for SQLite.
// Each test program links one definition, so that the same tests run on either database.
PostgresInstance *serverTestPostgres();
