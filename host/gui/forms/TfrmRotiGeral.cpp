/*
 * Runs a fixed-size screen inside the application's MDI area, or as a window of its own when there
 * is no area. The constructor copies the form's controls into public fields and lays them out;
 * afterCreation then calls Show, which builds the MDI frame once and reuses it. Close requests end
 * in closeEvent, where the action chosen by FormClose decides whether the screen stays, hides,
 * minimizes or is freed. Activation reaches FormActivate from the area's signal when framed and
 * from the window event otherwise. m_subWindow is null without a frame, so it is tested before
 * use.
 */
#include "forms/TfrmRotiGeral.h"

#include "ui_TfrmRotiGeral.h"

#include "app/TApplication.h"
#include "errors/EventGuard.h"
#include "forms/ScreenButtons.h"
#include "messages/TMessages.h"

#include <QCloseEvent>
#include <QDebug>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

TfrmRotiGeral::TfrmRotiGeral(QWidget *parent)
    : QWidget(parent)
    , m_ui(new Ui::TfrmRotiGeral)
{
    m_ui->setupUi(this);
    lblCodTela = m_ui->lblCodTela;
    grbDadosRel = m_ui->grbDadosRel;
    panMenu = m_ui->panMenu;
    panHelp = m_ui->panHelp;
    sbtHelp = m_ui->sbtHelp;
    panBotoes = m_ui->panBotoes;
    sbtConfirma = m_ui->sbtConfirma;
    msgPadrao = new TMessages(this);
    msgPadrao->setObjectName(QStringLiteral("msgPadrao"));

    // Not every style has a help icon; a question mark reads the same everywhere.
    sbtHelp->setText(QStringLiteral("?"));
    sbtHelp->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sbtConfirma->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    sbtConfirma->setToolButtonStyle(Qt::ToolButtonIconOnly);

    setClientArea(size(), grbDadosRel->width());
    guardedConnect(sbtHelp, &QAbstractButton::clicked, this, &TfrmRotiGeral::sbtHelpClick);
    // Qt reports the keypad's Enter and the main keyboard's Return as different keys, so both are
    // bound. The keypad's comes first and is the one the hint names.
    addButtonShortcut(sbtConfirma, QKeySequence(Qt::CTRL | Qt::Key_Enter));
    addButtonShortcut(sbtConfirma, QKeySequence(Qt::CTRL | Qt::Key_Return));
    addButtonShortcut(sbtHelp, QKeySequence(Qt::Key_F1));
}

void TfrmRotiGeral::addButtonShortcut(QAbstractButton *button, const QKeySequence &key)
{
    addScreenButtonKey(this, button, key, Qt::WidgetWithChildrenShortcut);
    // The hint names the first key; a later one is the same key on another keyboard.
    const char *const named = "hostKeyNamed";
    if (!button->property(named).toBool()) {
        button->setToolTip(hintWithKey(button->toolTip(), key));
        button->setProperty(named, true);
    }
}

TfrmRotiGeral::~TfrmRotiGeral() { }

void TfrmRotiGeral::FormCreate(QObject *sender)
{
    HostForm::FormCreate(sender);
}

void TfrmRotiGeral::FormClose(QObject *sender, TCloseAction &action)
{
    HostForm::FormClose(sender, action);
    // A closed screen is gone: the next request opens a new one.
    action = caFree;
}

void TfrmRotiGeral::FormActivate(QObject *sender)
{
    Q_UNUSED(sender)
}

void TfrmRotiGeral::sbtHelpClick(QObject *sender)
{
    Q_UNUSED(sender)
    showScreenHelp(lblCodTela->text(), windowTitle());
}

void TfrmRotiGeral::setScreenCode(const QString &code)
{
    lblCodTela->setText(code);
}

// With a client of 600 x 400 and dataWidth 450, panMenu starts at x 450 and is 150 wide, and
// panBotoes starts at y 320. A screen already in its frame has the frame refitted at the end.
void TfrmRotiGeral::setClientArea(const QSize &client, int dataWidth)
{
    setFixedSize(client);
    grbDadosRel->setGeometry(0, 0, dataWidth, client.height());
    panMenu->setGeometry(dataWidth, 0, client.width() - dataWidth, client.height());
    const int menuWidth = panMenu->width();
    panHelp->setGeometry(0, 0, menuWidth, panHelp->height());
    panBotoes->setGeometry(0, client.height() - buttonPanelHeight, menuWidth, buttonPanelHeight);
    if (m_subWindow)
        m_subWindow->adjustSize();
}

void TfrmRotiGeral::afterCreation()
{
    // A screen is visible from its creation.
    Show();
}

void TfrmRotiGeral::Show()
{
    QMdiArea *area = TApplication::instance().mdiArea();
    if (area && !m_subWindow) {
        // No maximize button and a fixed frame: the screen has one size.
        m_subWindow =
            area->addSubWindow(this,
                               Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        m_subWindow->setAttribute(Qt::WA_DeleteOnClose);
        if (QLayout *layout = m_subWindow->layout())
            layout->setSizeConstraint(QLayout::SetFixedSize);
        // The area reports the activation of any of its windows, so the slot has to pick out this
        // screen's own.
        connect(area, &QMdiArea::subWindowActivated, this, &TfrmRotiGeral::onSubWindowActivated);
        // A screen destroyed without closing takes its frame along.
        connect(this, &QObject::destroyed, m_subWindow, &QObject::deleteLater);
    }
    if (m_subWindow) {
        if (m_subWindow->isMinimized())
            m_subWindow->showNormal();
        else
            m_subWindow->show();
        // Frame and screen are hidden separately: showing the frame does not bring back a screen
        // that was itself hidden.
        show();
        m_subWindow->raise();
        if (QMdiArea *owner = m_subWindow->mdiArea())
            owner->setActiveSubWindow(m_subWindow);
    } else {
        show();
        raise();
        activateWindow();
    }
    // Beside the dialogs' trace: a test driving the real windows from outside sees a screen
    // that has no window of its own up.
    if (qEnvironmentVariableIsSet("HOST_DIALOG_TRACE"))
        qInfo().noquote() << "screen:" << windowTitle();
}

void TfrmRotiGeral::Close()
{
    if (isCreating()) {
        refuseCreation();
        return;
    }
    if (m_subWindow)
        m_subWindow->close();
    else
        close();
}

void TfrmRotiGeral::closeEvent(QCloseEvent *event)
{
    // FormClose may run a dialog with its own event loop. A second close request arriving
    // meanwhile is refused, so the handler is not entered twice.
    if (m_closing) {
        event->ignore();
        return;
    }
    m_closing = true;
    TCloseAction action = caHide;
    // A close handler that fails keeps the screen open; the guard has shown why.
    if (!runGuarded([&] { FormClose(this, action); }))
        action = caNone;
    m_closing = false;

    switch (action) {
    case caNone:
        event->ignore();
        break;
    // Ignoring the event also stops the frame's own close, which would delete it through
    // WA_DeleteOnClose; the hiding is therefore done by hand.
    case caHide:
        event->ignore();
        if (m_subWindow)
            m_subWindow->hide();
        else
            hide();
        break;
    case caMinimize:
        event->ignore();
        if (m_subWindow)
            m_subWindow->showMinimized();
        else
            showMinimized();
        break;
    // Deletion is deferred so that this handler, and the frame's close that led to it, can return
    // on live objects.
    case caFree:
        event->accept();
        if (m_subWindow)
            m_subWindow->deleteLater();
        deleteLater();
        break;
    }
}

bool TfrmRotiGeral::event(QEvent *event)
{
    // Inside the MDI area the screen is not a window, so this path stays quiet there and
    // FormActivate does not run twice.
    if (event->type() == QEvent::WindowActivate && isWindow())
        runActivate();
    return QWidget::event(event);
}

void TfrmRotiGeral::onSubWindowActivated(QMdiSubWindow *window)
{
    // The area passes null when no child is active. Without the first test, that null would match
    // an empty m_subWindow.
    if (window && window == m_subWindow)
        runActivate();
}

void TfrmRotiGeral::runActivate()
{
    runGuarded([this] { FormActivate(this); });
}
