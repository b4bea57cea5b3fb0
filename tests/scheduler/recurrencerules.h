/*
 * Builds scheduler::RecurrenceInfo values for the recurrence tests. rule() sets every field, and
 * series() fixes the start and leaves the count endless. until() and counted() take a rule by
 * value and return a changed copy, so calls nest, as in counted(series(...), 5).
 */
#pragma once

#include "platform/scheduler/recurrenceinfo.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace schedulertest {

// Every field of a rule, in the order the rule lists them.
inline scheduler::RecurrenceInfo rule(scheduler::TcxRecurrence kind, int periodicity,
                                      scheduler::TcxDayType dayType, int dayNumber,
                                      scheduler::WeekDays days, int yearPeriodicity, int count,
                                      const QDateTime& start, const QDateTime& finish = {}) {
    scheduler::RecurrenceInfo info;
    info.recurrence = kind;
    info.periodicity = periodicity;
    info.dayType = dayType;
    info.dayNumber = dayNumber;
    info.occurDays = days;
    info.yearPeriodicity = yearPeriodicity;
    info.count = count;
    info.start = start;
    info.finish = finish;
    return info;
}

// A series starting on Monday 3 March 2025 at 09:00, endless unless counted() or until() says
// otherwise.
inline scheduler::RecurrenceInfo series(scheduler::TcxRecurrence kind, int periodicity,
                                        scheduler::TcxDayType dayType, int dayNumber,
                                        scheduler::WeekDays days = {}, int yearPeriodicity = 1) {
    // Count -1 is what series() passes for an endless rule; the finish is left as a default
    // QDateTime.
    return rule(kind, periodicity, dayType, dayNumber, days, yearPeriodicity, -1,
                QDateTime(QDate(2025, 3, 3), QTime(9, 0)));
}

inline scheduler::RecurrenceInfo until(scheduler::RecurrenceInfo info, const QDateTime& finish) {
    // Zeroes any count set earlier, so until(counted(x, 5), d) ends by date alone; counted() in
    // turn leaves an earlier finish in place.
    info.count = 0;
    info.finish = finish;
    return info;
}

inline scheduler::RecurrenceInfo until(scheduler::RecurrenceInfo info, QDate finish) {
    // A bare date means the first moment of that day: until(info, QDate(2025, 3, 10)) finishes at
    // 10 March 00:00.
    return until(std::move(info), QDateTime(finish, QTime(0, 0)));
}

inline scheduler::RecurrenceInfo counted(scheduler::RecurrenceInfo info, int count) {
    info.count = count;
    return info;
}

}  // namespace schedulertest
