// The server tests of this program run on SQLite, each in a temporary directory of its own.

#include "ServerBackend.h"

PostgresInstance *serverTestPostgres()
{
    return nullptr;
}
