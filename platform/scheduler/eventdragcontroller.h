#pragma once

#include "schedulerviewlayout.h"

#include <QPoint>

#include <optional>

namespace scheduler {

// Turns a press on an event and the pointer's later positions into the times the event would
// take: a move, or a resize by either end. Plain logic over hit-test results, so that every
// rule of a drag is tested without a window; the control paints the proposal and applies it.
class EventDragController {
public:
    enum class Mode { None, Pending, Move, ResizeStart, ResizeFinish };

    // The times of the dragged event (an occurrence's own), as they are now.
    struct EventTimes {
        qint64 start = kNoWallTime;
        qint64 finish = kNoWallTime;
    };

    // What a finished drag asks for: new times, and for a move the column it was dropped on.
    struct Change {
        Mode mode = Mode::None;
        qint64 start = kNoWallTime;
        qint64 finish = kNoWallTime;
        int column = -1;
    };

    // startDistance: how far the pointer moves before a press becomes a drag.
    explicit EventDragController(int startDistance);

    // A press on an event (the hit names it). A read-only event is never dragged.
    void press(QPoint pos, const SchedulerHit& hit, bool readOnly);
    // The pointer moved: true when there is a proposal to show (mode() is a drag and target()
    // a column). `slotMsecs` is the length of one time slot. Nothing is proposed that would end
    // after 31 December 9999.
    bool move(QPoint pos, const SchedulerHit& hit, EventTimes event, qint64 slotMsecs);
    // The button came up: the change to apply, if the press had become a drag and ended over
    // a column. The controller is idle afterwards.
    std::optional<Change> release(QPoint pos, const SchedulerHit& hit, EventTimes event,
                                  qint64 slotMsecs);
    void cancel();

    Mode mode() const { return mode_; }
    bool isDragging() const {
        return mode_ == Mode::Move || mode_ == Mode::ResizeStart || mode_ == Mode::ResizeFinish;
    }
    // Whole days: the press was in the all-day area or a month cell.
    bool byDays() const { return press_.area != SchedulerArea::Time; }
    // The last hit over a column while dragging; column -1 when the pointer is elsewhere.
    const SchedulerHit& target() const { return target_; }
    qint64 proposedStart() const { return start_; }
    qint64 proposedFinish() const { return finish_; }

private:
    int startDistance_;
    Mode mode_ = Mode::None;
    QPoint pressPos_;
    SchedulerHit press_;
    SchedulerHit target_;
    qint64 start_ = kNoWallTime;
    qint64 finish_ = kNoWallTime;
};

}  // namespace scheduler
