/*
 * Gives each GUI test a clean host and takes it apart again in a fixed order. SetUp() resets the
 * shared settings, login context and dialog driver, and TearDown() checks the script, then
 * destroys forms and windows. The driver goes last, so a dialog raised while windows close still
 * meets it.
 */
#include "GuiTestFixture.h"

#include "app/ScreenCursor.h"
#include "app/TApplication.h"
#include "busy/BusyIndicator.h"
#include "context/HostSettings.h"
#include "context/LoginContext.h"
#include "dialogs/DialogLayer.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTest>

void GuiTestFixture::SetUp()
{
    HostSettings &settings = HostSettings::instance();
    settings.reset();
    if (!settings.fileName().isEmpty())
        QFile::remove(settings.fileName());
    setLoginContext(LoginContext());
    m_savedTitle = TApplication::instance().Title;

    m_dialogs = std::make_unique<ScriptedDialogDriver>();
    m_dialogs->setFailureHandler(
        [](const QString &message) { ADD_FAILURE() << message.toStdString(); });
}

void GuiTestFixture::TearDown()
{
    EXPECT_EQ(m_dialogs->pendingAnswers(), 0) << "scripted answers that no dialog took";

    DeactiveShowAvi();
    setScreenCursor(crDefault);
    TApplication &application = TApplication::instance();
    application.destroyForms();
    application.setMdiArea(nullptr);
    application.Title = m_savedTitle;

    // Deleting one top-level window can delete others in the list; their guards then turn null,
    // and deleting null does nothing.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QList<QPointer<QWidget>> guarded;
    for (QWidget *window : windows)
        guarded << window;
    for (const QPointer<QWidget> &window : guarded)
        delete window.data();
    processEvents();

    m_dialogs.reset();
}

QMdiArea *GuiTestFixture::mdiArea()
{
    // The pointer clears itself when the window is deleted, so a window is built only when none
    // exists.
    if (m_mdiArea)
        return m_mdiArea;
    m_mainWindow = new QMainWindow;
    m_mainWindow->setObjectName(QStringLiteral("testMainWindow"));
    m_mdiArea = new QMdiArea(m_mainWindow);
    m_mainWindow->setCentralWidget(m_mdiArea);
    m_mainWindow->resize(1000, 700);
    TApplication::instance().setMdiArea(m_mdiArea);
    EXPECT_TRUE(showAndActivate(m_mainWindow)) << "the main window never became active";
    return m_mdiArea;
}

bool GuiTestFixture::showAndActivate(QWidget *widget)
{
    QWidget *window = widget->window();
    window->show();
    window->activateWindow();
    window->raise();
    return QTest::qWaitForWindowActive(window);
}

void GuiTestFixture::processEvents()
{
    // A plain processEvents() call may leave deferred deletes queued, so they are sent explicitly,
    // and again for those the events posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
