#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Tells when the focus leaves a control for another control of the same screen. Another window or
// a popup taking over (a message box, a list, another child window), the screen closing or the
// control being hidden is no exit: a message shown by the exit's own check does not start it
// again. The control handles its focus loss first, so the exit may send the focus back to it.
class FocusExitFilter : public QObject
{
    Q_OBJECT

public:
    FocusExitFilter(QWidget *control, QWidget *screen);

signals:
    void exited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_control = nullptr;
    QPointer<QWidget> m_screen;
};
