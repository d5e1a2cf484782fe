#include "busy/CallWait.h"

#include "busy/BusyIndicator.h"

#include <QApplication>
#include <QCursor>
#include <QThread>

namespace {

// qApp and qGuiApp are mere casts of the application object: a QCoreApplication would pass
// for a widget application and crash at its first use as one.
QApplication *widgetApplication()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

QString processingText()
{
    return QStringLiteral("Processando dados no servidor...");
}

} // namespace

CallWait::CallWait(int delayMs)
{
    QApplication *application = widgetApplication();
    if (!application || QThread::currentThread() != application->thread())
        return;
    m_timer.emplace();
    m_timer->setSingleShot(true);
    QObject::connect(&*m_timer, &QTimer::timeout, &*m_timer, [this] { showSigns(); });
    m_timer->start(delayMs);
}

CallWait::~CallWait()
{
    if (!m_timer)
        return;
    m_timer->stop();
    if (!widgetApplication())
        return;
    if (m_cursorShown)
        QGuiApplication::restoreOverrideCursor();
    // One the caller has started meanwhile is the caller's to stop.
    if (m_indicator && busyIndicatorWidget() == m_indicator.data())
        DeactiveShowAvi();
}

void CallWait::showSigns()
{
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_cursorShown = true;
    if (busyIndicatorActive())
        return;
    QWidget *window = QApplication::activeModalWidget();
    if (!window)
        window = QApplication::activeWindow();
    if (!window)
        return;
    ActiveShowAvi(window, 1, processingText());
    m_indicator = busyIndicatorWidget();
}
