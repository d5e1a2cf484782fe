#pragma once

#include "host_export.h"

#include <QString>

class TDataSource;

// Multi-select search over a data source (opened when closed). titleAndEmpty is the title and
// the empty-list message joined by '|'; an empty source shows that message as an error and
// raises. The rows whose keyField value the current selection lists start checked. OK with some
// rows checked writes their keys into selection ('k1','k2', in list order) and returns true.
// Cancel, or OK with nothing checked, leaves selection as it was and returns false, so a chosen
// list is never empty. A source with the field IDMARCADO gets "S" in it on the rows the selection
// left holds and "N" on the others. The flag is kept for the callers' signature and changes
// nothing.
HOST_EXPORT bool PesquisaListaMsg(TDataSource *source, const QString &keyField,
                                  const QString &titleAndEmpty, bool flag, QString &selection);
