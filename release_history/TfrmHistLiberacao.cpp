/*
 * Builds the history screen and ties its controls to the handlers that check choices, fetch pages
 * and print. The constructor places the controls, creates the connection, queries and datasets,
 * fills the combo boxes and only then connects the signals. FormCreate afterwards narrows the
 * screen when it runs at a branch. Choices cascade: a new central resets the branches, and a
 * change between all and listed branches resets the services. Rows gather in m_rows and reach the
 * grid through cdsHistorico, which the report also reads through dtsHistorico.
 */
#include "release_history/TfrmHistLiberacao.h"

#include "release_history/HistoryMessages.h"
#include "release_screen/FocusExitFilter.h"
#include "forms/FormParts.h"
#include "release_screen/LocalQueries.h"
#include "release_screen/PrintIcon.h"
#include "ui_TfrmHistLiberacao.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"
#include "layouts/RowLayouts.h"
#include "protocol/ServerObjectNames.h"

#include "components/ExitGuard.h"
#include "components/TBtnPesquisa.h"
#include "components/TButtonFlat.h"
#include "components/TDateEditPlus.h"
#include "context/LoginContext.h"
#include "data/TADOIBQuery.h"
#include "data/TClientDataSetSource.h"
#include "data/TQueryDataSource.h"
#include "errors/EventGuard.h"
#include "messages/MessageDlg.h"
#include "net/TNetConnection.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>

namespace {

constexpr int clientWidth = 800;
constexpr int clientHeight = 520;
constexpr int dataWidth = 745;

// One combo box entry: the text shown and the value kept as item data, which the handlers read
// back with currentData. fill decodes the text as UTF-8 and the value as Latin-1, so values should
// stay plain ASCII codes or field names.
struct Choice
{
    const char *text;
    const char *value;
};

// The action filter's entries and the server's codes for them.
constexpr Choice actionChoices[] = {
    {"Todas", ""},
    {"Liberação", "L"},
    {"Bloqueio", "B"},
    {"Liberação autorizada", "A"},
};

// The columns the list filters on.
constexpr Choice filterFields[] = {
    {"Operador", "CDOPERADOR"},
    {"Ação", "DSACAO"},
    {"Filial", "CDFILIAL"},
    {"Serviço", "CDSERVFILI"},
    {"Autorizado por", "CDSUPERVISOR"},
};

// The list's orders: the server's (newest first), or an index of the list.
constexpr Choice orders[] = {
    {"Mais recentes primeiro", ""},
    {"Operador", "CDOPERADOR;NRLOG"},
    {"Filial e serviço", "CDFILIAL;CDSERVFILI;NRLOG"},
    {"Ação", "DSACAO;NRLOG"},
    {"Custo", "VRCUSTOLIB;NRLOG"},
    {"Autorizado por", "CDSUPERVISOR;NRLOG"},
};

// Leaves the first entry selected, so the first line of each table is the screen's default: all
// actions, the operator column and the server's own order.
void fill(QComboBox *box, const Choice *choices, std::size_t count)
{
    box->clear();
    for (std::size_t i = 0; i < count; ++i)
        box->addItem(QString::fromUtf8(choices[i].text), QString::fromLatin1(choices[i].value));
    box->setCurrentIndex(0);
}

// Changes a copy of the control's own palette, so its other colours stay as they were.
void paintBase(QWidget *control, const QColor &colour)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, colour);
    control->setPalette(palette);
}

} // namespace

// The order of these calls matters. The messages must be loaded before fillChoices, whose
// updateTotal reads them; createComponents needs the grid pointer that placeOwnControls sets; and
// the handlers come last so that filling the combo boxes does not run them.
TfrmHistLiberacao::TfrmHistLiberacao(QWidget *parent)
    : TfrmRotiGeral(parent)
    , m_ownUi(new Ui::TfrmHistLiberacao)
{
    m_ownUi->setupUi(this);
    setClientArea(QSize(clientWidth, clientHeight), dataWidth);
    setScreenCode(QStringLiteral("CDP31402"));
    msgPadrao->Lines = historyScreenMessages();
    placeOwnControls();
    createComponents();
    fillChoices();
    connectHandlers();
}

TfrmHistLiberacao::~TfrmHistLiberacao() { }

void TfrmHistLiberacao::placeOwnControls()
{
    // The controls move into the parts inherited from the base form. The container pointers are
    // cleared afterwards, so nothing reaches the containers through m_ownUi again.
    moveIntoPart(m_ownUi->grbDadosRelControls, grbDadosRel);
    m_ownUi->grbDadosRelControls = nullptr;
    moveIntoPart(m_ownUi->panBotoesControls, panBotoes);
    m_ownUi->panBotoesControls = nullptr;

    Ui::TfrmHistLiberacao &ui = *m_ownUi;
    lblCentral = ui.lblCentral;
    medCdCentral = ui.medCdCentral;
    btnCentral = ui.btnCentral;
    edtNmCentral = ui.edtNmCentral;
    grbCardapio = ui.grbCardapio;
    depMesCard = ui.depMesCard;
    grbAgregadas = ui.grbAgregadas;
    rbtTodosFili = ui.rbtTodosFili;
    rbtListaFili = ui.rbtListaFili;
    sbtFilial = ui.sbtFilial;
    grbServico = ui.grbServico;
    rbtTodosServ = ui.rbtTodosServ;
    rbtListaServ = ui.rbtListaServ;
    sbtServico = ui.sbtServico;
    edtOperador = ui.edtOperador;
    cbbAcao = ui.cbbAcao;
    grdHistorico = ui.grdHistorico;
    cbbCampoFiltro = ui.cbbCampoFiltro;
    edtFiltro = ui.edtFiltro;
    cbbOrdem = ui.cbbOrdem;
    lblTotal = ui.lblTotal;

    sbtImprimir = ui.sbtImprimir;
    sbtImprimir->setIcon(printIcon());
    sbtImprimir->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addButtonShortcut(sbtImprimir, QKeySequence(Qt::CTRL | Qt::Key_P));
    sbtConfirma->setToolTip(QStringLiteral("Consultar"));

    // The two fields that takeChoices refuses to leave empty, central and month, get the mandatory
    // colour. The central's name, which code fills in, gets the button colour.
    const QColor mandatory = QApplication::palette().color(QPalette::ToolTipBase);
    paintBase(medCdCentral, mandatory);
    depMesCard->setColor(mandatory);
    paintBase(edtNmCentral, QApplication::palette().color(QPalette::Button));

    // Each control is linked to the one before it, so the sequence of this list is the Tab order.
    // A new input control needs its place here.
    const QList<QWidget *> order = {medCdCentral, depMesCard,     rbtTodosFili, rbtListaFili,
                                    rbtTodosServ, rbtListaServ,   edtOperador,  cbbAcao,
                                    grdHistorico, cbbCampoFiltro, edtFiltro,    cbbOrdem};
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

// Everything created here has the screen as its parent, so Qt deletes it with the screen.
void TfrmHistLiberacao::createComponents()
{
    netLibCardProd = new TNetConnection(this);
    netLibCardProd->setObjectName(QStringLiteral("netLibCardProd"));
    netLibCardProd->setServerName(LibCardProdServerName);
    netLibCardProd->setThrowException(false);

    qryCentral = new TADOIBQuery(this);
    qryCentral->setObjectName(QStringLiteral("qryCentral"));
    defineQryCentral(*qryCentral);
    qryAgregadas = new TADOIBQuery(this);
    qryAgregadas->setObjectName(QStringLiteral("qryAgregadas"));
    defineQryAgregadas(*qryAgregadas);
    dtsCentral = new TQueryDataSource(qryCentral, this);
    dtsCentral->setObjectName(QStringLiteral("dtsCentral"));
    dtsAgregadas = new TQueryDataSource(qryAgregadas, this);
    dtsAgregadas->setObjectName(QStringLiteral("dtsAgregadas"));

    cdsPesqServ = new TClientDataSet(this);
    cdsPesqServ->setObjectName(QStringLiteral("cdsPesqServ"));
    declarePesqServ(*cdsPesqServ);
    dtsPesqServ = new TClientDataSetSource(cdsPesqServ, this);
    dtsPesqServ->setObjectName(QStringLiteral("dtsPesqServ"));

    cdsHistorico = new TClientDataSet(this);
    cdsHistorico->setObjectName(QStringLiteral("cdsHistorico"));
    declareHistLiberacao(*cdsHistorico);
    dtsHistorico = new TClientDataSetSource(cdsHistorico, this);
    dtsHistorico->setObjectName(QStringLiteral("dtsHistorico"));
    // An empty packet gives the grid its columns before the first query. sbtConfirmaClick starts
    // each query from the same layout, and appendPage refuses a page whose fields differ from it.
    m_rows = packetLayout(histLiberacaoLayout());
    cdsHistorico->setData(m_rows);
    grdHistorico->setModel(cdsHistorico->model());
    grdHistorico->verticalHeader()->hide();
    grdHistorico->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    btnCentral->setAssociate(medCdCentral);
    btnCentral->setDataSource(dtsCentral);
}

void TfrmHistLiberacao::fillChoices()
{
    fill(cbbAcao, actionChoices, std::size(actionChoices));
    fill(cbbCampoFiltro, filterFields, std::size(filterFields));
    fill(cbbOrdem, orders, std::size(orders));
    updateTotal();
}

// From here on, changes made by code run the handlers too, not only the user's. FormCreate, for
// instance, sets the central's text and so triggers medCdCentralChange.
void TfrmHistLiberacao::connectHandlers()
{
    netLibCardProd->setBeforeConnect(
        [this](QObject *sender) { netLibCardProdBeforeConnect(sender); });
    guardedConnect(medCdCentral, &QLineEdit::textChanged, this,
                   &TfrmHistLiberacao::medCdCentralChange);
    auto *centralExit = new FocusExitFilter(medCdCentral, this);
    connectExit(centralExit, &FocusExitFilter::exited, medCdCentral, this,
                &TfrmHistLiberacao::medCdCentralExit);
    // checkCentral leaves this query open, so it is closed before the search button uses it.
    btnCentral->OnBeforePesq = [this](QObject *, bool &) {
        qryCentral->Close();
    };
    btnCentral->OnAfterPesq = [this](QObject *sender) {
        btnCentralAfterPesq(sender);
    };
    connectExit(depMesCard, &TDateEditPlus::exited, depMesCard, this,
                [this] { depMesCard->CheckValidDate(); });

    // Runs in both directions. Choosing the list enables the search button but starts with an
    // empty m_filiais, which takeChoices refuses until branches are picked; going back to all
    // discards the list. Either way the services return to all, since they were picked for other
    // branches.
    guardedConnect(rbtTodosFili, &QAbstractButton::toggled, this, [this](bool on) {
        sbtFilial->setEnabled(!on);
        m_filiais.clear();
        rbtTodosServ->setChecked(true);
    });
    // The service list likewise starts empty each time it is chosen, and takeChoices then asks for
    // at least one service.
    guardedConnect(rbtTodosServ, &QAbstractButton::toggled, this, [this](bool on) {
        sbtServico->setEnabled(!on);
        m_servicos.clear();
    });
    sbtFilial->OnClick = [this](QObject *sender) {
        sbtFilialClick(sender);
    };
    sbtServico->OnClick = [this](QObject *sender) {
        sbtServicoClick(sender);
    };

    guardedConnect(sbtConfirma, &QAbstractButton::clicked, this,
                   &TfrmHistLiberacao::sbtConfirmaClick);
    guardedConnect(sbtImprimir, &QAbstractButton::clicked, this,
                   &TfrmHistLiberacao::sbtImprimirClick);
    // valueChanged also fires for moves made by code, which is why showRows blocks the bar's
    // signals while it replaces the rows.
    guardedConnect(grdHistorico->verticalScrollBar(), &QScrollBar::valueChanged, this,
                   [this](int value) { grdHistoricoScrolled(value); });
    guardedConnect(edtFiltro, &QLineEdit::textChanged, this, &TfrmHistLiberacao::edtFiltroChange);
    // Another column applies the value already typed to that column, through the same path as
    // typing.
    guardedConnect(cbbCampoFiltro, &QComboBox::currentIndexChanged, this,
                   [this] { edtFiltroChange(cbbCampoFiltro); });
    guardedConnect(cbbOrdem, &QComboBox::currentIndexChanged, this,
                   [this] { cbbOrdemChange(cbbOrdem); });
}

// Away from a branch, all choices stay open and nothing more is done. At a branch, the central is
// looked up from the branch's own code and fixed; with no central found, the user is told and the
// screen closes.
void TfrmHistLiberacao::FormCreate(QObject *sender)
{
    TfrmRotiGeral::FormCreate(sender);
    if (!ModuFili())
        return;
    // At a branch: its own central and the branch alone.
    TADOIBQuery central(this);
    defineQryPesqCentral(central);
    central.ParamByName(QStringLiteral("P_CDFILIAL")).AsString = FiliProc();
    central.Open();
    if (central.IsEmpty()) {
        MessageDlg(msgPadrao->Msg(QStringLiteral("FILIAL_SEM_CENTRAL")), mtInformation, mbOK, 0);
        Close();
        return;
    }
    // The central comes from CDFILCENTPME, while the branch itself stays FiliProc(), which
    // takeChoices sends as the only branch.
    medCdCentral->setText(
        central.dataSet()->FieldByName(QStringLiteral("CDFILCENTPME"))->AsString());
    edtNmCentral->setText(central.dataSet()->FieldByName(QStringLiteral("NMFILIAL"))->AsString());
    central.Close();
    // The services, month, operator and action remain free to choose. The disabled central field
    // also tells checkCentral not to move the focus there.
    lblCentral->setEnabled(false);
    medCdCentral->setEnabled(false);
    btnCentral->setEnabled(false);
    grbAgregadas->setEnabled(false);
}

// fetchNextPage leaves the connection open between pages, so it is released here.
void TfrmHistLiberacao::FormClose(QObject *sender, TCloseAction &action)
{
    TfrmRotiGeral::FormClose(sender, action);
    try {
        netLibCardProd->setConnected(false);
    } catch (...) {
        // Closing the screen must not fail on a connection that is gone already.
    }
}

// Host and port are read at connection time, so a reconnection uses the values current then.
void TfrmHistLiberacao::netLibCardProdBeforeConnect(QObject *sender)
{
    Q_UNUSED(sender)
    netLibCardProd->setHost(WebURL());
    netLibCardProd->setPort(WebPort());
}

// Returns the code, not the text shown: "Bloqueio" gives B, and "Todas" gives an empty string.
QString TfrmHistLiberacao::actionCode() const
{
    return cbbAcao->currentData().toString();
}
