#pragma once

#include "dialogs/DialogLayer.h"
#include "host_export.h"

class TDataSource;

// Keys of the request's extra map that the list dialogs read.
namespace ListDialogExtra {
// QVariantList of int: display width in characters of each model column.
inline constexpr char ColumnWidths[] = "columnWidths";
// QStringList: the key of each model row (multi-select).
inline constexpr char Keys[] = "keys";
// int: the model row a lookup starts on (the source's current row).
inline constexpr char CurrentRow[] = "currentRow";
// int: the model column that reads "S" on a checked row and "N" on any other (multi-select).
inline constexpr char MarkColumn[] = "markColumn";
// The field a source names to keep the marks of a multi-select search in.
inline constexpr char MarkField[] = "IDMARCADO";
} // namespace ListDialogExtra

// A lookup or multi-select request over an open data source.
HOST_EXPORT DialogRequest listRequest(DialogKind kind, TDataSource &source, const QString &title,
                                      const QString &emptyMessage);
