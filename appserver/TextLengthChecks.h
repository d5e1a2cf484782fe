#pragma once

#include "appserver/SqlDialect.h"

#include <QStringList>

// The schema migration that makes both databases refuse a text longer than its column's size.
// PostgreSQL enforces varchar(n) itself; SQLite ignores it, so there every text column gets a
// trigger on insert and on update. Rows stored before keep their values.
namespace TextLengthChecks {

QStringList migration(const SqlDialect &dialect);

} // namespace TextLengthChecks
