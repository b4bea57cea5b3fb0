/*
 * Appends a conflict for an event unless one with the same event ID is already listed. A null
 * event is ignored, and a repeated ID keeps the first entry and its item.
 */
#include "eventconflict.h"

#include <algorithm>

namespace exchange {

void EventConflictList::add(scheduler::SchedulerEvent* event,
                            std::shared_ptr<calendar::AppointmentItem> item) {
    if (event == nullptr)
        return;
    const QUuid id = event->id();
    const bool listed = std::any_of(conflicts_.begin(), conflicts_.end(), [&id](const auto& c) {
        return c->event != nullptr && c->event->id() == id;
    });
    if (listed)
        return;
    auto conflict = std::make_unique<EventConflict>();
    conflict->event = event;
    conflict->item = std::move(item);
    conflict->action = caReplaceItem;
    conflicts_.push_back(std::move(conflict));
}

}  // namespace exchange
