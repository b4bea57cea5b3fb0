/*
 * Runs one synchronisation of one resource with the personal calendar by owning a
 * MyOutlookSynchronize engine and plugging this object's filters and hooks into it, so the engine
 * calls back here for every event and item. The filters decide what takes part (cancel, resource,
 * time window) and count progress. The hooks gather the touched events in markList_, which
 * MarkSynced turns into batched UPDATE statements after each run or conflict resolution, even one
 * that threw. A diagnostic log, when on, gets one block per event or item seen.
 */
#include "outlooksynchronizer.h"

#include "myoutlooksynchronize.h"

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/scheduler/schedulerstorage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTextStream>

namespace exchange {

using calendar::AppointmentItem;
using scheduler::SchedulerEvent;
using scheduler::TcxEventType;

namespace {

QString dateTimeText(const QDateTime& value) {
    return value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Renders flags in the log blocks as "True" or "False".
QString boolText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The message kept in skipped_ for a conflict whose resolution threw.
QString unresolvedText(const EventConflict& c, const AgendixError& e) {
    return QStringLiteral("\"%1\" was not resolved: %2").arg(c.event->caption(), e.message());
}

// Only plain, pattern and custom events get the synced stamp; every other type, occurrences among
// them, is neither marked nor counted.
bool markable(const SchedulerEvent* event) {
    const TcxEventType type = event->eventType();
    return type == TcxEventType::etNone || type == TcxEventType::etPattern ||
           type == TcxEventType::etCustom;
}

}  // namespace

// Runs as a unique_ptr deleter and is noexcept, so any exception from cancelling is swallowed
// rather than ending the program.
void TempEventDrop::operator()(SchedulerEvent* event) const noexcept {
    try {
        // Still in its first edit bracket and never posted: cancelling drops it.
        event->CancelEditing();
    } catch (...) {
    }
}

OutlookSynchronizer::OutlookSynchronizer(scheduler::SchedulerStorage* storage,
                                         const QString& calendarLocation, int outlookIdField,
                                         const QDateTime& windowEnd, const QDateTime& windowStart,
                                         const QVariant& resourceId, int direction,
                                         const QString& tableName, int isSyncedField,
                                         int updateDateField, int creationDateField,
                                         int outlookDateField, db::Connection* connection)
    : storage_(storage),
      direction_(direction),
      resourceId_(resourceId),
      windowStart_(windowStart),
      windowEnd_(windowEnd),
      tableName_(tableName),
      connection_(connection) {
    // The engine gets the storage field indexes; the lambdas below capture this, which is safe
    // because engine_ is owned here and goes with this object.
    engine_ = std::make_unique<MyOutlookSynchronize>(storage, calendarLocation, outlookIdField,
                                                     isSyncedField, updateDateField,
                                                     creationDateField, outlookDateField);
    engine_->setEventFilter([this](SchedulerEvent* event) { return EventFilter(event); });
    engine_->setItemFilter([this](AppointmentItem* item) { return ItemFilter(item); });
    engine_->setItemToEventHook(
        [this](SchedulerEvent* event, AppointmentItem* item) { AfterItemToEvent(event, item); });
    engine_->setEventToItemHook(
        [this](AppointmentItem* item, SchedulerEvent* event) { BeforeEventToItem(event, item); });
    // Removing the event from all three sets keeps it out of the UPDATE and out of the summary's
    // count.
    engine_->setItemNotSavedHook([this](SchedulerEvent* event) {
        // The calendar refused the item: the event stays changed for the next run.
        markList_.removeAll(event->id());
        marked_.remove(event->id());
        handled_.remove(event->id());
    });
}

OutlookSynchronizer::~OutlookSynchronizer() = default;

// markList_ and marked_ start empty, but handled_ and skipped_ are not cleared, so the summary
// counts across every run of this object.
void OutlookSynchronizer::Synchronize() {
    processed_ = 0;
    NotifyMinimum();
    NotifyMaximum();
    markList_.clear();
    marked_.clear();
    startLog();
    thenMark([this] { runPasses(); });
    // Sets the bar to full, since filtered-out events and items never advanced processed_; skipped
    // when the passes threw, as thenMark rethrows.
    processed_ = GetMaximum();
    NotifyPosition();
}

// Direction 0 runs both passes, 1 only storage to calendar, and any other value only calendar to
// storage. A cancel during the first pass skips the second.
void OutlookSynchronizer::runPasses() {
    if (direction_ == 0 || direction_ == 1)
        engine_->SynchronizeWithStorage(false);
    if (direction_ == 1 || cancel_)
        return;
    // The first pass can add items to the calendar, so the maximum is recomputed before the
    // second.
    NotifyMaximum();
    engine_->SynchronizeWithOutlook(false);
}

void OutlookSynchronizer::thenMark(const std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        // The run's own error is the one reported.
        try {
            // Errors here are swallowed so that the rethrow below carries the run's original
            // exception.
            skipped_ << engine_->takeErrors();
            MarkSynced();
        } catch (...) {
        }
        throw;
    }
    skipped_ << engine_->takeErrors();
    MarkSynced();
}

void OutlookSynchronizer::ApplyResolutions(EventConflictList& conflicts) {
    markList_.clear();
    marked_.clear();
    engine_->setConflictChecking(false);
    // The guard turns conflict checking back on also when the resolutions throw.
    const auto checking = qScopeGuard([this] { engine_->setConflictChecking(true); });
    thenMark([this, &conflicts] {
        for (int i = 0; i < conflicts.count(); ++i) {
            EventConflict& c = conflicts[i];
            // A conflict without both sides is passed over; actions other than the two replace
            // actions leave the conflict as it is.
            if (c.event == nullptr || !c.item)
                continue;
            // Calendar and recurrence errors of one conflict are recorded and the loop goes on;
            // any other exception ends the loop and, after marking, reaches the caller.
            try {
                if (c.action == caReplaceItem)
                    engine_->UpdateExistingAppointmentItem(c.item.get(), c.event);
                else if (c.action == caReplaceEvent)
                    engine_->UpdateExistingEvent(c.event, c.item.get(), nullptr);
            } catch (const calendar::CalendarError& e) {
                skipped_ << unresolvedText(c, e);
            } catch (const scheduler::RecurrenceError& e) {
                skipped_ << unresolvedText(c, e);
            }
        }
    });
}

void OutlookSynchronizer::RequestCancel() {
    // The filters check this flag, so the current step finishes and every later event and item is
    // refused.
    cancel_ = true;
}

bool OutlookSynchronizer::cancelRequested() const {
    return cancel_;
}

EventConflictList& OutlookSynchronizer::Conflicts() {
    return engine_->conflicts();
}

TempEvent OutlookSynchronizer::ItemToTempEvent(AppointmentItem* item) {
    // The event is opened for editing and never posted, so TempEventDrop's cancel throws it away
    // when the pointer goes.
    TempEvent event(storage_->createEvent());
    event->BeginEditing();
    engine_->SetupEventInfo(event.get(), item);
    if (item->IsRecurring())
        engine_->SetupEventRecurrenceInfo(event.get(), item->GetRecurrencePattern());
    return event;
}

// --- filters and hooks ---

void OutlookSynchronizer::processPending() {
    // Between two items, never inside a database command: the progress window repaints and
    // its Cancel button is served.
    QCoreApplication::processEvents();
}

bool OutlookSynchronizer::EventFilter(SchedulerEvent* event) {
    if (logOn_)
        writeLog(eventBlock(event));
    if (cancel_)
        return false;
    // A null resource matches only when resourceId_ converts to 0; for example, with resourceId_ 3
    // an event without a resource is refused and one with resource 3 is kept.
    const QVariant resource = event->resourceId();
    if (resource.isNull()) {
        if (resourceId_.toInt() != 0)
            return false;
    } else if (resource.toInt() != resourceId_.toInt()) {
        return false;
    }
    // The window applies only to non-recurring events, so patterns and other recurring types pass
    // whatever their dates; an event finishing before windowStart_ or starting after windowEnd_ is
    // refused.
    if (event->eventType() == TcxEventType::etNone) {
        if (windowStart_.isValid() && event->finish() < windowStart_)
            return false;
        if (windowEnd_.isValid() && event->start() > windowEnd_)
            return false;
    }
    // Only accepted events advance the bar; the maximum is refreshed since the pass can change the
    // storage's event count.
    ++processed_;
    NotifyPosition();
    NotifyMaximum();
    processPending();
    return true;
}

bool OutlookSynchronizer::ItemFilter(AppointmentItem* item) {
    if (logOn_)
        writeLog(itemBlock(item));
    if (cancel_)
        return false;
    // Private and confidential appointments never leave the calendar nor are overwritten.
    if (!MyOutlookSynchronize::takesPart(item))
        return false;
    // Recurring items and occurrences skip the window test, as their single start and end do not
    // cover the series.
    if (!item->IsRecurring() && !item->isOccurrence()) {
        if (windowStart_.isValid() && item->End() < windowStart_)
            return false;
        if (windowEnd_.isValid() && item->Start() > windowEnd_)
            return false;
    }
    ++processed_;
    NotifyPosition();
    processPending();
    return true;
}

void OutlookSynchronizer::AfterItemToEvent(SchedulerEvent* event, AppointmentItem* item) {
    if (logOn_)
        writeLog(itemBlock(item) + eventBlock(event));
    // Whatever resource it belonged to, the item's event now belongs to the synchronised one.
    if (event->resourceId() != resourceId_)
        event->setResourceId(resourceId_);
    // Stores the item's stamp in the engine's calendar-date field.
    event->setCustomValue(engine_->outlookDateField(), MyOutlookSynchronize::itemStamp(item));
    // Posted here only when no edit bracket is open; an open edit is left as it is.
    if (!event->isEditing())
        storage_->postEvent(event);
    addToMarkList(event);
}

void OutlookSynchronizer::BeforeEventToItem(SchedulerEvent* event, AppointmentItem* item) {
    if (logOn_)
        writeLog(eventBlock(event) + itemBlock(item));
    addToMarkList(event);
}

void OutlookSynchronizer::addToMarkList(SchedulerEvent* event) {
    if (!markable(event))
        return;
    // handled_ counts every markable event touched, while marked_ keeps each ID in markList_ only
    // once, however often the event is written.
    handled_.insert(event->id());
    if (marked_.contains(event->id()))
        return;
    marked_.insert(event->id());
    markList_.append(event->id());
}

// --- marking ---

void OutlookSynchronizer::MarkSynced() {
    // When there is nothing to mark, no connection or the storage is gone, the list is kept as it
    // is.
    if (markList_.isEmpty() || connection_ == nullptr || !storage_)
        return;
    const db::Dialect& dialect = connection_->dialect();
    // Written where the events are written: a backend that cannot update through the view
    // writes the table, limited to live rows.
    QString table = tableName_;
    QString liveRows;
    if (const db::DataSet* events = storage_->eventsDataSet();
        events != nullptr && !events->updateTable().isEmpty()) {
        table = events->updateTable();
        liveRows = events->liveRowCondition();
    }
    // The literal "%1" put in for the key list survives this arg call and is filled per batch
    // below.
    const QString head =
        QStringLiteral("UPDATE %1 SET %2 = 1 WHERE %3 IN (%4)%5")
            .arg(dialect.quoteName(table),
                 dialect.quoteIdentifier(storage_->customFieldName(engine_->isSyncedField())),
                 dialect.quoteIdentifier(storage_->eventFieldMap().id), QStringLiteral("%1"),
                 liveRows.isEmpty() ? QString() : QStringLiteral(" AND ") + liveRows);
    // For example 1200 IDs give batches of 500, 500 and 200, each with its own :k0 to :kN-1 names.
    // An exception from execute leaves the list uncleared, so a later call writes the earlier
    // batches again, which only sets 1 twice.
    for (qsizetype from = 0; from < markList_.size(); from += kMarkBatchSize) {
        const qsizetype n = std::min<qsizetype>(kMarkBatchSize, markList_.size() - from);
        QStringList placeholders;
        QVariantMap bindings;
        for (qsizetype i = 0; i < n; ++i) {
            const QString name = QStringLiteral(":k%1").arg(i);
            placeholders << name;
            bindings.insert(name, markList_.at(from + i).toString(QUuid::WithoutBraces));
        }
        connection_->execute(head.arg(placeholders.join(QStringLiteral(", "))), bindings,
                             QStringLiteral("MarkSynced"));
    }
    markList_.clear();
    marked_.clear();
}

// --- progress ---

int OutlookSynchronizer::calendarItemCount() const {
    // A count that cannot be read counts as 0, so progress queries never throw.
    try {
        return engine_->calendarFolder()->items()->Count();
    } catch (const std::exception&) {
        return 0;
    }
}

int OutlookSynchronizer::GetPosition() const {
    return processed_;
}

int OutlookSynchronizer::GetMinimum() const {
    return 0;
}

// Follows the passes runPasses picks: for example 40 events and 25 items give 65 when both passes
// run.
int OutlookSynchronizer::GetMaximum() const {
    const int events = storage_ ? storage_->eventCount() : 0;
    switch (direction_) {
        case 1:
            return events;
        case 2:
            return calendarItemCount();
        default:
            return events + calendarItemCount();
    }
}

QString OutlookSynchronizer::calendarName() const {
    return engine_->application()->provider().name();
}

QString OutlookSynchronizer::summary() const {
    // Only the first skipped message is quoted, after the total of skipped ones.
    const int done = synchronisedCount();
    QString text =
        done == 1 ? QStringLiteral("1 appointment synchronized with \"%1\"").arg(calendarName())
                  : QStringLiteral("%1 appointments synchronized with \"%2\"")
                        .arg(QString::number(done), calendarName());
    if (!skipped_.isEmpty())
        text += QStringLiteral(", %1 skipped: %2").arg(skipped_.size()).arg(skipped_.first());
    return text;
}

// --- diagnostic log ---

void OutlookSynchronizer::setLogOn(bool on) {
    logOn_ = on;
}

void OutlookSynchronizer::setLogFile(const QString& fileName) {
    logFile_ = fileName;
    logPath_.clear();
}

// Truncates the log once per run; a relative name is tried in the current folder first, then only
// its file name in the application data folder. When both fail logPath_ stays empty and writeLog
// tries again on each block.
void OutlookSynchronizer::startLog() {
    logPath_.clear();
    if (!logOn_ || logFile_.isEmpty())
        return;
    const QFileInfo info(logFile_);
    const QString here = info.isAbsolute() ? logFile_ : QDir::current().filePath(logFile_);
    QFile file(here);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        logPath_ = here;
        return;
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    const QString there = QDir(folder).filePath(info.fileName());
    QFile fallback(there);
    if (fallback.open(QIODevice::WriteOnly | QIODevice::Truncate))
        logPath_ = there;
}

void OutlookSynchronizer::writeLog(const QStringList& lines) {
    if (logPath_.isEmpty())
        startLog();
    if (logPath_.isEmpty())
        return;
    // The file is opened per block and closed on return, after the stream has flushed, so what was
    // logged survives a run that ends abruptly.
    QFile file(logPath_);
    // The log is a help for finding faults: one that cannot be written is left out.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    for (const QString& line : lines)
        out << line << '\n';
}

QStringList OutlookSynchronizer::eventBlock(const SchedulerEvent* event) const {
    QStringList lines{
        QStringLiteral("Agendix event"),
        QStringLiteral("Caption: ") + event->caption(),
        QStringLiteral("Recurring: ") + boolText(event->eventType() != TcxEventType::etNone),
        QStringLiteral("Start: ") + dateTimeText(event->start()),
        QStringLiteral("Finish: ") + dateTimeText(event->finish()),
        QStringLiteral("EventType: ") + QString::number(int(event->eventType()))};
    if (!event->id().isNull())
        lines << QStringLiteral("ID: ") + event->id().toString(QUuid::WithoutBraces);
    lines << QString();
    // Occurrence-type events append their series' block; the check that the pattern is not the
    // event itself keeps the recursion from looping on one event.
    if (int(event->eventType()) >= int(TcxEventType::etOccurrence) && storage_) {
        lines << QStringLiteral("Pattern:");
        if (const SchedulerEvent* pattern = storage_->findEvent(event->parentId());
            pattern != nullptr && pattern != event)
            lines << eventBlock(pattern);
    }
    return lines;
}

QStringList OutlookSynchronizer::itemBlock(AppointmentItem* item) const {
    QStringList lines{calendarName() + QStringLiteral(" event"),
                      QStringLiteral("Caption: ") + item->Subject(),
                      QStringLiteral("Recurring: ") + boolText(item->IsRecurring()),
                      QStringLiteral("Start: ") + dateTimeText(item->Start()),
                      QStringLiteral("Finish: ") + dateTimeText(item->End())};
    // Items not yet saved have no entry ID, so the ID line is left out.
    if (!item->EntryID().isEmpty())
        lines << QStringLiteral("ID: ") + item->EntryID();
    lines << QString();
    return lines;
}

}  // namespace exchange
