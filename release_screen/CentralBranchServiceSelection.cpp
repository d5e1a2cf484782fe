// The central code, its lookup, the branch and service choices and their searches.

#include "release_screen/Cli_cdp31400.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"
#include "protocol/ReleaseServiceCalls.h"

#include "components/PesquisaListaMsg.h"
#include "components/TButtonFlat.h"
#include "context/LoginContext.h"
#include "data/TADOIBQuery.h"
#include "data/TQueryDataSource.h"
#include "data/ValidaFilial.h"
#include "errors/HostError.h"
#include "net/CheckResultServ.h"
#include "net/TNetConnection.h"
#include "util/EnteredText.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

// Width of a branch code as stored.
constexpr int codeWidth = 4;
// The platform's code of the F9 key.
constexpr int keyF9 = 120;

} // namespace

void TfrmLiberaCardProd::Vd_CdFilial(bool required)
{
    try {
        if (EmptyString(medCdCentral->text())) {
            if (!required)
                return;
            MensErro(msgPadrao->Msg(QStringLiteral("CENTRAL_INF")), true);
        }
        // Writing back a changed code runs the change handler.
        medCdCentral->setText(Ajusta(medCdCentral->text(), codeWidth));
        // At a branch the operator's right is checked on the logged-in branch, not the central.
        const QString name = ModuFili() ? ValidaFilial(FiliProc(), Operador(), true)
                                        : ValidaFilial(medCdCentral->text(), Operador(), true);
        edtNmCentral->setText(name);
        qryCentral->Close();
        qryCentral->Open();
        if (!qryCentral->Locate(QStringLiteral("CDFILIAL"), medCdCentral->text()))
            MensErro(msgPadrao->Msg(QStringLiteral("CENTRAL_N_CAD")), true);
    } catch (...) {
        focusIfEnabled(medCdCentral);
        edtNmCentral->clear();
        throw;
    }
}

void TfrmLiberaCardProd::medCdCentralChange(QObject *sender)
{
    Q_UNUSED(sender)
    edtNmCentral->clear();
    rbtTodosFili->setChecked(true);
}

void TfrmLiberaCardProd::medCdCentralExit(QObject *sender)
{
    Q_UNUSED(sender)
    Vd_CdFilial(false);
}

void TfrmLiberaCardProd::btnCentralBeforePesq(QObject *sender, bool &flag)
{
    Q_UNUSED(sender)
    Q_UNUSED(flag)
    // The lookup opens it again, so the list is always fresh.
    qryCentral->Close();
}

void TfrmLiberaCardProd::btnCentralAfterPesq(QObject *sender)
{
    Q_UNUSED(sender)
    // The code first: its change handler clears the name.
    medCdCentral->setText(qryCentralCDFILIAL->AsString());
    edtNmCentral->setText(qryCentralNMFILIAL->AsString());
}

void TfrmLiberaCardProd::rbtTodosFiliClick(QObject *sender)
{
    Q_UNUSED(sender)
    sbtFilial->setEnabled(false);
    stFiliais.clear();
    rbtTodosServ->setChecked(true);
}

void TfrmLiberaCardProd::rbtListaFiliClick(QObject *sender)
{
    Q_UNUSED(sender)
    sbtFilial->setEnabled(true);
    stFiliais.clear();
    rbtTodosServ->setChecked(true);
}

void TfrmLiberaCardProd::rbtTodosServClick(QObject *sender)
{
    Q_UNUSED(sender)
    sbtServico->setEnabled(false);
    stServicos.clear();
}

void TfrmLiberaCardProd::rbtListaServClick(QObject *sender)
{
    Q_UNUSED(sender)
    sbtServico->setEnabled(true);
    stServicos.clear();
}

void TfrmLiberaCardProd::sbtFilialClick(QObject *sender)
{
    Q_UNUSED(sender)
    Vd_CdFilial(true);
    qryAgregadas->Close();
    qryAgregadas->ParamByName(QStringLiteral("P_CDFILIAL")).AsString = medCdCentral->text();
    const QString before = stFiliais;
    PesquisaListaMsg(dtsAgregadas, QStringLiteral("CDFILIAL"),
                     msgPadrao->Msg(QStringLiteral("AGREGADAS")) + QLatin1Char('|')
                         + msgPadrao->Msg(QStringLiteral("AGREG_N_CAD")),
                     false, stFiliais);
    // A new branch selection sends a service list back to all services.
    if (stFiliais != before)
        rbtTodosServ->setChecked(true);
}

void TfrmLiberaCardProd::loadServices()
{
    try {
        netLibCardProd->setConnected(true);
        const Variant raw = getPesqServ(*netLibCardProd, stFiliais, medCdCentral->text());
        cdsPesqServ->setData(CheckResultServ(raw, true, 0));
    } catch (...) {
        try {
            netLibCardProd->setConnected(false);
        } catch (...) {
            // The failure that matters is the one being passed on.
        }
        throw;
    }
}

void TfrmLiberaCardProd::sbtServicoClick(QObject *sender)
{
    Q_UNUSED(sender)
    Vd_CdFilial(true);
    // Read at a branch too, where "Todas" stays selected: all branches of the central.
    if (rbtTodosFili->isChecked()) {
        stFiliais = QStringLiteral("T");
    } else if (EmptyString(stFiliais)) {
        focusIfEnabled(rbtListaFili);
        MensErro(msgPadrao->Msg(QStringLiteral("AGREG_INF")), true);
    }
    loadServices();
    netLibCardProd->setConnected(false);
    PesquisaListaMsg(dtsPesqServ, QStringLiteral("CDCHAVE"),
                     msgPadrao->Msg(QStringLiteral("SERVICO")) + QLatin1Char('|')
                         + msgPadrao->Msg(QStringLiteral("SERV_N_CAD")),
                     false, stServicos);
}

void TfrmLiberaCardProd::rbtListaFiliKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(sender)
    Q_UNUSED(shift)
    // Whether the button is enabled or not, F9 does what its click does.
    if (key == keyF9)
        sbtFilialClick(sbtFilial);
}

void TfrmLiberaCardProd::rbtListaServKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    Q_UNUSED(sender)
    Q_UNUSED(shift)
    if (key == keyF9)
        sbtServicoClick(sbtServico);
}
