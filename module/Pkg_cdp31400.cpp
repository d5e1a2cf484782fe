#include "module/Pkg_cdp31400.h"

#include "release_screen/Cli_cdp31400.h"
#include "release_history/Cli_cdp31402.h"
#include "release_report/Cli_cdp31401.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QWidget>

namespace {

// Dependency order: the report and the history work with the release screen, the package with
// all of them.
constexpr PackageUnitEntry units[] = {
    {"Cli_cdp31400", &Cli_cdp31400_Initialization, &Cli_cdp31400_Finalization},
    {"Cli_cdp31401", &Cli_cdp31401_Initialization, &Cli_cdp31401_Finalization},
    {"Cli_cdp31402", &Cli_cdp31402_Initialization, &Cli_cdp31402_Finalization},
    {"Pkg_cdp31400", &Pkg_cdp31400_Initialization, &Pkg_cdp31400_Finalization},
};

constexpr PackageInfoTable packageInfo = {int(sizeof(units) / sizeof(units[0])), units};

// Destroys a window of the module now: the library may be unloaded right after, and a deferred
// delete would then run code that is gone.
void destroyNow(QWidget *window)
{
    if (!window)
        return;
    QPointer<QWidget> guard(window);
    QWidget *frame = window->parentWidget();
    if (qobject_cast<QMdiSubWindow *>(frame))
        delete frame;
    if (guard)
        delete guard.data();
}

void closeRelease()
{
    if (frmLiberaCardProd) {
        // The normal close first, so the screen's close handling runs.
        frmLiberaCardProd->Close();
        destroyNow(frmLiberaCardProd.data());
    }
    boCriado = false;
}

} // namespace

void IniProc()
{
    CriaLibCardAgreg();
}

void Initialize()
{
    for (const PackageUnitEntry &unit : units) {
        if (unit.initialization)
            unit.initialization();
    }
}

void Finalize()
{
    destroyReports();
    closeHistory();
    closeRelease();
    // Whatever of the module still waits for a deferred delete goes now, while its code is here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = packageInfo.unitCount - 1; i >= 0; --i) {
        if (units[i].finalization)
            units[i].finalization();
    }
}

const PackageInfoTable *GetPackageInfoTable()
{
    return &packageInfo;
}

const char *GetPackageDescription()
{
    return "Liberação de Cardápio para Produção";
}

const char *GetPackageEntries()
{
    return "CriaHistLiberacao|Histórico de liberações\n";
}

// The package keeps no state of its own; its entries stay for the unit table's order.
void Pkg_cdp31400_Initialization() { }

void Pkg_cdp31400_Finalization() { }
