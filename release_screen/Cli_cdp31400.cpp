/*
 * Builds the menu release screen, binds its events and keeps it to one open instance. The
 * constructor takes the controls over from the form file first, because colours, focus order,
 * components and handlers all work through those pointers. FormCreate then decides whether the
 * screen may stay open, and the first FormActivate loads the cost types and, at a branch, fills in
 * and locks the central. CriaLibCardAgreg creates the screen or shows the open one again, going by
 * a flag that FormClose clears and a pointer that empties itself.
 */
#include "release_screen/Cli_cdp31400.h"

#include "release_screen/FocusExitFilter.h"
#include "forms/FormParts.h"
#include "release_screen/KeyDownFilter.h"
#include "release_screen/LocalQueries.h"
#include "release_screen/PrintIcon.h"
#include "release_screen/ScreenMessages.h"
#include "ui_TfrmLiberaCardProd.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"
#include "layouts/RowLayouts.h"
#include "protocol/ServerObjectNames.h"

#include "app/ReadOnlyLook.h"
#include "app/ScreenCursor.h"
#include "app/TApplication.h"
#include "components/ExitGuard.h"
#include "components/TBtnPesquisa.h"
#include "components/TButtonFlat.h"
#include "components/TDateEditPlus.h"
#include "context/LoginContext.h"
#include "data/TADOIBQuery.h"
#include "data/TClientDataSetSource.h"
#include "data/TQueryDataSource.h"
#include "errors/EventGuard.h"
#include "errors/HostError.h"
#include "forms/ScreenButtons.h"
#include "messages/MessageDlg.h"
#include "net/TNetConnection.h"
#include "remote/TipoCusto.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRadioButton>
#include <QSize>
#include <QStackedWidget>
#include <QToolButton>

QPointer<TfrmLiberaCardProd> frmLiberaCardProd;
// True from a successful creation until FormClose. The pointer alone would not do: it still refers
// to a window that has closed but has not been destroyed yet.
bool boCriado = false;

namespace {

constexpr int clientWidth = 477;
constexpr int clientHeight = 228;
constexpr int dataWidth = 422;

int unitInitCount = 0;

// The cursor goes back to the default however CriaLibCardAgreg is left.
struct DefaultCursorOnExit
{
    ~DefaultCursorOnExit() { setScreenCursor(crDefault); }
};

// A group of choices is one stop of the keyboard order, at its selected button, as radio groups
// are on the desktop; the arrow keys move within the group.
void keepTabStopOnSelected(const QList<QAbstractButton *> &buttons)
{
    // The list is captured by value because the connections outlive this call. StrongFocus takes
    // both Tab and click, ClickFocus only the click, so Tab reaches the selected button and passes
    // over the others.
    const auto update = [buttons] {
        for (QAbstractButton *button : buttons)
            button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    // A change of choice toggles two buttons and so runs the update twice. Each run reads the
    // state of the whole group, so the last one leaves the right policies whatever the order.
    for (QAbstractButton *button : buttons)
        QObject::connect(button, &QAbstractButton::toggled, button, update);
    // The choice preset in the form toggles nothing here, so the first state is applied by hand.
    update();
}

void paintBase(QWidget *control, const QColor &colour)
{
    // Works on a copy of the control's own palette, so its other colours stay. setColor without a
    // group sets the active, inactive and disabled colours alike.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, colour);
    control->setPalette(palette);
}

} // namespace

TfrmLiberaCardProd::TfrmLiberaCardProd(QWidget *parent)
    : TfrmRotiGeral(parent)
    , m_ownUi(new Ui::TfrmLiberaCardProd)
{
    m_ownUi->setupUi(this);
    setClientArea(QSize(clientWidth, clientHeight), dataWidth);
    setScreenCode(QStringLiteral("CDP31400"));
    msgPadrao->Lines = releaseScreenMessages();
    placeOwnControls();
    setColours();
    setKeyboardOrder();
    createComponents();
    connectHandlers();
    // Registered last, so that whoever asks for the release screen finds one whose controls, data
    // sets and handlers are in place.
    setReleaseScreenLink(this);
}

TfrmLiberaCardProd::~TfrmLiberaCardProd()
{
    // Another instance may have registered itself since; only this screen's own registration is
    // withdrawn.
    if (releaseScreenLink() == this)
        setReleaseScreenLink(nullptr);
}

// The form file holds this screen's own controls in holders named after the base part they
// belong to, at their positions inside that part; they move into the part itself.
void TfrmLiberaCardProd::placeOwnControls()
{
    moveIntoPart(m_ownUi->grbDadosRelControls, grbDadosRel);
    m_ownUi->grbDadosRelControls = nullptr;
    moveIntoPart(m_ownUi->panBotoesControls, panBotoes);
    m_ownUi->panBotoesControls = nullptr;

    Ui::TfrmLiberaCardProd &ui = *m_ownUi;
    // From here on the screen's methods use these members instead of the form object. A control
    // added to the form file needs its line here before setColours, setKeyboardOrder or
    // connectHandlers can touch it.
    lblCentral = ui.lblCentral;
    medCdCentral = ui.medCdCentral;
    btnCentral = ui.btnCentral;
    edtNmCentral = ui.edtNmCentral;
    ntbFilial = ui.ntbFilial;
    grbAgregadas = ui.grbAgregadas;
    rbtTodosFili = ui.rbtTodosFili;
    rbtListaFili = ui.rbtListaFili;
    sbtFilial = ui.sbtFilial;
    grbFilAgreg = ui.grbFilAgreg;
    lblFilAgreg = ui.lblFilAgreg;
    medCdFilial = ui.medCdFilial;
    btnFilialAgreg = ui.btnFilialAgreg;
    edtNmFilial = ui.edtNmFilial;
    lblTipoCust = ui.lblTipoCust;
    cbbTipoCusto = ui.cbbTipoCusto;
    grbCardapio = ui.grbCardapio;
    depMesCard = ui.depMesCard;
    btpMes = ui.btpMes;
    grbServico = ui.grbServico;
    rbtTodosServ = ui.rbtTodosServ;
    rbtListaServ = ui.rbtListaServ;
    sbtServico = ui.sbtServico;
    rdgLiberaCard = ui.rdgLiberaCard;
    rdgLiberaCardItems = ui.rdgLiberaCardItems;
    rdgLiberaCardItems->setObjectName(QStringLiteral("rdgLiberaCardItems"));
    // Explicit ids make the checked id usable as an item index, and setKeyboardOrder fetches the
    // buttons by them. Left to itself, QButtonGroup hands out negative ids starting at -2.
    rdgLiberaCardItems->setId(ui.rdgLiberaCardSim, 0);
    rdgLiberaCardItems->setId(ui.rdgLiberaCardNao, 1);

    sbtImprimir = ui.sbtImprimir;
    sbtImprimir->setIcon(printIcon());
    sbtImprimir->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addButtonShortcut(sbtImprimir, QKeySequence(Qt::CTRL | Qt::Key_P));

    // F9 searches wherever a search stands beside the focus: in the boxes and, through their
    // key handlers, on the "Lista" buttons.
    addLookupKey(medCdCentral, btnCentral, QKeySequence(Qt::Key_F9));
    addLookupKey(depMesCard, btpMes, QKeySequence(Qt::Key_F9));
    // These two get no lookup key of their own, since F9 reaches them through the key filter set
    // up in connectHandlers. Only their hints have to name the key.
    for (TButtonFlat *search : {sbtFilial, sbtServico})
        search->setProperty(
            "Hint", hintWithKey(search->property("Hint").toString(), QKeySequence(Qt::Key_F9)));
}

// Mandatory inputs wear the info-tip colour, display-only boxes the button face.
void TfrmLiberaCardProd::setColours()
{
    // The colours come from the application palette as it is when the screen is built; a later
    // change of palette does not reach them.
    const QPalette &application = QApplication::palette();
    const QColor mandatory = application.color(QPalette::ToolTipBase);
    const QColor displayOnly = application.color(QPalette::Button);
    paintBase(medCdCentral, mandatory);
    paintBase(medCdFilial, mandatory);
    depMesCard->setColor(mandatory);
    paintBase(edtNmCentral, displayOnly);
    paintBase(edtNmFilial, displayOnly);
    // Disabled, they only show a value: the names always, the codes at a branch.
    for (QWidget *shown : {edtNmCentral, edtNmFilial, medCdCentral, medCdFilial})
        showReadOnly(shown);
}

// Moving the controls into the base parts put them at the end of the focus chain in move order;
// the chain is laid again in the screen's order. Hidden and disabled ones are skipped by Qt.
void TfrmLiberaCardProd::setKeyboardOrder()
{
    // Both the central's choices and the branch's own boxes stand in one chain, so the same order
    // serves either page of ntbFilial.
    const QList<QWidget *> order = {medCdCentral,
                                    edtNmCentral,
                                    rbtTodosFili,
                                    rbtListaFili,
                                    medCdFilial,
                                    edtNmFilial,
                                    cbbTipoCusto,
                                    depMesCard,
                                    rbtTodosServ,
                                    rbtListaServ,
                                    rdgLiberaCardItems->button(0),
                                    rdgLiberaCardItems->button(1)};
    // setTabOrder puts its second widget right after its first, so the pairs have to be laid from
    // front to back: first edtNmCentral after medCdCentral, then rbtTodosFili after edtNmCentral,
    // and so on.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
    keepTabStopOnSelected({rbtTodosFili, rbtListaFili});
    keepTabStopOnSelected({rbtTodosServ, rbtListaServ});
    keepTabStopOnSelected(rdgLiberaCardItems->buttons());
}

void TfrmLiberaCardProd::createComponents()
{
    // Neither connection gets its host and port here; the handlers bound in connectHandlers set
    // them when a connection is about to be made.
    netLibCardProd = new TNetConnection(this);
    netLibCardProd->setObjectName(QStringLiteral("netLibCardProd"));
    netLibCardProd->setServerName(LibCardProdServerName);
    netLibCardProd->setThrowException(false);
    netCustProd = new TNetConnection(this);
    netCustProd->setObjectName(QStringLiteral("netCustProd"));
    netCustProd->setServerName(CustProdServerName);
    netCustProd->setThrowException(false);

    const auto makeQuery = [this](const char *name, void (*define)(TADOIBQuery &)) {
        auto *query = new TADOIBQuery(this);
        query->setObjectName(QString::fromLatin1(name));
        define(*query);
        return query;
    };
    const auto fieldOf = [](TADOIBQuery *query, const char *name) {
        return query->dataSet()->FieldByName(QString::fromLatin1(name));
    };
    // makeQuery runs the definition at once, so the fields exist when fieldOf looks them up. The
    // field pointers are taken once and used across later Close and Open calls, so the field
    // objects have to live as long as the query.
    qryCentral = makeQuery("qryCentral", &defineQryCentral);
    qryCentralCDFILIAL = fieldOf(qryCentral, "CDFILIAL");
    qryCentralNMFILIAL = fieldOf(qryCentral, "NMFILIAL");
    qryAgregadas = makeQuery("qryAgregadas", &defineQryAgregadas);
    qryAgregadasCDFILIAL = fieldOf(qryAgregadas, "CDFILIAL");
    qryAgregadasNMFILIAL = fieldOf(qryAgregadas, "NMFILIAL");
    qryPesqCentral = makeQuery("qryPesqCentral", &defineQryPesqCentral);
    qryPesqCentralCDFILCENTPME = fieldOf(qryPesqCentral, "CDFILCENTPME");
    qryPesqCentralNMFILIAL = fieldOf(qryPesqCentral, "NMFILIAL");
    qryParamGeral = makeQuery("qryParamGeral", &defineQryParamGeral);
    qryParamGeralIDUTCARDPADR = fieldOf(qryParamGeral, "IDUTCARDPADR");
    qryGrupOper = makeQuery("qryGrupOper", &defineQryGrupOper);
    qryGrupOperCDGRUPOPER = fieldOf(qryGrupOper, "CDGRUPOPER");
    qryGrupOperCDOPERADOR = fieldOf(qryGrupOper, "CDOPERADOR");

    dtsCentral = new TQueryDataSource(qryCentral, this);
    dtsCentral->setObjectName(QStringLiteral("dtsCentral"));
    dtsAgregadas = new TQueryDataSource(qryAgregadas, this);
    dtsAgregadas->setObjectName(QStringLiteral("dtsAgregadas"));

    const auto makeDataSet = [this](const char *name, void (*declare)(TClientDataSet &)) {
        auto *dataSet = new TClientDataSet(this);
        dataSet->setObjectName(QString::fromLatin1(name));
        declare(*dataSet);
        return dataSet;
    };
    // The layout is declared before the fields are looked up and before a source is put on the
    // data set. The data sets belong to the screen and go with it.
    cdsMesCard = makeDataSet("cdsMesCard", &declareMesCard);
    cdsMesCardDTMESCARD = cdsMesCard->FieldByName(QStringLiteral("DTMESCARD"));
    cdsMesCardDTORDENA = cdsMesCard->FieldByName(QStringLiteral("DTORDENA"));
    cdsMesCardNMMES = cdsMesCard->FieldByName(QStringLiteral("NMMES"));
    dtsMes = new TClientDataSetSource(cdsMesCard, this);
    dtsMes->setObjectName(QStringLiteral("dtsMes"));
    cdsPesqServ = makeDataSet("cdsPesqServ", &declarePesqServ);
    dtsPesqServ = new TClientDataSetSource(cdsPesqServ, this);
    dtsPesqServ->setObjectName(QStringLiteral("dtsPesqServ"));
    cdsResultado = makeDataSet("cdsResultado", &declareResultado);
    cdsServLiberados = makeDataSet("cdsServLiberados", &declareServLiberados);
    cdsGrupoInformado = makeDataSet("cdsGrupoInformado", &declareGrupoInformado);

    btnCentral->setAssociate(medCdCentral);
    btnCentral->setDataSource(dtsCentral);
    btpMes->setAssociate(depMesCard);
    btpMes->setDataSource(dtsMes);
    btnFilialAgreg->setAssociate(medCdFilial);
}

// Every handler of the screen is bound here. Signals go through the event guard; the host's
// components (lookup and flat buttons) run their events through it themselves.
void TfrmLiberaCardProd::connectHandlers()
{
    netLibCardProd->setBeforeConnect(
        [this](QObject *sender) { netLibCardProdBeforeConnect(sender); });
    netCustProd->setBeforeConnect([this](QObject *sender) { netCustProdBeforeConnect(sender); });

    // textChanged also fires when code writes the box, provided the text really differs. That is
    // why the lookup and FormActivate write the code before the name: medCdCentralChange clears
    // the name.
    guardedConnect(medCdCentral, &QLineEdit::textChanged, this,
                   &TfrmLiberaCardProd::medCdCentralChange);
    // Leaving the box runs the check that accepts an empty code, while the search buttons run the
    // one that requires it.
    m_centralExit = new FocusExitFilter(medCdCentral, this);
    connectExit(m_centralExit, &FocusExitFilter::exited, medCdCentral, this,
                &TfrmLiberaCardProd::medCdCentralExit);
    btnCentral->OnBeforePesq = [this](QObject *sender, bool &flag) {
        btnCentralBeforePesq(sender, flag);
    };
    btnCentral->OnAfterPesq = [this](QObject *sender) {
        btnCentralAfterPesq(sender);
    };

    // A radio button's handler runs only when it becomes the selected one.
    const auto onSelected = [this](QRadioButton *button,
                                   void (TfrmLiberaCardProd::*handler)(QObject *)) {
        // toggled reports both directions, so the button losing the choice is filtered out. It
        // also reacts to setChecked from code: when medCdCentralChange selects rbtTodosFili, its
        // handler clears the branches and selects rbtTodosServ, whose handler clears the services.
        // A button that is already selected emits nothing, and its handler does not run.
        guardedConnect(button, &QAbstractButton::toggled, this, [this, button, handler](bool on) {
            if (on)
                (this->*handler)(button);
        });
    };
    onSelected(rbtTodosFili, &TfrmLiberaCardProd::rbtTodosFiliClick);
    onSelected(rbtListaFili, &TfrmLiberaCardProd::rbtListaFiliClick);
    onSelected(rbtTodosServ, &TfrmLiberaCardProd::rbtTodosServClick);
    onSelected(rbtListaServ, &TfrmLiberaCardProd::rbtListaServClick);
    sbtFilial->OnClick = [this](QObject *sender) {
        sbtFilialClick(sender);
    };
    sbtServico->OnClick = [this](QObject *sender) {
        sbtServicoClick(sender);
    };

    m_listKeys = new KeyDownFilter(this);
    m_listKeys->watch(rbtListaFili);
    m_listKeys->watch(rbtListaServ);
    // One filter serves both buttons and passes on the control that had the key, which picks the
    // handler. A further watched control needs its own branch here.
    guardedConnect(m_listKeys, &KeyDownFilter::keyDown, this,
                   [this](QObject *control, int &key, Qt::KeyboardModifiers shift) {
                       if (control == rbtListaFili)
                           rbtListaFiliKeyDown(control, key, shift);
                       else if (control == rbtListaServ)
                           rbtListaServKeyDown(control, key, shift);
                   });

    btpMes->OnBeforePesq = [this](QObject *sender, bool &flag) {
        btpMesBeforePesq(sender, flag);
    };
    btpMes->OnAfterPesq = [this](QObject *sender) {
        btpMesAfterPesq(sender);
    };
    cdsMesCard->setOnCalcFields([this](TClientDataSet &dataSet) { cdsMesCardCalcFields(dataSet); });
    connectExit(depMesCard, &TDateEditPlus::exited, depMesCard, this,
                &TfrmLiberaCardProd::depMesCardExit);

    guardedConnect(sbtConfirma, &QAbstractButton::clicked, this,
                   &TfrmLiberaCardProd::sbtConfirmaClick);
    guardedConnect(sbtImprimir, &QAbstractButton::clicked, this,
                   &TfrmLiberaCardProd::sbtImprimirClick);
}

// Gives 0 for rdgLiberaCardSim, 1 for rdgLiberaCardNao and -1 when neither is selected.
int TfrmLiberaCardProd::rdgLiberaCardItemIndex() const
{
    return rdgLiberaCardItems->checkedId();
}

// Takes a null or disabled control and then leaves the focus where it is. At a branch this is the
// usual case for medCdCentral, which FormActivate disables.
void TfrmLiberaCardProd::focusIfEnabled(QWidget *control)
{
    if (control && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
}

// Two conditions decide whether the screen may be used, and each one that fails tells the user and
// closes it. CriaLibCardAgreg then finds no surviving window to show.
void TfrmLiberaCardProd::FormCreate(QObject *sender)
{
    TfrmRotiGeral::FormCreate(sender);
    boPrimAtivacao = true;

    qryParamGeral->Close();
    qryParamGeral->Open();
    // Only exactly "S" lets the screen continue; any other value refuses it.
    if (qryParamGeralIDUTCARDPADR->AsString() != QLatin1String("S")) {
        MessageDlg(msgPadrao->Msg(QStringLiteral("CARD_PADR")), mtInformation, mbOK, 0);
        Close();
        // Without this return a branch would go on to the second check and could show another
        // message for a screen already closed.
        return;
    }

    if (ModuFili()) {
        qryPesqCentral->Close();
        qryPesqCentral->ParamByName(QStringLiteral("P_CDFILIAL")).AsString = FiliProc();
        qryPesqCentral->Open();
        // Here only the existence of a central matters. FormActivate runs the query again to read
        // its code and name.
        if (qryPesqCentral->IsEmpty()) {
            MessageDlg(msgPadrao->Msg(QStringLiteral("FILIAL_SEM_CENTRAL")), mtInformation, mbOK,
                       0);
            Close();
        }
    }
}

void TfrmLiberaCardProd::FormActivate(QObject *sender)
{
    Q_UNUSED(sender)
    if (!boPrimAtivacao)
        return;
    // Cleared first: a failure below is not retried at the next activation.
    boPrimAtivacao = false;

    // Opened outside the try: the handler below is there to close a connection that did open.
    netCustProd->Open();
    try {
        TNetConnection *connection = netCustProd;
        // The list is fetched completely before the box is cleared, so a failing call leaves the
        // box as it was.
        const QStringList costTypes = ListaTipoCusto(connection, nullptr);
        cbbTipoCusto->clear();
        cbbTipoCusto->addItems(costTypes);
    } catch (...) {
        // The cost service is used only here; its connection is not left open by a failure.
        try {
            // An error while closing is swallowed, because it would replace the one that explains
            // why the list could not be loaded.
            netCustProd->Close();
        } catch (...) { }
        throw;
    }
    netCustProd->Close();
    // Selects the first cost type. With an empty list Qt keeps the index at -1.
    cbbTipoCusto->setCurrentIndex(0);

    // At a branch the central follows from the logged-in branch, so its box and search are locked
    // and the second page shows the branch itself. The radio buttons are left alone, and the
    // service search relies on that.
    if (ModuFili()) {
        ntbFilial->setCurrentIndex(1);
        lblCentral->setEnabled(false);
        medCdCentral->setEnabled(false);
        btnCentral->setEnabled(false);
        medCdFilial->setText(FiliProc());
        edtNmFilial->setText(NomeFiliProc());
        qryPesqCentral->Close();
        qryPesqCentral->ParamByName(QStringLiteral("P_CDFILIAL")).AsString = medCdFilial->text();
        qryPesqCentral->Open();
        // The code first: its change handler clears the name, which is written after it.
        medCdCentral->setText(qryPesqCentralCDFILCENTPME->AsString());
        edtNmCentral->setText(qryPesqCentralNMFILIAL->AsString());
        // Closed only after both fields have been copied into their boxes.
        qryPesqCentral->Close();
    }
}

void TfrmLiberaCardProd::FormClose(QObject *sender, TCloseAction &action)
{
    TfrmRotiGeral::FormClose(sender, action);
    // The next CriaLibCardAgreg builds a new screen instead of showing this one again.
    boCriado = false;
}

// The address is read when connecting rather than when the screen is built, so each connection
// uses the values valid at that moment.
void TfrmLiberaCardProd::netLibCardProdBeforeConnect(QObject *sender)
{
    Q_UNUSED(sender)
    netLibCardProd->setHost(WebURL());
    netLibCardProd->setPort(WebPort());
}

void TfrmLiberaCardProd::netCustProdBeforeConnect(QObject *sender)
{
    Q_UNUSED(sender)
    netCustProd->setHost(WebURL());
    netCustProd->setPort(WebPort());
}

// The first call creates and shows the screen, and a second one while it is open only shows it
// again. After FormClose the flag is false, and the next call creates a new one.
void CriaLibCardAgreg()
{
    setScreenCursor(crHourGlass);
    const DefaultCursorOnExit defaultCursor;
    // The reference is checked too: a screen destroyed without its close handling (its window
    // torn down with the main window) is no open instance.
    if (!boCriado || frmLiberaCardProd.isNull()) {
        // Cleared before the creation, so that an exception from CreateForm does not leave a stale
        // true behind.
        boCriado = false;
        TApplication::instance().CreateForm(frmLiberaCardProd);
        // A screen that refused itself has been destroyed by the factory: only a survivor counts.
        boCriado = !frmLiberaCardProd.isNull();
    }
    // Reached with a new screen or an open one alike; a screen that refused itself leaves the
    // pointer null and nothing is shown.
    if (frmLiberaCardProd)
        frmLiberaCardProd->Show();
}

// Calls are counted and only the first one resets the flag. A second call raises the count from 1
// to 2 and does not forget a screen that is already open.
void Cli_cdp31400_Initialization()
{
    if (unitInitCount++ != 0)
        return;
    boCriado = false;
}

void Cli_cdp31400_Finalization()
{
    // The count stops at zero. At -1 the next initialization would find a value other than 0 and
    // skip its reset.
    if (unitInitCount > 0)
        --unitInitCount;
}
