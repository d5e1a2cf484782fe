/*
 * Packs an open data source into the request a list dialog reads, with column widths and mark
 * column in its extra map.
 */
#include "components/ListDialogRequest.h"

#include "data/TDataSource.h"

#include <QVariantList>

DialogRequest listRequest(DialogKind kind, TDataSource &source, const QString &title,
                          const QString &emptyMessage)
{
    DialogRequest request;
    request.kind = kind;
    request.title = title;
    request.emptyMessage = emptyMessage;
    request.model = source.model();
    QVariantList widths;
    for (int width : source.columnWidths())
        widths.append(width);
    request.extra.insert(QLatin1String(ListDialogExtra::ColumnWidths), widths);
    const int markColumn = source.columnOf(QLatin1String(ListDialogExtra::MarkField));
    // The key is left out when the source has no mark field, and the multi-select dialog then
    // reads -1.
    if (kind == DialogKind::MultiSelect && markColumn >= 0)
        request.extra.insert(QLatin1String(ListDialogExtra::MarkColumn), markColumn);
    return request;
}
