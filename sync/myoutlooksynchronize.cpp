/*
 * Decides, for each pair of a storage event and a calendar item that the base engine matches,
 * which side is written: the event is written into the item only when the event changed since the
 * last run, and the item into the event only when the item changed. A pair changed on both sides
 * goes into conflicts_ and neither side is written. The storage custom fields given by index hold
 * the synchronised mark, the database stamps and the item stamp last seen; these values drive
 * EventChanged and ItemChanged. Saving an item records the item's stamp in the event inside the
 * same edit bracket as the base class's entry-ID write.
 */
#include "myoutlooksynchronize.h"

#include "platform/db/field.h"

#include <QScopeGuard>

namespace exchange {

using calendar::AppointmentItem;
using scheduler::SchedulerEvent;
using scheduler::TcxEventType;

namespace {

// Added to the item's modification time when it is stored, so the calendar must change the item
// more than ten seconds later for ItemChanged to see it: saved at 12:00:00 gives a stamp of
// 12:00:10, so a change at 12:00:05 is ignored and one at 12:00:11 counts.
constexpr qint64 kStampMarginMs = 10000;

// With no storage or a negative index, the name is empty.
QString nameOf(scheduler::SchedulerStorage* storage, int field) {
    return storage != nullptr && field >= 0 ? storage->customFieldName(field) : QString();
}

}  // namespace

MyOutlookSynchronize::MyOutlookSynchronize(scheduler::SchedulerStorage* storage,
                                           const QString& calendarLocation, int outlookIdField,
                                           int isSyncedField, int updateDateField,
                                           int creationDateField, int outlookDateField)
    : TcxOutlookSynchronize(storage, calendarLocation, nameOf(storage, outlookIdField)),
      outlookIdField_(outlookIdField),
      isSyncedField_(isSyncedField),
      updateDateField_(updateDateField),
      creationDateField_(creationDateField),
      outlookDateField_(outlookDateField) {}

QDateTime MyOutlookSynchronize::itemStamp(const AppointmentItem* item) {
    QDateTime modified = item->LastModificationTime();
    if (!modified.isValid())
        modified = QDateTime::currentDateTime();
    return modified.addMSecs(kStampMarginMs);
}

// The base method notes failures in the error list instead of throwing, except when the calendar
// is unavailable, so an unchanged error count is what marks the item as saved.
void MyOutlookSynchronize::UpdateAppointmentItem(AppointmentItem* item, SchedulerEvent* event) {
    const int errorsBefore = errorCount();
    // Read before BeginEditing, which would otherwise make every call look nested.
    const bool outermost = !event->isEditing();
    event->BeginEditing();
    // Runs only if the base call throws: the outermost level drops the whole edit, and an inner
    // level just closes and lets the error pass.
    auto cancel = qScopeGuard([event, outermost] {
        if (outermost)
            event->CancelEditing();
        else
            event->EndEditing();
    });
    // Inside the bracket the base class does not post its entry-ID change itself, so the ID and
    // the stamp reach the storage in the single post made at EndEditing.
    TcxOutlookSynchronize::UpdateAppointmentItem(item, event);
    // An item the calendar refused keeps its old stamp: the event is not in step with it.
    const bool saved = errorCount() == errorsBefore;
    if (saved)
        event->setCustomValue(outlookDateField_, itemStamp(item));
    // Dismissed before closing the bracket, or the guard would close it a second time.
    cancel.dismiss();
    event->EndEditing();
    // The hook runs after the bracket is closed, so it sees the event as posted.
    if (!saved && itemNotSaved_)
        itemNotSaved_(event);
}

void MyOutlookSynchronize::UpdateExistingAppointmentItem(AppointmentItem* item,
                                                         SchedulerEvent* event) {
    // The storage pass pairs without the item filter: a private item paired with an event is
    // still never overwritten.
    if (!takesPart(item))
        return;
    if (!checkConflicts_) {
        TcxOutlookSynchronize::UpdateExistingAppointmentItem(item, event);
        return;
    }
    // With checking on, the event is written into the item only when the event changed since the
    // last run. When the item changed too, the pair is kept as a conflict.
    if (!EventChanged(event))
        return;
    if (ItemChanged(event, item))
        conflicts_.add(event, item->shared_from_this());
    else
        TcxOutlookSynchronize::UpdateExistingAppointmentItem(item, event);
}

// Mirrors the method above: the item is written into the event only when the item changed, and a
// pair changed on both sides becomes a conflict.
void MyOutlookSynchronize::UpdateExistingEvent(SchedulerEvent* event, AppointmentItem* item,
                                               TcxEventEntryIDList* events) {
    if (!checkConflicts_) {
        TcxOutlookSynchronize::UpdateExistingEvent(event, item, events);
        return;
    }
    if (!ItemChanged(event, item))
        return;
    if (EventChanged(event))
        conflicts_.add(event, item->shared_from_this());
    else
        TcxOutlookSynchronize::UpdateExistingEvent(event, item, events);
}

// Uses the update stamp, then the creation stamp. An event with neither counts as changed just
// now.
QDateTime MyOutlookSynchronize::ownChangeTime(const SchedulerEvent* event) const {
    QDateTime t = db::dateTimeFromValue(event->customValue(updateDateField_));
    if (!t.isValid())
        t = db::dateTimeFromValue(event->customValue(creationDateField_));
    if (!t.isValid())
        t = QDateTime::currentDateTime();
    return t;
}

QDateTime MyOutlookSynchronize::LastChangeTime(SchedulerEvent* event) const {
    QDateTime latest = ownChangeTime(event);
    // A series counts as changed as late as its latest chain member.
    if (event->eventType() == TcxEventType::etPattern && storage_) {
        for (SchedulerEvent* member : storage_->chainOf(*event))
            latest = std::max(latest, ownChangeTime(member));
    }
    return latest;
}

bool MyOutlookSynchronize::EventChanged(SchedulerEvent* event) const {
    const QVariant synced = event->customValue(isSyncedField_);
    // An event with no mark, or a false one, has changed.
    if (synced.isNull() || !synced.toBool())
        return true;
    // A synchronised event that is not a series has not changed.
    if (event->eventType() != TcxEventType::etPattern || !storage_)
        return false;
    // A synchronised series changed when one of its occurrences was deleted or changed since.
    const QDateTime patternUpdate = ownChangeTime(event);
    for (SchedulerEvent* member : storage_->chainOf(*event)) {
        // A changed occurrence is judged by its own mark. Any other member, such as a deleted
        // occurrence, counts when its change time is later than the series' own.
        if (member->eventType() == TcxEventType::etCustom) {
            if (EventChanged(member))
                return true;
        } else if (LastChangeTime(member) > patternUpdate) {
            return true;
        }
    }
    return false;
}

bool MyOutlookSynchronize::ItemChanged(SchedulerEvent* event, AppointmentItem* item) const {
    const QDateTime seen = db::dateTimeFromValue(event->customValue(outlookDateField_));
    // Without a recorded stamp, the item has never been seen and counts as changed.
    if (!seen.isValid())
        return true;
    QDateTime modified = item->LastModificationTime();
    if (!modified.isValid())
        modified = QDateTime::currentDateTime();
    return modified > seen;
}

}  // namespace exchange
