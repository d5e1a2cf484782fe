/*
 * Counts timer steps in m_frames and repaints after each one; paintEvent() derives the whole
 * picture from that counter, so no other animation state exists.
 */
#include "busy/BusySpinner.h"

#include <QPainter>

BusySpinner::BusySpinner(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        ++m_frames;
        update();
    });
    m_timer.start();
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal outer = qMin(width(), height()) / 2.0 - 1;
    const qreal inner = outer * 0.45;
    QColor color = palette().color(QPalette::Highlight);
    for (int spoke = 0; spoke < spokes; ++spoke) {
        // The spoke of the current frame is brightest; the ones behind it fade.
        const int age = (m_frames - spoke + spokes * 2) % spokes;
        // At frame 14 spoke 2 has age 0 and is opaque, spoke 1 has age 1 and alpha 11/12, spoke 3
        // has age 11 and alpha 1/12.
        color.setAlphaF(1.0 - age / qreal(spokes));
        painter.setPen(QPen(color, outer * 0.18, Qt::SolidLine, Qt::RoundCap));
        // Without save and restore the rotations would add up from spoke to spoke.
        painter.save();
        painter.rotate(spoke * 360.0 / spokes);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}
