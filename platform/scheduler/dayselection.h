#pragma once

#include "schedulerviewlayout.h"

#include <QDate>
#include <QList>

namespace scheduler {

// Which days a view shows: the rules of the day, work-week, week and month selections, apart
// from any window so that they are tested as tables.
struct DaySelection {
    QList<QDate> days;  // ordered; empty when the request named no valid day
    SchedulerViewType view = SchedulerViewType::Day;
};

// The first day of the week holding the date.
QDate weekStartOf(QDate date, Qt::DayOfWeek firstDayOfWeek);
// asSingleDays: exactly these days (at most 42) in the day view; otherwise the whole weeks
// holding them (at most 12), the week view for one week and the month view for more.
DaySelection selectionOfRange(QDate from, QDate to, bool asSingleDays,
                              Qt::DayOfWeek firstDayOfWeek);
// The work days of the week holding the date (Monday to Friday when none are set; the week's
// first day when none of them falls in it).
DaySelection workWeekOf(QDate date, Qt::DayOfWeek firstDayOfWeek,
                        const QList<Qt::DayOfWeek>& workDays);
// Day: that day; work week and week: its week; month: the weeks of its month.
DaySelection selectionForDate(QDate date, SchedulerViewType view, Qt::DayOfWeek firstDayOfWeek,
                              const QList<Qt::DayOfWeek>& workDays);

}  // namespace scheduler
