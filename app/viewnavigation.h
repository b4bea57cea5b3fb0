#pragma once

#include <QDate>
#include <QList>

#include <utility>

// Date arithmetic of the view and navigation commands, apart from any window.
namespace viewnavigation {

// The whole weeks holding [first, last]: from the first day of the week holding `first` to the
// first day of the week after the one holding `last` (exclusive), weeks starting on `weekStart`.
std::pair<QDate, QDate> weekRange(QDate first, QDate last, Qt::DayOfWeek weekStart);

// The day the month view centres on: the selected day at index count / 2.
QDate middleDay(const QList<QDate>& selectedDays);

// A month step: always 30 days, not a calendar month.
constexpr int kMonthStepDays = 30;

}  // namespace viewnavigation
