#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

// The demo dataset: two centrals with their branches, one branch without a central, services,
// three months of menus from the given day's month, costs and targets so that in every month
// some menus are inside their target, some outside, some under a contractual restriction and
// some released already; the operators ADMIN (head office, first group of "LRCD" and "LCMR"),
// PLAN (planner, in neither) and SUP (supervisor in both, who may authorize kind 9).
// The one password of the demo operators comes from the caller; none is built in.
namespace DemoData {

// False when the database holds branches already: the demo never overwrites data.
bool fill(const QSqlDatabase &database, const QString &password, int iterations, QDate today);

// Adds an active operator with a salted slow hash of the password.
void createOperator(const QSqlDatabase &database, const QString &code, const QString &name,
                    const QString &password, int iterations);

} // namespace DemoData
