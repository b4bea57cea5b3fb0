#pragma once

#include "platform/calendar/calendarmodel.h"
#include "platform/scheduler/schedulerevent.h"

#include <memory>
#include <vector>

namespace exchange {

// What resolves a conflict.
enum ConflictAction {
    caSkip = 0,
    caReplaceItem = 1,   // the event replaces the item
    caReplaceEvent = 2,  // the item replaces the event
};

// An event and its paired calendar item that both changed since the last synchronisation.
struct EventConflict {
    scheduler::SchedulerEvent* event = nullptr;       // owned by the storage
    std::shared_ptr<calendar::AppointmentItem> item;  // kept alive by the conflict
    int action = caReplaceItem;
};

// The conflicts of one run in the order met; an event is listed at most once.
class EventConflictList {
public:
    // Appends a conflict with action caReplaceItem unless one for an event with the same ID is
    // already listed.
    void add(scheduler::SchedulerEvent* event, std::shared_ptr<calendar::AppointmentItem> item);
    int count() const { return int(conflicts_.size()); }
    bool isEmpty() const { return conflicts_.empty(); }
    EventConflict& operator[](int index) { return *conflicts_.at(std::size_t(index)); }
    const EventConflict& operator[](int index) const { return *conflicts_.at(std::size_t(index)); }
    void clear() { conflicts_.clear(); }

private:
    std::vector<std::unique_ptr<EventConflict>> conflicts_;
};

}  // namespace exchange
