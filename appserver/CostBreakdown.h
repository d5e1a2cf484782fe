#pragma once

#include "appserver/ServiceRegistry.h"

#include <QString>
#include <QtGlobal>

// The release service's account of one menu's cost: its target, its cost as the check computes
// it and the difference; each item's share of the average daily cost; the days above the
// contract's ceiling. Read-only, under the check's rights.
namespace CostBreakdown {

// A quantity times a cost in whole millionths, rounded half away from zero: the unit in which
// the check sums a menu's item rows, so that the items' parts add up to it exactly.
qint64 millionths(double quantityTimesCost);
// One item's part of a menu's average daily cost: the millionths of its rows spread over the
// days with a menu. The parts of a menu's items add up to the check's unrounded average
// (MonthMenu::totalMillionths / days); the check's cost is that sum rounded to cents.
double dailyShare(qint64 itemMillionths, int days);

// "getDetalheCusto": branch, service, the month's first day, cost type, operator. Gives an
// array of three packets: the menu (one row), its items by share, the days above the ceiling.
MethodSignature method();

} // namespace CostBreakdown
