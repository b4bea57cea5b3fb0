/*
 * Finds which reminders of the events held in SchedulerStorage have come due and tracks which ones
 * the user still sees. dueReminders() scans each event: plain and custom events remind once, at
 * their reminder date or at start minus the lead time, while patterns are expanded by
 * OccurrenceCalculator over a bounded window, with their changed occurrences (the chain) reminding
 * through their own rows. checkReminders() runs on the timer and on queued checks after storage
 * changes; it alerts each new due reminder once and keeps the unhandled ones in active_. dismiss
 * and snooze write back to the event, or store a changed occurrence for one occurrence of a
 * series, and then drop the reminder from both lists.
 */
#include "reminderservice.h"

#include "occurrencecalculator.h"
#include "schedulerstorage.h"

#include "platform/ui/errorreport.h"

#include <QHash>

#include <algorithm>

namespace scheduler {

namespace {

// A series' reminders older than this are not reported: an old series left switched on would
// otherwise bring years of them.
constexpr qint64 kSeriesLookBack = 366 * kMsecsPerDay;

// kNoWallTime becomes a null QDateTime, so callers can tell that no time is set.
QDateTime fromWall(qint64 wall) {
    return wall == kNoWallTime ? QDateTime() : localDateTimeFromWall(wall);
}

}  // namespace

QDateTime Reminder::start() const {
    return fromWall(startWall);
}

QDateTime Reminder::finish() const {
    return fromWall(finishWall);
}

QDateTime Reminder::reminderTime() const {
    return fromWall(reminderWall);
}

ReminderService::ReminderService(SchedulerStorage* storage, QObject* parent)
    : QObject(parent), storage_(storage) {
    // A check once a minute unless setCheckInterval sets another interval.
    timer_.setInterval(60000);
    connect(&timer_, &QTimer::timeout, this,
            [this] { ui::reportErrors([this] { checkReminders(); }); });
    if (storage_)
        connect(storage_, &SchedulerStorage::eventsChanged, this, [this] {
            if (timer_.isActive())
                queueCheck();
        });
}

void ReminderService::setClock(Clock clock) {
    clock_ = std::move(clock);
}

QDateTime ReminderService::now() const {
    // A clock set through setClock replaces the system time in every due computation.
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

qint64 ReminderService::nowWall() const {
    return wallMsecs(now());
}

void ReminderService::setCheckInterval(int msecs) {
    timer_.setInterval(msecs);
}

void ReminderService::start() {
    timer_.start();
    // The first check is queued at once instead of waiting a whole interval.
    queueCheck();
}

void ReminderService::stop() {
    timer_.stop();
}

void ReminderService::reset() {
    // With the alerted list cleared, every reminder still due alerts again at the next check.
    alerted_.clear();
    if (!active_.isEmpty()) {
        active_.clear();
        Q_EMIT activeRemindersChanged();
    }
}

void ReminderService::queueCheck() {
    // Coalesces requests, so many changes within one pass of the event loop cause a single check.
    if (checkQueued_)
        return;
    checkQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before the check so a change made during it queues another; the
            // timer is tested again because stop() may run before the queued call.
            checkQueued_ = false;
            if (timer_.isActive())
                ui::reportErrors([this] { checkReminders(); });
        },
        Qt::QueuedConnection);
}

QList<Reminder> ReminderService::dueReminders() const {
    QList<Reminder> due;
    if (!storage_)
        return due;
    const qint64 now = nowWall();
    const SchedulerStorage& storage = *storage_;

    // Changed occurrences are grouped by their pattern once, so each pattern's calculator gets its
    // chain without rescanning storage.
    QHash<QUuid, std::vector<ChainEntry>> chains;
    for (int i = 0; i < storage.eventCount(); ++i) {
        const SchedulerEvent& e = *storage.event(i);
        if (e.isChainMember() && !e.parentId().isNull())
            chains[e.parentId()].push_back(
                {e.eventType(), e.recurrenceIndex(), e.start(), e.finish()});
    }

    for (int i = 0; i < storage.eventCount(); ++i) {
        const SchedulerEvent& e = *storage.event(i);
        if (!e.hasReminder() || e.startWall() == kNoWallTime)
            continue;
        const qint64 before = qint64(e.reminderMinutesBeforeStart()) * kMsecsPerMinute;
        Reminder r;
        r.eventId = e.id();
        r.caption = e.caption();
        r.resourceId = e.resourceId();
        switch (e.eventType()) {
            case TcxEventType::etNone:
            case TcxEventType::etCustom: {
                // An explicit reminder date, as set by snooze or by dismissing a series
                // occurrence, wins over start minus lead time; the reminder is due once that time
                // is not after now.
                r.reminderWall = e.reminderDateWall() != kNoWallTime ? e.reminderDateWall()
                                                                     : e.startWall() - before;
                if (r.reminderWall > now)
                    break;
                // Only a changed occurrence keeps its index; a plain event has -1.
                r.recurrenceIndex =
                    e.eventType() == TcxEventType::etCustom ? e.recurrenceIndex() : -1;
                r.startWall = e.startWall();
                r.finishWall = e.finishWall();
                due << r;
                break;
            }
            case TcxEventType::etPattern: {
                if (!e.hasValidRecurrence())
                    break;
                // For a pattern the reminder date marks the earliest reminder still owed, so
                // occurrences reminding before it are skipped; the year of look-back caps how far
                // back this goes.
                const qint64 base =
                    std::max(e.reminderDateWall() != kNoWallTime ? e.reminderDateWall()
                                                                 : e.startWall() - before,
                             now - kSeriesLookBack);
                if (base > now)
                    break;
                QList<Reminder> series;
                try {
                    const std::vector<ChainEntry> chain = chains.value(e.id());
                    const OccurrenceCalculator calculator(e.recurrenceInfo(), e.start(), e.finish(),
                                                          chain);
                    // The range is in start times because reminders fall `before` earlier. With a
                    // 15-minute lead and now at 9:00, an occurrence starting 9:10 reminds at 8:55
                    // and is due.
                    calculator.forEachOccurrence(
                        localDateTimeFromWall(base + before),
                        localDateTimeFromWall(now + before + kMsecsPerMinute),
                        [&](const Occurrence& o) {
                            // A changed occurrence reminds through its own row.
                            if (o.type != TcxEventType::etOccurrence)
                                return true;
                            const qint64 start = wallMsecs(o.start);
                            const qint64 at = start - before;
                            // The reminder time is filtered exactly here, because the calculator's
                            // range bounds starts, not reminder times.
                            if (at < base || at > now)
                                return true;
                            Reminder s = r;
                            s.ofSeries = true;
                            s.recurrenceIndex = o.index;
                            s.startWall = start;
                            s.finishWall = wallMsecs(o.finish);
                            s.reminderWall = at;
                            series << s;
                            return true;
                        });
                } catch (const RecurrenceError&) {
                    break;  // the pattern describes no series
                }
                // Keeps only the last kMaxRemindersPerSeries in the order forEachOccurrence
                // produced them.
                if (series.size() > kMaxRemindersPerSeries)
                    series = series.mid(series.size() - kMaxRemindersPerSeries);
                due << series;
                break;
            }
            default:
                break;
        }
    }
    // A stable sort leaves equal times in storage order.
    std::stable_sort(due.begin(), due.end(), [](const Reminder& a, const Reminder& b) {
        return a.reminderWall < b.reminderWall;
    });
    return due;
}

void ReminderService::checkReminders() {
    const QList<Reminder> due = dueReminders();
    QList<Reminder> active;
    for (const Reminder& r : due) {
        // A reminder alerts once; if the handler marks it handled it never becomes active. A known
        // reminder stays active only if it was active already, so a handled one does not come
        // back.
        const bool known = alerted_.contains(r);
        if (!known) {
            alerted_ << r;
            bool handled = false;
            alertReminder(r, handled);
            if (handled)
                continue;
            active << r;
        } else if (active_.contains(r)) {
            active << r;
        }
    }
    // Forget reminders that are no longer due, so a list of old alerts does not grow.
    alerted_.removeIf([&due](const Reminder& r) { return !due.contains(r); });
    // Compared in order, so the signal fires only when the list really changes.
    if (active != active_) {
        active_ = active;
        Q_EMIT activeRemindersChanged();
    }
}

SchedulerEvent* ReminderService::eventOf(const Reminder& reminder) const {
    SchedulerEvent* event = storage_ ? storage_->findEvent(reminder.eventId) : nullptr;
    if (event == nullptr)
        throw AgendixError(QStringLiteral("The event of the reminder '%1' is no longer loaded.")
                               .arg(reminder.caption));
    return event;
}

void ReminderService::dismiss(const Reminder& reminder) {
    SchedulerEvent* event = eventOf(reminder);
    if (!reminder.ofSeries) {
        event->setReminder(false);
        afterChange(reminder);
        return;
    }
    // Whether an earlier occurrence of the same series is still due decides how this one is
    // dropped.
    const QList<Reminder> due = dueReminders();
    const bool earlierDue = std::any_of(due.cbegin(), due.cend(), [&reminder](const Reminder& r) {
        return r.ofSeries && r.eventId == reminder.eventId &&
               r.reminderWall < reminder.reminderWall;
    });
    if (earlierDue) {
        // The series' one reminder date cannot skip this occurrence alone: it becomes a changed
        // occurrence without a reminder.
        EventOptions options = event->options();
        options.setFlag(EventOption::Reminder, false);
        storeOccurrence(*event, reminder, options, kNoWallTime);
    } else {
        // Move the series' reminder to the next occurrence; a series that has ended stops.
        const qint64 before = qint64(event->reminderMinutesBeforeStart()) * kMsecsPerMinute;
        const OccurrenceCalculator calculator(event->recurrenceInfo(), event->start(),
                                              event->finish(), {});
        // The reminder date moves to the next occurrence's original start minus the lead time, but
        // never backwards. Dismissing index 3 when index 4 starts at 10:00 with a 15-minute lead
        // sets 9:45.
        const std::optional<Occurrence> next = calculator.occurrence(reminder.recurrenceIndex + 1);
        if (next)
            event->setReminderDateWall(
                std::max(wallMsecs(next->originalStart) - before, event->reminderDateWall()));
        else
            event->setReminder(false);
    }
    afterChange(reminder);
}

void ReminderService::dismissAll() {
    // Earliest first: each dismissed occurrence of a series then moves its reminder date on.
    const QList<Reminder> reminders = active_;
    for (const Reminder& r : reminders) {
        // Reminders whose event is no longer loaded are skipped, so eventOf does not throw partway
        // through.
        if (storage_ && storage_->findEvent(r.eventId) != nullptr)
            dismiss(r);
    }
}

void ReminderService::snooze(const Reminder& reminder, qint64 msecs) {
    // A relative snooze counts from the service's clock, not the system clock.
    snooze(reminder, localDateTimeFromWall(nowWall() + msecs));
}

void ReminderService::snooze(const Reminder& reminder, const QDateTime& until) {
    SchedulerEvent* event = eventOf(reminder);
    if (!reminder.ofSeries)
        event->setReminderDate(until);
    else
        storeOccurrence(*event, reminder, event->options(), wallMsecs(until));
    afterChange(reminder);
}

void ReminderService::storeOccurrence(const SchedulerEvent& pattern, const Reminder& reminder,
                                      EventOptions options, qint64 reminderDate) {
    SchedulerEvent* occurrence = storage_->createOccurrence(pattern, reminder.recurrenceIndex);
    occurrence->setOptions(options);
    occurrence->setReminderDateWall(reminderDate);
    storage_->postEvent(occurrence);
}

void ReminderService::afterChange(const Reminder& reminder) {
    // Removing it from alerted_ too means that if it is still due at the next check, as after a
    // snooze into the past, it alerts again.
    alerted_.removeAll(reminder);
    if (active_.removeAll(reminder) > 0)
        Q_EMIT activeRemindersChanged();
}

void ReminderService::openEvent(const Reminder& reminder) {
    Q_EMIT openEventRequested(eventOf(reminder), reminder);
}

}  // namespace scheduler
