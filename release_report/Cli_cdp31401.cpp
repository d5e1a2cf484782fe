/*
 * Creates report forms, fills them and shows them modally, and keeps a list of them so that the
 * module can destroy those still alive. CriaRelCardapio does the whole opening in one call;
 * destroyReports belongs at the end of the module's use.
 */
#include "release_report/Cli_cdp31401.h"

#include "release_report/TfrmRelCardNLib.h"

#include "core/ClientDataSet.h"
#include "core/Variant.h"

#include "app/TApplication.h"

#include <QList>

QPointer<TfrmRelCardNLib> frmRelCardNLib;
bool boPrimVez = false;
bool boVisibleGrbCard = true;

namespace {

// Every report opened, so that none outlives the module; closed ones are not reused.
QList<QPointer<TfrmRelCardNLib>> &openedReports()
{
    static QList<QPointer<TfrmRelCardNLib>> reports;
    return reports;
}

} // namespace

void CriaRelCardapio(bool boModoLog, const Variant &dados, const QString &stServicos,
                     quint16 wTipoCusto)
{
    TApplication::instance().CreateForm(frmRelCardNLib);
    if (!frmRelCardNLib)
        return;
    TfrmRelCardNLib *report = frmRelCardNLib.data();
    // Entries of reports already deleted have turned null; dropping them keeps the list from
    // growing with each opening.
    openedReports().removeAll(nullptr);
    openedReports().append(report);

    // Rows, caption and opening values go in first, because ShowModal returns only when the report
    // closes.
    report->cdsServico->setData(dados);
    report->setCaption(
        report->msgPadrao->Msg(boModoLog ? QStringLiteral("LOGCARD") : QStringLiteral("LIBCARD")));
    report->setOpening(boModoLog, stServicos, wTipoCusto);
    report->ShowModal();
}

void destroyReports()
{
    // The loop walks a copy, so the shared list is already empty while destructors run. An entry
    // that turns null meanwhile is harmless to delete.
    const QList<QPointer<TfrmRelCardNLib>> reports = openedReports();
    openedReports().clear();
    for (const QPointer<TfrmRelCardNLib> &report : reports)
        delete report.data();
}

// The report unit's state starts with the library's static initialization.
void Cli_cdp31401_Initialization() { }

void Cli_cdp31401_Finalization() { }
