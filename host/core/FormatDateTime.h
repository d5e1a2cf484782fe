#pragma once

#include "host_core_export.h"
#include "core/FormatSettings.h"

#include <QDateTime>
#include <QString>

// Formats with the platform's letters, case-insensitive:
//   d dd ddd dddd ddddd(short date) dddddd(long date); m mm mmm mmmm (minutes when m or mm
//   follows h or hh); yy yyyy; h hh; n nn; s ss; z zzz; t(short time) tt(long time);
//   c (short date, then the long time unless it is midnight); am/pm, a/p, ampm (12-hour clock);
//   / the date separator; : the time separator; "..." and '...' copied as they stand; any other
//   character copied.
HOST_CORE_EXPORT QString FormatDateTime(const QString &format, const QDateTime &dateTime);
HOST_CORE_EXPORT QString FormatDateTime(const QString &format, const QDateTime &dateTime,
                                        const FormatSettings &settings);
