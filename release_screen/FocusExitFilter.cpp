#include "release_screen/FocusExitFilter.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

FocusExitFilter::FocusExitFilter(QWidget *control, QWidget *screen)
    : QObject(screen)
    , m_control(control)
    , m_screen(screen)
{
    control->installEventFilter(this);
}

bool FocusExitFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_control || event->type() != QEvent::FocusOut)
        return QObject::eventFilter(watched, event);
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    // By the time the control hears of it, the focus widget is the one that takes over.
    const QWidget *next = QApplication::focusWidget();
    const bool toAnotherControl = reason != Qt::ActiveWindowFocusReason
        && reason != Qt::PopupFocusReason && m_control->isVisible() && next && next != m_control
        && m_screen && m_screen->isAncestorOf(next);
    if (!toAnotherControl)
        return QObject::eventFilter(watched, event);
    // The control ends its editing before the exit runs, as if the event had reached it alone.
    static_cast<QObject *>(m_control)->event(event);
    emit exited();
    return true;
}
