#include "release_report/TfrmRelCardNLib.h"

#include "release_report/ReleaseScreenLink.h"
#include "release_report/Cli_cdp31401.h"
#include "forms/FormParts.h"
#include "release_report/ReportMessages.h"
#include "ui_TfrmRelCardNLib.h"

#include "core/ClientDataSet.h"
#include "layouts/RowLayouts.h"

#include "busy/BusyIndicator.h"
#include "components/TButtonFlat.h"
#include "data/TClientDataSetSource.h"
#include "errors/HostError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

#include <iterator>

namespace {

constexpr int formLeft = 211;
constexpr int formTop = 156;
constexpr int heightWithFilter = 165;
constexpr int heightWithoutFilter = 96;
// Print mode hides the release button (137); the base's trailing bar controls move back left into
// its place, so the bar keeps no gap.
constexpr int printModeLefts[] = {138, 172};
// Room between the log's line and what stands above and below it.
constexpr int hintGap = 6;

QIcon liberarGlyph()
{
    QPixmap glyph(QStringLiteral(":/release_report/LiberarCardapio.bmp"));
    // The bitmap's magenta is its transparent colour.
    glyph.setMask(glyph.createMaskFromColor(QColor(255, 0, 255)));
    return QIcon(glyph);
}

} // namespace

TfrmRelCardNLib::TfrmRelCardNLib(QWidget *parent)
    : TfrmDadosGerRel(parent)
    , m_ownUi(new Ui::TfrmRelCardNLib)
{
    // The form file names the window only when it has no name yet, and the base named it.
    setObjectName(QStringLiteral("TfrmRelCardNLib"));
    m_ownUi->setupUi(this);
    setScreenCode(QStringLiteral("CDP31401"));
    setReportCode(QStringLiteral("CDP31401"));
    msgPadrao->Lines = reportScreenMessages();
    placeOwnControls();
    createComponents();
    connectHandlers();
    createCostDetailEntry();
}

TfrmRelCardNLib::~TfrmRelCardNLib() { }

// The form file holds this screen's controls in holders named after the base part they belong
// to, and the inherited controls' changed places in placeholders named after them.
void TfrmRelCardNLib::placeOwnControls()
{
    moveIntoPart(m_ownUi->grbDadosRelControls, grbDadosRel);
    m_ownUi->grbDadosRelControls = nullptr;
    moveIntoPart(m_ownUi->panBotoesControls, panBotoes);
    m_ownUi->panBotoesControls = nullptr;

    const QList<QWidget *> places =
        m_ownUi->inheritedPlaces->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QWidget *place : places) {
        QString name = place->objectName();
        name.chop(int(qstrlen("Place")));
        auto *control = findChild<QWidget *>(name);
        if (!control)
            continue;
        QRect geometry = control->geometry();
        const auto value = [place](const char *property, int current) {
            const QVariant v = place->property(property);
            return v.isValid() ? v.toInt() : current;
        };
        geometry.moveLeft(value("placeLeft", geometry.left()));
        geometry.moveTop(value("placeTop", geometry.top()));
        geometry.setWidth(value("placeWidth", geometry.width()));
        geometry.setHeight(value("placeHeight", geometry.height()));
        control->setGeometry(geometry);
    }
    delete m_ownUi->inheritedPlaces;
    m_ownUi->inheritedPlaces = nullptr;
    move(formLeft, formTop);

    grbCardapio = m_ownUi->grbCardapio;
    chbLiberado = m_ownUi->chbLiberado;
    chbNLiberado = m_ownUi->chbNLiberado;
    btnLiberar = m_ownUi->btnLiberar;
    lblLiberar = m_ownUi->lblLiberar;
    lblLiberar->hide();
    btnLiberar->setIcon(liberarGlyph());
    btnLiberar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QWidget::setTabOrder(chbLiberado, chbNLiberado);
}

void TfrmRelCardNLib::createComponents()
{
    cdsServico = new TClientDataSet(this);
    cdsServico->setObjectName(QStringLiteral("cdsServico"));
    declareServico(*cdsServico);
    dtsServico = new TClientDataSetSource(cdsServico, this);
    dtsServico->setObjectName(QStringLiteral("dtsServico"));
    setDataSource(dtsServico);
    cdsGrupoInformado = new TClientDataSet(this);
    cdsGrupoInformado->setObjectName(QStringLiteral("cdsGrupoInformado"));
    declareGrupoInformado(*cdsGrupoInformado);
}

void TfrmRelCardNLib::connectHandlers()
{
    btnLiberar->OnClick = [this](QObject *sender) {
        btnLiberarClick(sender);
    };
}

ReleaseScreenLink &TfrmRelCardNLib::releaseScreen()
{
    ReleaseScreenLink *link = releaseScreenLink();
    if (!link)
        throw EHostError(QStringLiteral("A tela de liberação de cardápio não está aberta."));
    return *link;
}

void TfrmRelCardNLib::setOpening(bool modoLog, const QString &servicos, quint16 tipoCusto)
{
    boModoLog = modoLog;
    stServicosRel = servicos;
    wTipoCusto = tipoCusto;
    // Before the window shows, so that it opens at its size.
    if (boModoLog)
        showLogHint();
}

void TfrmRelCardNLib::showLogHint()
{
    const QRect filter = grbCardapio->geometry();
    const int top = grbCardapio->isHidden() ? filter.top() : filter.bottom() + 1 + hintGap;
    lblLiberar->setGeometry(filter.left(), top, filter.width(),
                            lblLiberar->heightForWidth(filter.width()));
    lblLiberar->show();
    const int needed = lblLiberar->geometry().bottom() + 1 + hintGap;
    if (grbDadosRel->height() < needed)
        grbDadosRel->resize(grbDadosRel->width(), needed);
    setFormHeight(grbDadosRel->y() + needed + nonClientHeight);
}

void TfrmRelCardNLib::FormCreate(QObject *sender)
{
    TfrmDadosGerRel::FormCreate(sender);
    boPrimVez = true;
    boModoLog = false;
    grbCardapio->setVisible(boVisibleGrbCard);
    setFormHeight(boVisibleGrbCard ? heightWithFilter : heightWithoutFilter);
}

void TfrmRelCardNLib::FormActivate(QObject *sender)
{
    TfrmDadosGerRel::FormActivate(sender);
    if (!boPrimVez)
        return;
    // Cleared first: a preview closing activates the screen again, and that must click nothing.
    boPrimVez = false;
    DeactiveShowAvi();
    QComboBox *titles = cbbTitulo;
    if (titles->count() > 0)
        titles->removeItem(0);
    // The list names what the window shows: in log mode the log, as its rows and caption do.
    titles->addItem(
        msgPadrao->Msg(boModoLog ? QStringLiteral("LOGCARD") : QStringLiteral("LIBCARD")));
    titles->setCurrentIndex(0);
    if (boModoLog) {
        // The base's report button is its preview, bound to this screen's handler; the log's
        // rows are output as handed over.
        sbtPreviewClick(reportButton());
        return;
    }
    ConfigBotoes();
}

void TfrmRelCardNLib::ConfigBotoes()
{
    btnLiberar->hide();
    const QList<QWidget *> controls = trailingBarControls();
    for (qsizetype i = 0; i < controls.size() && i < qsizetype(std::size(printModeLefts)); ++i)
        controls.at(i)->move(printModeLefts[i], controls.at(i)->y());
}
