/*
 * Exchanges events between a scheduler storage and the calendar folder of a calendar application,
 * in both directions. TcxOutlookExchange opens the calendar and copies fields both ways, including
 * recurrence series and their changed or deleted occurrences. It notes failures in errors_ and
 * goes on, except when the calendar cannot be used at all; that error leaves the run. The entry-ID
 * lists hold the items and events sorted by key, null the slot of each one matched, and return the
 * unmatched ones from remaining(). TcxOutlookSynchronize runs one pass from the storage side
 * (update or export each event) and one from the calendar side (update or import each item). Each
 * pass can delete whatever stays unmatched. Occurrence events carry kOccurrenceEntryID in place of
 * an item's entry ID.
 */
#include "outlookexchange.h"

#include "recurrencemapping.h"

#include "platform/calendar/icalendarprovider.h"
#include "platform/calendar/memoryprovider.h"
#include "platform/scheduler/occurrencecalculator.h"
#include "platform/scheduler/schedulertime.h"

#include <QScopeGuard>

#include <algorithm>

namespace exchange {

using calendar::AppointmentItem;
using calendar::RecurrencePattern;
using scheduler::SchedulerEvent;
using scheduler::TcxEventType;

namespace {

// A location starting with "memory:" gets the in-memory provider. Every other location gets the
// iCalendar provider.
std::unique_ptr<calendar::CalendarProvider> providerFor(const QString& location) {
    if (location.startsWith(QLatin1String("memory:")))
        return std::make_unique<calendar::MemoryProvider>(location);
    return std::make_unique<calendar::ICalendarProvider>(location);
}

bool isRecurring(const SchedulerEvent& event) {
    // Every type other than etNone counts, so chain members count as recurring too.
    return event.eventType() != TcxEventType::etNone;
}

// Runs a change of the event inside its edit bracket: one post at the end, none when it fails.
// Cancelling drops every level of the bracket (and a new event altogether), so only the
// outermost level cancels; an inner one just closes its level and lets the error pass.
template <typename F>
void editEvent(SchedulerEvent* event, F&& change) {
    // Must be read before BeginEditing, which would otherwise make every call look nested.
    const bool outermost = !event->isEditing();
    event->BeginEditing();
    try {
        change();
    } catch (...) {
        if (outermost)
            event->CancelEditing();
        else
            event->EndEditing();
        // Rethrown so that the caller's handler notes the error or stops the run.
        throw;
    }
    event->EndEditing();
}

}  // namespace

// --- TcxOutlookExchange ---

TcxOutlookExchange::TcxOutlookExchange(scheduler::SchedulerStorage* storage,
                                       const QString& calendarLocation)
    : storage_(storage) {
    // Attaches to an application already open on the location, and starts one only when there is
    // none. createdByUs_ records that case.
    application_ = calendar::Application::GetActiveObject(calendarLocation);
    if (!application_) {
        application_ = calendar::Application::Start(providerFor(calendarLocation));
        createdByUs_ = true;
    }
    // Looked up once here. Every pass reads and writes this one folder.
    folder_ = application_->GetNamespace(QStringLiteral("MAPI"))
                  ->GetDefaultFolder(calendar::olFolderCalendar);
    // Read now: a calendar that cannot be read fails here, before any pass begins.
    folder_->items()->Count();
    // Items the calendar could not read are passed over like any other failed item, and reported
    // with the run.
    noteErrors(application_->provider().loadWarnings());
}

TcxOutlookExchange::~TcxOutlookExchange() = default;

bool TcxOutlookExchange::CanImportAppointmentItem(AppointmentItem* item) {
    // Series are imported only when the storage has a field mapped for recurrence info. Plain
    // items always pass.
    return !item->IsRecurring() || !storage_->eventFieldMap().recurrenceInfo.isEmpty();
}

bool TcxOutlookExchange::GetIsValid() const {
    return storage_ != nullptr && application_ != nullptr && folder_ != nullptr;
}

void TcxOutlookExchange::PostRecurrenceExeption(SchedulerEvent* event) {
    storage_->postEvent(event);
}

bool TcxOutlookExchange::CanAcceptEvent(SchedulerEvent* event) {
    // Without a filter, every event is accepted. The same holds for items below.
    return !eventFilter_ || eventFilter_(event);
}

bool TcxOutlookExchange::CanAcceptAppointmentItem(AppointmentItem* item) {
    return !itemFilter_ || itemFilter_(item);
}

void TcxOutlookExchange::ConvertAppointmentItemToEvent(SchedulerEvent* event,
                                                       AppointmentItem* item) {
    // Without a converter, only the built-in fields copied by SetupEventInfo and
    // SetupAppointmentItemInfo are exchanged.
    if (itemToEvent_)
        itemToEvent_(event, item);
}

void TcxOutlookExchange::ConvertEventToAppointmentItem(AppointmentItem* item,
                                                       SchedulerEvent* event) {
    if (eventToItem_)
        eventToItem_(item, event);
}

QStringList TcxOutlookExchange::takeErrors() {
    // Hands over the errors and leaves the list empty for the next run.
    return std::exchange(errors_, {});
}

void TcxOutlookExchange::noteError(const QString& what, const std::exception& e) {
    // An AgendixError supplies its own message. Any other exception gives its what() text, decoded
    // as local 8-bit. Each entry reads "what: message".
    const auto* agendix = dynamic_cast<const AgendixError*>(&e);
    errors_ << QStringLiteral("%1: %2").arg(
        what, agendix != nullptr ? agendix->message() : QString::fromLocal8Bit(e.what()));
}

void TcxOutlookExchange::noteErrors(const QStringList& messages) {
    errors_ << messages;
}

bool TcxOutlookExchange::reportProgress(int done, int total) {
    // A true answer asks the pass to stop. Without a callback, a pass always runs to the end.
    return progress_ && progress_(done, total);
}

void TcxOutlookExchange::UpdateAppointmentItem(AppointmentItem* item, SchedulerEvent* event) {
    // A failed write is noted and the caller goes on with the next event. Only an unavailable
    // calendar propagates.
    try {
        ConvertEventToAppointmentItem(item, event);
        item->Save();
        // Occurrences answer their series' entry ID; their events keep the placeholder.
        if (entryIdField_ < 0 || event->isChainMember())
            return;
        const QString id = item->EntryID();
        // Compared loosely, as the stored value may differ in case only.
        if (id.compare(event->customValue(entryIdField_).toString(), Qt::CaseInsensitive) != 0) {
            event->setCustomValue(entryIdField_, id);
            // Inside an edit bracket, the post is left to the bracket's end, so the event is
            // posted once.
            if (!event->isEditing())
                storage_->postEvent(event);
        }
    } catch (const calendar::CalendarUnavailableError&) {
        throw;  // the calendar cannot be used at all: the run stops
    } catch (const std::exception& e) {
        noteError(QStringLiteral("\"%1\" was not saved in the calendar").arg(event->caption()), e);
    }
}

// The base class only posts. The subclass also stores the entry ID and runs the converter.
void TcxOutlookExchange::UpdateEvent(SchedulerEvent* event, AppointmentItem* item, bool post) {
    Q_UNUSED(item);
    if (post)
        storage_->postEvent(event);
}

void TcxOutlookExchange::ExportEventToOutlook(SchedulerEvent* event) {
    // Only plain events and series are exported. Chain members are written through their series in
    // ExportRecurrenceChain.
    if (event->eventType() != TcxEventType::etNone && event->eventType() != TcxEventType::etPattern)
        return;
    const std::shared_ptr<AppointmentItem> item =
        application_->CreateItem(calendar::olAppointmentItem);
    SetupAppointmentItemInfo(item.get(), event, true);
    if (event->eventType() == TcxEventType::etPattern)
        ExportRecurrenceChain(event, item.get());
    else
        UpdateAppointmentItem(item.get(), event);
}

// The series item is saved with its pattern before any occurrence is looked up. Each member then
// maps back to its original start, and a member with none is skipped. A deleted occurrence is
// deleted from the series, and a changed one that the filter accepts is written over its
// occurrence. A failure on one member is noted and the loop goes on.
void TcxOutlookExchange::ExportRecurrenceChain(SchedulerEvent* event, AppointmentItem* item) {
    if (event->eventType() != TcxEventType::etPattern)
        return;
    RecurrencePattern* pattern = item->GetRecurrencePattern();
    SetAppointmentItemRecurrence(pattern, event);
    UpdateAppointmentItem(item, event);
    for (SchedulerEvent* member : storage_->chainOf(*event)) {
        try {
            const QDateTime original = originalDateOf(*event, *member);
            if (!original.isValid())
                continue;
            const std::shared_ptr<AppointmentItem> occurrence = pattern->GetOccurrence(original);
            if (member->eventType() == TcxEventType::etException) {
                occurrence->Delete();
            } else if (member->eventType() == TcxEventType::etCustom && CanAcceptEvent(member)) {
                SetupAppointmentItemInfo(occurrence.get(), member, true);
                UpdateAppointmentItem(occurrence.get(), member);
            }
        } catch (const calendar::CalendarUnavailableError&) {
            throw;
        } catch (const std::exception& e) {
            noteError(QStringLiteral("An occurrence of \"%1\" was not written to the calendar")
                          .arg(event->caption()),
                      e);
        }
    }
}

// A new series is set up in one bracket that the storage can refuse. Its changed and deleted
// occurrences are read only after that bracket has closed.
void TcxOutlookExchange::ImportAppointmentItemFromOutlook(AppointmentItem* item) {
    SchedulerEvent* event = storage_->createEvent();
    if (item->IsRecurring()) {
        // A pattern the storage refuses drops the new event: no plain event is left behind to
        // be imported again at every run.
        editEvent(event, [&] {
            SetupEventInfo(event, item);
            UpdateEventWithRecurrenceInfo(event, item);
        });
        ImportRecurrenceChain(event, item->GetRecurrencePattern());
        return;
    }
    // One insert with every value.
    editEvent(event, [&] {
        SetupEventInfo(event, item);
        UpdateEvent(event, item, true);
    });
}

void TcxOutlookExchange::UpdateEventWithRecurrenceInfo(SchedulerEvent* event,
                                                       AppointmentItem* item) {
    // UpdateEvent is told not to post. The event is posted explicitly once the bracket has closed.
    editEvent(event, [&] {
        SetupEventRecurrenceInfo(event, item->GetRecurrencePattern());
        UpdateEvent(event, item, false);
    });
    storage_->postEvent(event);
}

// For each calendar exception, the occurrence event at its original date is created through
// occurrenceAt. A date that is not in the series is reported and skipped. A deleted occurrence
// becomes an etException member. A changed one takes the exception item's fields, unless the item
// filter refuses it. Only CalendarError is caught here; any other error leaves the chain import.
void TcxOutlookExchange::ImportRecurrenceChain(SchedulerEvent* event, RecurrencePattern* pattern) {
    for (const calendar::Exception& exception : pattern->Exceptions()) {
        try {
            std::shared_ptr<AppointmentItem> changed;
            if (!exception.Deleted()) {
                changed = exception.AppointmentItem();
                if (!CanAcceptAppointmentItem(changed.get()))
                    continue;
            }
            SchedulerEvent* occurrence = occurrenceAt(event, exception.OriginalDate().date());
            if (occurrence == nullptr) {
                noteErrors({QStringLiteral("\"%1\" has no occurrence on %2 to change.")
                                .arg(event->caption(),
                                     exception.OriginalDate().date().toString(Qt::ISODate))});
                continue;
            }
            if (exception.Deleted()) {
                occurrence->setEventType(TcxEventType::etException);
                PostRecurrenceExeption(occurrence);
                continue;
            }
            editEvent(occurrence, [&] {
                SetupEventInfo(occurrence, changed.get());
                UpdateEvent(occurrence, changed.get(), true);
            });
        } catch (const calendar::CalendarError& e) {
            noteError(QStringLiteral("An occurrence of \"%1\" was not read").arg(event->caption()),
                      e);
        }
    }
}

// For a monthly or yearly series, the all-day flag holds only when the pattern's start and end
// times are both midnight. A monthly item flagged all-day but starting at 09:00 is read as timed.
// Other series, and single items, keep the item's flag.
bool TcxOutlookExchange::GetAllDayEvent(AppointmentItem* item) {
    if (!item->AllDayEvent())
        return false;
    if (!item->IsRecurring())
        return true;
    const calendar::PatternData& p = item->GetRecurrencePattern()->data();
    if (!isMonthOrYearPattern(p.RecurrenceType))
        return true;
    return p.StartTime == QTime(0, 0) && p.EndTime == QTime(0, 0);
}

void TcxOutlookExchange::SetupEventInfo(SchedulerEvent* event, AppointmentItem* item) {
    // Only what differs is set: an event the item matches already is not written again.
    const bool allDay = GetAllDayEvent(item);
    // Busy status is clamped into the four event states: 5 becomes 3, and -1 becomes 0.
    const auto state = scheduler::EventState(std::clamp(item->BusyStatus(), 0, 3));
    const bool sameTimes = event->start() == item->Start() && event->finish() == item->End();
    // Reminder minutes are compared only when the item has a reminder set.
    const bool sameReminder = event->hasReminder() == item->ReminderSet() &&
                              (!item->ReminderSet() || event->reminderMinutesBeforeStart() ==
                                                           item->ReminderMinutesBeforeStart());
    if (event->isAllDay() == allDay && sameTimes && sameReminder &&
        event->caption() == item->Subject() && event->message() == item->Body() &&
        event->state() == state && event->location() == item->Location())
        return;
    // Only the fields that differ are set, so an unchanged field fires no setter.
    editEvent(event, [&] {
        if (event->isAllDay() != allDay)
            event->setAllDay(allDay);
        if (!sameTimes)
            event->setTimes(item->Start(), item->End());
        if (event->caption() != item->Subject())
            event->setCaption(item->Subject());
        if (event->message() != item->Body())
            event->setMessage(item->Body());
        if (event->state() != state)
            event->setState(state);
        if (event->location() != item->Location())
            event->setLocation(item->Location());
        if (event->hasReminder() != item->ReminderSet())
            event->setReminder(item->ReminderSet());
        if (item->ReminderSet() &&
            event->reminderMinutesBeforeStart() != item->ReminderMinutesBeforeStart())
            event->setReminderMinutesBeforeStart(item->ReminderMinutesBeforeStart());
    });
}

void TcxOutlookExchange::SetupAppointmentItemInfo(AppointmentItem* item, SchedulerEvent* event,
                                                  bool copyTimes) {
    // With copyTimes false, the item keeps its own all-day flag and times. Every call shown passes
    // true.
    if (copyTimes) {
        item->setAllDayEvent(event->isAllDay());
        item->setStart(event->start());
        item->setEnd(event->finish());
    }
    item->setSubject(event->caption());
    item->setBody(event->message());
    // Written as the raw state value. This is the reverse of the clamp in SetupEventInfo.
    item->setBusyStatus(int(event->state()));
    item->setLocation(event->location());
    item->setReminderSet(event->hasReminder());
    // Without a reminder, the item's minutes are left as they were.
    if (event->hasReminder())
        item->setReminderMinutesBeforeStart(event->reminderMinutesBeforeStart());
}

void TcxOutlookExchange::SetupEventRecurrenceInfo(SchedulerEvent* event,
                                                  RecurrencePattern* pattern) {
    // The event's current recurrence, or an empty one when it is not valid, goes to
    // recurrenceFromPattern with the pattern and the all-day flag.
    const scheduler::RecurrenceInfo current =
        event->hasValidRecurrence() ? event->recurrenceInfo() : scheduler::RecurrenceInfo{};
    // The type is set to etPattern before the recurrence info is set.
    event->setEventType(TcxEventType::etPattern);
    event->setRecurrenceInfo(recurrenceFromPattern(pattern->data(), event->isAllDay(), current));
}

void TcxOutlookExchange::SetAppointmentItemRecurrence(RecurrencePattern* pattern,
                                                      SchedulerEvent* event) {
    pattern->assign(
        patternFromRecurrence(event->recurrenceInfo(), event->start(), event->finish()));
}

bool TcxOutlookExchange::IsEqualRecurrencePattern(AppointmentItem* item, SchedulerEvent* event) {
    // Two patterns match only when both sides recur and agree on the all-day flag, the start and
    // end times and the pattern itself.
    if (!item->IsRecurring() || !event->hasValidRecurrence())
        return false;
    return GetAllDayEvent(item) == event->isAllDay() &&
           scheduler::sameTime(item->Start(), event->start()) &&
           scheduler::sameTime(item->End(), event->finish()) &&
           equalPattern(item->GetRecurrencePattern()->data(), event->recurrenceInfo(),
                        event->start(), event->finish());
}

QDateTime TcxOutlookExchange::originalDateOf(const SchedulerEvent& pattern,
                                             const SchedulerEvent& member) const {
    const scheduler::OccurrenceCalculator calculator(pattern.recurrenceInfo(), pattern.start(),
                                                     pattern.finish());
    // The member's recurrence index is mapped back through the series to that occurrence's
    // original start. The result is invalid when the index has no occurrence.
    const std::optional<scheduler::Occurrence> o = calculator.occurrence(member.recurrenceIndex());
    return o ? o->originalStart : QDateTime();
}

SchedulerEvent* TcxOutlookExchange::occurrenceAt(SchedulerEvent* pattern, QDate date) {
    const scheduler::OccurrenceCalculator calculator(pattern->recurrenceInfo(), pattern->start(),
                                                     pattern->finish());
    const int index = calculator.indexOf(date);
    // A date outside the series gives no event. Otherwise, the storage creates the occurrence
    // event at that index.
    return index < 0 ? nullptr : storage_->createOccurrence(*pattern, index);
}

// --- entry-ID lists ---

namespace {

template <typename Entries>
void sortEntries(Entries& entries) {
    // The sort is stable, so entries with equal keys keep their reading order, and findEntry
    // returns them in that order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The first entry with the key that is still there.
template <typename Entries>
auto findEntry(Entries& entries, const QString& key) {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const auto& e, const QString& k) { return e.first < k; });
    // Entries already taken are skipped, so duplicate keys are matched one at a time. With two
    // events keyed "A", the first extract returns the first, the second returns the other, and a
    // third returns null.
    while (it != entries.end() && it->first == key && !it->second)
        ++it;
    return it != entries.end() && it->first == key ? it : entries.end();
}

}  // namespace

TcxAppointmentEntryIDList::TcxAppointmentEntryIDList(calendar::MAPIFolder* folder) {
    calendar::Items* items = folder->items();
    const int count = items->Count();
    entries_.reserve(size_t(count));
    // The calendar's items are numbered from 1.
    for (int i = 1; i <= count; ++i) {
        std::shared_ptr<AppointmentItem> item = items->Item(i);
        // Keys are stored uppercase, and the storage pass uppercases its lookups to match.
        QString key = item->EntryID().toUpper();
        entries_.emplace_back(std::move(key), std::move(item));
    }
    sortEntries(entries_);
}

std::shared_ptr<AppointmentItem> TcxAppointmentEntryIDList::extract(const QString& key) {
    // An empty key never matches, so an event without an entry ID is exported rather than paired.
    if (key.isEmpty())
        return nullptr;
    const auto it = findEntry(entries_, key);
    // The slot is nulled, so each entry is returned at most once and is left out of remaining().
    return it == entries_.end() ? nullptr : std::exchange(it->second, nullptr);
}

std::vector<std::shared_ptr<AppointmentItem>> TcxAppointmentEntryIDList::remaining() const {
    std::vector<std::shared_ptr<AppointmentItem>> result;
    // Results come out in key order.
    for (const auto& e : entries_) {
        if (e.second)
            result.push_back(e.second);
    }
    return result;
}

TcxEventEntryIDList::TcxEventEntryIDList(scheduler::SchedulerStorage* storage, int entryIdField) {
    entries_.reserve(size_t(storage->eventCount()));
    for (int i = 0; i < storage->eventCount(); ++i) {
        SchedulerEvent* event = storage->event(i);
        // Every event of occurrence type or later is keyed by the placeholder, whatever it stores.
        // The others use their stored ID, trimmed but not case-folded.
        QString key = int(event->eventType()) >= int(TcxEventType::etOccurrence)
                          ? kOccurrenceEntryID
                          : event->customValue(entryIdField).toString().trimmed();
        entries_.emplace_back(std::move(key), event);
    }
    sortEntries(entries_);
}

SchedulerEvent* TcxEventEntryIDList::extract(const QString& key) {
    if (key.isEmpty())
        return nullptr;
    const auto it = findEntry(entries_, key);
    return it == entries_.end() ? nullptr : std::exchange(it->second, nullptr);
}

void TcxEventEntryIDList::remove(SchedulerEvent* event) {
    // Only chain members are dropped this way, and they all carry the placeholder.
    const QString key = kOccurrenceEntryID;
    // The placeholder range is searched first. If the event is not there, every slot holding it is
    // cleared.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                               [](const auto& e, const QString& k) { return e.first < k; });
    for (; it != entries_.end() && it->first == key; ++it) {
        if (it->second == event) {
            it->second = nullptr;
            return;
        }
    }
    for (auto& e : entries_) {
        if (e.second == event)
            e.second = nullptr;
    }
}

std::vector<SchedulerEvent*> TcxEventEntryIDList::remaining() const {
    std::vector<SchedulerEvent*> result;
    for (const auto& e : entries_) {
        if (e.second != nullptr)
            result.push_back(e.second);
    }
    return result;
}

// --- TcxOutlookSynchronize ---

TcxOutlookSynchronize::TcxOutlookSynchronize(scheduler::SchedulerStorage* storage,
                                             const QString& calendarLocation,
                                             const QString& entryIdFieldName)
    : TcxOutlookExchange(storage, calendarLocation) {
    // The field is found by name. GetIsValid refuses to run a pass when it is not found.
    if (storage != nullptr)
        entryIdField_ = storage->customFieldIndex(entryIdFieldName);
}

bool TcxOutlookSynchronize::GetIsValid() const {
    return TcxOutlookExchange::GetIsValid() && entryIdField_ >= 0;
}

QString TcxOutlookSynchronize::entryIdOf(const SchedulerEvent& event) const {
    return event.customValue(entryIdField_).toString();
}

void TcxOutlookSynchronize::UpdateEvent(SchedulerEvent* event, AppointmentItem* item, bool post) {
    // Occurrence events keep the placeholder. Every other event takes the item's entry ID.
    const QString id = int(event->eventType()) >= int(TcxEventType::etOccurrence)
                           ? kOccurrenceEntryID
                           : item->EntryID();
    // The ID is also written to an event not yet stored, even when the value already matches.
    if (event->customValue(entryIdField_).toString() != id || !event->isStored())
        event->setCustomValue(entryIdField_, id);
    ConvertAppointmentItemToEvent(event, item);
    if (post)
        storage_->postEvent(event);
}

void TcxOutlookSynchronize::PostRecurrenceExeption(SchedulerEvent* event) {
    // Stamped before the post, so the member is keyed as an occurrence in the next event list.
    event->setCustomValue(entryIdField_, kOccurrenceEntryID);
    storage_->postEvent(event);
}

// The storage-side pass, run under one calendar batch.
void TcxOutlookSynchronize::SynchronizeWithStorage(bool deleteUnmatched) {
    if (!GetIsValid())
        return;
    // Refreshed before the list is built, so items the calendar changed since the last read are
    // seen.
    folder_->items()->Refresh();
    TcxAppointmentEntryIDList items(folder_);
    application_->beginBatch();
    // Ends the batch on every exit, including an unavailable calendar. A failure at the end is
    // noted instead of thrown.
    auto endBatch = qScopeGuard([this] {
        // Writes held back by the calendar and refused at the end are reported like the others.
        try {
            noteErrors(application_->endBatch());
        } catch (const std::exception& e) {
            noteError(QStringLiteral("The calendar was not written"), e);
        }
    });
    {
        // The storage update bracket closes before unmatched items are deleted. The batch ends
        // last, at function exit.
        storage_->BeginUpdate();
        const auto endUpdate = qScopeGuard([this] {
            if (storage_)
                storage_->EndUpdate();
        });
        // Events created or deleted during the pass are not visited: take them as they are now.
        std::vector<SchedulerEvent*> events;
        events.reserve(size_t(storage_->eventCount()));
        for (int i = 0; i < storage_->eventCount(); ++i)
            events.push_back(storage_->event(i));
        const int total = int(events.size());
        for (int i = 0; i < total; ++i) {
            SchedulerEvent* event = events[size_t(i)];
            if (CanAcceptEvent(event)) {
                try {
                    const std::shared_ptr<AppointmentItem> item =
                        items.extract(entryIdOf(*event).toUpper());
                    if (item)
                        UpdateExistingAppointmentItem(item.get(), event);
                    else
                        ExportEventToOutlook(event);
                } catch (const calendar::CalendarUnavailableError&) {
                    throw;
                } catch (const calendar::CalendarError& e) {
                    noteError(QStringLiteral("\"%1\" was not written to the calendar")
                                  .arg(event->caption()),
                              e);
                } catch (const scheduler::RecurrenceError& e) {
                    noteError(QStringLiteral("\"%1\" was not written to the calendar")
                                  .arg(event->caption()),
                              e);
                }
            }
            // Progress counts filtered events too: after the third of ten events, 3 of 10 is
            // reported.
            if (reportProgress(i + 1, total))
                break;
        }
    }
    if (deleteUnmatched) {
        // Every item that no event claimed is deleted. A failure is noted per item.
        for (const std::shared_ptr<AppointmentItem>& item : items.remaining()) {
            try {
                item->Delete();
            } catch (const calendar::CalendarUnavailableError&) {
                throw;
            } catch (const std::exception& e) {
                noteError(
                    QStringLiteral("\"%1\" was not deleted from the calendar").arg(item->Subject()),
                    e);
            }
        }
    }
}

// The calendar-side pass. The event list is built before the items are refreshed and read.
void TcxOutlookSynchronize::SynchronizeWithOutlook(bool deleteUnmatched) {
    if (!GetIsValid())
        return;
    TcxEventEntryIDList events(storage_, entryIdField_);
    calendar::Items* items = folder_->items();
    items->Refresh();
    const int count = items->Count();
    for (int c = 1; c <= count; ++c) {
        const std::shared_ptr<AppointmentItem> item = items->Item(c);
        // An item is visited only when it can be imported and the item filter accepts it. Progress
        // still counts every item.
        if (CanImportAppointmentItem(item.get()) && CanAcceptAppointmentItem(item.get())) {
            try {
                // Looked up with the item's ID as it stands, unlike the uppercased lookup of the
                // storage pass.
                if (SchedulerEvent* event = events.extract(item->EntryID()))
                    UpdateExistingEvent(event, item.get(), &events);
                else
                    ImportAppointmentItemFromOutlook(item.get());
            } catch (const calendar::CalendarUnavailableError&) {
                throw;
            } catch (const calendar::CalendarError& e) {
                noteError(
                    QStringLiteral("\"%1\" was not read from the calendar").arg(item->Subject()),
                    e);
            } catch (const scheduler::RecurrenceError& e) {
                noteError(
                    QStringLiteral("\"%1\" was not read from the calendar").arg(item->Subject()),
                    e);
            }
        }
        if (reportProgress(c, count))
            break;
    }
    if (deleteUnmatched) {
        // Every event left unpaired is deleted inside one storage update bracket, after its type
        // is reset to etNone.
        storage_->BeginUpdate();
        const auto endUpdate = qScopeGuard([this] {
            if (storage_)
                storage_->EndUpdate();
        });
        for (SchedulerEvent* event : events.remaining()) {
            event->setEventType(TcxEventType::etNone);
            storage_->deleteEvent(event);
        }
    }
}

void TcxOutlookSynchronize::UpdateExistingAppointmentItem(AppointmentItem* item,
                                                          SchedulerEvent* event) {
    // The item's recurrence is cleared first. It is written again only when the event is a series,
    // so a plain event leaves the item plain.
    if (item->IsRecurring())
        item->ClearRecurrencePattern();
    SetupAppointmentItemInfo(item, event, true);
    if (event->eventType() == TcxEventType::etPattern)
        ExportRecurrenceChain(event, item);
    else
        UpdateAppointmentItem(item, event);
}

void TcxOutlookSynchronize::removeRecurrence(SchedulerEvent* event, TcxEventEntryIDList* events) {
    if (event->eventType() == TcxEventType::etPattern) {
        // Deleted members are also taken out of the event list, so its remaining() no longer
        // returns them.
        for (SchedulerEvent* member : storage_->chainOf(*event)) {
            if (events != nullptr)
                events->remove(member);
            storage_->deleteEvent(member);
        }
    }
    event->clearRecurrenceInfo();
    event->setEventType(TcxEventType::etNone);
}

void TcxOutlookSynchronize::UpdateExistingEvent(SchedulerEvent* event, AppointmentItem* item,
                                                TcxEventEntryIDList* events) {
    // A plain item turns the event plain in one bracket: fields are set, any chain is dropped, and
    // the event is posted with the item's entry ID.
    if (!item->IsRecurring()) {
        editEvent(event, [&] {
            SetupEventInfo(event, item);
            removeRecurrence(event, events);
            UpdateEvent(event, item, true);
        });
        return;
    }
    SetupEventInfo(event, item);
    if (isRecurring(*event)) {
        // A series whose pattern differs loses its whole chain before the new pattern is written.
        // A matching series keeps its members for the chain sync.
        if (!IsEqualRecurrencePattern(item, event)) {
            for (SchedulerEvent* member : storage_->chainOf(*event)) {
                if (events != nullptr)
                    events->remove(member);
                storage_->deleteEvent(member);
            }
        }
        UpdateEventWithRecurrenceInfo(event, item);
        SynchronizeRecurrenceChainWithOutlook(event, item->GetRecurrencePattern(), events);
    } else {
        // A plain event that meets a recurring item becomes a series, and the item's exceptions
        // are imported as new occurrences.
        UpdateEventWithRecurrenceInfo(event, item);
        ImportRecurrenceChain(event, item->GetRecurrencePattern());
    }
}

void TcxOutlookSynchronize::SynchronizeRecurrenceChainWithOutlook(SchedulerEvent* pattern,
                                                                  RecurrencePattern* outlookPattern,
                                                                  TcxEventEntryIDList* events) {
    // Deleted occurrences are written again from the calendar's exceptions.
    for (SchedulerEvent* member : storage_->chainOf(*pattern)) {
        if (member->eventType() != TcxEventType::etException)
            continue;
        if (events != nullptr)
            events->remove(member);
        storage_->deleteEvent(member);
    }
    QList<SchedulerEvent*> chain = storage_->chainOf(*pattern);
    QList<QDate> chainDates;
    // Each remaining member is keyed by the date of its original start, kept parallel to chain.
    for (SchedulerEvent* member : std::as_const(chain))
        chainDates << originalDateOf(*pattern, *member).date();

    for (const calendar::Exception& exception : outlookPattern->Exceptions()) {
        try {
            const QDate d = exception.OriginalDate().date();
            SchedulerEvent* found = nullptr;
            // A member matched to an exception is taken out of both lists, so a second exception
            // on the same date cannot claim it again.
            const qsizetype at = chainDates.indexOf(d);
            if (at >= 0) {
                found = chain.takeAt(at);
                chainDates.removeAt(at);
                if (events != nullptr)
                    events->remove(found);
            }
            if (!exception.Deleted()) {
                const std::shared_ptr<AppointmentItem> changed = exception.AppointmentItem();
                if (!CanAcceptAppointmentItem(changed.get()))
                    continue;
                // A changed exception with no member gets a new occurrence event at that date.
                SchedulerEvent* target = found != nullptr ? found : occurrenceAt(pattern, d);
                if (target == nullptr) {
                    noteErrors({QStringLiteral("\"%1\" has no occurrence on %2 to change.")
                                    .arg(pattern->caption(), d.toString(Qt::ISODate))});
                    continue;
                }
                // The member keeps the placeholder ID, and the converter runs within the same
                // bracket.
                editEvent(target, [&] {
                    SetupEventInfo(target, changed.get());
                    target->setCustomValue(entryIdField_, kOccurrenceEntryID);
                    ConvertAppointmentItemToEvent(target, changed.get());
                });
                storage_->postEvent(target);
            } else {
                SchedulerEvent* target = found != nullptr ? found : occurrenceAt(pattern, d);
                if (target == nullptr)
                    continue;
                // A deleted exception whose date is outside the series is passed over without a
                // message. Otherwise the member is turned into an etException member.
                target->BeginEditing();
                target->setEventType(TcxEventType::etException);
                target->setCustomValue(entryIdField_, kOccurrenceEntryID);
                target->EndEditing();
            }
        } catch (const calendar::CalendarError& e) {
            noteError(
                QStringLiteral("An occurrence of \"%1\" was not read").arg(pattern->caption()), e);
        }
    }
    // Changed occurrences the calendar no longer has.
    for (SchedulerEvent* member : std::as_const(chain)) {
        if (events != nullptr)
            events->remove(member);
        member->setEventType(TcxEventType::etNone);
        storage_->deleteEvent(member);
    }
}

}  // namespace exchange
