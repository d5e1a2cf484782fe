/*
 * Picks the icon of a report action from the desktop theme, with the style's icon or a small
 * printer painted here as the fallback, while Cancel goes straight to the style.
 */
#include "report/ReportIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace {

QIcon drawnPrinter()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(4, 1, 8, 5); // paper in
    painter.setBrush(QColor(170, 170, 170));
    painter.drawRect(1, 6, 14, 6); // body
    painter.setBrush(Qt::white);
    painter.drawRect(4, 10, 8, 5); // paper out
    painter.setPen(QColor(0, 140, 0));
    painter.drawPoint(13, 8);
    return QIcon(pixmap);
}

} // namespace

QIcon reportIcon(ReportIconKind kind, const QStyle *style)
{
    // The fallback argument is built before fromTheme runs, so style must not be null for Preview
    // and SaveAs even when the theme has the icon.
    switch (kind) {
    case ReportIconKind::Print:
        return QIcon::fromTheme(QStringLiteral("document-print"), drawnPrinter());
    case ReportIconKind::Preview:
        return QIcon::fromTheme(QStringLiteral("document-print-preview"),
                                style->standardIcon(QStyle::SP_FileDialogContentsView));
    case ReportIconKind::SaveAs:
        return QIcon::fromTheme(QStringLiteral("document-save-as"),
                                style->standardIcon(QStyle::SP_DialogSaveButton));
    case ReportIconKind::Cancel:
        return style->standardIcon(QStyle::SP_DialogCancelButton);
    }
    // Reached only by a value outside the enumerators.
    return QIcon();
}
