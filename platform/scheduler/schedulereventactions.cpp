/*
 * Carries out user actions on a displayed occurrence: changing it through a callback, moving or
 * copying it to new times and a resource, opening the editor, creating a new event, and deleting.
 * target() turns an occurrence of a series into the event row to work on, after asking whether to
 * act on this occurrence or the whole series when a verb is given. Each action first refuses
 * events of read-only resources. Changes run inside an edit bracket on that row, and any step that
 * may ask a question or show a form runs inside holdingEvents(), so the storage's event objects
 * stay valid until it ends.
 */
#include "schedulereventactions.h"

#include "eventeditorform.h"
#include "recurrenceinfo.h"
#include "schedulertime.h"

#include "platform/ui/promptservice.h"

#include <type_traits>

namespace scheduler {

namespace {

// Only computed (etOccurrence) and changed (etCustom) occurrences lead to the occurrence-or-series
// choice; every other type is acted on directly.
bool isSeriesMember(const SchedulerEventOccurrence& o) {
    return o.type == TcxEventType::etOccurrence || o.type == TcxEventType::etCustom;
}

// A question or an editor runs an event loop, which may let a queued reload through: the
// storage keeps its events until the action ends, and reloads then.
template <typename F>
auto holdingEvents(SchedulerStorage& storage, F&& action) {
    // EndUpdate() runs on both the normal and the throwing path. A failure of EndUpdate() while
    // unwinding is swallowed so the action's own exception reaches the caller. The return type
    // follows the action's.
    storage.BeginUpdate();
    try {
        if constexpr (std::is_void_v<decltype(action())>) {
            action();
            storage.EndUpdate();
        } else {
            auto result = action();
            storage.EndUpdate();
            return result;
        }
    } catch (...) {
        try {
            storage.EndUpdate();
        } catch (...) {
        }
        throw;
    }
}

// How long before the occurrence's start its reminder comes: a computed occurrence of a series
// reminds by the series' minutes, since the pattern's reminder date stands for the series.
qint64 reminderLead(const SchedulerEventOccurrence& o) {
    // A computed occurrence with 15 minutes gives 900000 ms. Any other event with a reminder date
    // uses its own lead: start 10:00 and reminder 9:30 give 30 minutes.
    const SchedulerEvent& e = *o.event;
    const qint64 minutes = qint64(e.reminderMinutesBeforeStart()) * kMsecsPerMinute;
    if (o.type == TcxEventType::etOccurrence || e.reminderDateWall() == kNoWallTime)
        return minutes;
    return e.startWall() - e.reminderDateWall();
}

}  // namespace

// Yes maps to the occurrence and No to the series; any other result, such as closing the prompt,
// is Cancel.
SeriesChoice askOccurrenceOrSeries(const QString& caption, const QString& verb) {
    ui::Prompt prompt;
    prompt.text = QStringLiteral(
                      "\"%1\" is a recurring event. Do you want to %2 only this occurrence or "
                      "the whole series?")
                      .arg(caption, verb);
    prompt.icon = ui::PromptIcon::Confirmation;
    prompt.buttons = ui::PromptButton::Yes | ui::PromptButton::No | ui::PromptButton::Cancel;
    prompt.buttonTexts = {{ui::PromptButton::Yes, QStringLiteral("This occurrence")},
                          {ui::PromptButton::No, QStringLiteral("The whole series")},
                          {ui::PromptButton::Cancel, QStringLiteral("Cancel")}};
    prompt.defaultButton = ui::PromptButton::Yes;
    switch (ui::PromptService::show(prompt)) {
        case ui::PromptButton::Yes:
            return SeriesChoice::Occurrence;
        case ui::PromptButton::No:
            return SeriesChoice::Series;
        default:
            return SeriesChoice::Cancel;
    }
}

// A null or invalid resource, or one the storage does not know, counts as writable.
bool SchedulerEventActions::isReadOnly(const QVariant& resourceId) const {
    if (!storage_ || !resourceId.isValid() || resourceId.isNull())
        return false;
    const int i = storage_->resourceIndexOf(resourceId);
    return i >= 0 && storage_->resource(i).readOnly;
}

// With an empty verb no question is asked and forceSeries decides. "Only this" for a computed
// occurrence creates a stored chain member at its index; "whole series" for a changed occurrence
// looks up its pattern, which is null when the pattern is not loaded. Other cases return the shown
// event, and nullptr also means the user cancelled.
SchedulerEvent* SchedulerEventActions::target(const SchedulerEventOccurrence& occurrence,
                                              const QString& verb, bool forceSeries, bool* series) {
    *series = false;
    if (!isSeriesMember(occurrence))
        return occurrence.event;
    bool wholeSeries = forceSeries;
    if (!verb.isEmpty()) {
        const SeriesChoice choice = askOccurrenceOrSeries(occurrence.event->caption(), verb);
        if (choice == SeriesChoice::Cancel)
            return nullptr;
        wholeSeries = choice == SeriesChoice::Series;
    }
    *series = wholeSeries;
    if (wholeSeries && occurrence.type == TcxEventType::etCustom)
        return storage_->findEvent(occurrence.event->parentId());
    if (!wholeSeries && occurrence.type == TcxEventType::etOccurrence)
        return storage_->createOccurrence(*occurrence.event, occurrence.recurrenceIndex);
    return occurrence.event;
}

// False means nothing changed: no storage or event, a read-only resource, a cancelled question, or
// no pattern found. If the callback throws, the bracket is cancelled before the exception leaves
// holdingEvents(). EndEditing()'s result is not passed on.
bool SchedulerEventActions::change(
    const SchedulerEventOccurrence& occurrence,
    const std::function<void(SchedulerEvent&, bool series)>& change) {
    if (!storage_ || occurrence.event == nullptr)
        return false;
    if (isReadOnly(occurrence.event->resourceId()))
        return false;
    return holdingEvents(*storage_, [&] {
        bool series = false;
        SchedulerEvent* event = target(occurrence, QStringLiteral("change"), false, &series);
        if (event == nullptr)
            return false;
        event->BeginEditing();
        try {
            change(*event, series);
        } catch (...) {
            event->CancelEditing();
            throw;
        }
        event->EndEditing();
        return true;
    });
}

// A copy is always a new, independent event, so no question is asked.
void SchedulerEventActions::setTimes(const SchedulerEventOccurrence& occurrence, qint64 start,
                                     qint64 finish, const QVariant& resource, bool copy) {
    if (!storage_)
        return;
    const SchedulerEvent& source = *occurrence.event;
    if (isReadOnly(source.resourceId()) || isReadOnly(resource))
        return;
    if (copy) {
        SchedulerEvent* e = storage_->createEvent();
        e->BeginEditing();
        e->copyValuesFrom(source);
        if (resource.isValid())
            e->setResourceId(resource);
        // The new event has no start yet, so setStartWall() moves no reminder. The reminder date
        // is set afterwards from the final start: a start of 14:00 with a 30-minute lead gives
        // 13:30.
        e->setStartWall(start);
        e->setFinishWall(finish);
        // The copy reminds as long before its start as what it was copied from.
        e->setReminder(source.hasReminder());
        e->setReminderMinutesBeforeStart(source.reminderMinutesBeforeStart());
        if (source.hasReminder())
            e->setReminderDateWall(start - reminderLead(occurrence));
        e->EndEditing();
        return;
    }
    // The deltas are measured from the occurrence's shown times, so the same shift applies to the
    // pattern when the whole series moves.
    const qint64 startDelta = start - occurrence.startWall;
    const qint64 finishDelta = finish - occurrence.finishWall;
    change(occurrence, [&](SchedulerEvent& e, bool series) {
        if (series) {
            // The whole series moves by what the occurrence moved.
            const qint64 s = e.startWall() + startDelta;
            const qint64 f = e.finishWall() + finishDelta;
            // The rule's start is moved together with the number of calendar days the start
            // crossed, taken from whole-day wall milliseconds; a finish that would fall before the
            // new start is raised to it.
            if (e.hasValidRecurrence() && startDelta != 0) {
                RecurrenceInfo info = e.recurrenceInfo();
                info.moveStart(localDateTimeFromWall(s),
                               (s / kMsecsPerDay) - (e.startWall() / kMsecsPerDay));
                e.setRecurrenceInfo(info);
            }
            e.setStartWall(s);
            e.setFinishWall(std::max(f, s));
        } else {
            e.setStartWall(start);
            e.setFinishWall(finish);
        }
        if (resource.isValid())
            e.setResourceId(resource);
    });
}

// The bracket opens before the form exists, so a failing factory or form still leaves a bracket to
// cancel. A null form from the custom factory means no editor: the bracket is cancelled and false
// returned. The result is true when the form saved or deleted the event.
bool SchedulerEventActions::runEditor(SchedulerEvent* event, bool readOnly, bool isNew,
                                      bool recurring, QWidget* parent) {
    const EventEditorRequest request{event, storage_, readOnly, isNew, recurring, parent};
    // The edit bracket is the editor's working copy: the form posts it, or it is dropped here.
    event->BeginEditing();
    std::unique_ptr<EventEditorForm> form;
    try {
        form = cxEventEditorClass ? cxEventEditorClass(request)
                                  : std::make_unique<EventEditorForm>(request);
        if (form) {
            form->initialize();
            form->SetReadOnly(readOnly);
            form->ShowModal();
        }
    } catch (...) {
        // A deleted event is gone; a failed post has closed the bracket itself.
        if ((!form || !form->isDeleted()) && event->isEditing())
            event->CancelEditing();
        throw;
    }
    if (!form) {
        event->CancelEditing();
        return false;
    }
    const bool saved = form->isSaved();
    const bool deleted = form->isDeleted();
    // The form is destroyed before the bracket check, since its closing may post or close the
    // bracket itself.
    form.reset();
    // The working copy of an editor closed without saving, or opened again after a failed save.
    if (!deleted && event->isEditing())
        event->CancelEditing();
    return saved || deleted;
}

// readOnly applies only when checkReadOnly is set. Forced pattern editing and read-only events
// both skip the question; then forcePatternEditing alone picks the series. isNew comes from
// isStored(), so a chain member created by target() opens as new.
bool SchedulerEventActions::edit(const SchedulerEventOccurrence& occurrence, bool checkReadOnly,
                                 bool forcePatternEditing, QWidget* parent) {
    if (!storage_ || occurrence.event == nullptr)
        return false;
    const bool readOnly = checkReadOnly && isReadOnly(occurrence.event->resourceId());
    // A read-only occurrence opens as itself without a question.
    const bool ask = !forcePatternEditing && !readOnly;
    return holdingEvents(*storage_, [&] {
        bool series = false;
        SchedulerEvent* event = target(occurrence, ask ? QStringLiteral("open") : QString(),
                                       forcePatternEditing, &series);
        if (event == nullptr)
            return false;
        return runEditor(event, readOnly, !event->isStored(), false, parent);
    });
}

// The setters run before any bracket, but the event is not yet stored, so changed() posts nothing
// and the values reach the editor as its starting state.
bool SchedulerEventActions::create(qint64 start, qint64 finish, const QVariant& resource,
                                   bool allDay, bool recurring, QWidget* parent) {
    if (!storage_ || isReadOnly(resource))
        return false;
    SchedulerEvent* e = storage_->createEvent();
    e->setStartWall(start);
    e->setFinishWall(finish);
    e->setAllDay(allDay);
    e->setState(EventState::Busy);
    if (resource.isValid())
        e->setResourceId(resource);
    // A new series gets its rule from the recurrence dialog the editor opens first.
    return runEditor(e, false, true, recurring, parent);
}

// A plain event is deleted without a question; only a series member asks, inside holdingEvents()
// because the prompt runs an event loop.
void SchedulerEventActions::remove(const SchedulerEventOccurrence& occurrence) {
    if (!storage_ || occurrence.event == nullptr)
        return;
    if (!isSeriesMember(occurrence)) {
        storage_->deleteEvent(occurrence.event);
        return;
    }
    holdingEvents(*storage_, [&] {
        removeAs(occurrence,
                 askOccurrenceOrSeries(occurrence.event->caption(), QStringLiteral("delete")));
    });
}

// The choice is given by the caller, so deletion can run without a prompt.
void SchedulerEventActions::removeAs(const SchedulerEventOccurrence& occurrence,
                                     SeriesChoice choice) {
    if (!storage_ || occurrence.event == nullptr || choice == SeriesChoice::Cancel)
        return;
    if (!isSeriesMember(occurrence)) {
        storage_->deleteEvent(occurrence.event);
        return;
    }
    SchedulerEvent* pattern = occurrence.type == TcxEventType::etCustom
                                  ? storage_->findEvent(occurrence.event->parentId())
                                  : occurrence.event;
    if (pattern == nullptr) {
        // A changed occurrence whose series is not loaded: it alone goes.
        occurrence.event->setEventType(TcxEventType::etException);
        return;
    }
    // Deleting the pattern takes the whole series; otherwise only the occurrence at its recurrence
    // index is removed from the pattern.
    if (choice == SeriesChoice::Series)
        storage_->deleteEvent(pattern);
    else
        storage_->deleteOccurrence(pattern, occurrence.recurrenceIndex);
}

}  // namespace scheduler
