// The refresh of the report's rows before each output, and the output actions in front of the
// base form's.

#include "release_report/TfrmRelCardNLib.h"

#include "release_report/ReleaseScreenLink.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"
#include "core/FormatDateTime.h"
#include "protocol/ReleaseServiceCalls.h"

#include "busy/BusyIndicator.h"
#include "components/TDateEditPlus.h"
#include "context/LoginContext.h"
#include "errors/HostError.h"
#include "net/CheckResultServ.h"

#include <QCheckBox>
#include <QLineEdit>

namespace {

// Longest part of the month mask used; a shorter mask passes through left() unchanged.
constexpr int maskLimit = 15;

} // namespace

void TfrmRelCardNLib::checkFilterChoice()
{
    // One ticked box is enough. The focus moves before MensErro, because nothing after the raise
    // would run.
    if (!chbLiberado->isChecked() && !chbNLiberado->isChecked()) {
        chbLiberado->setFocus(Qt::OtherFocusReason);
        MensErro(msgPadrao->Msg(QStringLiteral("CAR_INF")), true);
    }
}

void TfrmRelCardNLib::EncheCDS()
{
    // The log's rows were handed over at opening and are not fetched again, so they stay as they
    // are.
    if (boModoLog)
        return;
    try {
        ReleaseScreenLink &screen = releaseScreen();
        // A modifiable copy, because the service writes the branch and service selections back
        // into it.
        ReleaseSelection selection = screen.releaseSelection();
        ActiveShowAvi(screen.releaseScreenWidget(), 1,
                      msgPadrao->Msg(QStringLiteral("PROC_DADOS")));
        // The previous filter goes first: when both boxes are ticked no new one is set, and
        // reportParameters reads this state for the heading.
        cdsServico->setFiltered(false);
        const Variant answer = Exec_Relatorio(
            screen.releaseConnection(), selection.branches, selection.services, selection.firstDay,
            selection.lastDay, Operador(), wTipoCusto, selection.central);
        // Handed to the screen before the result is checked, so the returned selections are kept
        // even if that check throws.
        screen.keepSelections(selection.branches, selection.services);
        cdsServico->setData(CheckResultServ(answer, true, 0));
        const bool released = chbLiberado->isChecked();
        const bool notReleased = chbNLiberado->isChecked();
        // A filter is needed only when the boxes differ: released alone keeps the 'S' rows, not
        // released alone the 'N' rows, and both together show everything. reportParameters
        // searches the filter text for the quoted letter, so the two must change together.
        if (released != notReleased) {
            cdsServico->setFilter(released ? QStringLiteral("IDCARDLIBAGRE = 'S'")
                                           : QStringLiteral("IDCARDLIBAGRE = 'N'"));
            cdsServico->setFiltered(true);
        }
        DeactiveShowAvi();
        // An empty month still counts as fetched, so Save as will not ask the server again.
        if (cdsServico->IsEmpty()) {
            boBuscou = true;
            return;
        }

        const QString mask = selection.monthMask.left(maskLimit);
        const QString title = msgPadrao->Msg(QStringLiteral("LIBCARD"));
        TField *month = cdsServico->FieldByName(QStringLiteral("DTMES"));
        TField *monthText = cdsServico->FieldByName(QStringLiteral("DTMESSTRING"));
        TField *reportTitle = cdsServico->FieldByName(QStringLiteral("IDRELATORIO"));
        cdsServico->First();
        // Writes the formatted month and the title into each row the filter lets through. Neither
        // field is the one filtered on, so posting a row does not make it drop out during the
        // walk.
        while (!cdsServico->Eof()) {
            cdsServico->Edit();
            monthText->setAsString(FormatDateTime(mask, month->AsDateTime()));
            reportTitle->setAsString(title);
            cdsServico->Post();
            cdsServico->Next();
        }
        // The walk ends past the last row, where the cost detail entry would find no current row.
        cdsServico->First();
        // Set only after the rows are complete; if a first fetch fails it stays false and Save as
        // tries again.
        boBuscou = true;
    } catch (...) {
        DeactiveShowAvi();
        throw;
    }
}

void TfrmRelCardNLib::sbtPrintClick(QObject *sender)
{
    // The choice is checked before the server is asked, and a raise in either step keeps the base
    // form from printing.
    checkFilterChoice();
    EncheCDS();
    TfrmDadosGerRel::sbtPrintClick(sender);
}

void TfrmRelCardNLib::sbtPreviewClick(QObject *sender)
{
    checkFilterChoice();
    EncheCDS();
    TfrmDadosGerRel::sbtPreviewClick(sender);
}

void TfrmRelCardNLib::mnuSalvarTextoClick(QObject *sender)
{
    EncheCDS();
    TfrmDadosGerRel::mnuSalvarTextoClick(sender);
}

// Save as outputs what the last fetch left, as it left it, so that what is saved is what was
// previewed; before any fetch there is nothing to keep to, and an empty document would pass for
// a month without menus.
void TfrmRelCardNLib::sbtSalvarComoClick(QObject *sender)
{
    checkFilterChoice();
    if (!boBuscou)
        EncheCDS();
    TfrmDadosGerRel::sbtSalvarComoClick(sender);
}
