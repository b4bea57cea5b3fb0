#pragma once

#include "platform/calendar/calendardata.h"

namespace calendartest {

// A recurrence pattern for table rows: its type and the fields the type uses.
inline calendar::PatternData pattern(int type, int interval, int mask, int dayOfMonth, int month,
                                     int instance) {
    calendar::PatternData p;
    p.RecurrenceType = type;
    p.Interval = interval;
    p.DayOfWeekMask = mask;
    p.DayOfMonth = dayOfMonth;
    p.MonthOfYear = month;
    p.Instance = instance;
    return p;
}

}  // namespace calendartest
