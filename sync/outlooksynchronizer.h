#pragma once

#include "sync/eventconflict.h"
#include "sync/progressobservable.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace db {
class Connection;
}
namespace scheduler {
class SchedulerEvent;
class SchedulerStorage;
}  // namespace scheduler
namespace calendar {
class AppointmentItem;
}

namespace exchange {

class MyOutlookSynchronize;

// One synchronisation run of one resource with the personal calendar: the filters, the hooks,
// progress, cancelling, the conflicts and marking the events that are in step.
class OutlookSynchronizer : public ProgressObservable {
public:
    // Storage custom fields by index. An invalid window bound means no bound. Opens the calendar
    // at calendarLocation (throws calendar::CalendarError when it cannot be read).
    // `connection` runs the marking statement on tableName.
    OutlookSynchronizer(scheduler::SchedulerStorage* storage, const QString& calendarLocation,
                        int outlookIdField, const QDateTime& windowEnd,
                        const QDateTime& windowStart, const QVariant& resourceId, int direction,
                        const QString& tableName, int isSyncedField, int updateDateField,
                        int creationDateField, int outlookDateField, db::Connection* connection);
    ~OutlookSynchronizer() override;

    void Synchronize();
    void ApplyResolutions(EventConflictList& conflicts);
    void RequestCancel();
    bool cancelRequested() const;
    EventConflictList& Conflicts();
    // A temporary event with the item's data and recurrence, never stored; for descriptions.
    std::unique_ptr<scheduler::SchedulerEvent> ItemToTempEvent(calendar::AppointmentItem* item);

    void setLogOn(bool on);
    void setLogFile(const QString& fileName);

    int GetPosition() const override;
    int GetMinimum() const override;
    int GetMaximum() const override;

    // The end-of-run summary: "12 appointments synchronised, 1 skipped: ..." with the messages
    // of the single items passed over.
    QString summary() const;
    QStringList skippedItems() const;

private:
    // implementation detail left to the synchroniser's source
};

}  // namespace exchange
