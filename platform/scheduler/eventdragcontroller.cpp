/*
 * A state machine for dragging one event. press records the hit and waits in Pending. move turns
 * the press into a move or a resize once the pointer has gone startDistance, then recomputes the
 * proposed start and finish on every call. release runs one last move and returns the change.
 * press and release both call cancel, which clears every field, so each gesture starts and ends
 * idle. Times are wall milliseconds, snapped to whole days when the press was outside the time
 * area.
 */
#include "eventdragcontroller.h"

#include "schedulertime.h"

#include <algorithm>

namespace scheduler {

EventDragController::EventDragController(int startDistance) : startDistance_(startDistance) {}

void EventDragController::press(QPoint pos, const SchedulerHit& hit, bool readOnly) {
    // Any gesture still in progress is dropped first.
    cancel();
    if (hit.kind != SchedulerHit::Kind::Event || readOnly)
        return;
    pressPos_ = pos;
    press_ = hit;
    mode_ = Mode::Pending;
}

bool EventDragController::move(QPoint pos, const SchedulerHit& hit, EventTimes event,
                               qint64 slotMsecs) {
    if (mode_ == Mode::None)
        return false;
    if (mode_ == Mode::Pending) {
        // Uses the Manhattan distance: a shorter move leaves the press pending and proposes
        // nothing.
        if ((pos - pressPos_).manhattanLength() < startDistance_)
            return false;
        // The edge under the press picks the mode. It then stays the same until cancel, wherever
        // the pointer goes.
        mode_ = press_.edge == SchedulerHit::Edge::Start    ? Mode::ResizeStart
                : press_.edge == SchedulerHit::Edge::Finish ? Mode::ResizeFinish
                                                            : Mode::Move;
    }
    // Off a column, or without a wall time, the target is cleared but the last proposed times
    // stay.
    if (hit.column < 0 || hit.wall == kNoWallTime || event.start == kNoWallTime) {
        target_ = {};
        return false;
    }
    const bool days = byDays();
    qint64 to = hit.wall;
    if (!days && hit.area != SchedulerArea::Time)
        to = hit.wall + press_.wall % kMsecsPerDay;  // dropped on a day: keep the time
    // In day mode both ends snap to midnight, so a move shifts by whole days. Pressed on day 3 at
    // 15:00 and hovering day 5 at 09:00, from is day 3 00:00 and to is day 5 00:00, so the event
    // moves two days and keeps its times of day.
    const qint64 from = days ? press_.wall / kMsecsPerDay * kMsecsPerDay : press_.wall;
    if (days)
        to = to / kMsecsPerDay * kMsecsPerDay;
    // An event without a finish is treated as zero length.
    const qint64 finish = event.finish == kNoWallTime ? event.start : event.finish;
    const qint64 unit = days ? kMsecsPerDay : slotMsecs;
    switch (mode_) {
        case Mode::Move:
            start_ = event.start + (to - from);
            finish_ = finish + (to - from);
            break;
        case Mode::ResizeStart:
            // The start stays at least one unit before the finish. With 30-minute slots, a finish
            // of 11:00 and the pointer on 11:30, the start becomes 10:30.
            start_ = std::min(to, finish - unit);
            finish_ = finish;
            break;
        case Mode::ResizeFinish:
            start_ = event.start;
            // The finish goes to the end of the slot or day under the pointer, and never less than
            // one unit after the start.
            finish_ = std::max(to + unit, event.start + unit);
            break;
        case Mode::None:
        case Mode::Pending:
            break;
    }
    // Times no database can keep are refused: the event would come back without its length.
    if (finish_ >= endOfLastDay()) {
        start_ = finish_ = kNoWallTime;
        target_ = {};
        return false;
    }
    target_ = hit;
    return true;
}

std::optional<EventDragController::Change> EventDragController::release(QPoint pos,
                                                                        const SchedulerHit& hit,
                                                                        EventTimes event,
                                                                        qint64 slotMsecs) {
    if (!isDragging()) {
        cancel();
        return std::nullopt;
    }
    // Recomputes at the release point, so the change reflects where the button came up.
    move(pos, hit, event, slotMsecs);
    const Change change{mode_, start_, finish_, target_.column};
    // A drop counts only over a column and with times that move did not refuse.
    const bool over = target_.column >= 0 && start_ != kNoWallTime;
    // Cleared before returning, so the controller is idle on both outcomes.
    cancel();
    if (!over)
        return std::nullopt;
    return change;
}

void EventDragController::cancel() {
    mode_ = Mode::None;
    press_ = {};
    target_ = {};
    start_ = kNoWallTime;
    finish_ = kNoWallTime;
}

}  // namespace scheduler
