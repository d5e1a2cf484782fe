// "Detalhar custo" of the report: the breakdown of the menu the user chooses, from the screen
// through a list of the rows, or from the preview for the line pointed at.

#include "release_report/TfrmRelCardNLib.h"

#include "release_report/ReleaseScreenLink.h"
#include "release_report/TfrmDetCusto.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"
#include "layouts/RowLayouts.h"

#include "components/ComponentDialogs.h"
#include "components/ListDialogRequest.h"
#include "data/TClientDataSetSource.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"
#include "errors/EventGuard.h"
#include "errors/HostError.h"

#include <QAction>
#include <QMenu>

namespace {

// Shown when there is no row to detail or the row is out of range, and also handed to the choice
// list's request.
const QString noCurrentRow = QStringLiteral("Nenhum cardápio selecionado para detalhar o custo.");
const QString detailText = QStringLiteral("Detalhar custo");
// Together these fields identify a menu: sameMenu matches two rows only when all three are equal,
// so both datasets it compares must carry them.
const QStringList menuKeys = {QStringLiteral("CDFILIAL"), QStringLiteral("CDSERVFILI"),
                              QStringLiteral("DTMES")};

// The columns a planner tells the menus apart by; the rows are the report's own.
const QList<FieldLayout> &choiceLayout()
{
    // DTMES has no label but must stay declared, because sameMenu compares it; DTMESSTRING is the
    // month the planner reads.
    static const QList<FieldLayout> layout = {
        {QStringLiteral("CDFILIAL"), FieldType::Text, 4, QStringLiteral("Filial")},
        {QStringLiteral("NMFILIAL"), FieldType::Text, 50, QStringLiteral("Nome da filial"), 30},
        {QStringLiteral("CDSERVFILI"), FieldType::Text, 5, QStringLiteral("Serviço")},
        {QStringLiteral("NMSERVICO"), FieldType::Text, 50, QStringLiteral("Nome do serviço"), 25},
        {QStringLiteral("DTMES"), FieldType::DateTime, 0, QString(), 0, false},
        {QStringLiteral("DTMESSTRING"), FieldType::Text, 20, QStringLiteral("Mês"), 12},
        {QStringLiteral("META"), FieldType::Float, 0, QStringLiteral("Meta")},
        {QStringLiteral("CUSTO"), FieldType::Float, 0, QStringLiteral("Custo")},
    };
    return layout;
}

// The row of to that shows the menu of row of from; -1 when none does.
int sameMenu(const TDataSource &from, int row, const TDataSource &to)
{
    // Scans from the top and returns the first match. Row numbers cannot be carried over directly,
    // since the two sources are separate datasets.
    for (int candidate = 0; candidate < to.rowCount(); ++candidate) {
        bool same = true;
        for (const QString &key : menuKeys)
            same = same && to.fieldValue(candidate, key) == from.fieldValue(row, key);
        if (same)
            return candidate;
    }
    return -1;
}

} // namespace

// Offers the breakdown in two places: the popup menu, which may have to ask which menu is meant,
// and the preview, which already knows its row.
void TfrmRelCardNLib::createCostDetailEntry()
{
    mnuDetalharCusto = ppmEditReport->addAction(detailText);
    mnuDetalharCusto->setObjectName(QStringLiteral("mnuDetalharCusto"));
    mnuDetalharCusto->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuDetalharCusto->setShortcutContext(Qt::WindowShortcut);
    // The action belongs to the window as well as to the popup menu, so Ctrl+D works while that
    // menu is closed.
    addAction(mnuDetalharCusto);
    guardedConnect(mnuDetalharCusto, &QAction::triggered, this,
                   &TfrmRelCardNLib::mnuDetalharCustoClick);
    addPreviewRowAction({QStringLiteral("actDetalharCusto"), detailText,
                         QKeySequence(Qt::CTRL | Qt::Key_D), [this](int row) {
                             detailRow(row);
                         }});
}

void TfrmRelCardNLib::mnuDetalharCustoClick(QObject *)
{
    // A closed dataset is caught before IsEmpty is asked. The steps below count on MensErro not
    // returning here.
    if (!cdsServico->Active() || cdsServico->IsEmpty())
        MensErro(noCurrentRow, true);
    if (dtsServico->rowCount() == 1) {
        detailRow(0);
        return;
    }
    // The list gets its own dataset, so browsing it does not move the report's current row. It
    // takes over the report's order and active filter to offer the same menus in the same
    // sequence.
    TClientDataSet choices;
    declareFields(choices, choiceLayout());
    choices.setData(cdsServico->Data());
    choices.setIndexFieldNames(cdsServico->IndexFieldNames());
    if (cdsServico->Filtered()) {
        choices.setFilter(cdsServico->Filter());
        choices.setFiltered(true);
    }
    TClientDataSetSource source(&choices);

    registerComponentDialogs();
    // The starting row is sent only when the match lies past row 0; a match at row 0, or none
    // (-1), leaves the request without one.
    DialogRequest request = listRequest(DialogKind::Lookup, source, detailText, noCurrentRow);
    request.parent = this;
    // The list starts on the menu the report stands on.
    if (const int current = sameMenu(*dtsServico, dtsServico->currentRow(), source); current > 0)
        request.extra.insert(QLatin1String(ListDialogExtra::CurrentRow), current);
    const DialogAnswer answer = DialogLayer::ask(request);
    if (answer.result != mrOk || answer.row < 0 || answer.row >= source.rowCount())
        return;
    // The answered row counts within the choices, so it is translated back by key. If nothing
    // matches, the -1 ends in detailRow's message.
    detailRow(sameMenu(source, answer.row, *dtsServico));
}

void TfrmRelCardNLib::detailRow(int row)
{
    if (row < 0 || row >= dtsServico->rowCount())
        MensErro(noCurrentRow, true);
    // FieldByName reads the current record, so the row must be made current before the keys are
    // read. The report stays on that menu afterwards.
    dtsServico->setCurrentRow(row);
    const QString filial = cdsServico->FieldByName(QStringLiteral("CDFILIAL"))->AsString();
    const QString servico = cdsServico->FieldByName(QStringLiteral("CDSERVFILI"))->AsString();
    const QDate month = cdsServico->FieldByName(QStringLiteral("DTMES"))->AsDateTime().date();
    // The connection comes from the release screen, and releaseScreen() raises an error when none
    // is open. The cost type is the one setOpening stored.
    CriaDetCusto(releaseScreen().releaseConnection(), filial, servico, month, wTipoCusto);
}
