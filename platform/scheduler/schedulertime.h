#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace scheduler {

// Event times are wall-clock times in local time: no conversion between zones ever happens.
// These helpers are the one place where times are rounded, converted and compared.

constexpr qint64 kMsecsPerDay = 86400000;
constexpr qint64 kMsecsPerMinute = 60000;

// The day-number form other parts of the program use: days since 30 December 1899, the fraction
// being the time of day. Before that day the whole part counts back and the fraction still runs
// forward (-1.25 is 29 December 1899, 06:00), as the database drivers deliver such values.
// A null date-time gives 0; a number that names no day (not finite, or beyond any calendar)
// gives a null date-time.
double toDayNumber(const QDateTime& dateTime);
QDateTime fromDayNumber(double dayNumber);
double toDayNumber(QDate date);

// Rounds to the nearest minute, half a minute rounding up. Event and calendar times are compared
// only after this rounding, so values that went through floating-point day numbers or through
// another program's clock compare equal when they name the same minute.
QDateTime roundTime(const QDateTime& dateTime);
bool sameTime(const QDateTime& a, const QDateTime& b);

// Milliseconds of wall-clock time since the start of the Julian day count: the date and the time
// of day as written, with no offset applied. Cheap to compute and to compare.
inline qint64 wallMsecs(QDate date, QTime time) {
    return date.toJulianDay() * kMsecsPerDay + time.msecsSinceStartOfDay();
}
inline qint64 wallMsecs(const QDateTime& dateTime) {
    return wallMsecs(dateTime.date(), dateTime.time());
}
// The end of 31 December 9999, the last day an event may take: the databases keep no later
// date-time, so an event must finish before this.
inline qint64 endOfLastDay() {
    return QDate(10000, 1, 1).toJulianDay() * kMsecsPerDay;
}
// The same rounding as roundTime(), in wall milliseconds.
qint64 roundWallMsecs(qint64 wall);

// The local date-time showing the given wall-clock time. A time that the local clock skips (the
// hour lost when daylight-saving time begins) is moved forward by the length of the skip, as a
// calendar user expects of a meeting set at 02:30 on that day.
QDateTime localDateTime(QDate date, QTime time);
QDateTime localDateTimeFromWall(qint64 wall);

}  // namespace scheduler
