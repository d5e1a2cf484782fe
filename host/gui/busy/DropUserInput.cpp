#include "busy/DropUserInput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

DropUserInput::DropUserInput()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return;
    application->installEventFilter(this);
    m_installed = true;
}

DropUserInput::~DropUserInput()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool DropUserInput::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // Shortcuts come from a key press of the window system, and an input method's text from the
    // keys typed through it, yet Qt sends both as its own events.
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
        return true;
    // Only what starts an action: a release or a move on its own does nothing, and letting them
    // through ends a press or a drag begun before the call.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::Close:
        return event->spontaneous() || QObject::eventFilter(watched, event);
    default:
        return QObject::eventFilter(watched, event);
    }
}
