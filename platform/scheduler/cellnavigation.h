#pragma once

#include "schedulerviewlayout.h"

#include <QTime>

#include <optional>

namespace scheduler {

// Selected time cells: one column, [start, finish) in wall milliseconds; `anchor` is where a
// Shift+arrow selection grows from.
struct CellSelection {
    int column = -1;
    qint64 start = kNoWallTime;
    qint64 finish = kNoWallTime;
    qint64 anchor = kNoWallTime;
};

enum class CellMove { Up, Down, Left, Right };

// Where an arrow key takes the cell selection: by a slot up and down within the day (by a week
// in the month view), to the neighbouring column left and right; `extend` grows the selection
// from its anchor instead. Without a selection the first column's start of work is selected.
// Nothing when the key leaves the selection as it is.
struct CellStep {
    CellSelection cells;
    qint64 edge = kNoWallTime;  // the slot the key moved to, to keep in sight
    bool timeSlot = false;      // the edge is a slot of the time area
};
std::optional<CellStep> moveCells(const SchedulerViewLayout& layout, const CellSelection& current,
                                  CellMove move, bool extend, qint64 slotMsecs, QTime workStart);

}  // namespace scheduler
