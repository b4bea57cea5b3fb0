#pragma once

#include "platform/calendar/calendarmodel.h"
#include "platform/scheduler/schedulerevent.h"
#include "platform/scheduler/schedulerstorage.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace exchange {

// The placeholder entry ID of occurrence events: they never pair with an item of their own.
inline const QString kOccurrenceEntryID =
    QStringLiteral("0000000000000000000000000000000000000000");

// Moves appointments between the scheduler storage and the default calendar folder of the
// personal calendar: pairing, field and recurrence mapping, import and export of single items.
// It decides nothing about which items take part or which side wins: the hooks and the virtual
// operations are for the synchroniser to supply.
class TcxOutlookExchange {
public:
    using EventFilter = std::function<bool(scheduler::SchedulerEvent*)>;
    using ItemFilter = std::function<bool(calendar::AppointmentItem*)>;
    using ItemToEventHook =
        std::function<void(scheduler::SchedulerEvent*, calendar::AppointmentItem*)>;
    using EventToItemHook =
        std::function<void(calendar::AppointmentItem*, scheduler::SchedulerEvent*)>;
    // Called with (done, total) after each step; true asks the pass to stop.
    using ProgressHook = std::function<bool(int, int)>;

    // Opens the session: the calendar application already running for the location, or a new
    // one (an iCalendar file, or a memory calendar for a "memory:" location), and reads its
    // items. Throws calendar::CalendarError when the calendar cannot be read.
    TcxOutlookExchange(scheduler::SchedulerStorage* storage, const QString& calendarLocation);
    virtual ~TcxOutlookExchange();
    TcxOutlookExchange(const TcxOutlookExchange&) = delete;
    TcxOutlookExchange& operator=(const TcxOutlookExchange&) = delete;

    virtual bool CanImportAppointmentItem(calendar::AppointmentItem* item);
    virtual bool GetIsValid() const;
    virtual void PostRecurrenceExeption(scheduler::SchedulerEvent* event);
    virtual void UpdateAppointmentItem(calendar::AppointmentItem* item,
                                       scheduler::SchedulerEvent* event);
    virtual void UpdateEvent(scheduler::SchedulerEvent* event, calendar::AppointmentItem* item,
                             bool post);

    bool CanAcceptEvent(scheduler::SchedulerEvent* event);
    bool CanAcceptAppointmentItem(calendar::AppointmentItem* item);

    void ExportEventToOutlook(scheduler::SchedulerEvent* event);
    void ExportRecurrenceChain(scheduler::SchedulerEvent* event, calendar::AppointmentItem* item);
    void ImportAppointmentItemFromOutlook(calendar::AppointmentItem* item);
    void UpdateEventWithRecurrenceInfo(scheduler::SchedulerEvent* event,
                                       calendar::AppointmentItem* item);
    void ImportRecurrenceChain(scheduler::SchedulerEvent* event,
                               calendar::RecurrencePattern* pattern);

    // Runs the hooks.
    void ConvertAppointmentItemToEvent(scheduler::SchedulerEvent* event,
                                       calendar::AppointmentItem* item);
    void ConvertEventToAppointmentItem(calendar::AppointmentItem* item,
                                       scheduler::SchedulerEvent* event);

    // The mappings.
    static bool GetAllDayEvent(calendar::AppointmentItem* item);
    void SetupEventInfo(scheduler::SchedulerEvent* event, calendar::AppointmentItem* item);
    void SetupAppointmentItemInfo(calendar::AppointmentItem* item, scheduler::SchedulerEvent* event,
                                  bool copyTimes);
    void SetupEventRecurrenceInfo(scheduler::SchedulerEvent* event,
                                  calendar::RecurrencePattern* pattern);
    static void SetAppointmentItemRecurrence(calendar::RecurrencePattern* pattern,
                                             scheduler::SchedulerEvent* event);
    static bool IsEqualRecurrencePattern(calendar::AppointmentItem* item,
                                         scheduler::SchedulerEvent* event);

    void setEventFilter(EventFilter f) { eventFilter_ = std::move(f); }
    void setItemFilter(ItemFilter f) { itemFilter_ = std::move(f); }
    void setItemToEventHook(ItemToEventHook f) { itemToEvent_ = std::move(f); }
    void setEventToItemHook(EventToItemHook f) { eventToItem_ = std::move(f); }
    void setProgressHook(ProgressHook f) { progress_ = std::move(f); }

    scheduler::SchedulerStorage* storage() const { return storage_; }
    calendar::Application* application() const { return application_.get(); }
    calendar::MAPIFolder* calendarFolder() const { return folder_; }
    bool createdByUs() const { return createdByUs_; }

    // What went wrong with single items and was passed over, one message each, since the
    // last call: the caller reports them at the end of a run.
    QStringList takeErrors();
    int errorCount() const { return int(errors_.size()); }

protected:
    // Notes an error that the run passes over.
    void noteError(const QString& what, const std::exception& e);
    void noteErrors(const QStringList& messages);
    bool reportProgress(int done, int total);
    // Where the pattern put a chain member of the series; invalid when it names no occurrence.
    QDateTime originalDateOf(const scheduler::SchedulerEvent& pattern,
                             const scheduler::SchedulerEvent& member) const;
    // A new changed occurrence of the series at the date; null when the series has none then.
    scheduler::SchedulerEvent* occurrenceAt(scheduler::SchedulerEvent* pattern, QDate date);

    QPointer<scheduler::SchedulerStorage> storage_;
    std::shared_ptr<calendar::Application> application_;
    calendar::MAPIFolder* folder_ = nullptr;
    bool createdByUs_ = false;
    int entryIdField_ = -1;  // the storage custom field of the entry ID, where there is one

private:
    EventFilter eventFilter_;
    ItemFilter itemFilter_;
    ItemToEventHook itemToEvent_;
    EventToItemHook eventToItem_;
    ProgressHook progress_;
    QStringList errors_;
};

// The items of the calendar folder sorted by upper-cased entry ID, and the events of the storage
// sorted by entry ID (the placeholder for occurrence events). A found entry is taken out, so
// that every partner is used at most once per pass.
class TcxAppointmentEntryIDList {
public:
    explicit TcxAppointmentEntryIDList(calendar::MAPIFolder* folder);
    // The item with the key (compared as given), taken out of the list; null when none.
    std::shared_ptr<calendar::AppointmentItem> extract(const QString& key);
    std::vector<std::shared_ptr<calendar::AppointmentItem>> remaining() const;

private:
    std::vector<std::pair<QString, std::shared_ptr<calendar::AppointmentItem>>> entries_;
};

class TcxEventEntryIDList {
public:
    TcxEventEntryIDList(scheduler::SchedulerStorage* storage, int entryIdField);
    scheduler::SchedulerEvent* extract(const QString& key);
    // Drops an event (before it is deleted).
    void remove(scheduler::SchedulerEvent* event);
    std::vector<scheduler::SchedulerEvent*> remaining() const;

private:
    std::vector<std::pair<QString, scheduler::SchedulerEvent*>> entries_;
};

// The two synchronisation passes, pairing events and items by the entry ID kept in the
// storage's entry-ID field.
class TcxOutlookSynchronize : public TcxOutlookExchange {
public:
    TcxOutlookSynchronize(scheduler::SchedulerStorage* storage, const QString& calendarLocation,
                          const QString& entryIdFieldName);

    bool GetIsValid() const override;
    void UpdateEvent(scheduler::SchedulerEvent* event, calendar::AppointmentItem* item,
                     bool post) override;
    void PostRecurrenceExeption(scheduler::SchedulerEvent* event) override;
    virtual void UpdateExistingAppointmentItem(calendar::AppointmentItem* item,
                                               scheduler::SchedulerEvent* event);
    // `events` may be null (conflict resolution): the steps that drop events from it are then
    // skipped.
    virtual void UpdateExistingEvent(scheduler::SchedulerEvent* event,
                                     calendar::AppointmentItem* item, TcxEventEntryIDList* events);

    // Storage to calendar.
    void SynchronizeWithStorage(bool deleteUnmatched);
    // Calendar to storage.
    void SynchronizeWithOutlook(bool deleteUnmatched);

    void SynchronizeRecurrenceChainWithOutlook(scheduler::SchedulerEvent* pattern,
                                               calendar::RecurrencePattern* outlookPattern,
                                               TcxEventEntryIDList* events);

    QString entryIdOf(const scheduler::SchedulerEvent& event) const;

private:
    void removeRecurrence(scheduler::SchedulerEvent* event, TcxEventEntryIDList* events);
};

}  // namespace exchange
