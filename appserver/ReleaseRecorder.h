#pragma once

#include "appserver/MonthMenus.h"
#include "appserver/ServiceRegistry.h"

#include <QDate>
#include <QString>

#include <vector>

// The write side of releases and blocks: the release state per branch, service and month and
// the audit log. Callers run it inside their write transaction.
namespace ReleaseRecorder {

inline const QString releaseFlag = QStringLiteral("S");
inline const QString blockFlag = QStringLiteral("N");
inline const QString blockCode = QStringLiteral("LRCD");
inline constexpr int releaseAuthorizationKind = 9;
inline const QString releaseAuthorizationCode = QStringLiteral("LIBERACAO_CARDAPIO");

// Makes the releases and blocks of one month take turns, from here to the end of the write
// transaction. Call it before loading the menus' state that record() compares and audits.
void lockMonth(const CallContext &context, QDate month);

// A block needs the operator in the first group of "LRCD" when that code has groups.
void checkBlockPermission(const CallContext &context);

// Sets each menu to the flag's state; a menu already in that state (and, for a release, with
// the same cost) is left alone, so a repeat records nothing. Each effective change goes to the
// audit log with the authorizing supervisor, if any, on the menus that needed it.
// Returns the number of menus changed.
int record(const CallContext &context, const std::vector<MonthMenu> &menus, QDate month,
           const QString &flag, int costType, const QString &supervisor, const QString &method);

} // namespace ReleaseRecorder
