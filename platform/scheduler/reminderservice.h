#pragma once

#include "schedulerevent.h"

#include "platform/db/hook.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QVariant>

#include <functional>

namespace scheduler {

class SchedulerStorage;

// One due reminder: of an ordinary event, of a changed occurrence, or of one occurrence of a
// series (then `eventId` is the pattern's and `recurrenceIndex` the occurrence's).
struct Reminder {
    QUuid eventId;
    int recurrenceIndex = -1;
    bool ofSeries = false;
    qint64 startWall = kNoWallTime;
    qint64 finishWall = kNoWallTime;
    qint64 reminderWall = kNoWallTime;  // when it fell due
    QString caption;
    QVariant resourceId;

    QDateTime start() const;
    QDateTime finish() const;
    QDateTime reminderTime() const;
    bool operator==(const Reminder& other) const {
        return eventId == other.eventId && recurrenceIndex == other.recurrenceIndex &&
               ofSeries == other.ofSeries && reminderWall == other.reminderWall;
    }
};

// Finds the due reminders of the storage's loaded events, raises one alert per reminder as it
// falls due, and dismisses or snoozes reminders by writing the events back through the storage.
//
// An event reminds when its options hold the reminder bit: at its reminder date, or, without
// one, the given minutes before its start. A series reminds once per occurrence: its pattern's
// reminder date is the reminder time of the first occurrence not yet dismissed, and every later
// occurrence falls due the same minutes before its own start. Changed occurrences remind on
// their own.
class ReminderService : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    // A series whose reminders were never dismissed reports at most this many, the latest ones.
    static constexpr int kMaxRemindersPerSeries = 50;

    explicit ReminderService(SchedulerStorage* storage, QObject* parent = nullptr);

    // The time source; the local clock unless set (tests set a fixed one).
    void setClock(Clock clock);
    QDateTime now() const;

    // Checks every `msecs` while started (60000 unless set).
    void setCheckInterval(int msecs);
    // Checks at once (from the event loop) and then every interval, and again whenever the
    // storage's events change.
    void start();
    void stop();
    bool isActive() const { return timer_.isActive(); }
    // Forgets every alert and active reminder, so that the next check alerts each due reminder
    // anew (for another user, say).
    void reset();

    // The reminders due at now(), ordered by reminder time.
    QList<Reminder> dueReminders() const;

    // Raises `alertReminder` for each due reminder not alerted yet. Those a handler did not mark
    // handled are the active reminders, what a reminders window shows.
    void checkReminders();
    const QList<Reminder>& activeReminders() const { return active_; }

    // Switches the reminder off (an event) or moves the series' reminder past the occurrence;
    // written through the storage. An occurrence dismissed while an earlier one of its series
    // is still due is stored as a changed occurrence without a reminder instead.
    void dismiss(const Reminder& reminder);
    void dismissAll();
    // Makes the reminder fall due again at `until`. Snoozing one occurrence of a series stores
    // that occurrence as a changed occurrence carrying its own reminder date, so the rest of the
    // series keeps reminding as before.
    void snooze(const Reminder& reminder, const QDateTime& until);
    void snooze(const Reminder& reminder, qint64 msecs);

    // Asks for the reminder's event to be opened (the reminders window's "open" command).
    void openEvent(const Reminder& reminder);

    // Raised once per reminder as it falls due; setting the flag to true suppresses it.
    db::Hook<const Reminder&, bool&> alertReminder;

Q_SIGNALS:
    void activeRemindersChanged();
    // `reminder` tells which occurrence of a series is meant when `event` is its pattern.
    void openEventRequested(scheduler::SchedulerEvent* event, const scheduler::Reminder& reminder);

private:
    SchedulerEvent* eventOf(const Reminder& reminder) const;
    qint64 nowWall() const;
    void afterChange(const Reminder& reminder);
    // Stores one occurrence of a series as a changed occurrence with its own reminder.
    void storeOccurrence(const SchedulerEvent& pattern, const Reminder& reminder,
                         EventOptions options, qint64 reminderDate);
    // A check from the event loop, never inside the storage's reload; once however often asked.
    void queueCheck();

    QPointer<SchedulerStorage> storage_;
    Clock clock_;
    QTimer timer_;
    QList<Reminder> active_;
    QList<Reminder> alerted_;  // alerted or handled, so each alert is raised once
    bool checkQueued_ = false;
};

}  // namespace scheduler
