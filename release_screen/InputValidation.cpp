// The check of every choice before a release, block or print request.

#include "release_screen/Cli_cdp31400.h"

#include "core/ClientDataSet.h"

#include "components/TDateEditPlus.h"
#include "data/TADOIBQuery.h"
#include "errors/HostError.h"
#include "net/TNetConnection.h"
#include "util/EnteredText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

// Shows the message as an error and, once it has been closed, moves the focus; then raises.
[[noreturn]] void refuseThenFocus(const QString &text, QWidget *control, void (*focus)(QWidget *))
{
    try {
        MensErro(text, true);
    } catch (...) {
        focus(control);
        throw;
    }
}

} // namespace

void TfrmLiberaCardProd::ValidaDados()
{
    if (!EmptyString(depMesCard->Text()))
        depMesCard->CheckValidDate();

    Vd_CdFilial(true);

    if (ntbFilial->currentIndex() != 0) {
        stFiliais = medCdFilial->text();
    } else if (rbtTodosFili->isChecked()) {
        qryAgregadas->Close();
        qryAgregadas->ParamByName(QStringLiteral("P_CDFILIAL")).AsString = medCdCentral->text();
        qryAgregadas->Open();
        if (qryAgregadas->IsEmpty()) {
            focusIfEnabled(rbtTodosFili);
            MensErro(msgPadrao->Msg(QStringLiteral("AGREG_N_CAD")), true);
        }
        stFiliais = QStringLiteral("T");
    } else if (rbtListaFili->isChecked() && EmptyString(stFiliais)) {
        refuseThenFocus(msgPadrao->Msg(QStringLiteral("AGREG_INF")), rbtListaFili, &focusIfEnabled);
    }

    if (EmptyString(cbbTipoCusto->currentText()))
        MensErro(msgPadrao->Msg(QStringLiteral("NTIPO_CUST")), true);

    if (EmptyString(depMesCard->Text()))
        refuseThenFocus(msgPadrao->Msg(QStringLiteral("DATA_INF")), depMesCard, &focusIfEnabled);

    if (rbtTodosServ->isChecked()) {
        loadServices();
        if (cdsPesqServ->IsEmpty()) {
            focusIfEnabled(rbtTodosServ);
            try {
                MensErro(msgPadrao->Msg(QStringLiteral("SERV_N_CAD")), true);
            } catch (...) {
                try {
                    netLibCardProd->setConnected(false);
                } catch (...) { }
                throw;
            }
        }
        // Left connected for the caller's calls.
        stServicos = QStringLiteral("T");
    } else if (rbtListaServ->isChecked()
               && (EmptyString(stServicos) || stServicos == QLatin1String("T"))) {
        // A "T" left by the month lookup is no chosen list.
        refuseThenFocus(msgPadrao->Msg(QStringLiteral("SERV_INF")), rbtListaServ, &focusIfEnabled);
    }
}
