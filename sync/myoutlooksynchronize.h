#pragma once

#include "sync/eventconflict.h"
#include "sync/outlookexchange.h"

#include <QDateTime>

#include <functional>

namespace exchange {

// The engine as the synchroniser runs it: a pair is written only from the side that changed
// since the last run, and a pair changed on both sides is collected as a conflict instead.
class MyOutlookSynchronize : public TcxOutlookSynchronize {
public:
    // The five storage custom fields by index: the entry ID, the synchronised mark, the two
    // database stamps and the item's time stamp as last seen.
    MyOutlookSynchronize(scheduler::SchedulerStorage* storage, const QString& calendarLocation,
                         int outlookIdField, int isSyncedField, int updateDateField,
                         int creationDateField, int outlookDateField);

    void UpdateAppointmentItem(calendar::AppointmentItem* item,
                               scheduler::SchedulerEvent* event) override;
    void UpdateExistingAppointmentItem(calendar::AppointmentItem* item,
                                       scheduler::SchedulerEvent* event) override;
    void UpdateExistingEvent(scheduler::SchedulerEvent* event, calendar::AppointmentItem* item,
                             TcxEventEntryIDList* events) override;

    QDateTime LastChangeTime(scheduler::SchedulerEvent* event) const;
    bool EventChanged(scheduler::SchedulerEvent* event) const;
    bool ItemChanged(scheduler::SchedulerEvent* event, calendar::AppointmentItem* item) const;

    EventConflictList& conflicts() { return conflicts_; }
    bool conflictChecking() const { return checkConflicts_; }
    void setConflictChecking(bool on) { checkConflicts_ = on; }

    // Told when an item could not be saved: its event must not count as synchronised.
    void setItemNotSavedHook(std::function<void(scheduler::SchedulerEvent*)> hook) {
        itemNotSaved_ = std::move(hook);
    }

    // The item's time stamp as the event keeps it: its last modification (now when it has
    // none) plus ten seconds, so that the item's own save in the same second does not count
    // as a change made in the calendar.
    static QDateTime itemStamp(const calendar::AppointmentItem* item);
    // Normal and personal items take part; private and confidential ones are never read nor
    // written.
    static bool takesPart(const calendar::AppointmentItem* item) { return item->Sensitivity() < 2; }

    int outlookIdField() const { return outlookIdField_; }
    int isSyncedField() const { return isSyncedField_; }
    int updateDateField() const { return updateDateField_; }
    int creationDateField() const { return creationDateField_; }
    int outlookDateField() const { return outlookDateField_; }

private:
    QDateTime ownChangeTime(const scheduler::SchedulerEvent* event) const;

    int outlookIdField_;
    int isSyncedField_;
    int updateDateField_;
    int creationDateField_;
    int outlookDateField_;
    EventConflictList conflicts_;
    bool checkConflicts_ = true;
    std::function<void(scheduler::SchedulerEvent*)> itemNotSaved_;
};

}  // namespace exchange
