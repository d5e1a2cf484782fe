#pragma once

#include <QObject>
#include <Qt>

class QKeyEvent;
class QWidget;

// The key-down event of a control with the platform's key codes (F1 = 112 ... F12 = 123; letters
// and digits as their upper-case character codes). The key still reaches the control.
class KeyDownFilter : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void watch(QWidget *control);

    // The platform's code of a key, or 0 for a key without one here.
    static int virtualKey(const QKeyEvent &event);

signals:
    // key may be changed by the receiver; the control gets the key either way.
    void keyDown(QObject *control, int &key, Qt::KeyboardModifiers shift);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
