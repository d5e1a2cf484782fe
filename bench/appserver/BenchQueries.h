#pragma once

#include "appserver/MenuScope.h"
#include "appserver/MonthMenus.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <vector>

// The floors and the earlier forms that the benchmarks hold the server's work against.
namespace BenchQueries {

// The cost check's aggregate as it stood before the (branch, service, day) index: item rows
// read by (branch, day), then sorted for the GROUP BY, excluded items looked up per row.
MonthMenus::Statement previousAggregate(const SqlDialect &dialect, const MenuScope &scope,
                                        int costType, QDate firstDay, QDate lastDay);

// The month's kept figures of a central's menus, reached by the central alone: the floor of a
// read of named menus, free of how the server names them.
MonthMenus::Statement centralFigures(const QString &central, int costType);

// A plain scan of the month's item rows of a central's branches, by the cheapest path (the
// covering index, menu by menu): the least any check has to read.
MonthMenus::Statement plainScan(const QString &central, QDate firstDay, QDate lastDay);

// Every row of a statement's answer, read to the end.
std::vector<QVariantList> rows(const QSqlDatabase &database,
                               const MonthMenus::Statement &statement);

// The same rows; the left sums in millionths, the right in currency units, to a thousandth.
bool sameAggregate(const std::vector<QVariantList> &left, const std::vector<QVariantList> &right);

// One UPDATE of the central's release rows of the month to the flag, in its own write
// transaction as the server's writes are: the least a release or a block can write.
void bareUpdate(const QSqlDatabase &database, const QString &central, const QString &flag);

// The same UPDATE and, in its transaction, one audit row per updated row by a bare INSERT ...
// SELECT of them: the least a release that keeps its audit log can write.
void bareUpdateAndLog(const QSqlDatabase &database, const QString &central, const QString &flag);

} // namespace BenchQueries
