/*
 * Builds the ordered list of days a scheduler view shows, together with the view type that fits
 * it, from a range of dates, from one date and a view, or from a week's work days. Every function
 * aligns weeks with weekStartOf on the first day of the week it is given. selectionForDate hands
 * day, week and work-week requests to selectionOfRange and workWeekOf, and builds the month case
 * itself. The functions keep no state, so each result depends only on its arguments.
 */
#include "dayselection.h"

#include <algorithm>

namespace scheduler {

QDate weekStartOf(QDate date, Qt::DayOfWeek firstDayOfWeek) {
    // Steps back 0 to 6 days. Wednesday (3) with Monday (1) first gives (3 - 1 + 7) % 7 = 2, so
    // two days back to Monday. With Sunday (7) first it gives (3 - 7 + 7) % 7 = 3, back to Sunday.
    // The +7 keeps the left operand from going negative.
    return date.addDays(-((date.dayOfWeek() - int(firstDayOfWeek) + 7) % 7));
}

DaySelection selectionOfRange(QDate from, QDate to, bool asSingleDays,
                              Qt::DayOfWeek firstDayOfWeek) {
    DaySelection result;
    // Either date invalid gives an empty list, and view keeps its Day default.
    if (!from.isValid() || !to.isValid())
        return result;
    if (to < from)
        std::swap(from, to);
    if (asSingleDays) {
        // Bounded so that a stray range cannot build thousands of columns.
        to = std::min(to, from.addDays(41));
        for (QDate d = from; d <= to; d = d.addDays(1))
            result.days << d;
        return result;
    }
    const QDate first = weekStartOf(from, firstDayOfWeek);
    // The week start of `to` is capped at 11 weeks after the first, so at most 12 weeks.
    // addDays(6) then reaches the end of that week. Example, Monday weeks: Monday the 3rd to
    // Wednesday the 19th gives the 3rd to Sunday the 23rd, 21 days.
    const QDate last =
        std::min(weekStartOf(to, firstDayOfWeek), first.addDays(7LL * 11)).addDays(6);
    for (QDate d = first; d <= last; d = d.addDays(1))
        result.days << d;
    // Exactly one week of 7 days is the week view; anything longer is the month view.
    result.view = result.days.size() > 7 ? SchedulerViewType::Month : SchedulerViewType::Week;
    return result;
}

DaySelection workWeekOf(QDate date, Qt::DayOfWeek firstDayOfWeek,
                        const QList<Qt::DayOfWeek>& workDays) {
    DaySelection result;
    if (!date.isValid())
        return result;
    result.view = SchedulerViewType::WorkWeek;
    const QDate first = weekStartOf(date, firstDayOfWeek);
    const QList<Qt::DayOfWeek> work =
        workDays.isEmpty()
            ? QList<Qt::DayOfWeek>{Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday, Qt::Friday}
            : workDays;
    for (int i = 0; i < 7; ++i) {
        const QDate d = first.addDays(i);
        // Walks the week in date order, so the days come out sorted and once each, whatever order
        // or repeats workDays holds.
        if (work.contains(Qt::DayOfWeek(d.dayOfWeek())))
            result.days << d;
    }
    // Keeps the list non-empty when no value in the work list matches a day of the week.
    if (result.days.isEmpty())
        result.days << first;
    return result;
}

DaySelection selectionForDate(QDate date, SchedulerViewType view, Qt::DayOfWeek firstDayOfWeek,
                              const QList<Qt::DayOfWeek>& workDays) {
    if (!date.isValid())
        return {};
    switch (view) {
        case SchedulerViewType::Day:
            return selectionOfRange(date, date, true, firstDayOfWeek);
        case SchedulerViewType::WorkWeek:
            return workWeekOf(date, firstDayOfWeek, workDays);
        case SchedulerViewType::Week:
            return selectionOfRange(date, date, false, firstDayOfWeek);
        case SchedulerViewType::Month:
            break;
    }
    DaySelection result;
    result.view = SchedulerViewType::Month;
    // Runs from the week start of the 1st to the end of the week holding the month's last day. A
    // month starting on a Wednesday with Monday weeks begins two days early.
    const QDate first = weekStartOf(QDate(date.year(), date.month(), 1), firstDayOfWeek);
    const QDate last =
        weekStartOf(QDate(date.year(), date.month(), date.daysInMonth()), firstDayOfWeek);
    for (QDate d = first; d <= last.addDays(6); d = d.addDays(1))
        result.days << d;
    return result;
}

}  // namespace scheduler
