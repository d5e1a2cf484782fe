#pragma once

#include "appserver/SqlDialect.h"

#include <QDate>
#include <QSqlDatabase>
#include <QStringList>

// Each menu's monthly figures, kept by the database itself: RESUMOMESCARD (days with a menu,
// item entries, excluded item entries) and RESUMOMESCUSTO (per cost type, the sum of quantity
// times cost and the entries that have a cost), with RESUMODIACARD (PostgreSQL) counting the
// entries of each day so that a day comes and goes with its first and last item. Triggers on the
// tables that other systems write (menu items, item costs, excluded items) keep them right for any
// insert, update or delete, so the cost check reads one row per menu instead of its item rows.
namespace MonthFigures {

// The schema migration: the tables, their triggers, and the figures of the rows already there.
QStringList migration(const SqlDialect &dialect);

// The next one: fewer steps per item row. On PostgreSQL each step hands its counts to the next;
// SQLite, whose row triggers run as each row is written, tells whether a day has other items
// from the item rows' own key, and RESUMODIACARD goes.
QStringList itemStepsMigration(const SqlDialect &dialect);

// Whether the database counts each day's entries in RESUMODIACARD (PostgreSQL).
inline bool hasDayTable(const SqlDialect &dialect)
{
    return !dialect.isSqlite();
}

// The triggers alone, and what removes them: a bulk load may run without them and rebuild the
// months it loaded once they are back.
QStringList triggers(const SqlDialect &dialect);
QStringList dropTriggers(const SqlDialect &dialect);

// Recomputes the month's figures from its item rows in one pass, in the caller's write
// transaction: after a bulk load with the triggers off, or figures written by hand.
// The number of menus the month has.
int rebuild(const QSqlDatabase &database, const SqlDialect &dialect, QDate month);

} // namespace MonthFigures
