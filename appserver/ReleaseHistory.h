#pragma once

#include "appserver/ServiceRegistry.h"

#include <QStringList>

// The release service's read of its audit log: every recorded release and block of a month's
// menus, newest first, a page at a time, to the operators who may answer for them.
namespace ReleaseHistory {

inline constexpr int maxPageRows = 1000;

// "getHistLiberacao": central, branches, services (selection strings), the month's first day,
// the operator and the action to show ("" for all; the action "L" release, "B" block, "A"
// release authorized by a supervisor), the NRLOG the page starts below (0: the newest), the
// page's rows, the operator. readerGroups: the operator groups that may read the history; empty:
// the first group of "LRCD" (who may block) and the groups that may authorize releases.
MethodSignature method(const QStringList &readerGroups);

} // namespace ReleaseHistory
