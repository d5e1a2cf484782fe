/*
 * Turns each key press on a watched control into a signal with a translated key code, then lets
 * normal event handling continue.
 */
#include "release_screen/KeyDownFilter.h"

#include <QKeyEvent>
#include <QWidget>

void KeyDownFilter::watch(QWidget *control)
{
    control->installEventFilter(this);
}

int KeyDownFilter::virtualKey(const QKeyEvent &event)
{
    const int key = event.key();
    // Qt numbers F1 to F12 consecutively, so F5 gives 112 + 4 = 116.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 112 + (key - Qt::Key_F1);
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return key;
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as Key_Backtab; both give 9, and the modifiers tell them apart.
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Delete:
        return 46;
    default:
        return 0;
    }
}

bool KeyDownFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // The receiver gets a reference to this local copy, so its change ends here.
        int key = virtualKey(*static_cast<QKeyEvent *>(event));
        emit keyDown(watched, key, static_cast<QKeyEvent *>(event)->modifiers());
    }
    return QObject::eventFilter(watched, event);
}
