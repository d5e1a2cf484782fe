#include "components/ListDialogSupport.h"

#include "components/ListDialogRequest.h"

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
