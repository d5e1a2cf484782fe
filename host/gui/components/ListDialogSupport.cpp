/*
 * Gives the two list dialogs their shared sizing, captions, key handling and opening checks. The
 * table needs its model before applyColumnWidths runs, and fitDialogToColumns must come after
 * that, because it adds up the widths the first one set. The remaining helpers do not depend on
 * each other.
 */
#include "components/ListDialogSupport.h"

#include "components/ListDialogRequest.h"
#include "errors/HostError.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>

void applyColumnWidths(QTableView *table, const DialogRequest &request)
{
    const QVariantList widths =
        request.extra.value(QLatin1String(ListDialogExtra::ColumnWidths)).toList();
    const int charWidth = table->fontMetrics().averageCharWidth();
    QHeaderView *header = table->horizontalHeader();
    const int columns = table->model() ? table->model()->columnCount() : 0;
    for (int column = 0; column < columns; ++column) {
        if (table->isColumnHidden(column))
            continue;
        // A column without a listed width counts as 0 and keeps its content width. With 7-pixel
        // characters, a 10-character field gets at least (10 + 2) * 7 = 84 pixels, while contents
        // needing 120 keep 120.
        const int chars = column < widths.size() ? widths.at(column).toInt() : 0;
        // Its heading and every value as drawn, the check box included.
        table->resizeColumnToContents(column);
        if (chars > 0)
            table->setColumnWidth(column,
                                  qMax(table->columnWidth(column), (chars + 2) * charWidth));
    }
    header->setStretchLastSection(true);
}

void fitDialogToColumns(QDialog *dialog, QTableView *table)
{
    // The frame, the vertical header and scroll bar, and a pixel of slack around the columns.
    int needed = 2 * table->frameWidth() + 2;
    // Asks isHidden, not isVisible: the dialog is sized before it is shown, when no child is
    // visible yet.
    if (!table->verticalHeader()->isHidden())
        needed += table->verticalHeader()->sizeHint().width();
    needed += table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, table);
    const int columns = table->model() ? table->model()->columnCount() : 0;
    for (int column = 0; column < columns; ++column) {
        if (!table->isColumnHidden(column))
            needed += table->columnWidth(column);
    }
    // The list spans the dialog's layout, inside its margins.
    if (const QLayout *layout = dialog->layout())
        needed += layout->contentsMargins().left() + layout->contentsMargins().right();
    if (const QScreen *screen = dialog->screen())
        needed = qMin(needed, screen->availableGeometry().width());
    // Only ever widens, so a dialog designed wider than its columns keeps its size.
    if (dialog->width() < needed)
        dialog->resize(needed, dialog->height());
}

void setPortugueseCaptions(QDialogButtonBox *buttons)
{
    if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
        ok->setText(QStringLiteral("OK"));
    if (QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel))
        cancel->setText(QStringLiteral("Cancelar"));
}

bool forwardNavigationKey(QTableView *table, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Delivery is immediate and the event stays with the caller. Returning true tells the
        // calling event filter to stop there, so the edit does not handle the key too.
        QApplication::sendEvent(table, event);
        return true;
    default:
        return false;
    }
}

void selectFirstRow(QTableView *table)
{
    const QAbstractItemModel *model = table->model();
    if (model && model->rowCount() > 0)
        table->setCurrentIndex(model->index(0, 0));
}

bool refuseWithoutRows(const DialogRequest &request)
{
    // A request without a model counts as one without rows.
    if (request.model && request.model->rowCount() > 0)
        return false;
    showErrorDialog(request.emptyMessage);
    return true;
}

QWidget *dialogParent(const DialogRequest &request)
{
    return request.parent ? request.parent : QApplication::activeWindow();
}
