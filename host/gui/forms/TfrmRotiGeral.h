#pragma once

#include "forms/HostForm.h"
#include "host_export.h"
#include "messages/TMessages.h"

#include <QFrame>
#include <QKeySequence>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSize>
#include <QToolButton>
#include <QWidget>

#include <memory>

namespace Ui {
class TfrmRotiGeral;
}

// The base screen: an MDI child of the application's MDI area with a fixed client size. The left
// group box grbDadosRel holds the screen's inputs; the menu panel at the right holds the help
// panel (help button, screen code) and the button panel with the confirm button. Screens derive
// from it, call the base FormCreate and FormClose first, and connect their handlers with
// guardedConnect.
class HOST_EXPORT TfrmRotiGeral : public QWidget, public HostForm
{
    Q_OBJECT

public:
    static constexpr int buttonPanelHeight = 80;

    explicit TfrmRotiGeral(QWidget *parent = nullptr);
    ~TfrmRotiGeral() override;

    QLabel *lblCodTela = nullptr;
    QGroupBox *grbDadosRel = nullptr;
    QFrame *panMenu = nullptr;
    QFrame *panHelp = nullptr;
    QToolButton *sbtHelp = nullptr;
    QFrame *panBotoes = nullptr;
    QToolButton *sbtConfirma = nullptr;
    TMessages *msgPadrao = nullptr;

    void FormCreate(QObject *sender) override;
    void FormClose(QObject *sender, TCloseAction &action) override;
    // Every activation of the screen (it becomes the active MDI child or window).
    virtual void FormActivate(QObject *sender);
    virtual void sbtHelpClick(QObject *sender);

    // Shows the screen as a child of the application's MDI area (a window of its own when there
    // is none) and brings it to the front.
    void Show();
    // During creation: refuses the screen (the factory destroys it unshown). Afterwards: closes the
    // window through the close handling; with caFree the window goes away and the screen is freed.
    void Close();

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    void setScreenCode(const QString &code);

    // Fixes the client size and lays the base parts out: grbDadosRel at the left, dataWidth wide
    // and full height; panMenu from x dataWidth to the right edge, full height; panHelp at its top;
    // panBotoes at its bottom, buttonPanelHeight high.
    void setClientArea(const QSize &client, int dataWidth);

    QMdiSubWindow *subWindow() const { return m_subWindow; }

protected:
    // The panel's buttons take no focus, so each action button gets a key of its own; it acts
    // only while this screen holds the focus and the button is enabled.
    void addButtonShortcut(QAbstractButton *button, const QKeySequence &key);

    void afterCreation() override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    void onSubWindowActivated(QMdiSubWindow *window);
    void runActivate();

    std::unique_ptr<Ui::TfrmRotiGeral> m_ui;
    QPointer<QMdiSubWindow> m_subWindow;
    bool m_closing = false;
};
