#include "Cli_cdp31400.h"

#include "PrintIcon.h"
#include "ui_TfrmLiberaCardProd.h"

#include "app/ScreenCursor.h"
#include "app/TApplication.h"
#include "errors/HostError.h"
#include "messages/MessageDlg.h"

#include <QFrame>
#include <QSize>
#include <QToolButton>

QPointer<TfrmLiberaCardProd> frmLiberaCardProd;
bool boCriado = false;

namespace {

constexpr int clientWidth = 477;
constexpr int clientHeight = 228;
constexpr int dataWidth = 422;

int unitInitCount = 0;
QString creationRefusalForTesting;
QString creationFailureForTesting;

// The cursor goes back to the default however CriaLibCardAgreg is left.
struct DefaultCursorOnExit
{
    ~DefaultCursorOnExit() { setScreenCursor(crDefault); }
};

} // namespace

TfrmLiberaCardProd::TfrmLiberaCardProd(QWidget *parent)
    : TfrmRotiGeral(parent)
    , m_ownUi(new Ui::TfrmLiberaCardProd)
{
    m_ownUi->setupUi(this);
    setClientArea(QSize(clientWidth, clientHeight), dataWidth);
    setScreenCode(QStringLiteral("CDP31400"));
    placeOwnControls();
}

TfrmLiberaCardProd::~TfrmLiberaCardProd()
{
    delete m_ownUi;
}

// The form file holds this screen's own controls in holders named after the base part they
// belong to, at their positions inside that part; they move into the part itself.
void TfrmLiberaCardProd::placeOwnControls()
{
    const auto moveChildren = [](QWidget *holder, QWidget *part) {
        const QList<QWidget *> children =
            holder->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            const QRect geometry = child->geometry();
            child->setParent(part);
            child->setGeometry(geometry);
            child->show();
        }
        delete holder;
    };
    moveChildren(m_ownUi->panBotoesControls, panBotoes);
    m_ownUi->panBotoesControls = nullptr;
    sbtImprimir = m_ownUi->sbtImprimir;
    sbtImprimir->setIcon(printIcon());
    sbtImprimir->setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void TfrmLiberaCardProd::FormCreate(QObject *sender)
{
    TfrmRotiGeral::FormCreate(sender);
    if (!creationFailureForTesting.isEmpty())
        throw EHostError(creationFailureForTesting);
    if (!creationRefusalForTesting.isEmpty()) {
        MessageDlg(creationRefusalForTesting, mtInformation, mbOK, 0);
        Close();
        return;
    }
}

void TfrmLiberaCardProd::FormClose(QObject *sender, TCloseAction &action)
{
    TfrmRotiGeral::FormClose(sender, action);
    boCriado = false;
}

void TfrmLiberaCardProd::setCreationRefusalForTesting(const QString &message)
{
    creationRefusalForTesting = message;
}

void TfrmLiberaCardProd::setCreationFailureForTesting(const QString &message)
{
    creationFailureForTesting = message;
}

void CriaLibCardAgreg()
{
    setScreenCursor(crHourGlass);
    const DefaultCursorOnExit defaultCursor;
    // The reference is checked too: a screen destroyed without its close handling (its window
    // torn down with the main window) is no open instance.
    if (!boCriado || frmLiberaCardProd.isNull()) {
        boCriado = false;
        TApplication::instance().CreateForm(frmLiberaCardProd);
        // A screen that refused itself has been destroyed by the factory: only a survivor counts.
        boCriado = !frmLiberaCardProd.isNull();
    }
    if (frmLiberaCardProd)
        frmLiberaCardProd->Show();
}

void Cli_cdp31400_Initialization()
{
    if (unitInitCount++ != 0)
        return;
    boCriado = false;
}

void Cli_cdp31400_Finalization()
{
    if (unitInitCount > 0)
        --unitInitCount;
}

void Cli_cdp31400_SetCreationRefusalForTesting(const QString &message)
{
    TfrmLiberaCardProd::setCreationRefusalForTesting(message);
}

void Cli_cdp31400_SetCreationFailureForTesting(const QString &message)
{
    TfrmLiberaCardProd::setCreationFailureForTesting(message);
}
