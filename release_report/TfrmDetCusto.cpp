/*
 * Fetches one menu's cost breakdown from the server and shows it in a modal window that can also
 * be output as a report. CriaDetCusto makes the call, creates the form, hands it the answer
 * through setBreakdown and only then shows it. The answer fills three datasets: the menu's single
 * row, its items and its days over the ceiling. The labels and the report headings both read the
 * menu row and format amounts through money, so screen and output agree. The datasets must be
 * declared before the controls are built, because the grids derive columns from their fields.
 */
#include "release_report/TfrmDetCusto.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"
#include "layouts/RowLayouts.h"
#include "protocol/ReleaseServiceCalls.h"

#include "app/TApplication.h"
#include "busy/BusyIndicator.h"
#include "context/LoginContext.h"
#include "data/TClientDataSetSource.h"
#include "errors/HostError.h"
#include "net/CheckResultServ.h"
#include "report/ReportColumnsModel.h"
#include "report/ReportDefinitionFile.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QTableView>

namespace {

constexpr int formWidth = 900;
constexpr int margin = 8;
constexpr int lineHeight = 18;
constexpr int itemsHeight = 260;
constexpr int daysHeight = 110;

// A null amount becomes "-", which keeps it apart from a real zero. Other values follow the
// default locale with two decimals: 1234.5 reads "1.234,50" under Brazilian Portuguese.
QString money(const TField *field)
{
    return field->IsNull() ? QStringLiteral("-") : QLocale().toString(field->AsFloat(), 'f', 2);
}

// Becomes null by itself when the form is destroyed, so it never dangles between two openings.
QPointer<TfrmDetCusto> frmDetCusto;

// The visible fields as columns under their labels, the amounts in money's form.
QList<ReportColumn> columnsOf(const TClientDataSet &rows)
{
    // Only Float fields get the amount format and right alignment; other types keep the column
    // defaults, so a count stored as another type shows no decimals.
    QList<ReportColumn> columns;
    for (const TField *field : rows.visibleFields()) {
        ReportColumn column;
        column.field = field->FieldName();
        column.heading = field->DisplayLabel();
        if (field->DataType() == FieldType::Float) {
            column.format = QStringLiteral("#,##0.00");
            column.alignment = Qt::AlignRight;
        }
        columns << column;
    }
    return columns;
}

// The items as the printout writes them; the fields' own labels when its definition cannot be
// read (which its outputs then say).
QList<ReportColumn> itemColumns(const QString &reportsDir, const TClientDataSet &items)
{
    // Both a definition that is not there and one that raises ReportDefinitionError fall through
    // to the field labels, so the window still opens. Other exceptions pass to the caller.
    try {
        if (const auto definition =
                readReportDefinitionFile(reportsDir, QStringLiteral("CDP31403")))
            return definition->columns;
    } catch (const ReportDefinitionError &) { }
    return columnsOf(items);
}

} // namespace

// Each dataset is declared before its source is made, and createControls comes last because it
// binds the grids to those sources and reads the declared fields. The items are set as the
// report's data source; the days reach the output only as text, through reportParameters.
TfrmDetCusto::TfrmDetCusto(QWidget *parent)
    : TfrmDadosGerRel(parent)
{
    setObjectName(QStringLiteral("TfrmDetCusto"));
    setScreenCode(QStringLiteral("CDP31403"));
    setReportCode(QStringLiteral("CDP31403"));
    setCaption(QStringLiteral("Detalhar custo"));

    cdsCardapio = new TClientDataSet(this);
    cdsCardapio->setObjectName(QStringLiteral("cdsCardapio"));
    declareDetalheCustoMenu(*cdsCardapio);
    cdsItens = new TClientDataSet(this);
    cdsItens->setObjectName(QStringLiteral("cdsItens"));
    declareDetalheCustoItem(*cdsItens);
    dtsItens = new TClientDataSetSource(cdsItens, this);
    dtsItens->setObjectName(QStringLiteral("dtsItens"));
    setDataSource(dtsItens);
    cdsDias = new TClientDataSet(this);
    cdsDias->setObjectName(QStringLiteral("cdsDias"));
    declareDetalheCustoDia(*cdsDias);
    dtsDias = new TClientDataSetSource(cdsDias, this);
    dtsDias->setObjectName(QStringLiteral("dtsDias"));
    createControls();
}

TfrmDetCusto::~TfrmDetCusto() { }

// Stacks the controls under the inherited box, with top as the running position: each block is
// placed at top, then top grows by its height. A new control needs both steps, or it overlaps the
// next one.
void TfrmDetCusto::createControls()
{
    const auto label = [this](const char *name, int top) {
        auto *created = new QLabel(this);
        created->setObjectName(QString::fromLatin1(name));
        created->setGeometry(margin, top, formWidth - 2 * margin, lineHeight);
        return created;
    };
    const auto grid = [this](const char *name, int top, int height, TDataSource *rows,
                             const QList<ReportColumn> &columns) {
        auto *created = new QTableView(this);
        created->setObjectName(QString::fromLatin1(name));
        created->setGeometry(margin, top, formWidth - 2 * margin, height);
        // The view is the model's parent, so the model is destroyed with its grid.
        created->setModel(new ReportColumnsModel(rows, columns, created));
        created->setEditTriggers(QAbstractItemView::NoEditTriggers);
        created->setSelectionBehavior(QAbstractItemView::SelectRows);
        created->setWordWrap(false);
        created->verticalHeader()->hide();
        return created;
    };

    // QRect::bottom() is the last row inside the box, hence the + 1. A box at y 0 with height 100
    // has bottom 99, so the first label starts at 108.
    int top = grbDadosRel->geometry().bottom() + 1 + margin;
    lblCardapio = label("lblCardapio", top);
    top += lineHeight;
    lblMeta = label("lblMeta", top);
    top += lineHeight;
    lblCusto = label("lblCusto", top);
    top += lineHeight;
    lblDiferenca = label("lblDiferenca", top);
    top += lineHeight + margin;
    lblItens = label("lblItens", top);
    lblItens->setText(QStringLiteral("Itens por participação no custo médio diário:"));
    top += lineHeight;
    grdItens = grid("grdItens", top, itemsHeight, dtsItens, itemColumns(reportsDir(), *cdsItens));
    // The remarks take the room the figures leave.
    grdItens->horizontalHeader()->setStretchLastSection(true);
    top += itemsHeight + margin;
    lblDias = label("lblDias", top);
    lblDias->setText(QStringLiteral("Dias acima do teto de custo do contrato:"));
    top += lineHeight;
    grdDias = grid("grdDias", top, daysHeight, dtsDias, columnsOf(*cdsDias));
    top += daysHeight + margin;
    // The last margin is already in top, so it serves as the window's height. The blocks add 502
    // to the starting position: starting at 108, the window is 610 high.
    setFixedSize(formWidth, top);
}

// The packets are taken by position: menu, items, days. Fewer than three are rejected and further
// ones are ignored. Must run before the window is shown or output, since the figures come from
// here.
void TfrmDetCusto::setBreakdown(const Variant &answer)
{
    const QList<Variant> packets = answer.toArray();
    if (answer.type() != Variant::Type::Array || packets.size() < 3)
        throw EHostError(QStringLiteral("Resposta inválida do servidor: o detalhamento do custo "
                                        "não trouxe o cardápio, os itens e os dias."));
    cdsCardapio->setData(packets.at(0));
    cdsItens->setData(packets.at(1));
    cdsDias->setData(packets.at(2));
    // The menu row is required because every label reads it. Items and days may be empty: the
    // grids then have no rows, and daysText says "nenhum".
    if (cdsCardapio->IsEmpty())
        throw EHostError(QStringLiteral("Resposta inválida do servidor: o detalhamento do custo "
                                        "não trouxe o cardápio."));
    cdsCardapio->First();
    cdsItens->First();
    cdsDias->First();
    showFigures();
    // Every heading and value whole, as far as the window's width allows.
    for (QTableView *grid : {grdItens, grdDias})
        grid->resizeColumnsToContents();
}

void TfrmDetCusto::showFigures()
{
    const auto text = [this](const char *name) {
        return cdsCardapio->FieldByName(QString::fromLatin1(name))->AsString();
    };
    const auto field = [this](const char *name) {
        return cdsCardapio->FieldByName(QString::fromLatin1(name));
    };
    // Both marks may apply at once. Each brings its own leading " - ", which is why %6 and %7
    // stand together in the caption without a separator.
    QString marks;
    if (text("IDFORAMETA") == QLatin1String("S"))
        marks += QStringLiteral(" - fora da meta");
    if (text("IDRESTRICAO") == QLatin1String("S"))
        marks += QStringLiteral(" - com restrição contratual");
    // All texts go into a single arg call, which replaces the places in one pass; a name
    // containing "%1" is therefore not expanded by a later value.
    lblCardapio->setText(QStringLiteral("Filial %1 - %2, serviço %3 - %4, mês %5, %6%7")
                             .arg(text("CDFILIAL"), text("NMFILIAL"), text("CDSERVFILI"),
                                  text("NMSERVICO"), text("DTMESSTRING"), text("NMTIPOCUSTO"),
                                  marks));
    lblMeta->setText(QStringLiteral("Meta: %1").arg(money(field("VRMETA"))));
    lblCusto->setText(QStringLiteral("Custo: %1 (média diária de %2 dias com cardápio)")
                          .arg(money(field("VRCUSTO")), text("NRDIAS")));
    lblDiferenca->setText(QStringLiteral("Diferença: %1").arg(money(field("VRDIFERENCA"))));
}

// Writes the days as one line for the report heading. A day costing 12 with an excess of 2 gives
// its date, then "12,00 (excesso 2,00)" in a Brazilian locale; further days follow after "; ".
QString TfrmDetCusto::daysText() const
{
    if (cdsDias->IsEmpty())
        return QStringLiteral("nenhum");
    QStringList days;
    // The walk moves the cursor of the dataset the days grid also shows, so the position is kept
    // here and restored after the loop. The empty case has returned by now, so there is a record
    // to go back to.
    const int recNo = cdsDias->RecNo();
    cdsDias->First();
    while (!cdsDias->Eof()) {
        days << QStringLiteral("%1 %2 (excesso %3)")
                    .arg(cdsDias->FieldByName(QStringLiteral("DTCARDAPIOSTRING"))->AsString(),
                         money(cdsDias->FieldByName(QStringLiteral("VRCUSTODIA"))),
                         money(cdsDias->FieldByName(QStringLiteral("VREXCESSO"))));
        cdsDias->Next();
    }
    cdsDias->setRecNo(recNo);
    return days.join(QStringLiteral("; "));
}

// Supplies the heading values by name; the keys are what a report definition refers to, so
// renaming one means changing the definition too. The ceiling ("teto") appears only here, not
// among the window's labels.
QHash<QString, QString> TfrmDetCusto::reportParameters()
{
    const auto text = [this](const char *name) {
        return cdsCardapio->FieldByName(QString::fromLatin1(name))->AsString();
    };
    const auto field = [this](const char *name) {
        return cdsCardapio->FieldByName(QString::fromLatin1(name));
    };
    return {
        {QStringLiteral("cardapio"),
         QStringLiteral("%1 - %2 / %3 - %4")
             .arg(text("CDFILIAL"), text("NMFILIAL"), text("CDSERVFILI"), text("NMSERVICO"))},
        {QStringLiteral("mes"), text("DTMESSTRING")},
        {QStringLiteral("tipoCusto"), text("NMTIPOCUSTO")},
        {QStringLiteral("meta"), money(field("VRMETA"))},
        {QStringLiteral("custo"), money(field("VRCUSTO"))},
        {QStringLiteral("diferenca"), money(field("VRDIFERENCA"))},
        {QStringLiteral("teto"), money(field("VRTETOCUSTO"))},
        {QStringLiteral("dias"), daysText()},
    };
}

void CriaDetCusto(TNetConnection &conn, const QString &filial, const QString &servico,
                  QDate firstDay, int tipoCusto)
{
    Variant answer;
    // The busy indicator is taken down on both paths, before the window opens or the error travels
    // on. A failed call leaves before any form is created.
    try {
        ActiveShowAvi(nullptr, 1, QStringLiteral("Processando dados no servidor..."));
        answer = CheckResultServ(
            getDetalheCusto(conn, filial, servico, firstDay, tipoCusto, Operador()), true, 0);
        DeactiveShowAvi();
    } catch (...) {
        DeactiveShowAvi();
        throw;
    }
    // CreateForm sets frmDetCusto; if it is still null afterwards, there is nothing to fill and
    // the call ends without a window.
    TApplication::instance().CreateForm(frmDetCusto);
    if (!frmDetCusto)
        return;
    // The local pointer keeps this call on its own form even if the shared one is changed later.
    // The breakdown goes in before ShowModal, so an invalid answer raises its error instead of
    // showing an empty window.
    QPointer<TfrmDetCusto> screen = frmDetCusto;
    screen->setBreakdown(answer);
    screen->ShowModal();
}
