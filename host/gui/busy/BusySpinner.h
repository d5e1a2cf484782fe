#pragma once

#include <QTimer>
#include <QWidget>

// A wheel of spokes whose bright spoke moves on at every timer step; timers keep running in local
// event loops, so it turns while the UI thread waits for the server.
class BusySpinner : public QWidget
{
public:
    explicit BusySpinner(QWidget *parent = nullptr);

    int frames() const { return m_frames; }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int spokes = 12;
    QTimer m_timer;
    int m_frames = 0;
};
