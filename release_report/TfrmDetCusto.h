#pragma once

#include "release_report_export.h"

#include "core/Variant.h"

#include "forms/TfrmDadosGerRel.h"

#include <QDate>
#include <QString>

class QLabel;
class QTableView;
class TClientDataSet;
class TClientDataSetSource;
class TNetConnection;

// Screen CDP31403: one menu's cost breakdown as the server's check computes it: the target, the
// cost and their difference, the items by their share of the average daily cost, and the days
// whose cost passes the contract's ceiling. The outputs render the items; the menu's figures
// and the days go in the headings.
class RELEASE_REPORT_EXPORT TfrmDetCusto : public TfrmDadosGerRel
{
    Q_OBJECT

public:
    explicit TfrmDetCusto(QWidget *parent = nullptr);
    ~TfrmDetCusto() override;

    QLabel *lblCardapio = nullptr;
    QLabel *lblMeta = nullptr;
    QLabel *lblCusto = nullptr;
    QLabel *lblDiferenca = nullptr;
    QLabel *lblItens = nullptr;
    QTableView *grdItens = nullptr;
    QLabel *lblDias = nullptr;
    QTableView *grdDias = nullptr;

    TClientDataSet *cdsCardapio = nullptr;
    TClientDataSet *cdsItens = nullptr;
    TClientDataSetSource *dtsItens = nullptr;
    TClientDataSet *cdsDias = nullptr;
    TClientDataSetSource *dtsDias = nullptr;

    // Takes the server's answer: the menu row, the item rows and the day rows.
    void setBreakdown(const Variant &answer);

protected:
    QHash<QString, QString> reportParameters() override;

private:
    void createControls();
    void showFigures();
    QString daysText() const;
};

// Asks the server for the menu's breakdown and shows it modally.
RELEASE_REPORT_EXPORT void CriaDetCusto(TNetConnection &conn, const QString &filial,
                                        const QString &servico, QDate firstDay, int tipoCusto);
