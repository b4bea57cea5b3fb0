#pragma once

#include "recurrenceinfo.h"

#include <QDate>
#include <QString>

namespace scheduler {

// What the recurrence dialog's controls hold, without the window: every kind keeps its own
// values, so that looking at another kind and coming back loses nothing, and the range is kept
// apart from the pattern.
struct RecurrenceChoice {
    enum class End { Never, AfterCount, ByDate };

    // The day of the month a monthly or yearly rule names: day `day`, or the `ordinal`-th day
    // of `dayType` (kLastDayNumber for the last).
    struct MonthDay {
        bool byDayType = false;
        int day = 1;
        int ordinal = 1;
        TcxDayType dayType = TcxDayType::cxdtMonday;

        void read(const RecurrenceInfo& info);
        void write(RecurrenceInfo& info) const;
    };

    TcxRecurrence kind = TcxRecurrence::cxreWeekly;

    bool dailyEveryWeekday = false;
    int dailyDays = 1;

    int weeklyWeeks = 1;
    WeekDays weeklyDays;

    MonthDay monthly;
    int monthlyMonths = 1;
    int monthlyDayTypeMonths = 1;

    MonthDay yearly;
    int yearlyMonth = 1;
    int yearlyDayTypeMonth = 1;
    int yearlyYears = 1;

    QDate start;
    End end = End::Never;
    int count = 10;
    QDate until;

    // The controls for `info`; the kinds it does not use get values fitting the series' first
    // day. Invalid information (an event that does not recur yet) gives every week on the
    // weekday of the event's start, without end.
    static RecurrenceChoice fromInfo(const RecurrenceInfo& info, qint64 eventStartWall);

    // The information the controls describe. The series starts on `start` at the event's time
    // of day. Fields the controls do not show are taken from `original` when the kind is the
    // same, so that a rule read and written back is unchanged. Throws RecurrenceError when the
    // result describes no series.
    RecurrenceInfo toInfo(const RecurrenceInfo& original, qint64 eventStartWall) const;

    // Why the controls describe no series the user can mean (no day of the week, a day the
    // month never has, an end before the start, no occurrence at all), or an empty text.
    QString problem(const RecurrenceInfo& original, qint64 eventStartWall) const;
};

// The place of the date among the days of its weekday in its month: 3 for the third Tuesday,
// kLastDayNumber for a fifth one.
int ordinalInMonth(QDate date);

}  // namespace scheduler
