#pragma once

#include "host_core_export.h"
#include "core/FormatSettings.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Text to number and date conversions the way the platform made them, with the settings'
// separators. Each answers nullopt for a text it cannot read.
HOST_CORE_EXPORT std::optional<double> textToFloat(const QString &text,
                                                   const FormatSettings &settings);
HOST_CORE_EXPORT std::optional<qint32> textToInteger(const QString &text);
// A date in the order of ShortDateFormat with DateSeparator, optionally followed by a time
// h:n[:s[.z]] (with am/pm); or an ISO date yyyy-MM-dd[Thh:mm[:ss[.zzz]]].
HOST_CORE_EXPORT std::optional<QDateTime> textToDateTime(const QString &text,
                                                         const FormatSettings &settings);
// The platform's general float text: up to 15 significant digits, DecimalSeparator.
HOST_CORE_EXPORT QString floatToText(double value, const FormatSettings &settings);
