#pragma once

#include "release_screen_export.h"

#include "release_report/ReleaseScreenLink.h"

#include "forms/TfrmRotiGeral.h"

#include <QPointer>
#include <QString>
#include <Qt>

class FocusExitFilter;
class KeyDownFilter;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QWidget;
class TADOIBQuery;
class TBtnPesquisa;
class TButtonFlat;
class TClientDataSet;
class TClientDataSetSource;
class TDateEditPlus;
class TField;
class TNetConnection;
class TQueryDataSource;

namespace Ui {
class TfrmLiberaCardProd;
}

// Screen CDP31400: releases the menus of a month for production, or blocks them again, for a
// central, all or some of its branches and all or some of their services.
class RELEASE_SCREEN_EXPORT TfrmLiberaCardProd : public TfrmRotiGeral, public ReleaseScreenLink
{
    Q_OBJECT

public:
    explicit TfrmLiberaCardProd(QWidget *parent = nullptr);
    ~TfrmLiberaCardProd() override;

    // Controls of grbDadosRel, in the screen's keyboard order.
    QLabel *lblCentral = nullptr;
    QLineEdit *medCdCentral = nullptr;
    TBtnPesquisa *btnCentral = nullptr;
    QLineEdit *edtNmCentral = nullptr;
    QStackedWidget *ntbFilial = nullptr;
    QGroupBox *grbAgregadas = nullptr;
    QRadioButton *rbtTodosFili = nullptr;
    QRadioButton *rbtListaFili = nullptr;
    TButtonFlat *sbtFilial = nullptr;
    QGroupBox *grbFilAgreg = nullptr;
    QLabel *lblFilAgreg = nullptr;
    QLineEdit *medCdFilial = nullptr;
    TBtnPesquisa *btnFilialAgreg = nullptr;
    QLineEdit *edtNmFilial = nullptr;
    QLabel *lblTipoCust = nullptr;
    QComboBox *cbbTipoCusto = nullptr;
    QGroupBox *grbCardapio = nullptr;
    TDateEditPlus *depMesCard = nullptr;
    TBtnPesquisa *btpMes = nullptr;
    QGroupBox *grbServico = nullptr;
    QRadioButton *rbtTodosServ = nullptr;
    QRadioButton *rbtListaServ = nullptr;
    TButtonFlat *sbtServico = nullptr;
    // The release choice: item 0 "Sim" (release), item 1 "Não" (block).
    QGroupBox *rdgLiberaCard = nullptr;
    QButtonGroup *rdgLiberaCardItems = nullptr;
    QToolButton *sbtImprimir = nullptr;

    // The selected item of rdgLiberaCard, or -1 when none is.
    int rdgLiberaCardItemIndex() const;

    // Application-server connections.
    TNetConnection *netLibCardProd = nullptr;
    TNetConnection *netCustProd = nullptr;

    // Local queries and their data sources.
    TADOIBQuery *qryCentral = nullptr;
    TADOIBQuery *qryAgregadas = nullptr;
    TADOIBQuery *qryPesqCentral = nullptr;
    TADOIBQuery *qryParamGeral = nullptr;
    TADOIBQuery *qryGrupOper = nullptr;
    TQueryDataSource *dtsCentral = nullptr;
    TQueryDataSource *dtsAgregadas = nullptr;
    TField *qryCentralCDFILIAL = nullptr;
    TField *qryCentralNMFILIAL = nullptr;
    TField *qryAgregadasCDFILIAL = nullptr;
    TField *qryAgregadasNMFILIAL = nullptr;
    TField *qryPesqCentralCDFILCENTPME = nullptr;
    TField *qryPesqCentralNMFILIAL = nullptr;
    TField *qryParamGeralIDUTCARDPADR = nullptr;
    TField *qryGrupOperCDGRUPOPER = nullptr;
    TField *qryGrupOperCDOPERADOR = nullptr;

    // Datasets of the release service's packets.
    TClientDataSet *cdsMesCard = nullptr;
    TClientDataSetSource *dtsMes = nullptr;
    TField *cdsMesCardDTMESCARD = nullptr;
    TField *cdsMesCardDTORDENA = nullptr;
    TField *cdsMesCardNMMES = nullptr;
    TClientDataSet *cdsPesqServ = nullptr;
    TClientDataSetSource *dtsPesqServ = nullptr;
    TClientDataSet *cdsResultado = nullptr;
    TClientDataSet *cdsServLiberados = nullptr;
    TClientDataSet *cdsGrupoInformado = nullptr;

    // Field checks and the month-year mask.
    // Checks the central code; raises (focus back in the code, name cleared) when it fails.
    void Vd_CdFilial(bool required);
    // A month-year format of at most 15 characters from the system's short date format.
    QString Mascara() const;
    // Checks every choice before a release, block or print; completes the selection strings.
    void ValidaDados();

    // The selection strings as they stand (read-only; the screen's handlers write them).
    const QString &filiaisSelection() const { return stFiliais; }
    const QString &servicosSelection() const { return stServicos; }

    // Event handlers.
    void FormCreate(QObject *sender) override;
    void FormActivate(QObject *sender) override;
    void FormClose(QObject *sender, TCloseAction &action) override;
    void netLibCardProdBeforeConnect(QObject *sender);
    void netCustProdBeforeConnect(QObject *sender);
    void medCdCentralChange(QObject *sender);
    void medCdCentralExit(QObject *sender);
    void btnCentralBeforePesq(QObject *sender, bool &flag);
    void btnCentralAfterPesq(QObject *sender);
    void rbtTodosFiliClick(QObject *sender);
    void rbtListaFiliClick(QObject *sender);
    void rbtListaFiliKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void sbtFilialClick(QObject *sender);
    void rbtTodosServClick(QObject *sender);
    void rbtListaServClick(QObject *sender);
    void rbtListaServKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift);
    void sbtServicoClick(QObject *sender);
    void btpMesBeforePesq(QObject *sender, bool &flag);
    void btpMesAfterPesq(QObject *sender);
    void cdsMesCardCalcFields(TClientDataSet &dataSet);
    void depMesCardExit(QObject *sender);
    void sbtConfirmaClick(QObject *sender);
    void sbtImprimirClick(QObject *sender);

    // What the report works with: the choices of the check that opened it, the connection,
    // the catalogue and the datasets of that check.
    ReleaseSelection releaseSelection() const override;
    void keepSelections(const QString &branches, const QString &services) override;
    QWidget *releaseScreenWidget() override { return this; }
    TNetConnection &releaseConnection() override { return *netLibCardProd; }
    TMessages &releaseMessages() override { return *msgPadrao; }
    TClientDataSet &clearedServices() override { return *cdsServLiberados; }
    TClientDataSet &informedGroups() override { return *cdsGrupoInformado; }

private:
    void placeOwnControls();
    void setKeyboardOrder();
    void setColours();
    void createComponents();
    void connectHandlers();
    // Moves the focus to a control only when it can take it.
    static void focusIfEnabled(QWidget *control);
    // Loads the services of the chosen branches into cdsPesqServ; closes netLibCardProd when
    // anything fails and passes the failure on.
    void loadServices();
    // The service's number of the cost type chosen in cbbTipoCusto.
    quint16 costTypeNumber() const;

    std::unique_ptr<Ui::TfrmLiberaCardProd> m_ownUi;
    FocusExitFilter *m_centralExit = nullptr;
    KeyDownFilter *m_listKeys = nullptr;

    bool boPrimAtivacao = false;
    QString stFiliais;
    QString stServicos;
};

// The open release screen; a QPointer, so it never refers to a screen that no longer exists. A
// host that does not know the class may read it as a QPointer<QWidget>.
RELEASE_SCREEN_C_EXPORT QPointer<TfrmLiberaCardProd> frmLiberaCardProd;
// True while a release screen has been created and not closed.
RELEASE_SCREEN_C_EXPORT bool boCriado;

// Opens the release screen once and brings it to the front; later calls only bring it forward.
RELEASE_SCREEN_C_EXPORT void CriaLibCardAgreg();

// The unit's initialization (boCriado false) and finalization, counted so that each runs once
// per load however often the package is initialized.
RELEASE_SCREEN_C_EXPORT void Cli_cdp31400_Initialization();
RELEASE_SCREEN_C_EXPORT void Cli_cdp31400_Finalization();
