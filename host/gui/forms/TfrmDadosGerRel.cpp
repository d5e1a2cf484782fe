/*
 * Builds a modal report dialog and turns each output click into a job for the report engine it
 * owns. The screen's state (report code, data source, title list, whether the user picked a title)
 * is gathered by job() at the moment of the click, so later changes reach the next output without
 * further wiring. Buttons and menu entries run through guardedConnect, which stops a failing
 * handler from throwing into Qt. Closing goes through done(), where FormClose decides whether the
 * dialog really ends.
 */
#include "forms/TfrmDadosGerRel.h"

#include "ui_TfrmDadosGerRel.h"

#include "context/HostSettings.h"
#include "context/LoginContext.h"
#include "data/TDataSource.h"
#include "dialogs/DialogLayer.h"
#include "dialogs/ModalResult.h"
#include "errors/EventGuard.h"
#include "forms/ScreenButtons.h"
#include "net/TNetConnection.h"
#include "report/ReportEngine.h"
#include "report/ReportIcons.h"

#include <QEvent>

namespace {

// Each line is a key, a bar and the text; Msg("NovoCaption") below asks for the text by its key.
// The %s marks must stay in place, since they stand for the report code and the folder.
const QStringList &baseCatalogue()
{
    static const QStringList lines = {
        QStringLiteral("Arq_Rel_Err|O arquivo contendo a definição do relatório de código '%s' não "
                       "foi encontrado no diretório '%s'."),
        QStringLiteral("NovoCaption|Título do relatório"),
        QStringLiteral("NovoPrompt|Informe o título do relatório:"),
    };
    return lines;
}

const QStringList &engineMessages()
{
    static const QStringList lines = {
        QStringLiteral("Salvar_Caption|Salvar relatório como"),
        QStringLiteral("Texto_Caption|Salvar relatório como texto"),
    };
    return lines;
}

} // namespace

TfrmDadosGerRel::TfrmDadosGerRel(QWidget *parent)
    : QDialog(parent)
    , m_ui(new Ui::TfrmDadosGerRel)
    , m_engine(std::make_unique<ReportEngine>())
{
    // Has to come first: the pointers copied below are aliases of widgets that setupUi creates,
    // and they would be null before it.
    m_ui->setupUi(this);
    lblCodTela = m_ui->lblCodTela;
    lblCodRel = m_ui->lblCodRel;
    grbDadosRel = m_ui->grbDadosRel;
    lblTitulo = m_ui->lblTitulo;
    cbbTitulo = m_ui->cbbTitulo;
    panBotoes = m_ui->panBotoes;
    sbtPrint = m_ui->sbtPrint;
    sbtPreview = m_ui->sbtPreview;
    sbtSalvarComo = m_ui->sbtSalvarComo;
    sbtCancel = m_ui->sbtCancel;
    panHelp = m_ui->panHelp;
    sbtHelp = m_ui->sbtHelp;

    msgPadrao = new TMessages(this);
    msgPadrao->setObjectName(QStringLiteral("msgPadrao"));
    msgPadrao->Lines = baseCatalogue();
    msgMensagens = new TMessages(this);
    msgMensagens->setObjectName(QStringLiteral("msgMensagens"));
    msgMensagens->Lines = engineMessages();
    netQRDesign = new TNetConnection(this);
    netQRDesign->setObjectName(QStringLiteral("netQRDesign"));

    ppmSalvarComo = new QMenu(this);
    ppmSalvarComo->setObjectName(QStringLiteral("ppmSalvarComo"));
    mnuSalvarTexto = ppmSalvarComo->addAction(QStringLiteral("Salvar como texto..."));
    mnuSalvarTexto->setObjectName(QStringLiteral("mnuSalvarTexto"));
    sbtSalvarComo->setMenu(ppmSalvarComo);

    ppmEditReport = new QMenu(this);
    ppmEditReport->setObjectName(QStringLiteral("ppmEditReport"));
    mnuNovoTitulo = ppmEditReport->addAction(QStringLiteral("Novo título..."));
    mnuNovoTitulo->setObjectName(QStringLiteral("mnuNovoTitulo"));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TfrmDadosGerRel::showEditMenu);
    // The title list is where a user looks for a new title: it offers the entry too.
    cbbTitulo->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in the combo box's own coordinates, so the box, not the dialog, has to
    // map it to the screen.
    connect(cbbTitulo, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        ppmEditReport->popup(cbbTitulo->mapToGlobal(position));
    });

    sbtPrint->setIcon(reportIcon(ReportIconKind::Print, style()));
    sbtPreview->setIcon(reportIcon(ReportIconKind::Preview, style()));
    sbtSalvarComo->setIcon(reportIcon(ReportIconKind::SaveAs, style()));
    sbtCancel->setIcon(reportIcon(ReportIconKind::Cancel, style()));
    for (QToolButton *button : {sbtPrint, sbtPreview, sbtSalvarComo, sbtCancel})
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    sbtHelp->setToolButtonStyle(Qt::ToolButtonTextOnly);

    // Bound once: the virtual call reaches a derived screen's handler of the same name.
    guardedConnect(sbtPrint, &QAbstractButton::clicked, this, &TfrmDadosGerRel::sbtPrintClick);
    // The handler accepts a QObject *, so the guard passes it the clicked button and drops the
    // signal's checked flag.
    guardedConnect(sbtPreview, &QAbstractButton::clicked, this, &TfrmDadosGerRel::sbtPreviewClick);
    guardedConnect(sbtSalvarComo, &QAbstractButton::clicked, this,
                   &TfrmDadosGerRel::sbtSalvarComoClick);
    guardedConnect(mnuSalvarTexto, &QAction::triggered, this,
                   &TfrmDadosGerRel::mnuSalvarTextoClick);
    guardedConnect(sbtCancel, &QAbstractButton::clicked, this, &TfrmDadosGerRel::sbtCancelClick);
    guardedConnect(sbtHelp, &QAbstractButton::clicked, this, &TfrmDadosGerRel::sbtHelpClick);
    guardedConnect(mnuNovoTitulo, &QAction::triggered, this, &TfrmDadosGerRel::mnuNovoTituloClick);
    // Only the user's own pick: the screens fill and select entries themselves too.
    connect(cbbTitulo, &QComboBox::activated, this, [this] { m_titleChosen = true; });

    // The bar's buttons take no focus, so each output has a key of its own.
    addShortcut(sbtPrint, QKeySequence(Qt::CTRL | Qt::Key_P));
    addShortcut(sbtPreview, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    addShortcut(sbtSalvarComo, QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuSalvarTexto->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    mnuSalvarTexto->setShortcutContext(Qt::WindowShortcut);
    // The entry otherwise lives only in a popup menu; adding it to the dialog ties its window-wide
    // key to this window.
    addAction(mnuSalvarTexto);

    setFixedSize(size());
}

// Both texts go into one arg call, so a percent mark in the old tooltip is not taken for a
// placeholder. A tooltip "Imprimir" with Ctrl+P becomes "Imprimir (Ctrl+P)"; a second call for the
// same button would append a second key.
void TfrmDadosGerRel::addShortcut(QToolButton *button, const QKeySequence &key)
{
    addScreenButtonKey(this, button, key, Qt::WindowShortcut);
    button->setToolTip(
        QStringLiteral("%1 (%2)").arg(button->toolTip(), key.toString(QKeySequence::NativeText)));
}

// Defined here, where ReportEngine and the Ui class are complete types; the header only
// forward-declares them, and unique_ptr needs the full type to delete them.
TfrmDadosGerRel::~TfrmDadosGerRel() { }

void TfrmDadosGerRel::FormCreate(QObject *sender)
{
    HostForm::FormCreate(sender);
}

// The action is set after the base call and overwrites whatever came in, so an override that wants
// another outcome must set it after calling this one.
void TfrmDadosGerRel::FormClose(QObject *sender, TCloseAction &action)
{
    HostForm::FormClose(sender, action);
    // The closed report stays with its owner, the application, so a reference to it stays valid
    // until the application lets it go.
    action = caHide;
}

void TfrmDadosGerRel::FormActivate(QObject *sender)
{
    Q_UNUSED(sender)
}

void TfrmDadosGerRel::sbtPrintClick(QObject *sender)
{
    Q_UNUSED(sender)
    m_engine->print(job());
}

void TfrmDadosGerRel::sbtPreviewClick(QObject *sender)
{
    Q_UNUSED(sender)
    m_engine->preview(job());
}

void TfrmDadosGerRel::sbtSalvarComoClick(QObject *sender)
{
    Q_UNUSED(sender)
    m_engine->saveAs(job());
}

void TfrmDadosGerRel::mnuSalvarTextoClick(QObject *sender)
{
    Q_UNUSED(sender)
    m_engine->saveAsText(job());
}

void TfrmDadosGerRel::sbtCancelClick(QObject *sender)
{
    Q_UNUSED(sender)
    reject();
}

void TfrmDadosGerRel::sbtHelpClick(QObject *sender)
{
    Q_UNUSED(sender)
    showScreenHelp(lblCodTela->text(), windowTitle());
}

void TfrmDadosGerRel::mnuNovoTituloClick(QObject *sender)
{
    Q_UNUSED(sender)
    DialogRequest request;
    request.kind = DialogKind::TextInput;
    request.title = msgPadrao->Msg(QStringLiteral("NovoCaption"));
    request.text = msgPadrao->Msg(QStringLiteral("NovoPrompt"));
    request.parent = this;
    const DialogAnswer answer = DialogLayer::ask(request);
    // Trimmed before the test, so an answer of nothing but spaces counts as empty and leaves the
    // list alone.
    const QString title = answer.text.trimmed();
    if (answer.result != mrOk || title.isEmpty())
        return;
    // The match is exact and case-sensitive: " Vendas " selects an existing "Vendas", while
    // "vendas" is added as a new entry.
    int index = cbbTitulo->findText(title);
    if (index < 0) {
        cbbTitulo->addItem(title);
        index = cbbTitulo->count() - 1;
    }
    cbbTitulo->setCurrentIndex(index);
    // Set by hand because setCurrentIndex does not emit activated, the signal that marks a pick
    // made in the list.
    m_titleChosen = true;
}

// The source is not owned; the member is a QPointer, so it turns null if the source is destroyed
// first.
void TfrmDadosGerRel::setDataSource(TDataSource *source)
{
    m_dataSource = source;
}

// The definition's title is added only to an empty list, so entries a screen put in beforehand
// stay, and a later code does not replace them.
void TfrmDadosGerRel::setReportCode(const QString &code)
{
    m_reportCode = code;
    lblCodRel->setText(code);
    showCodesOnce();
    if (cbbTitulo->count() == 0)
        cbbTitulo->addItem(ReportEngine::defaultTitle(code, reportsDir()));
}

void TfrmDadosGerRel::setScreenCode(const QString &code)
{
    lblCodTela->setText(code);
    showCodesOnce();
}

// Called by both setters, so the codes may be set in either order.
void TfrmDadosGerRel::showCodesOnce()
{
    // A report named like its screen would show one code twice, one above the other.
    lblCodRel->setHidden(lblCodRel->text() == lblCodTela->text());
}

QString TfrmDadosGerRel::selectedTitle() const
{
    return cbbTitulo->currentText();
}

QString TfrmDadosGerRel::reportsDir() const
{
    return HostSettings::instance().reportsDir();
}

void TfrmDadosGerRel::setFormHeight(int outerHeight)
{
    // An outer height of 427 gives a client height of 400; anything under 27 is held at 0.
    setFixedSize(width(), qMax(0, outerHeight - nonClientHeight));
}

int TfrmDadosGerRel::ShowModal()
{
    return exec();
}

ReportJob TfrmDadosGerRel::job()
{
    ReportJob job;
    job.reportCode = m_reportCode;
    job.reportsDir = reportsDir();
    job.source = m_dataSource;
    job.fallbackTitle = selectedTitle();
    // The current entry always travels as the fallback; it is also sent as the chosen title only
    // after a user's pick, which lets the engine tell the two cases apart.
    if (m_titleChosen)
        job.chosenTitle = selectedTitle();
    job.parameters = reportParameters();
    job.operatorCode = Operador();
    job.printedAt = QDateTime::currentDateTime();
    job.catalogue = msgPadrao;
    job.messages = msgMensagens;
    job.parent = this;
    job.rowActions = m_previewRowActions;
    return job;
}

QHash<QString, QString> TfrmDadosGerRel::reportParameters()
{
    return {};
}

// Accepting, rejecting and closing the visible window all arrive here. The flag makes a nested
// call return at once, for instance when a FormClose handler calls reject() itself.
void TfrmDadosGerRel::done(int result)
{
    if (m_closing)
        return;
    m_closing = true;
    TCloseAction action = caHide;
    // A close handler that fails keeps the screen open; the guard has shown why.
    if (!runGuarded([&] { FormClose(this, action); }))
        action = caNone;
    // Reached even when the handler throws, because runGuarded returns false instead of letting
    // the failure out; otherwise the screen could not be closed again.
    m_closing = false;
    // Returning before QDialog::done leaves the modal loop running and the window visible.
    if (action == caNone)
        return;
    QDialog::done(result);
    // Deletion is deferred because this function, and possibly exec(), is still running on the
    // object.
    if (action == caFree)
        deleteLater();
}

bool TfrmDadosGerRel::event(QEvent *event)
{
    // Arrives each time the window becomes active again, for example after a message box closes,
    // so FormActivate must bear repeated runs.
    if (event->type() == QEvent::WindowActivate)
        runActivate();
    return QDialog::event(event);
}

// Called straight from event dispatch and not through guardedConnect, so it needs a guard of its
// own.
void TfrmDadosGerRel::runActivate()
{
    runGuarded([this] { FormActivate(this); });
}

void TfrmDadosGerRel::showEditMenu(const QPoint &position)
{
    ppmEditReport->popup(mapToGlobal(position));
}
