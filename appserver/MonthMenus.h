#pragma once

#include "appserver/MenuScope.h"
#include "appserver/SqlDialect.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <vector>

// A menu at the month level: one branch's service in one month, made of the daily menus of that
// month. Its cost is the average daily cost of its items for a cost type (the sum of quantity
// times the item's cost over the days, divided by the days with a menu), rounded to cents. Each
// quantity times cost counts in whole millionths, so the sum is exact in any order and a cost on
// a half cent always rounds up.
struct MonthMenu
{
    QString branch;
    QString branchName;
    QString central;
    QString centralName;
    QString service;
    QString serviceName;
    qint64 totalMillionths = 0;
    int days = 0;
    int itemsWithoutCost = 0; // item entries with no cost for the type: counted as zero
    int excludedItems = 0; // item entries that the contract excludes
    std::optional<double> target;
    std::optional<double> ceiling;
    QString releaseState; // "S", "N", or empty when nothing was recorded
    std::optional<double> releasedCost;
    QDate costReferenceDate;
    QDateTime approvedAt;

    double cost() const;
    // No target counts as outside it: there is nothing to compare with.
    bool outsideTarget() const;
    // Excluded items, or a cost above the contractual ceiling.
    bool restricted() const;
    bool cleared() const { return !outsideTarget() && !restricted(); }
    bool released() const { return releaseState == QLatin1String("S"); }
};

namespace MonthMenus {

// What a load fills in: everything, or only what decides a release and its audit rows (the
// figures, target, ceiling and state); the names, the central and the dates stay empty.
enum class Detail { Full, Decision };

// The menus of the scope in the days [firstDay, lastDay] (one month), in branch and service
// order: one set-based query, whatever the number of menus; for a whole month, one kept row per
// menu rather than its item rows.
std::vector<MonthMenu> load(const QSqlDatabase &database, const SqlDialect &dialect,
                            const MenuScope &scope, int costType, QDate firstDay, QDate lastDay,
                            Detail detail = Detail::Full);

// The aggregate at the heart of load, on its own (the floor that the benchmark compares with).
struct Statement
{
    QString sql;
    QVariantList params;
};
Statement aggregateStatement(const SqlDialect &dialect, const MenuScope &scope, int costType,
                             QDate firstDay, QDate lastDay);
// The same figures of a whole month, read from those that the database keeps.
Statement keptFiguresStatement(const SqlDialect &dialect, const MenuScope &scope, int costType,
                               QDate month);

} // namespace MonthMenus
