#pragma once

#include <QFrame>

class BusySpinner;
class QLabel;

// The busy animation's frameless box: spinner and text, centred over the screen it covers.
class BusyOverlay : public QFrame
{
public:
    // A child of screen when there is one, a frameless tool window otherwise.
    BusyOverlay(QWidget *screen, const QString &text);

    QString text() const;
    int frames() const;
    // Centres the box over the screen (or the active window) again.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_screen = nullptr;
    BusySpinner *m_spinner = nullptr;
    QLabel *m_label = nullptr;
};
