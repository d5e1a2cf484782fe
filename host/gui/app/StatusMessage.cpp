/*
 * Looks up the main window anew on each call and writes to its status bar. The window around the
 * MDI area comes first; failing that, the first visible QMainWindow among the top-level widgets is
 * used.
 */
#include "app/StatusMessage.h"

#include "app/TApplication.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

namespace {

QMainWindow *mainWindow()
{
    if (QMdiArea *area = TApplication::instance().mdiArea()) {
        if (auto *window = qobject_cast<QMainWindow *>(area->window()))
            return window;
    }
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (auto *main = qobject_cast<QMainWindow *>(window); main && main->isVisible())
            return main;
    }
    return nullptr;
}

} // namespace

void showStatusMessage(const QString &text)
{
    if (QMainWindow *window = mainWindow())
        window->statusBar()->showMessage(text);
}
