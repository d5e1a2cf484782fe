#pragma once

#include "host_export.h"

#include <QString>
#include <QVariant>

// The text of a row value as a report writes it. format: see ReportField. A date-time value is a
// QDateTime; a number with a date format, or a text with a number format, is written as it is.
// Null values are empty. Separators come from the host's format settings.
// group false leaves thousands ungrouped (for data files).
HOST_EXPORT QString formatReportValue(const QVariant &value, const QString &format,
                                      bool group = true);

// A number with a number format ("0", "0.00", "#,##0.00"); grouped only when the format has a
// comma and group is true.
HOST_EXPORT QString formatReportNumber(double value, const QString &format, bool group = true);
