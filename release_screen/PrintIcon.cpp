/*
 * Takes the icon from the desktop theme or paints a 16 by 16 one in code, so the fallback needs no
 * image file.
 */
#include "release_screen/PrintIcon.h"

#include <QPainter>
#include <QPixmap>

QIcon printIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("document-print"));
    if (!themed.isNull())
        return themed;

    QPixmap pixmap(16, 16);
    // A new pixmap starts with undefined pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QColor(60, 60, 60));
    painter.setBrush(Qt::white);
    painter.drawRect(4, 1, 7, 5); // paper going in
    painter.setBrush(QColor(150, 150, 150));
    painter.drawRect(1, 6, 13, 6); // body
    painter.setBrush(Qt::white);
    // Painted after the body to cover its lower edge.
    painter.drawRect(4, 10, 7, 5); // paper coming out
    painter.setPen(QColor(0, 160, 0));
    painter.drawPoint(12, 8); // power light
    return QIcon(pixmap);
}
