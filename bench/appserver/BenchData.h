#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <vector>

// Centrals of 6 services per branch, 12 items a day on every day of one month, written in a
// shuffled order with codes and names of varied lengths, beside whatever the database holds
// (codes start with "Y" and "Z", so they never meet the demo's). The last central's menus are
// all cleared (high targets, excluded items that its menus never use), so that all of them can
// be released without a supervisor; the others have menus outside their targets and restricted.
namespace BenchData {

inline constexpr int servicesPerBranch = 6;
inline constexpr int itemsPerDay = 12;
inline const QDate month(2025, 1, 1);

QDate lastDay();
QString centralCode(int index);

// Fills the centrals (one per entry, of that many branches) and gives the operator rights on
// them. Returns the number of item rows written. keyOrder: menus and item rows written in the
// order of their primary key instead of shuffled.
qint64 fill(const QSqlDatabase &database, const std::vector<int> &branchCounts,
            const QString &operatorCode, bool keyOrder = false);

} // namespace BenchData
