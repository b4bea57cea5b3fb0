/*
 * Maps a calendar item's recurrence pattern to a scheduler event's RecurrenceInfo and back, and
 * compares the two. recurrenceFromPattern updates a RecurrenceInfo taken by value, and
 * patternFromRecurrence builds a new PatternData. equalPattern rebuilds the pattern through
 * patternFromRecurrence and compares it field by field. readMonthDay and setMonthDay are inverses
 * for the day within the month, and roundedTime lets times that round alike compare equal.
 */
#include "recurrencemapping.h"

#include "platform/scheduler/schedulertime.h"

namespace exchange {

using calendar::PatternData;
using scheduler::RecurrenceInfo;
using scheduler::TcxDayType;
using scheduler::TcxRecurrence;

namespace {

// roundTime works on a QDateTime, so the time is pinned to a fixed date and only the rounded time
// is kept.
QTime roundedTime(QTime time) {
    return scheduler::roundTime(QDateTime(QDate(2000, 1, 1), time)).time();
}

// The day within the month of a monthly or yearly pattern: its day number, or the nth day of
// the day type its mask stands for.
void readMonthDay(RecurrenceInfo& info, const PatternData& p) {
    // The Nth types keep the day in DayOfWeekMask and Instance; the plain types keep it in
    // DayOfMonth, which is read as the day type cxdtDay.
    const bool nth = p.RecurrenceType == calendar::olRecursMonthNth ||
                     p.RecurrenceType == calendar::olRecursYearNth;
    info.dayType = nth ? scheduler::dayTypeFromMask(p.DayOfWeekMask) : TcxDayType::cxdtDay;
    info.dayNumber = nth ? p.Instance : p.DayOfMonth;
}

// The day within the month: a day number, or the nth day of a day type.
void setMonthDay(PatternData& p, const RecurrenceInfo& info, int dayType, int nthType) {
    // cxdtDay picks the plain type with DayOfMonth. Any other day type picks the Nth type:
    // dayNumber 3 gives Instance 3, together with that day type's mask.
    if (info.dayType == TcxDayType::cxdtDay) {
        p.RecurrenceType = dayType;
        p.DayOfMonth = info.dayNumber;
    } else {
        p.RecurrenceType = nthType;
        p.DayOfWeekMask = scheduler::dayTypeMask(info.dayType);
        p.Instance = info.dayNumber;
    }
}

}  // namespace

bool isMonthOrYearPattern(int type) {
    return type == calendar::olRecursMonthly || type == calendar::olRecursMonthNth ||
           type == calendar::olRecursYearly || type == calendar::olRecursYearNth;
}

RecurrenceInfo recurrenceFromPattern(const PatternData& p, bool allDay, RecurrenceInfo info) {
    // An all-day event starts at midnight whatever StartTime the pattern holds; its finish below
    // does the same.
    info.start = QDateTime(p.PatternStartDate, allDay ? QTime(0, 0) : p.StartTime);
    // A count of -1 marks an endless series. Otherwise the end date, when valid, and the
    // occurrence count are both copied, and patternFromRecurrence later prefers a nonzero count
    // over the finish.
    if (p.NoEndDate) {
        info.count = -1;
        info.finish = QDateTime();
    } else {
        info.finish = p.PatternEndDate.isValid()
                          ? QDateTime(p.PatternEndDate, allDay ? QTime(0, 0) : p.EndTime)
                          : QDateTime();
        info.count = p.Occurrences;
    }
    switch (p.RecurrenceType) {
        case calendar::olRecursDaily:
            info.recurrence = TcxRecurrence::cxreDaily;
            info.dayType = TcxDayType::cxdtEveryDay;
            info.periodicity = p.Interval;
            break;
        case calendar::olRecursWeekly:
            // A weekly pattern with interval 0 becomes a daily series on weekdays; any other
            // interval gives a weekly series every Interval weeks. Both take their days from the
            // mask cut to kAllDaysMask.
            if (p.Interval != 0) {
                info.recurrence = TcxRecurrence::cxreWeekly;
                info.periodicity = p.Interval;
            } else {
                info.recurrence = TcxRecurrence::cxreDaily;
                info.dayType = TcxDayType::cxdtWeekDay;
            }
            info.occurDays =
                scheduler::WeekDays::fromInt(p.DayOfWeekMask & scheduler::kAllDaysMask);
            break;
        case calendar::olRecursMonthly:
        case calendar::olRecursMonthNth:
            info.recurrence = TcxRecurrence::cxreMonthly;
            info.periodicity = p.Interval;
            readMonthDay(info, p);
            break;
        case calendar::olRecursYearly:
        case calendar::olRecursYearNth:
            info.recurrence = TcxRecurrence::cxreYearly;
            // For yearly series the periodicity field holds the month, not the interval.
            info.periodicity = p.MonthOfYear;
            readMonthDay(info, p);
            // The pattern counts years in its interval; without it every other year would
            // become every year.
            info.yearPeriodicity = std::max(1, p.Interval);
            break;
        default:
            break;
    }
    return info;
}

PatternData patternFromRecurrence(const RecurrenceInfo& info, const QDateTime& start,
                                  const QDateTime& finish) {
    PatternData p;
    p.PatternStartDate = start.date();
    p.StartTime = start.time();
    p.EndTime = finish.time();
    switch (info.recurrence) {
        case TcxRecurrence::cxreWeekly:
            p.RecurrenceType = calendar::olRecursWeekly;
            p.DayOfWeekMask = info.occurDays.toInt();
            p.Interval = info.periodicity;
            break;
        case TcxRecurrence::cxreMonthly:
            p.Interval = info.periodicity;
            setMonthDay(p, info, calendar::olRecursMonthly, calendar::olRecursMonthNth);
            break;
        case TcxRecurrence::cxreYearly:
            p.MonthOfYear = info.periodicity;
            p.Interval = info.yearPeriodicity;
            setMonthDay(p, info, calendar::olRecursYearly, calendar::olRecursYearNth);
            break;
        case TcxRecurrence::cxreDaily:
            // A daily weekday series goes back as a weekly pattern over kWeekDaysMask, the reverse
            // of the interval-0 weekly case above; no interval is written for it.
            if (info.dayType == TcxDayType::cxdtWeekDay) {
                p.RecurrenceType = calendar::olRecursWeekly;
                p.DayOfWeekMask = scheduler::kWeekDaysMask;
            } else {
                // Every n days, whichever other day type the series carries.
                p.RecurrenceType = calendar::olRecursDaily;
                p.Interval = info.periodicity;
            }
            break;
    }
    // -1 means no end, a nonzero count ends after that many occurrences, and 0 falls back to the
    // finish date. For example, count 10 writes Occurrences 10 and leaves PatternEndDate as
    // constructed.
    if (info.count == -1) {
        p.NoEndDate = true;
    } else if (info.count != 0) {
        p.NoEndDate = false;
        p.Occurrences = info.count;
    } else {
        p.NoEndDate = false;
        p.PatternEndDate = info.finish.date();
    }
    return p;
}

bool equalPattern(const PatternData& pattern, const RecurrenceInfo& info, const QDateTime& start,
                  const QDateTime& finish) {
    const PatternData expected = patternFromRecurrence(info, start, finish);
    // The start date, both rounded times and the type must match before the type's own fields are
    // compared.
    if (pattern.PatternStartDate != expected.PatternStartDate ||
        roundedTime(pattern.StartTime) != roundedTime(expected.StartTime) ||
        roundedTime(pattern.EndTime) != roundedTime(expected.EndTime) ||
        pattern.RecurrenceType != expected.RecurrenceType)
        return false;
    bool same = true;
    switch (expected.RecurrenceType) {
        case calendar::olRecursDaily:
            same = pattern.Interval == expected.Interval;
            break;
        case calendar::olRecursWeekly:
            // A daily weekday series that maps to weekly is compared by its mask only, since
            // patternFromRecurrence writes no interval for it.
            same = pattern.DayOfWeekMask == expected.DayOfWeekMask &&
                   (info.recurrence != TcxRecurrence::cxreWeekly ||
                    pattern.Interval == expected.Interval);
            break;
        case calendar::olRecursMonthly:
            same =
                pattern.DayOfMonth == expected.DayOfMonth && pattern.Interval == expected.Interval;
            break;
        case calendar::olRecursMonthNth:
            same = pattern.Interval == expected.Interval &&
                   pattern.DayOfWeekMask == expected.DayOfWeekMask &&
                   pattern.Instance == expected.Instance;
            break;
        case calendar::olRecursYearly:
            same = pattern.DayOfMonth == expected.DayOfMonth &&
                   pattern.MonthOfYear == expected.MonthOfYear &&
                   std::max(1, pattern.Interval) == std::max(1, expected.Interval);
            break;
        case calendar::olRecursYearNth:
            same = pattern.MonthOfYear == expected.MonthOfYear &&
                   pattern.DayOfWeekMask == expected.DayOfWeekMask &&
                   pattern.Instance == expected.Instance &&
                   std::max(1, pattern.Interval) == std::max(1, expected.Interval);
            break;
        default:
            break;
    }
    if (!same)
        return false;
    if (info.count == -1)
        return pattern.NoEndDate;
    if (info.count != 0)
        return !pattern.NoEndDate && pattern.Occurrences == info.count;
    return !pattern.NoEndDate && pattern.PatternEndDate == info.finish.date();
}

}  // namespace exchange
