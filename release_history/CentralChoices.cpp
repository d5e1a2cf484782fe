// The central, its branches and services, as the release screen offers them.

#include "release_history/TfrmHistLiberacao.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"
#include "protocol/ReleaseServiceCalls.h"

#include "components/PesquisaListaMsg.h"
#include "context/LoginContext.h"
#include "components/TDateEditPlus.h"
#include "data/TADOIBQuery.h"
#include "data/TClientDataSetSource.h"
#include "data/TQueryDataSource.h"
#include "data/ValidaFilial.h"
#include "errors/HostError.h"
#include "net/CheckResultServ.h"
#include "net/TNetConnection.h"
#include "util/EnteredText.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {

// Ajusta is given this width before the typed code is looked up in CDFILIAL.
constexpr int codeWidth = 4;

} // namespace

// Validates the central's code and shows its name. An empty code passes only when required is
// false. On a failure the focus goes back to the field, the name is cleared and the exception goes
// on, so callers such as takeChoices stop before using the code.
void TfrmHistLiberacao::checkCentral(bool required)
{
    try {
        if (EmptyString(medCdCentral->text())) {
            if (!required)
                return;
            MensErro(msgPadrao->Msg(QStringLiteral("CENTRAL_INF")), true);
        }
        // If this changes the text, medCdCentralChange runs at once, clearing the name and going
        // back to all branches. The name is therefore written only after this line.
        medCdCentral->setText(Ajusta(medCdCentral->text(), codeWidth));
        // At a branch the check is made on the branch's own code and the returned name is not
        // used; FormCreate has already filled in the central's name.
        const QString name = ModuFili() ? ValidaFilial(FiliProc(), Operador(), true)
                                        : ValidaFilial(medCdCentral->text(), Operador(), true);
        if (!ModuFili())
            edtNmCentral->setText(name);
        // Reopened so that Locate searches rows read now, not those left by an earlier check or
        // search.
        qryCentral->Close();
        qryCentral->Open();
        if (!qryCentral->Locate(QStringLiteral("CDFILIAL"), medCdCentral->text()))
            MensErro(msgPadrao->Msg(QStringLiteral("CENTRAL_N_CAD")), true);
    } catch (...) {
        // At a branch FormCreate has disabled the field, so there is nothing to focus.
        if (medCdCentral->isEnabled())
            medCdCentral->setFocus(Qt::OtherFocusReason);
        if (!ModuFili())
            edtNmCentral->clear();
        throw;
    }
}

// Branches chosen under one central do not hold for another. If a branch list was selected,
// checking rbtTodosFili fires its toggled handler, which empties m_filiais and selects all
// services.
void TfrmHistLiberacao::medCdCentralChange(QObject *sender)
{
    Q_UNUSED(sender)
    if (!ModuFili())
        edtNmCentral->clear();
    rbtTodosFili->setChecked(true);
}

void TfrmHistLiberacao::medCdCentralExit(QObject *sender)
{
    Q_UNUSED(sender)
    checkCentral(false);
}

// The code is set before the name because setting it runs medCdCentralChange, which would clear a
// name already written.
void TfrmHistLiberacao::btnCentralAfterPesq(QObject *sender)
{
    Q_UNUSED(sender)
    medCdCentral->setText(
        qryCentral->dataSet()->FieldByName(QStringLiteral("CDFILIAL"))->AsString());
    edtNmCentral->setText(
        qryCentral->dataSet()->FieldByName(QStringLiteral("NMFILIAL"))->AsString());
}

void TfrmHistLiberacao::sbtFilialClick(QObject *sender)
{
    Q_UNUSED(sender)
    checkCentral(true);
    qryAgregadas->Close();
    qryAgregadas->ParamByName(QStringLiteral("P_CDFILIAL")).AsString = medCdCentral->text();
    // Taken after checkCentral, which may itself reset the list. If the search changes m_filiais,
    // the services picked for the old branches are dropped by returning to all services.
    const QString before = m_filiais;
    PesquisaListaMsg(dtsAgregadas, QStringLiteral("CDFILIAL"),
                     msgPadrao->Msg(QStringLiteral("AGREGADAS")) + QLatin1Char('|')
                         + msgPadrao->Msg(QStringLiteral("AGREG_N_CAD")),
                     false, m_filiais);
    if (m_filiais != before)
        rbtTodosServ->setChecked(true);
}

void TfrmHistLiberacao::sbtServicoClick(QObject *sender)
{
    Q_UNUSED(sender)
    checkCentral(true);
    // T stands for all branches. At a branch its own code is sent in quotes, so 0012 becomes
    // '0012', and the branch buttons are not consulted.
    QString branches = QStringLiteral("T");
    if (ModuFili()) {
        branches = QStringLiteral("'%1'").arg(FiliProc());
    } else if (rbtListaFili->isChecked()) {
        if (EmptyString(m_filiais)) {
            rbtListaFili->setFocus(Qt::OtherFocusReason);
            MensErro(msgPadrao->Msg(QStringLiteral("AGREG_INF")), true);
        }
        branches = m_filiais;
    }
    try {
        netLibCardProd->setConnected(true);
        cdsPesqServ->setData(
            CheckResultServ(getPesqServ(*netLibCardProd, branches, medCdCentral->text()), true, 0));
    } catch (...) {
        // A second failure while disconnecting is swallowed here, so the throw below passes on the
        // original exception.
        try {
            netLibCardProd->setConnected(false);
        } catch (...) {
            // The failure that matters is the one being passed on.
        }
        throw;
    }
    PesquisaListaMsg(dtsPesqServ, QStringLiteral("CDCHAVE"),
                     msgPadrao->Msg(QStringLiteral("SERVICO")) + QLatin1Char('|')
                         + msgPadrao->Msg(QStringLiteral("SERV_N_CAD")),
                     false, m_servicos);
}

// Checks the screen's choices and copies them into the members that fetchNextPage sends. The
// members are assigned only after the last check, so a refused choice leaves the previous query's
// values whole and its remaining pages can still be fetched.
void TfrmHistLiberacao::takeChoices()
{
    checkCentral(true);
    if (depMesCard->isEmpty()) {
        depMesCard->setFocus(Qt::OtherFocusReason);
        MensErro(msgPadrao->Msg(QStringLiteral("MES_INF")), true);
    }
    depMesCard->CheckValidDate();
    QString branches = QStringLiteral("T");
    if (ModuFili()) {
        branches = QStringLiteral("'%1'").arg(FiliProc());
    } else if (rbtListaFili->isChecked()) {
        if (EmptyString(m_filiais)) {
            rbtListaFili->setFocus(Qt::OtherFocusReason);
            MensErro(msgPadrao->Msg(QStringLiteral("AGREG_INF")), true);
        }
        branches = m_filiais;
    }
    QString services = QStringLiteral("T");
    if (rbtListaServ->isChecked()) {
        if (EmptyString(m_servicos)) {
            rbtListaServ->setFocus(Qt::OtherFocusReason);
            MensErro(msgPadrao->Msg(QStringLiteral("SERV_INF")), true);
        }
        services = m_servicos;
    }
    m_central = medCdCentral->text();
    m_filiaisQuery = branches;
    m_servicosQuery = services;
    m_month = depMesCard->GetPrimDia();
    m_author = edtOperador->text().trimmed().toUpper();
    m_action = actionCode();
}
