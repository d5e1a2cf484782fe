#pragma once

#include "release_report_export.h"

#include "core/Variant.h"

#include "forms/TfrmDadosGerRel.h"

#include <QString>
#include <QtGlobal>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class TButtonFlat;
class TClientDataSet;
class TClientDataSetSource;
class ReleaseScreenLink;

namespace Ui {
class TfrmRelCardNLib;
}

// Screen CDP31401: the report of a month's menus by branch and service with their cost against
// target. In log mode it shows the menus a release or block left out, as handed over, and lets
// the user release them; in print mode it fetches the rows anew at every output.
class RELEASE_REPORT_EXPORT TfrmRelCardNLib : public TfrmDadosGerRel
{
    Q_OBJECT

public:
    explicit TfrmRelCardNLib(QWidget *parent = nullptr);
    ~TfrmRelCardNLib() override;

    QGroupBox *grbCardapio = nullptr;
    QCheckBox *chbLiberado = nullptr;
    QCheckBox *chbNLiberado = nullptr;
    TButtonFlat *btnLiberar = nullptr;
    // Log mode only: what btnLiberar does.
    QLabel *lblLiberar = nullptr;
    // "Detalhar custo", in the context menu and on its own key: the menu chosen from a list of
    // the rows (none asked when there is one). The preview offers it on the same key for the
    // line pointed at.
    QAction *mnuDetalharCusto = nullptr;

    TClientDataSet *cdsServico = nullptr;
    TClientDataSetSource *dtsServico = nullptr;
    // Declared like the release screen's; the release from the log uses that one.
    TClientDataSet *cdsGrupoInformado = nullptr;

    void FormCreate(QObject *sender) override;
    void FormActivate(QObject *sender) override;
    void sbtPrintClick(QObject *sender) override;
    void sbtPreviewClick(QObject *sender) override;
    void sbtSalvarComoClick(QObject *sender) override;
    void mnuSalvarTextoClick(QObject *sender) override;
    void btnLiberarClick(QObject *sender);
    void mnuDetalharCustoClick(QObject *sender);

    // The opening's choices, for the entry that opens the screen.
    void setOpening(bool modoLog, const QString &servicos, quint16 tipoCusto);
    bool modoLog() const { return boModoLog; }
    const QString &servicosRel() const { return stServicosRel; }
    quint16 tipoCusto() const { return wTipoCusto; }

protected:
    // Cost type, month, selection and the released / not released filter of the rows.
    QHash<QString, QString> reportParameters() override;

private:
    void placeOwnControls();
    void createComponents();
    void connectHandlers();
    void createCostDetailEntry();
    // The breakdown of the menu of a row of the data source.
    void detailRow(int row);
    // Print mode's bar: the release button goes and the two controls after it close the gap.
    void ConfigBotoes();
    // Log mode: the line about the release button, below the title list or the filter group,
    // with the window grown to hold it.
    void showLogHint();
    // Print mode: fetches the rows, filters them by the boxes and fills the client's fields.
    void EncheCDS();
    // Print, preview and save as need a choice of released or not released menus.
    void checkFilterChoice();
    // The release screen whose choices, connection and datasets the report works with.
    static ReleaseScreenLink &releaseScreen();
    // Release call of the log: the busy animation, the call, its check, LIB_OK.
    void runRelease(ReleaseScreenLink &screen, const std::function<Variant()> &call);

    std::unique_ptr<Ui::TfrmRelCardNLib> m_ownUi;

    bool boModoLog = false;
    QString stServicosRel;
    quint16 wTipoCusto = 0;
    // True once a fetch of print mode has loaded and filled the rows.
    bool boBuscou = false;
};
