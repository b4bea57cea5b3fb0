#pragma once

#include <QFlags>

namespace scheduler {

// What an event row is; the numbers are stored in the events table.
enum class TcxEventType : int {
    etNone = 0,        // an ordinary event
    etPattern = 1,     // the pattern of a recurring series
    etOccurrence = 2,  // an occurrence computed from its pattern (never stored)
    etException = 3,   // a deleted occurrence
    etCustom = 4,      // a changed occurrence
};

// How the event's time shows to others; the numbers are stored.
enum class EventState : int {
    Free = 0,
    Tentative = 1,
    Busy = 2,
    OutOfOffice = 3,
};

// Bits of the stored options value, which also carries the all-day and enabled flags (the events
// table has no columns of their own for them). Reminder must stay 4: the database's loading
// procedure selects due reminders by testing that bit.
enum class EventOption : int {
    AllDay = 0x1,
    Enabled = 0x2,
    Reminder = 0x4,
};
Q_DECLARE_FLAGS(EventOptions, EventOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(EventOptions)

}  // namespace scheduler
