// "Detalhar custo" of the report: the breakdown of the menu of the current row.

#include "release_report/TfrmRelCardNLib.h"

#include "release_report/ReleaseScreenLink.h"
#include "release_report/TfrmDetCusto.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"

#include "errors/EventGuard.h"
#include "errors/HostError.h"

#include <QAction>
#include <QMenu>

namespace {

const QString noCurrentRow = QStringLiteral("Nenhum cardápio selecionado para detalhar o custo.");

} // namespace

// The menu entry and the shortcut are one action, so both end in mnuDetalharCustoClick.
void TfrmRelCardNLib::createCostDetailEntry()
{
    mnuDetalharCusto = ppmEditReport->addAction(QStringLiteral("Detalhar custo"));
    mnuDetalharCusto->setObjectName(QStringLiteral("mnuDetalharCusto"));
    mnuDetalharCusto->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuDetalharCusto->setShortcutContext(Qt::WindowShortcut);
    // The form must own the action as well: a shortcut known only to a popup menu would not answer
    // while that menu is closed.
    addAction(mnuDetalharCusto);
    guardedConnect(mnuDetalharCusto, &QAction::triggered, this,
                   &TfrmRelCardNLib::mnuDetalharCustoClick);
}

void TfrmRelCardNLib::mnuDetalharCustoClick(QObject *)
{
    // No return follows the message, so the field reads below count on MensErro raising. Eof is
    // checked too, since a dataset with rows can still stand past its last one.
    if (!cdsServico->Active() || cdsServico->IsEmpty() || cdsServico->Eof())
        MensErro(noCurrentRow, true);
    const QString filial = cdsServico->FieldByName(QStringLiteral("CDFILIAL"))->AsString();
    const QString servico = cdsServico->FieldByName(QStringLiteral("CDSERVFILI"))->AsString();
    const QDate month = cdsServico->FieldByName(QStringLiteral("DTMES"))->AsDateTime().date();
    // The cost type is the one the report was opened with, not a column of the row.
    CriaDetCusto(releaseScreen().releaseConnection(), filial, servico, month, wTipoCusto);
}
