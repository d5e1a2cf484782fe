#pragma once

#include "release_report_export.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>

class TfrmRelCardNLib;
class Variant;

// The report screen CDP31401 (released and not released menus, and the log of the menus a release
// left out).
//
// The newest report instance. A QPointer, so it never refers to a report that no longer exists;
// a host that does not know the class may read it as a QPointer<QWidget>.
RELEASE_REPORT_C_EXPORT QPointer<TfrmRelCardNLib> frmRelCardNLib;
// True from a report's creation until its first activation.
RELEASE_REPORT_C_EXPORT bool boPrimVez;
// Whether the next report shows its released / not released filter group.
RELEASE_REPORT_C_EXPORT bool boVisibleGrbCard;

// Opens the report modally: log mode flag, the result rows as a data packet (or a null variant),
// the services selection string and the cost-type number. Returns when the report is closed.
// C linkage with C++ parameter types: the host resolves it by its plain name and calls it with
// these exact types.
RELEASE_REPORT_C_EXPORT void CriaRelCardapio(bool boModoLog, const Variant &dados,
                                             const QString &stServicos, quint16 wTipoCusto);

// Destroys every report the module created that still exists: before the library goes, no
// window of it may remain.
void destroyReports();

// The unit has no initialization code; its routines only keep the unit's count.
RELEASE_REPORT_C_EXPORT void Cli_cdp31401_Initialization();
RELEASE_REPORT_C_EXPORT void Cli_cdp31401_Finalization();
