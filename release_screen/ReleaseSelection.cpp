// The value the release screen hands the report: its choices as the check that opened the
// report saw them.

#include "release_screen/Cli_cdp31400.h"

#include "components/TDateEditPlus.h"
#include "util/EnteredText.h"

#include <QComboBox>
#include <QLineEdit>

ReleaseSelection TfrmLiberaCardProd::releaseSelection() const
{
    ReleaseSelection selection;
    selection.central = medCdCentral->text();
    selection.centralName = edtNmCentral->text();
    selection.branches = stFiliais;
    selection.services = stServicos;
    selection.costTypeName = cbbTipoCusto->currentText();
    selection.firstDay = depMesCard->GetPrimDia();
    selection.lastDay = depMesCard->GetUltDia();
    selection.monthMask = Mascara();
    selection.flag = iif(rdgLiberaCardItemIndex() == 0, "S", "N");
    return selection;
}

void TfrmLiberaCardProd::keepSelections(const QString &branches, const QString &services)
{
    stFiliais = branches;
    stServicos = services;
}
