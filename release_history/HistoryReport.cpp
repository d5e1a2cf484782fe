// The history's outputs: the report screen over the list, every page fetched first.

#include "release_history/Cli_cdp31402.h"
#include "release_history/TfrmHistLiberacao.h"
#include "release_history/TfrmRelHistLiberacao.h"

#include "app/TApplication.h"
#include "data/TClientDataSetSource.h"
#include "errors/HostError.h"

#include <QPointer>

namespace {

QPointer<TfrmRelHistLiberacao> frmRelHistLiberacao;

} // namespace

void TfrmHistLiberacao::sbtImprimirClick(QObject *sender)
{
    Q_UNUSED(sender)
    if (m_pages == 0)
        MensErro(msgPadrao->Msg(QStringLiteral("CONSULTE")), true);
    TApplication::instance().CreateForm(frmRelHistLiberacao);
    if (!frmRelHistLiberacao)
        return;
    // One report at a time, freed when it closes: it refers to this screen's list.
    QPointer<TfrmRelHistLiberacao> report = frmRelHistLiberacao;
    report->setDataSource(dtsHistorico);
    // The report holds every change of the query, not only the pages scrolled through.
    QPointer<TfrmHistLiberacao> screen(this);
    report->setBeforeOutput([screen] {
        if (screen)
            screen->fetchAllPages();
    });
    report->ShowModal();
    delete report.data();
}
