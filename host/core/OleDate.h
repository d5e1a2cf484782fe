#pragma once

#include "host_core_export.h"

#include <QDate>
#include <QDateTime>

// OLE Automation dates: days since 1899-12-30, the time of day as the fraction.
//
// The value is a wall-clock reading without a time zone. The conversions use the date() and
// time() of a QDateTime as they stand, never converting between zones, and fromOleDate answers
// with Qt::UTC only because UTC has no daylight-saving gaps that could move a wall-clock time.
// Before the epoch the fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00),
// as OLE defines it. Values are rounded to the millisecond, so a round trip is exact to it.
HOST_CORE_EXPORT double toOleDate(const QDateTime &dateTime);
HOST_CORE_EXPORT double toOleDate(QDate date);
// Answers an invalid QDateTime for NaN, infinities and values outside the years 100..9999.
HOST_CORE_EXPORT QDateTime fromOleDate(double oleDate);
