/*
 * Works out where an arrow key moves the scheduler's cell selection. It first picks the moving
 * edge: the last slot when extending away from an anchor at the start, otherwise the start. It
 * then shifts that edge by one slot, by a week in the month view, or by the date difference to the
 * neighbouring column. Finally it rebuilds the selection: from anchor to edge when extending, the
 * whole day when an all-day selection moves, otherwise the single slot at the edge.
 */
#include "cellnavigation.h"

#include <algorithm>

namespace scheduler {

std::optional<CellStep> moveCells(const SchedulerViewLayout& layout, const CellSelection& current,
                                  CellMove move, bool extend, qint64 slotMsecs, QTime workStart) {
    const int count = int(layout.columns().size());
    // With no columns there is no cell to select.
    if (count == 0)
        return std::nullopt;
    const QList<QDate>& days = layout.input().days;
    const bool month = layout.isMonth();
    // A step is one day in the month view and one time slot otherwise.
    const qint64 unit = month ? kMsecsPerDay : slotMsecs;
    if (current.column < 0) {
        const qint64 start = month ? SchedulerViewLayout::dayStart(days.front())
                                   : SchedulerViewLayout::dayStart(layout.columns()[0].date) +
                                         workStart.msecsSinceStartOfDay();
        return CellStep{{0, start, start + unit, start}, start, false};
    }
    // All-day means the selection spans at least a whole day and starts at midnight in wall
    // milliseconds. Up and Down leave such a selection in place, and Left and Right move it by
    // whole days.
    const bool allDay = !month && current.finish - current.start >= kMsecsPerDay &&
                        current.start % kMsecsPerDay == 0;
    // Example: with anchor 09:00, finish 11:00 and 30-minute slots, the anchor lies before 10:30,
    // so the edge is 10:30 and the selection grows or shrinks at its bottom.
    qint64 edge =
        extend && current.anchor < current.finish - unit ? current.finish - unit : current.start;
    int column = current.column;
    const qint64 timeOfDay =
        edge - SchedulerViewLayout::dayStart(QDate::fromJulianDay(edge / kMsecsPerDay));
    switch (move) {
        case CellMove::Up:
            if (month)
                edge -= 7 * kMsecsPerDay;
            else if (!allDay)
                edge = std::max(edge - unit, edge - timeOfDay);
            break;
        case CellMove::Down:
            if (month)
                edge += 7 * kMsecsPerDay;
            else if (!allDay)
                edge = std::min(edge + unit, edge - timeOfDay + kMsecsPerDay - unit);
            break;
        case CellMove::Left:
        case CellMove::Right: {
            if (extend)
                return std::nullopt;
            column = std::clamp(column + (move == CellMove::Left ? -1 : 1), 0, count - 1);
            const QDate oldDate = layout.columns()[size_t(current.column)].date;
            const QDate newDate = layout.columns()[size_t(column)].date;
            edge += (newDate.toJulianDay() - oldDate.toJulianDay()) * kMsecsPerDay;
            break;
        }
    }
    // In the month view, a week step past the first or last shown day is refused.
    if (month && (edge < SchedulerViewLayout::dayStart(days.front()) ||
                  edge > SchedulerViewLayout::dayStart(days.back())))
        return std::nullopt;
    CellStep step{current, edge, !month && !allDay};
    if (extend) {
        step.cells.start = std::min(current.anchor, edge);
        // The extended range covers anchor through edge with both slots included. Anchor 09:00,
        // edge 08:00 and 30-minute slots give [08:00, 09:30).
        step.cells.finish = std::max(current.anchor, edge) + unit;
    } else if (allDay) {
        const qint64 day0 = edge / kMsecsPerDay * kMsecsPerDay;
        step.cells = {column, day0, day0 + kMsecsPerDay, day0};
    } else {
        step.cells = {column, edge, edge + unit, edge};
    }
    return step;
}

}  // namespace scheduler
