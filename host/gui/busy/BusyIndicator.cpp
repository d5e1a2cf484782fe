#include "busy/BusyIndicator.h"

#include "busy/BusyOverlay.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

namespace {

QPointer<BusyOverlay> g_overlay;

bool onGuiThread()
{
    return QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A screen behind a modal window (the report over the release screen) would hide the box from
// the user, who acts in that window.
QWidget *windowActedIn(QWidget *screen)
{
    if (!screen || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return screen;
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == screen->window() || modal->isAncestorOf(screen))
        return screen;
    return modal;
}

void stop()
{
    if (BusyOverlay *overlay = g_overlay.data()) {
        g_overlay = nullptr;
        overlay->hide();
        delete overlay;
    }
}

} // namespace

void ActiveShowAvi(QWidget *screen, int kind, const QString &text)
{
    if (!onGuiThread())
        return;
    stop();
    Q_UNUSED(kind) // the host has one animation for every kind
    auto *overlay = new BusyOverlay(windowActedIn(screen), text);
    g_overlay = overlay;
    overlay->show();
    overlay->raise();
    // Paint now: the caller is about to block in a server call.
    overlay->repaint();
}

void DeactiveShowAvi()
{
    if (!QCoreApplication::instance())
        return;
    if (!onGuiThread()) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), &stop, Qt::QueuedConnection);
        return;
    }
    stop();
}

bool busyIndicatorActive()
{
    return !g_overlay.isNull();
}

QString busyIndicatorText()
{
    return g_overlay ? g_overlay->text() : QString();
}

QWidget *busyIndicatorWidget()
{
    return g_overlay.data();
}

int busyIndicatorFrames()
{
    return g_overlay ? g_overlay->frames() : 0;
}
