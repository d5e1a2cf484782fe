#pragma once

#include "dialogs/ScriptedDialogDriver.h"

#include <QMdiArea>
#include <QPointer>
#include <QString>

#include <gtest/gtest.h>

#include <memory>

class QMainWindow;
class QWidget;

// Fixture for GUI tests: fresh host settings and login context per test, a scripted dialog driver
// whose unscripted dialogs fail the test, and no window left behind afterwards. An answer the test
// queued but no dialog took fails the test too.
class GuiTestFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ScriptedDialogDriver &dialogs() { return *m_dialogs; }

    // A main window with an MDI area, shown, active and set as the application's MDI area.
    QMdiArea *mdiArea();
    // Shows the widget's window and waits until it is active; false when it never became active.
    bool showAndActivate(QWidget *widget);
    // Lets queued events (deferred deletes included) run.
    static void processEvents();

private:
    std::unique_ptr<ScriptedDialogDriver> m_dialogs;
    QPointer<QMainWindow> m_mainWindow;
    QPointer<QMdiArea> m_mdiArea;
    QString m_savedTitle;
};
