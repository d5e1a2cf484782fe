// The confirm and print actions of the button panel.

#include "release_screen/Cli_cdp31400.h"
#include "release_report/Cli_cdp31401.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"
#include "core/FormatDateTime.h"
#include "protocol/ReleaseServiceCalls.h"

#include "busy/BusyIndicator.h"
#include "components/TDateEditPlus.h"
#include "context/LoginContext.h"
#include "data/TADOIBQuery.h"
#include "errors/HostError.h"
#include "messages/MessageDlg.h"
#include "net/CheckResultServ.h"
#include "net/TNetConnection.h"
#include "remote/TipoCusto.h"
#include "util/EnteredText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Stops the busy animation when the scope is left by an exception; a normal exit leaves it as
// the action wants it (the log's first activation stops it then).
class StopBusyOnFailure
{
public:
    // Remembers how many exceptions are already in flight, so that the destructor compares with
    // that number and not with zero.
    StopBusyOnFailure()
        : m_exceptions(std::uncaught_exceptions())
    { }
    ~StopBusyOnFailure()
    {
        // A higher count than at construction means this scope is being unwound: built at 0, a
        // throw from a server call makes it 1 and the animation stops, while after a plain return
        // 0 > 0 is false and nothing happens.
        if (std::uncaught_exceptions() > m_exceptions)
            DeactiveShowAvi();
    }
    StopBusyOnFailure(const StopBusyOnFailure &) = delete;
    StopBusyOnFailure &operator=(const StopBusyOnFailure &) = delete;

private:
    int m_exceptions;
};

// The two packets of a check's result array.
QList<Variant> resultArray(const Variant &payload)
{
    // The confirm action takes elements 0 and 1 without looking further, so a payload that is not
    // an array, or is shorter, has to end here as an EHostError.
    if (payload.type() != Variant::Type::Array || payload.toArray().size() < 2)
        throw EHostError(QStringLiteral("Resposta inválida do servidor: a verificação de custos "
                                        "não trouxe os cardápios e os serviços liberados."));
    return payload.toArray();
}

} // namespace

quint16 TfrmLiberaCardProd::costTypeNumber() const
{
    return quint16(NumeroTipoCusto(cbbTipoCusto->currentIndex()));
}

void TfrmLiberaCardProd::sbtConfirmaClick(QObject *sender)
{
    Q_UNUSED(sender)
    if (!netLibCardProd->Connected())
        netLibCardProd->Open();
    boVisibleGrbCard = false;
    ValidaDados();

    // Index 1 sends flag N and adds the group check; any other index keeps flag S and goes
    // straight to the server check.
    const bool blocking = rdgLiberaCardItemIndex() == 1;
    QString flag = QStringLiteral("S");
    if (blocking) {
        flag = QStringLiteral("N");
        cdsGrupoInformado->setData(
            CheckResultServ(getAutorizacao(*netLibCardProd, QStringLiteral("LRCD")), true, 0));
        // With no group in the answer the membership query is skipped, and the confirmation
        // question below is the next step.
        if (!cdsGrupoInformado->IsEmpty()) {
            // Only the first group decides.
            qryGrupOper->Close();
            qryGrupOper->ParamByName(QStringLiteral("P_CDOPERADOR")).AsString = Operador();
            qryGrupOper->ParamByName(QStringLiteral("P_CDGRUPOPER")).AsString =
                cdsGrupoInformado->FieldByName(QStringLiteral("CDGRUPOPER"))->AsString();
            qryGrupOper->Open();
            if (EmptyString(qryGrupOperCDOPERADOR->AsString())) {
                MessageDlg(msgPadrao->Msg(QStringLiteral("OPER_N_PERMISSAO")), mtInformation, mbOK,
                           0);
                return;
            }
        }
        if (msgPadrao->ShowMsg(QStringLiteral("CONF_N_LIB"), mtConfirmation, mbYesNo, 0) != mrYes)
            return;
    }

    frmLiberaCardProd->repaint();
    ActiveShowAvi(frmLiberaCardProd, 1, msgPadrao->Msg(QStringLiteral("PROC_DADOS")));
    // Lives until the method returns, so it also covers the second animation, the one started for
    // Exec_Liberacao.
    const StopBusyOnFailure stopOnFailure;

    // Element 0 holds the rows for the log and element 1 the services that Exec_Liberacao is given
    // later.
    const QList<Variant> result = resultArray(CheckResultServ(
        Verif_RestricaoCusto(*netLibCardProd, stFiliais, stServicos, depMesCard->GetPrimDia(),
                             depMesCard->GetUltDia(), flag, Operador(), costTypeNumber(),
                             medCdCentral->text()),
        true, 0));
    cdsResultado->setData(result.at(0));
    cdsServLiberados->setData(result.at(1));

    // Flag N stops the animation here in either case, and flag S only when no log follows, because
    // a question comes next. Flag S with log rows leaves it running until the log opens.
    if (flag == QLatin1String("N") || cdsResultado->IsEmpty())
        DeactiveShowAvi();

    if (!cdsResultado->IsEmpty()) {
        const QString mask = Mascara();
        // The field objects follow the dataset's current record, so fetching them once before the
        // loop serves all rows.
        TField *month = cdsResultado->FieldByName(QStringLiteral("DTMES"));
        TField *monthText = cdsResultado->FieldByName(QStringLiteral("DTMESSTRING"));
        TField *title = cdsResultado->FieldByName(QStringLiteral("IDRELATORIO"));
        const QString logTitle = msgPadrao->Msg(QStringLiteral("LOGCARD"));
        cdsResultado->First();
        while (!cdsResultado->Eof()) {
            cdsResultado->Edit();
            monthText->setAsString(FormatDateTime(mask, month->AsDateTime()));
            title->setAsString(logTitle);
            cdsResultado->Post();
            cdsResultado->Next();
        }
        // The loop ends past the last row; the cursor goes back to the first before the log takes
        // the data.
        cdsResultado->First();
        // Modal: the action ends when the log is closed. Nothing is released from here.
        CriaRelCardapio(true, cdsResultado->DataVariant(), stServicos, costTypeNumber());
        return;
    }

    // Blocking sends no second request: Verif_RestricaoCusto with flag N was its last server call,
    // so an empty log is reported as success.
    if (flag == QLatin1String("N")) {
        MessageDlg(msgPadrao->Msg(QStringLiteral("NAO_LIB")), mtInformation, mbOK, 0);
        return;
    }

    if (msgPadrao->ShowMsg(QStringLiteral("CONF_LIB"), mtConfirmation, mbYesNo, 0) != mrYes)
        return;
    MessageDlg(msgPadrao->Msg(QStringLiteral("DTREF_ATU")), mtInformation, mbOK, 0);
    QString releaseFlag = iif(rdgLiberaCardItemIndex() == 0, "S", "N");
    ActiveShowAvi(frmLiberaCardProd, 1, msgPadrao->Msg(QStringLiteral("PROC_DADOS")));
    // Sends back the list that the check returned, not the screen's own selection in stServicos.
    CheckResultServ(Exec_Liberacao(*netLibCardProd, cdsServLiberados->DataVariant(),
                                   depMesCard->GetPrimDia(), Operador(), releaseFlag),
                    true, 0);
    DeactiveShowAvi();
    MessageDlg(msgPadrao->Msg(QStringLiteral("LIB_OK")), mtInformation, mbOK, 0);
}

void TfrmLiberaCardProd::sbtImprimirClick(QObject *sender)
{
    Q_UNUSED(sender)
    if (!netLibCardProd->Connected())
        netLibCardProd->Open();
    boVisibleGrbCard = true;
    ValidaDados();
    // No check runs for a print, so the data argument is an empty Variant, and false tells this
    // call from the log's.
    CriaRelCardapio(false, Variant(), stServicos, costTypeNumber());
}
