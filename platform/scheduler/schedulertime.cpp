#include "schedulertime.h"

#include "platform/db/daynumber.h"

#include <cmath>

namespace scheduler {

namespace {

constexpr qint64 kDayNumberBase = db::kDayNumberOriginJulianDay;

qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

double toDayNumber(const QDateTime& dateTime) {
    if (!dateTime.date().isValid())
        return 0.0;
    const qint64 days = dateTime.date().toJulianDay() - kDayNumberBase;
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / double(kMsecsPerDay);
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

double toDayNumber(QDate date) {
    return double(date.toJulianDay() - kDayNumberBase);
}

QDateTime fromDayNumber(double dayNumber) {
    if (!std::isfinite(dayNumber))
        return {};
    const double whole = std::trunc(dayNumber);
    // Far outside any calendar: QDate would accept it, but no event lives there.
    if (std::fabs(whole) > 1e8)
        return {};
    const qint64 msecs = std::llround(std::fabs(dayNumber - whole) * double(kMsecsPerDay));
    const qint64 wall = (kDayNumberBase + qint64(whole)) * kMsecsPerDay + msecs;
    return localDateTimeFromWall(wall);
}

qint64 roundWallMsecs(qint64 wall) {
    return floorDiv(wall + kMsecsPerMinute / 2, kMsecsPerMinute) * kMsecsPerMinute;
}

QDateTime roundTime(const QDateTime& dateTime) {
    if (!dateTime.date().isValid() || !dateTime.time().isValid())
        return dateTime;
    return localDateTimeFromWall(roundWallMsecs(wallMsecs(dateTime)));
}

bool sameTime(const QDateTime& a, const QDateTime& b) {
    const bool aNull = !a.date().isValid() || !a.time().isValid();
    const bool bNull = !b.date().isValid() || !b.time().isValid();
    if (aNull || bNull)
        return aNull == bNull;
    return roundWallMsecs(wallMsecs(a)) == roundWallMsecs(wallMsecs(b));
}

QDateTime localDateTime(QDate date, QTime time) {
    QDateTime result(date, time);
    if (result.isValid() || !date.isValid() || !time.isValid())
        return result;
    // In a skipped hour: count the elapsed time from noon of the day before, which is never
    // skipped, so the result lands as far past the skip as the time was inside it.
    const QDateTime noon(date.addDays(-1), QTime(12, 0));
    return noon.addMSecs(kMsecsPerDay / 2 + time.msecsSinceStartOfDay());
}

QDateTime localDateTimeFromWall(qint64 wall) {
    const qint64 day = floorDiv(wall, kMsecsPerDay);
    const int msecs = int(wall - day * kMsecsPerDay);
    return localDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(msecs));
}

}  // namespace scheduler
