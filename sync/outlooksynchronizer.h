#pragma once

#include "sync/eventconflict.h"
#include "sync/progressobservable.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <functional>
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

// Drops a temporary event of the storage without storing it.
struct TempEventDrop {
    void operator()(scheduler::SchedulerEvent* event) const noexcept;
};
using TempEvent = std::unique_ptr<scheduler::SchedulerEvent, TempEventDrop>;

// One synchronisation run of one resource with the personal calendar: the filters, the hooks,
// progress, cancelling, the conflicts and marking the events that are in step.
class OutlookSynchronizer : public ProgressObservable {
public:
    // Storage custom fields by index. An invalid window bound means no bound. Opens the calendar
    // at calendarLocation (throws calendar::CalendarError when it cannot be read).
    // `connection` runs the marking statements: on the table the storage's events dataset writes
    // (with its live-row condition), or on tableName when that dataset names none.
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
    // Dropped when the returned pointer goes.
    TempEvent ItemToTempEvent(calendar::AppointmentItem* item);

    // The diagnostic log: emptied once when a run starts, then every block is appended. A
    // relative file name is taken in the current folder, or in the user's data folder when the
    // current one cannot be written.
    void setLogOn(bool on);
    void setLogFile(const QString& fileName);
    bool logOn() const { return logOn_; }
    // Where the log went; empty before the first block.
    QString logPath() const { return logPath_; }

    // Events taking part are stamped as synchronised in statements of at most this many keys.
    static constexpr int kMarkBatchSize = 500;
    // Writes IsSynced = 1 for the listed events and empties the list.
    void MarkSynced();
    const QList<QUuid>& markList() const { return markList_; }

    MyOutlookSynchronize* engine() const { return engine_.get(); }

    int GetPosition() const override;
    int GetMinimum() const override;
    int GetMaximum() const override;

    // What the user calls the calendar: a CalDAV calendar's display name, a file's name.
    QString calendarName() const;
    // The end-of-run summary naming the calendar: "12 appointments synchronized with "Work", 1
    // skipped: ..." with the first message of the single items passed over.
    QString summary() const;
    QStringList skippedItems() const { return skipped_; }
    int synchronisedCount() const { return int(handled_.size()); }

    // The hooks the engine runs.
    bool EventFilter(scheduler::SchedulerEvent* event);
    bool ItemFilter(calendar::AppointmentItem* item);
    void AfterItemToEvent(scheduler::SchedulerEvent* event, calendar::AppointmentItem* item);
    void BeforeEventToItem(scheduler::SchedulerEvent* event, calendar::AppointmentItem* item);

private:
    void addToMarkList(scheduler::SchedulerEvent* event);
    void runPasses();
    // Runs the work, then collects the engine's errors and marks what was written: also after an
    // error, since what was written before it is in step.
    void thenMark(const std::function<void()>& work);
    void processPending();
    void startLog();
    void writeLog(const QStringList& lines);
    QStringList eventBlock(const scheduler::SchedulerEvent* event) const;
    QStringList itemBlock(calendar::AppointmentItem* item) const;
    int calendarItemCount() const;

    QPointer<scheduler::SchedulerStorage> storage_;
    std::unique_ptr<MyOutlookSynchronize> engine_;
    int processed_ = 0;
    bool cancel_ = false;
    int direction_ = 0;
    QVariant resourceId_;
    QDateTime windowStart_;
    QDateTime windowEnd_;
    QString tableName_;
    db::Connection* connection_ = nullptr;
    QList<QUuid> markList_;
    QSet<QUuid> marked_;
    QSet<QUuid> handled_;
    QStringList skipped_;
    bool logOn_ = false;
    QString logFile_;
    QString logPath_;
};

}  // namespace exchange
