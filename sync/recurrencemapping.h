#pragma once

#include "platform/calendar/calendardata.h"
#include "platform/scheduler/recurrenceinfo.h"

#include <QDateTime>

// The recurrence of a scheduler event and the recurrence pattern of a calendar item, in both
// directions, as plain values.
namespace exchange {

// The event's recurrence from an item's pattern. `current` is the event's recurrence so far:
// a pattern type without a counterpart leaves its kind as it was. The series starts on the
// pattern's start date, at its start time unless the event is all-day.
scheduler::RecurrenceInfo recurrenceFromPattern(const calendar::PatternData& pattern, bool allDay,
                                                scheduler::RecurrenceInfo current);

// The item's pattern from the event's recurrence and the times of its first occurrence.
calendar::PatternData patternFromRecurrence(const scheduler::RecurrenceInfo& info,
                                            const QDateTime& start, const QDateTime& finish);

// Whether the pattern holds what patternFromRecurrence() would write for the event: the
// pattern's start date and times (rounded to the minute), the fields of the event's
// recurrence kind, and the end.
bool equalPattern(const calendar::PatternData& pattern, const scheduler::RecurrenceInfo& info,
                  const QDateTime& start, const QDateTime& finish);

// An item's pattern types whose all-day flag needs midnight start and end times to count.
bool isMonthOrYearPattern(int recurrenceType);

}  // namespace exchange
