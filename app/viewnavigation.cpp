#include "viewnavigation.h"

namespace viewnavigation {

namespace {

// Days from the start of the week holding `date` to `date`.
int daysIntoWeek(QDate date, Qt::DayOfWeek weekStart) {
    return (date.dayOfWeek() - int(weekStart) + 7) % 7;
}

}  // namespace

std::pair<QDate, QDate> weekRange(QDate first, QDate last, Qt::DayOfWeek weekStart) {
    const QDate start = first.addDays(-daysIntoWeek(first, weekStart));
    const QDate end = last.addDays(-daysIntoWeek(last, weekStart) + 7);
    return {start, end};
}

QDate middleDay(const QList<QDate>& selectedDays) {
    if (selectedDays.isEmpty())
        return {};
    return selectedDays.at(selectedDays.size() / 2);
}

}  // namespace viewnavigation
