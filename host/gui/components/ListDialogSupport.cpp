#include "components/ListDialogSupport.h"

#include "components/ListDialogRequest.h"
#include "errors/HostError.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

void applyColumnWidths(QTableView *table, const DialogRequest &request)
{
    const QVariantList widths =
        request.extra.value(QLatin1String(ListDialogExtra::ColumnWidths)).toList();
    const int charWidth = table->fontMetrics().averageCharWidth();
    const int columns = table->model() ? table->model()->columnCount() : 0;
    for (int column = 0; column < columns && column < widths.size(); ++column) {
        const int chars = widths.at(column).toInt();
        if (chars > 0)
            table->setColumnWidth(column, chars * charWidth + 2 * charWidth);
    }
    table->horizontalHeader()->setStretchLastSection(true);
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
    if (request.model && request.model->rowCount() > 0)
        return false;
    showErrorDialog(request.emptyMessage);
    return true;
}

QWidget *dialogParent(const DialogRequest &request)
{
    return request.parent ? request.parent : QApplication::activeWindow();
}
