#pragma once

#include "appserver/ServiceRegistry.h"

#include <QString>

// The release service's account of one menu's cost: its target, its cost as the check computes
// it and the difference; each item's share of the average daily cost; the days above the
// contract's ceiling. Read-only, under the check's rights.
namespace CostBreakdown {

// One item's part of a menu's average daily cost: its quantity over the month times its cost
// for the type, spread over the days with a menu. The parts of a menu's items add up to the
// check's unrounded average (MonthMenu::totalCost / days); the check's cost is that sum
// rounded to cents.
double dailyShare(double monthQuantity, double unitCost, int days);

// "getDetalheCusto": branch, service, the month's first day, cost type, operator. Gives an
// array of three packets: the menu (one row), its items by share, the days above the ceiling.
MethodSignature method();

} // namespace CostBreakdown
