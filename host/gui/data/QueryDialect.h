#pragma once

#include "host_export.h"

#include <QString>
#include <QStringList>

// The database families a multi-dialect query keeps a statement text for.
enum class QueryDialect { General, InterBase, Oracle, MsSql };

// Which family a Qt SQL connection talks to. ODBC only says "ODBC", so its data source text
// (DSN or connection string) decides.
HOST_EXPORT QueryDialect dialectForDriver(const QString &driverName,
                                          const QString &databaseName = QString());

// The text to run for a dialect: its own text, or the general one when its own is blank.
HOST_EXPORT QString chooseStatementText(QueryDialect dialect, const QStringList &general,
                                        const QStringList &interBase, const QStringList &oracle,
                                        const QStringList &msSql);
