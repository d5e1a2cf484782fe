#pragma once

#include "host_export.h"

#include <QSqlDatabase>

// A second connection to the same database that cannot write: SQLite opens the file read-only,
// PostgreSQL makes every transaction of the session read-only. Other drivers get a plain clone
// and rely on the query's SELECT-only check. Raises (MensErro) when it cannot be opened.
HOST_EXPORT QSqlDatabase readOnlyConnection(const QSqlDatabase &base);
// Closes and removes the read-only clone of a connection, if any.
HOST_EXPORT void removeReadOnlyConnection(const QString &baseConnectionName);
