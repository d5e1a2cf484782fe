#pragma once

#include "release_history_export.h"

#include "core/DataPacket.h"

#include "forms/TfrmRotiGeral.h"

#include <QDate>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;
class QToolButton;
class TADOIBQuery;
class TBtnPesquisa;
class TButtonFlat;
class TClientDataSet;
class TClientDataSetSource;
class TDateEditPlus;
class TNetConnection;
class TQueryDataSource;

namespace Ui {
class TfrmHistLiberacao;
}

// Screen CDP31402: the recorded releases and blocks of a central's month, newest first, fetched
// a page at a time as the list scrolls to its end, with filtering and sorting in the list and
// its print, preview and save through the report CDP31402.
class RELEASE_HISTORY_EXPORT TfrmHistLiberacao : public TfrmRotiGeral
{
    Q_OBJECT

public:
    // Rows a page asks the server for; the server takes 1 to 1000.
    static constexpr int defaultPageRows = 200;

    explicit TfrmHistLiberacao(QWidget *parent = nullptr);
    ~TfrmHistLiberacao() override;

    QLabel *lblCentral = nullptr;
    QLineEdit *medCdCentral = nullptr;
    TBtnPesquisa *btnCentral = nullptr;
    QLineEdit *edtNmCentral = nullptr;
    QGroupBox *grbCardapio = nullptr;
    TDateEditPlus *depMesCard = nullptr;
    QGroupBox *grbAgregadas = nullptr;
    QRadioButton *rbtTodosFili = nullptr;
    QRadioButton *rbtListaFili = nullptr;
    TButtonFlat *sbtFilial = nullptr;
    QGroupBox *grbServico = nullptr;
    QRadioButton *rbtTodosServ = nullptr;
    QRadioButton *rbtListaServ = nullptr;
    TButtonFlat *sbtServico = nullptr;
    QLineEdit *edtOperador = nullptr;
    // Item 0 all, then "L" release, "B" block, "A" release authorized by a supervisor.
    QComboBox *cbbAcao = nullptr;
    QTableView *grdHistorico = nullptr;
    // The list's own filter: a column and the value its rows must hold.
    QComboBox *cbbCampoFiltro = nullptr;
    QLineEdit *edtFiltro = nullptr;
    QComboBox *cbbOrdem = nullptr;
    QLabel *lblTotal = nullptr;
    QToolButton *sbtImprimir = nullptr;

    TNetConnection *netLibCardProd = nullptr;
    TADOIBQuery *qryCentral = nullptr;
    TADOIBQuery *qryAgregadas = nullptr;
    TQueryDataSource *dtsCentral = nullptr;
    TQueryDataSource *dtsAgregadas = nullptr;
    TClientDataSet *cdsPesqServ = nullptr;
    TClientDataSetSource *dtsPesqServ = nullptr;
    TClientDataSet *cdsHistorico = nullptr;
    TClientDataSetSource *dtsHistorico = nullptr;

    void FormCreate(QObject *sender) override;
    void FormClose(QObject *sender, TCloseAction &action) override;
    void netLibCardProdBeforeConnect(QObject *sender);
    void medCdCentralChange(QObject *sender);
    void medCdCentralExit(QObject *sender);
    void btnCentralAfterPesq(QObject *sender);
    void sbtFilialClick(QObject *sender);
    void sbtServicoClick(QObject *sender);
    // Fetches the first page of the changes the choices ask for.
    void sbtConfirmaClick(QObject *sender);
    void sbtImprimirClick(QObject *sender);
    void grdHistoricoScrolled(int value);
    void edtFiltroChange(QObject *sender);
    void cbbOrdemChange(QObject *sender);

    // The next page of the last query, appended to the list; nothing once the last page came.
    void fetchNextPage();
    // Every page still at the server, for an output that must hold all the rows.
    void fetchAllPages();
    bool allPagesFetched() const { return m_complete; }
    int pagesFetched() const { return m_pages; }
    void setPageRows(int rows) { m_pageRows = rows; }

    // The action's code for the server: "", "L", "B" or "A".
    QString actionCode() const;
    const QString &filiaisSelection() const { return m_filiais; }
    const QString &servicosSelection() const { return m_servicos; }

private:
    void placeOwnControls();
    void createComponents();
    void connectHandlers();
    void fillChoices();
    // Checks the central (raises, focus back in it, when it fails).
    void checkCentral(bool required);
    // Checks every choice and keeps them for the pages to come.
    void takeChoices();
    void showRows(const DataPacket &rows);
    // Fetches pages while the rows shown do not fill the list.
    void fillList();
    void applyListFilter();
    void updateTotal();

    std::unique_ptr<Ui::TfrmHistLiberacao> m_ownUi;

    QString m_filiais;
    QString m_servicos;
    // The choices of the query the pages belong to.
    QString m_central;
    QString m_filiaisQuery;
    QString m_servicosQuery;
    QDate m_month;
    QString m_author;
    QString m_action;
    DataPacket m_rows;
    qint32 m_lastLog = 0;
    bool m_complete = true;
    bool m_fetching = false;
    int m_pages = 0;
    int m_pageRows = defaultPageRows;
};
