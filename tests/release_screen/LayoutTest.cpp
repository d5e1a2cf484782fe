/*
 * Builds the form directly, without opening it in the MDI area, and compares its widgets,
 * connections, queries and data sets with expected values. Since the form is not activated,
 * nothing is loaded: the cost list is empty, and the queries, data sets and connections are
 * closed. Controls in the tables are found by object name, so a renamed one fails as missing.
 * Where a test walks a table, SCOPED_TRACE names the row in a failure.
 */
#include "GuiTestFixture.h"

#include "release_screen/Cli_cdp31400.h"
#include "layouts/RowLayouts.h"

#include "core/ClientDataSet.h"
#include "core/Field.h"

#include "components/TBtnPesquisa.h"
#include "data/TDataSource.h"
#include "components/TButtonFlat.h"
#include "components/TDateEditPlus.h"
#include "context/LoginContext.h"
#include "data/TADOIBQuery.h"
#include "data/TClientDataSetSource.h"
#include "data/TQueryDataSource.h"
#include "net/TNetConnection.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

class ReleaseScreenLayout : public GuiTestFixture
{
protected:
    void SetUp() override
    {
        // The override replaces the base version, so that one is called by hand, and first, before
        // the form is built.
        GuiTestFixture::SetUp();
        screen = new TfrmLiberaCardProd;
    }

    // Searches the whole tree below the form, not just its direct children. Null comes back when
    // the name is unknown or the widget is not a T. With the default T the name alone decides,
    // which lets depMesCard be reached in the same way as a line edit.
    template<class T = QWidget>
    T *control(const char *name) const
    {
        return screen->findChild<T *>(QString::fromLatin1(name));
    }

    TfrmLiberaCardProd *screen = nullptr;
};

// Reads the visible text by kind of widget, as QWidget has no common accessor for it. Radio and
// tool buttons come under QAbstractButton. A kind not handled gives an empty string, so the rows
// for the combo box and the stacked widget use a null text to skip the comparison.
QString textOf(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *group = qobject_cast<const QGroupBox *>(widget))
        return group->title();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text();
    return QString();
}

TEST_F(ReleaseScreenLayout, EveryControlHasItsKindPlaceTextFontAndState)
{
    // -1: the size is the control's own.
    struct Case
    {
        const char *name;
        // Matched with inherits(), so a subclass passes for the class named here.
        const char *kind;
        const char *parent;
        // The position is relative to the parent widget, not to the form. A QRect made with width
        // -1 still gives back its corner and reports width() as -1: {6, 16, -1, -1} checks the
        // place 6, 16 and no size.
        QRect geometry;
        // Null skips the comparison, while "" demands an empty text.
        const char *text;
        // True demands a bold font; false demands nothing here, and the loop after the table
        // covers the inputs that must not be bold.
        bool bold;
        bool enabled;
    };
    const Case cases[] = {
        {"lblCentral", "QLabel", "grbDadosRel", {6, 16, -1, -1}, "Central", true, true},
        {"medCdCentral", "QLineEdit", "grbDadosRel", {51, 13, 55, -1}, "", false, true},
        {"btnCentral", "TBtnPesquisa", "grbDadosRel", {109, 13, 21, 21}, nullptr, false, true},
        {"edtNmCentral", "QLineEdit", "grbDadosRel", {134, 13, 280, -1}, "", false, false},
        {"ntbFilial", "QStackedWidget", "grbDadosRel", {8, 39, 408, 45}, nullptr, false, true},
        {"grbAgregadas", "QGroupBox", "MATRIZ", {0, 0, 408, 45}, "Filial Agregada", true, true},
        {"rbtTodosFili", "QRadioButton", "grbAgregadas", {7, 20, -1, -1}, "Todas", true, true},
        {"rbtListaFili", "QRadioButton", "grbAgregadas", {147, 20, -1, -1}, "Lista", true, true},
        {"sbtFilial", "TButtonFlat", "grbAgregadas", {216, 17, 21, 21}, nullptr, false, false},
        {"grbFilAgreg", "QGroupBox", "FILIAL", {0, 0, 408, 45}, "Filial Agregada", true, true},
        {"lblFilAgreg", "QLabel", "grbFilAgreg", {7, 21, -1, -1}, "Filial", true, false},
        {"medCdFilial", "QLineEdit", "grbFilAgreg", {43, 18, 40, -1}, "", false, false},
        {"btnFilialAgreg", "TBtnPesquisa", "grbFilAgreg", {88, 18, 21, 21}, nullptr, false, false},
        {"edtNmFilial", "QLineEdit", "grbFilAgreg", {115, 18, 285, -1}, "", false, false},
        {"lblTipoCust", "QLabel", "grbDadosRel", {6, 92, 84, -1}, "Tipo de Custo", true, true},
        {"cbbTipoCusto", "QComboBox", "grbDadosRel", {92, 89, 324, -1}, nullptr, false, true},
        {"grbCardapio", "QGroupBox", "grbDadosRel", {8, 115, 212, 68}, "Cardápio de", true, true},
        {"depMesCard", "TDateEditPlus", "grbCardapio", {9, 28, 100, -1}, nullptr, false, true},
        {"btpMes", "TBtnPesquisa", "grbCardapio", {114, 28, 21, 21}, nullptr, false, true},
        {"grbServico", "QGroupBox", "grbDadosRel", {223, 115, 192, 68}, "Serviço", true, true},
        {"rbtTodosServ", "QRadioButton", "grbServico", {9, 19, -1, -1}, "Todos", true, true},
        {"rbtListaServ", "QRadioButton", "grbServico", {9, 43, -1, -1}, "Lista", true, true},
        {"sbtServico", "TButtonFlat", "grbServico", {78, 40, 21, 21}, nullptr, false, false},
        {"rdgLiberaCard",
         "QGroupBox",
         "grbDadosRel",
         {8, 184, 407, 36},
         "Liberação de Cardápio",
         true,
         true},
        {"sbtImprimir", "QToolButton", "panBotoes", {4, 56, 40, 21}, nullptr, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QWidget *widget = control(c.name);
        // An ASSERT leaves the whole test, so after a missing widget the remaining rows are not
        // checked; going on would dereference null.
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(c.kind)) << widget->metaObject()->className();
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        EXPECT_EQ(widget->pos(), c.geometry.topLeft());
        if (c.geometry.width() >= 0) {
            EXPECT_EQ(widget->width(), c.geometry.width());
        }
        if (c.geometry.height() >= 0) {
            EXPECT_EQ(widget->height(), c.geometry.height());
        }
        if (c.text) {
            EXPECT_EQ(textOf(widget), QString::fromUtf8(c.text));
        }
        if (c.bold) {
            EXPECT_TRUE(widget->font().bold());
        }
        // isEnabled() also reflects the parents: a disabled group or page would make it false for
        // the controls inside. Being on the hidden notebook page does not.
        EXPECT_EQ(widget->isEnabled(), c.enabled);
    }
    // Only labels, captions and radio buttons are bold; the inputs inside bold groups are not.
    for (const char *input : {"medCdCentral", "medCdFilial", "edtNmFilial", "depMesCard"}) {
        SCOPED_TRACE(input);
        // Qt passes a group's bold font down to its children, so an input inside stays plain when
        // it has its own font weight set.
        EXPECT_FALSE(control(input)->font().bold());
    }
}

TEST_F(ReleaseScreenLayout, NotebookReleaseChoiceAndLabelsAreWiredAsTheScreenNeedsThem)
{
    // An ASSERT, because widget(1) gives null on a shorter notebook and the next lines would
    // dereference it.
    ASSERT_EQ(screen->ntbFilial->count(), 2);
    EXPECT_EQ(screen->ntbFilial->widget(0)->objectName(), QStringLiteral("MATRIZ"));
    EXPECT_EQ(screen->ntbFilial->widget(1)->objectName(), QStringLiteral("FILIAL"));
    EXPECT_EQ(screen->ntbFilial->currentIndex(), 0);

    // The ids in the button group are the values of rdgLiberaCardItemIndex(): 0 is "Sim" and 1 is
    // "Não". Exchanging them would turn a release into a block while the captions stayed the same.
    QAbstractButton *sim = screen->rdgLiberaCardItems->button(0);
    QAbstractButton *nao = screen->rdgLiberaCardItems->button(1);
    ASSERT_NE(sim, nullptr);
    ASSERT_NE(nao, nullptr);
    EXPECT_EQ(sim->text(), QStringLiteral("Sim"));
    EXPECT_EQ(nao->text(), QStringLiteral("Não"));
    EXPECT_EQ(sim->parentWidget(), screen->rdgLiberaCard);
    EXPECT_EQ(nao->parentWidget(), screen->rdgLiberaCard);
    EXPECT_TRUE(sim->font().bold());
    EXPECT_TRUE(screen->rdgLiberaCardItems->exclusive());
    EXPECT_EQ(screen->rdgLiberaCardItemIndex(), 0);
    // Two columns: side by side on one line.
    EXPECT_EQ(sim->y(), nao->y());
    EXPECT_GE(nao->x(), sim->x() + sim->width());
    nao->click();
    EXPECT_EQ(screen->rdgLiberaCardItemIndex(), 1);

    EXPECT_EQ(control<QLabel>("lblCentral")->buddy(), screen->medCdCentral);
    EXPECT_EQ(control<QLabel>("lblTipoCust")->buddy(), screen->cbbTipoCusto);
    EXPECT_EQ(control<QLabel>("lblFilAgreg")->buddy(), screen->medCdFilial);
    EXPECT_FALSE(screen->cbbTipoCusto->isEditable());
    EXPECT_EQ(screen->cbbTipoCusto->count(), 0);

    EXPECT_TRUE(screen->rbtTodosFili->isChecked());
    EXPECT_TRUE(screen->rbtTodosServ->isChecked());
    EXPECT_FALSE(screen->rbtListaFili->isChecked());
    EXPECT_FALSE(screen->rbtListaServ->isChecked());
}

// In these masks > turns letters to upper case, and n takes a letter or a digit without requiring
// one. An empty or short code is therefore acceptable to the mask, as "ab1" giving "AB1" shows,
// and filling "100" up to "0100" is left to the screen's own check.
TEST_F(ReleaseScreenLayout, EditsHaveTheirMasksAndColours)
{
    // Qt reads a mask back without its default blank (";" and a space).
    EXPECT_EQ(screen->medCdCentral->inputMask(), QStringLiteral(">nnnn"));
    // Branch codes hold letters as well as digits, like the central's.
    EXPECT_EQ(screen->medCdFilial->inputMask(), QStringLiteral(">nnnn"));
    // The masks hold four positions: a fifth character never gets in.
    for (QLineEdit *edit : {screen->medCdCentral, screen->medCdFilial}) {
        edit->setText(QStringLiteral("123456"));
        EXPECT_EQ(edit->text(), QStringLiteral("1234"));
        edit->clear();
    }
    screen->medCdCentral->setText(QStringLiteral("ab1"));
    EXPECT_EQ(screen->medCdCentral->text(), QStringLiteral("AB1"));
    screen->medCdFilial->setText(QStringLiteral("ab12"));
    EXPECT_EQ(screen->medCdFilial->text(), QStringLiteral("AB12"));

    // The expected colours are read from the application's palette, so the comparisons do not
    // depend on the theme in use.
    const QColor infoTip = QApplication::palette().color(QPalette::ToolTipBase);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(screen->medCdCentral->palette().color(QPalette::Base), infoTip);
    // Always disabled, the branch's code shows on the window's background; enabled it would
    // wear the mandatory colour.
    EXPECT_EQ(screen->medCdFilial->palette().color(QPalette::Active, QPalette::Base), infoTip);
    // medCdFilial is disabled, so a plain color(QPalette::Base) would give the Disabled colour;
    // naming the group lets both colours be checked.
    EXPECT_EQ(screen->medCdFilial->palette().color(QPalette::Disabled, QPalette::Base),
              QApplication::palette().color(QPalette::Window));
    EXPECT_EQ(screen->depMesCard->Color(), infoTip);
    EXPECT_EQ(screen->depMesCard->lineEdit()->palette().color(QPalette::Base), infoTip);
    EXPECT_EQ(screen->edtNmCentral->palette().color(QPalette::Base), buttonFace);
    EXPECT_EQ(screen->edtNmFilial->palette().color(QPalette::Base), buttonFace);

    // Without the day the box holds a month: typing 032026 shows 03/2026, and 052024 gives the
    // first of May as its date.
    EXPECT_FALSE(screen->depMesCard->ShowDia());
    EXPECT_FALSE(screen->depMesCard->SaveTime());
    EXPECT_EQ(screen->depMesCard->ValidDateColor(), QColor(Qt::blue));
    EXPECT_EQ(
        screen->depMesCard->WeekDayNames(),
        (QStringList {QStringLiteral("Domingo"), QStringLiteral("Segunda"), QStringLiteral("Terça"),
                      QStringLiteral("Quarta"), QStringLiteral("Quinta"), QStringLiteral("Sexta"),
                      QStringLiteral("Sábado")}));
}

TEST_F(ReleaseScreenLayout, LookupAndFlatButtonsAreSetUpAndTakeNoFocus)
{
    struct Lookup
    {
        TBtnPesquisa *button;
        QWidget *associate;
        // Null for the branch's lookup, which has no source and, as checked after the loop, no
        // handlers.
        TDataSource *source;
        const char *title;
        const char *empty;
        const char *hint;
    };
    // A hint names the key that does what the button does; the branch's lookup never acts.
    const Lookup lookups[] = {
        {screen->btnCentral, screen->medCdCentral, screen->dtsCentral, "Central",
         "Não há filial cadastrada.", "Pesquisar (F9)"},
        {screen->btpMes, screen->depMesCard, screen->dtsMes, "Mês", "Não há cardápio cadastrado.",
         "Pesquisar (F9)"},
        {screen->btnFilialAgreg, screen->medCdFilial, nullptr, "Filial Agregada",
         "Não há filial cadastrada", "Pesquisar"},
    };
    for (const Lookup &lookup : lookups) {
        SCOPED_TRACE(lookup.title);
        EXPECT_EQ(lookup.button->Associate(), lookup.associate);
        EXPECT_EQ(lookup.button->DataSource(), lookup.source);
        EXPECT_EQ(lookup.button->Title(), QString::fromUtf8(lookup.title));
        EXPECT_EQ(lookup.button->EmptyError(), QString::fromUtf8(lookup.empty));
        EXPECT_EQ(lookup.button->toolTip(), QString::fromUtf8(lookup.hint));
    }
    EXPECT_FALSE(screen->btnFilialAgreg->OnBeforePesq);
    EXPECT_FALSE(screen->btnFilialAgreg->OnAfterPesq);

    // The flat buttons keep their hint without showing it.
    for (TButtonFlat *flat : {screen->sbtFilial, screen->sbtServico}) {
        EXPECT_TRUE(flat->toolTip().isEmpty());
        // Read by name through property(); toolTip() stays empty, so Qt has nothing to show on
        // hover.
        EXPECT_EQ(flat->property("Hint").toString(), QStringLiteral("Pesquisar (F9)"));
    }
    EXPECT_EQ(screen->sbtImprimir->toolTip(), QStringLiteral("Imprimir (Ctrl+P)"));
    EXPECT_EQ(screen->sbtConfirma->toolTip(), QStringLiteral("Confirmar (Ctrl+Enter)"));
    EXPECT_EQ(screen->sbtHelp->toolTip(), QStringLiteral("Ajuda (F1)"));

    // A click on a widget with NoFocus leaves the focus where it is. That keeps the central's exit
    // check from running just because the lookup button was pressed, before the lookup has filled
    // the box.
    const QList<QWidget *> noFocus = {screen->btnCentral,     screen->btpMes,
                                      screen->btnFilialAgreg, screen->sbtFilial,
                                      screen->sbtServico,     screen->sbtImprimir};
    for (QWidget *button : noFocus) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
}

TEST_F(ReleaseScreenLayout, ConnectionsTakeTheServerAddressAtEveryConnect)
{
    struct Connection
    {
        TNetConnection *net;
        const char *name;
        const char *serverName;
    };
    const Connection connections[] = {
        {screen->netLibCardProd, "netLibCardProd", "CDP31400.rdmLibCardProd"},
        {screen->netCustProd, "netCustProd", "VLR18000.rdmCustProd"},
    };
    for (const Connection &connection : connections) {
        SCOPED_TRACE(connection.name);
        EXPECT_EQ(connection.net->objectName(), QString::fromLatin1(connection.name));
        EXPECT_EQ(connection.net->ServerName(), QString::fromLatin1(connection.serverName));
        EXPECT_FALSE(connection.net->ThrowException());
        EXPECT_FALSE(connection.net->Connected());
        // An unset handler must stop the test here, before it is called below.
        ASSERT_TRUE(connection.net->BeforeConnect());
        // Two rounds on the same connection: a port copied once, at creation or at the first
        // connect, would still read 8400 when 18400 is expected.
        for (const int port : {8400, 18400}) {
            LoginContext context;
            context.serverHost = QStringLiteral("10.1.2.%1").arg(port % 100);
            context.serverPort = port;
            setLoginContext(context);
            connection.net->BeforeConnect()(connection.net);
            EXPECT_EQ(connection.net->Host(), context.serverHost);
            EXPECT_EQ(connection.net->Port(), port);
        }
    }
}

TEST_F(ReleaseScreenLayout, QueriesAndDataSetsAreDeclaredClosed)
{
    struct QueryField
    {
        TADOIBQuery *query;
        TField *field;
        const char *name;
        int size;
        const char *label; // nullptr: the field name
        int width; // 0: the default (the size)
    };
    // An example of the defaults: qryPesqCentralNMFILIAL has a null label and width 0, so its
    // label must read "NMFILIAL" and its width 30. The branch codes have size 4 but width 6, so
    // the display width cannot be derived from the size there.
    const QueryField fields[] = {
        {screen->qryCentral, screen->qryCentralCDFILIAL, "CDFILIAL", 4, "Código", 6},
        {screen->qryCentral, screen->qryCentralNMFILIAL, "NMFILIAL", 30, "Nome", 50},
        {screen->qryAgregadas, screen->qryAgregadasCDFILIAL, "CDFILIAL", 4, "Código", 6},
        {screen->qryAgregadas, screen->qryAgregadasNMFILIAL, "NMFILIAL", 30, "Nome", 45},
        {screen->qryPesqCentral, screen->qryPesqCentralCDFILCENTPME, "CDFILCENTPME", 4, nullptr, 6},
        {screen->qryPesqCentral, screen->qryPesqCentralNMFILIAL, "NMFILIAL", 30, nullptr, 0},
        {screen->qryParamGeral, screen->qryParamGeralIDUTCARDPADR, "IDUTCARDPADR", 1, nullptr, 0},
        {screen->qryGrupOper, screen->qryGrupOperCDGRUPOPER, "CDGRUPOPER", 2, nullptr, 0},
        {screen->qryGrupOper, screen->qryGrupOperCDOPERADOR, "CDOPERADOR", 12, nullptr, 0},
    };
    for (const QueryField &f : fields) {
        SCOPED_TRACE(f.name);
        ASSERT_NE(f.field, nullptr);
        // Compares pointers: the form's member must be the very field the data set finds by that
        // name, not a second field with the same name.
        EXPECT_EQ(f.query->dataSet()->FindField(QString::fromLatin1(f.name)), f.field);
        EXPECT_EQ(f.field->DataType(), FieldType::Text);
        EXPECT_EQ(f.field->Size(), f.size);
        EXPECT_EQ(f.field->DisplayLabel(),
                  f.label ? QString::fromUtf8(f.label) : QString::fromLatin1(f.name));
        EXPECT_EQ(f.field->DisplayWidth(), f.width ? f.width : f.size);
        EXPECT_FALSE(f.query->Active());
    }
    // The queries must also carry their member names as object names, since findChild looks by
    // those.
    for (const char *name :
         {"qryCentral", "qryAgregadas", "qryPesqCentral", "qryParamGeral", "qryGrupOper"})
        EXPECT_NE(screen->findChild<TADOIBQuery *>(QString::fromLatin1(name)), nullptr) << name;

    EXPECT_EQ(screen->dtsCentral->Query(), screen->qryCentral);
    EXPECT_EQ(screen->dtsAgregadas->Query(), screen->qryAgregadas);
    EXPECT_EQ(screen->dtsMes->DataSet(), screen->cdsMesCard);
    EXPECT_EQ(screen->dtsPesqServ->DataSet(), screen->cdsPesqServ);

    struct DataSet
    {
        TClientDataSet *dataSet;
        const QList<FieldLayout> &layout;
    };
    const DataSet dataSets[] = {
        {screen->cdsMesCard, mesCardLayout()},
        {screen->cdsPesqServ, pesqServLayout()},
        {screen->cdsResultado, resultadoLayout()},
        {screen->cdsServLiberados, servLiberadosLayout()},
        {screen->cdsGrupoInformado, grupoInformadoLayout()},
    };
    for (const DataSet &d : dataSets) {
        SCOPED_TRACE(d.dataSet->objectName().toStdString());
        EXPECT_FALSE(d.dataSet->Active());
        // The count is asserted first, since the layout's size bounds the index used on the data
        // set's fields. The loop then compares the names by position, so the same fields in
        // another order fail as well.
        ASSERT_EQ(d.dataSet->fieldCount(), d.layout.size());
        for (int i = 0; i < d.layout.size(); ++i)
            EXPECT_EQ(d.dataSet->field(i)->FieldName(), d.layout.at(i).name);
    }
    EXPECT_EQ(screen->cdsMesCardDTMESCARD->DisplayLabel(), QStringLiteral("Mês"));
    EXPECT_FALSE(screen->cdsMesCardDTORDENA->Visible());
    EXPECT_TRUE(screen->cdsMesCardNMMES->Calculated());
    EXPECT_EQ(screen->cdsMesCardNMMES->DisplayLabel(), QStringLiteral(" "));

    EXPECT_TRUE(screen->filiaisSelection().isEmpty());
    EXPECT_TRUE(screen->servicosSelection().isEmpty());
}

} // namespace
