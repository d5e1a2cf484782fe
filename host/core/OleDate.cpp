#include "core/OleDate.h"

#include <QTimeZone>

#include <cmath>

namespace {

constexpr qint64 msPerDay = 86'400'000;

QDate epoch()
{
    return QDate(1899, 12, 30);
}

} // namespace

double toOleDate(QDate date)
{
    return double(epoch().daysTo(date));
}

double toOleDate(const QDateTime &dateTime)
{
    const qint64 days = epoch().daysTo(dateTime.date());
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / double(msPerDay);
    // Before the epoch the fraction still counts forward from midnight, so it is subtracted.
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

QDateTime fromOleDate(double oleDate)
{
    // Years 100..9999 keep every date the platform could show and the arithmetic exact.
    if (!std::isfinite(oleDate) || oleDate < -657434.0 || oleDate >= 2958466.0)
        return {};
    const double whole = std::trunc(oleDate);
    const qint64 ms = std::llround(std::fabs(oleDate - whole) * double(msPerDay));
    const QDateTime midnight(epoch().addDays(qint64(whole)), QTime(0, 0), QTimeZone::utc());
    return midnight.addMSecs(ms);
}
