// Due reminders, alerts, dismissing and snoozing over a storage bound to real datasets.
#include "fixedzone.h"
#include "storagefixture.h"

#include "platform/scheduler/recurrenceinfo.h"
#include "platform/scheduler/reminderservice.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/promptservice.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using db::Provider;
using scheduler::Reminder;
using scheduler::ReminderService;
using scheduler::SchedulerStorage;
using schedulertest::at;

namespace {

// With only the 2 bit set, as in the "Silent" row and the deleted occurrence below, an event is
// stored without a reminder and never shows up as due. The dismiss tests expect Options to drop
// back to 2.
constexpr int kReminderOn = 2 | 4;  // enabled, reminder

// Builds one event row for insertEvent: a plain event (EventType 0) that lasts 30 minutes (1800
// seconds) and is on resource 1 unless another is given. It reminds the given number of minutes
// before its start.
QVariantMap eventRow(const QString& caption, const QDateTime& start, int minutes, int options,
                     int resource = 1) {
    return {{QStringLiteral("Caption"), caption},
            {QStringLiteral("EventType"), 0},
            {QStringLiteral("Start"), start},
            {QStringLiteral("Finish"), start.addSecs(1800)},
            {QStringLiteral("ResourceID"), resource},
            {QStringLiteral("Options"), options},
            {QStringLiteral("ReminderMinutesBeforeStart"), minutes}};
}

// "caption#index" for each reminder, in order.
QStringList names(const QList<Reminder>& reminders) {
    QStringList list;
    // Reminders of single events carry index -1, and series occurrences carry their zero-based
    // position, so the data rows below read "Call#-1" and "Stand-up#2".
    for (const Reminder& r : reminders)
        list << QStringLiteral("%1#%2").arg(r.caption).arg(r.recurrenceIndex);
    return list;
}

}  // namespace

// Each test builds its own database through setUp, and cleanup tears it down, so no stored change,
// post count or active reminder carries over from one test into the next.
class TestReminderService : public QObject {
    Q_OBJECT

    std::unique_ptr<schedulertest::StorageDatabase> db;
    // Reads events from db's events dataset, so it has to be destroyed before db.
    std::unique_ptr<SchedulerStorage> storage;
    // Built over storage and asked about reminders; its clock returns the member now.
    std::unique_ptr<ReminderService> service;
    // The time the service sees. Tests move it between calls instead of waiting.
    QDateTime now;
    // Id of the series pattern row. It is used to read back the stored ReminderDate and Options
    // and to set the deleted occurrence's parent.
    QUuid series;

    // Shared by the data functions of tests that vary only by storage backend: one row per
    // backend, in a provider column.
    void backends() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }

    // Events of 3 March 2025 and a daily series of five from Monday 3 March, 09:00, reminding
    // 30 minutes before each occurrence; its second occurrence is deleted.
    void setUp(Provider p) {
        db = std::make_unique<schedulertest::StorageDatabase>(p);
        // 10:00 minus 15 minutes: due from 09:45.
        db->insertEvent(eventRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), 15, kReminderOn));
        QVariantMap fixed = eventRow(QStringLiteral("Call"), at(2025, 3, 3, 12), 15, kReminderOn);
        // The stored ReminderDate wins over start minus minutes: Call at 12:00 is due at 09:00,
        // not at 11:45.
        fixed.insert(QStringLiteral("ReminderDate"), at(2025, 3, 3, 9));
        db->insertEvent(fixed);
        // Enabled but without the reminder bit, so it is never due at any time.
        db->insertEvent(eventRow(QStringLiteral("Silent"), at(2025, 3, 3, 10), 15, 2));
        // Due at 10:45. Resource 2 is what the alert handler in alertsOncePerReminder suppresses.
        db->insertEvent(eventRow(QStringLiteral("Later"), at(2025, 3, 3, 11), 15, kReminderOn, 2));

        scheduler::RecurrenceInfo info;
        info.recurrence = scheduler::TcxRecurrence::cxreDaily;
        info.dayType = scheduler::TcxDayType::cxdtDay;
        // Five daily occurrences, 3 to 7 March at 09:00, with indexes 0 to 4.
        info.count = 5;
        info.start = at(2025, 3, 3, 9);
        QVariantMap pattern =
            eventRow(QStringLiteral("Stand-up"), at(2025, 3, 3, 9), 30, kReminderOn);
        pattern.insert(QStringLiteral("EventType"), 1);
        pattern.insert(QStringLiteral("RecurrenceInfo"), info.encode());
        // The pattern's ReminderDate is the first occurrence's reminder time (09:00 minus 30
        // minutes). Dismissing occurrences moves it on.
        pattern.insert(QStringLiteral("ReminderDate"), at(2025, 3, 3, 8, 30));
        series = db->insertEvent(pattern);
        // A row of type 3 that points to the series with RecurrenceIndex 1 removes the 4 March
        // occurrence, so "Stand-up#1" never appears in a due list. With this row the database
        // holds six rows, which dismissMovesSeriesPastOccurrence counts.
        QVariantMap deleted = eventRow(QString(), at(2025, 3, 4, 9), 30, 2);
        deleted.insert(QStringLiteral("EventType"), 3);
        deleted.insert(QStringLiteral("ParentGUID"), series.toString(QUuid::WithoutBraces));
        deleted.insert(QStringLiteral("RecurrenceIndex"), 1);
        db->insertEvent(deleted);

        // The dataset is opened before the storage is bound to it. Tests later close and reopen it
        // to make the storage read the rows afresh.
        db->events->open();
        storage = std::make_unique<SchedulerStorage>();
        storage->setEventsDataSet(db->events.get());
        service = std::make_unique<ReminderService>(storage.get());
        // The lambda captures this, so the service reads the member on each call and a test
        // changes the time just by assigning now.
        service->setClock([this] { return now; });
    }

    // Looks up one due reminder by its "caption#index" at the current clock. Throwing when it is
    // absent makes the test fail instead of going on with a default Reminder.
    Reminder dueNamed(const QString& name) {
        const QList<Reminder> due = service->dueReminders();
        const QStringList list = names(due);
        const auto i = list.indexOf(name);
        if (i < 0)
            throw AgendixError(name + QStringLiteral(" is not due"));
        return due[i];
    }

private Q_SLOTS:
    // Fixes the time zone so the wall-clock times built by at() stand for the same instants on
    // every machine.
    void initTestCase() { schedulertest::useFixedTimeZone(); }

    void cleanup() {
        // Resets in the reverse of creation order, because the service points at the storage and
        // the storage points at db's dataset.
        service.reset();
        storage.reset();
        db.reset();
    }

    // Traced from setUp: Stand-up#0 is due from 08:30, Call from its 09:00 reminder date, Planning
    // from 09:45, Later from 10:45 and Stand-up#2 from 5 March 08:30. A reminder stays due once
    // its time has passed, so each row keeps the earlier ones, listed by reminder time.
    void dueReminders_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QStringList>("expected");
        for (Provider p : testsupport::selectedBackends()) {
            const QByteArray name = db::providerName(p).toUtf8();
            QTest::newRow(name + " before any") << p << at(2025, 3, 3, 8) << QStringList();
            QTest::newRow(name + " first occurrence")
                << p << at(2025, 3, 3, 8, 30) << QStringList{QStringLiteral("Stand-up#0")};
            QTest::newRow(name + " reminder date")
                << p << at(2025, 3, 3, 9)
                << QStringList{QStringLiteral("Stand-up#0"), QStringLiteral("Call#-1")};
            QTest::newRow(name + " minutes before start")
                << p << at(2025, 3, 3, 9, 45)
                << QStringList{QStringLiteral("Stand-up#0"), QStringLiteral("Call#-1"),
                               QStringLiteral("Planning#-1")};
            // One per occurrence; the deleted one never reminds.
            QTest::newRow(name + " two days on")
                << p << at(2025, 3, 5, 8, 30)
                << QStringList{QStringLiteral("Stand-up#0"), QStringLiteral("Call#-1"),
                               QStringLiteral("Planning#-1"), QStringLiteral("Later#-1"),
                               QStringLiteral("Stand-up#2")};
            QTest::newRow(name + " series over")
                << p << at(2025, 3, 20)
                << QStringList{QStringLiteral("Stand-up#0"),  QStringLiteral("Call#-1"),
                               QStringLiteral("Planning#-1"), QStringLiteral("Later#-1"),
                               QStringLiteral("Stand-up#2"),  QStringLiteral("Stand-up#3"),
                               QStringLiteral("Stand-up#4")};
        }
    }
    void dueReminders() {
        QFETCH(Provider, provider);
        QFETCH(QDateTime, now);
        QFETCH(QStringList, expected);
        QString reason;
        // A backend that can't be reached is skipped with its reason instead of failing the test.
        if (!testsupport::backendAvailable(provider, &reason))
            QSKIP(qPrintable(reason));
        setUp(provider);
        // this-> is needed because the fetched local now hides the member that the clock reads.
        this->now = now;
        QCOMPARE(names(service->dueReminders()), expected);
    }

    void alertsOncePerReminder_data() { backends(); }
    void alertsOncePerReminder() {
        QFETCH(Provider, provider);
        setUp(provider);
        QStringList alerted;
        // The program's rule: no reminders of resource 2 for this user.
        service->alertReminder.connect([&alerted](const Reminder& r, bool& handled) {
            alerted << r.caption;
            handled = r.resourceId.toInt() == 2;
        });
        QSignalSpy changed(service.get(), &ReminderService::activeRemindersChanged);

        // At 09:45 three reminders are due: Stand-up#0, Call and Planning.
        now = at(2025, 3, 3, 9, 45);
        service->checkReminders();
        QCOMPARE(alerted, (QStringList{QStringLiteral("Stand-up"), QStringLiteral("Call"),
                                       QStringLiteral("Planning")}));
        QCOMPARE(names(service->activeReminders()),
                 (QStringList{QStringLiteral("Stand-up#0"), QStringLiteral("Call#-1"),
                              QStringLiteral("Planning#-1")}));
        // One check that added three reminders emits the change signal once, not once per
        // reminder.
        QCOMPARE(changed.size(), 1);

        // Checking again raises nothing new; a reminder falling due later is alerted then, and
        // one a handler suppressed stays out of the active list.
        service->checkReminders();
        QCOMPARE(alerted.size(), 3);
        // At 10:45 "Later" falls due and is alerted once. Because the handler set handled, the
        // active list stays at three and no change is signalled.
        now = at(2025, 3, 3, 10, 45);
        service->checkReminders();
        QCOMPARE(alerted.size(), 4);
        QCOMPARE(alerted.last(), QStringLiteral("Later"));
        QCOMPARE(service->activeReminders().size(), 3);
        QCOMPARE(changed.size(), 1);

        // Dismissing all active reminders writes each event once.
        const int posts = db->posts;
        // Only the three active reminders are written. The suppressed "Later" is left as it was
        // and is still due afterwards.
        service->dismissAll();
        QCOMPARE(db->posts, posts + 3);
        QVERIFY(service->activeReminders().isEmpty());
        QCOMPARE(names(service->dueReminders()), QStringList{QStringLiteral("Later#-1")});
    }

    // Started, the service checks at once and after every load of the events (from the event
    // loop); stopped, never. A reset alerts everything anew.
    void checksWhileStarted_data() { backends(); }
    void checksWhileStarted() {
        QFETCH(Provider, provider);
        setUp(provider);
        QStringList alerted;
        service->alertReminder.connect(
            [&alerted](const Reminder& r, bool&) { alerted << r.caption; });
        now = at(2025, 3, 3, 9, 45);
        // Reloading before start triggers no check.
        db->events->close();
        db->events->open();
        QCoreApplication::processEvents();
        QVERIFY(alerted.isEmpty());

        service->start();
        // start schedules its first check on the event loop, so the alerts appear only after
        // processEvents.
        QVERIFY(alerted.isEmpty());  // not inside the caller
        QCoreApplication::processEvents();
        QCOMPARE(alerted.size(), 3);

        // 09:50 minus 10 minutes is 09:40, so the event is already due at the 09:45 clock and the
        // check after the reload alerts it.
        db->insertEvent(eventRow(QStringLiteral("Extra"), at(2025, 3, 3, 9, 50), 10, kReminderOn));
        db->events->close();
        db->events->open();
        QCoreApplication::processEvents();
        QCOMPARE(alerted, (QStringList{QStringLiteral("Stand-up"), QStringLiteral("Call"),
                                       QStringLiteral("Planning"), QStringLiteral("Extra")}));
        QCOMPARE(service->activeReminders().size(), 4);

        QSignalSpy changed(service.get(), &ReminderService::activeRemindersChanged);
        // Reset empties the active list with one change signal. The next check then alerts all
        // four again: four plus four gives eight.
        service->reset();
        QVERIFY(service->activeReminders().isEmpty());
        QCOMPARE(changed.size(), 1);
        service->checkReminders();
        QCOMPARE(alerted.size(), 8);
        QCOMPARE(service->activeReminders().size(), 4);

        // After stop, neither the reload nor the reset leads to a check, so the count stays at
        // eight.
        service->stop();
        db->events->close();
        db->events->open();
        service->reset();
        QCoreApplication::processEvents();
        QCOMPARE(alerted.size(), 8);
        QVERIFY(service->activeReminders().isEmpty());
    }

    // An error in a check from the event loop is shown, never passed into Qt.
    void checkErrorIsShown_data() { backends(); }
    void checkErrorIsShown() {
        QFETCH(Provider, provider);
        setUp(provider);
        QStringList shown;
        // Catches prompts for the test's scope and answers Ok, so the error text lands in shown
        // instead of in a dialog.
        ui::PromptService::ScopedHandler prompts([&shown](const ui::Prompt& p) {
            shown << p.text;
            return ui::PromptButton::Ok;
        });
        // Throws on every alert. The single expected prompt shows that the error from the first
        // reminder, Stand-up, ends that check.
        service->alertReminder.connect([](const Reminder& r, bool&) {
            throw AgendixError(QStringLiteral("No answer for ") + r.caption);
        });
        now = at(2025, 3, 3, 9, 45);
        service->start();
        QCoreApplication::processEvents();
        service->stop();
        QCOMPARE(shown, QStringList{QStringLiteral("No answer for Stand-up")});
    }

    void dismissSwitchesReminderOff_data() { backends(); }
    void dismissSwitchesReminderOff() {
        QFETCH(Provider, provider);
        setUp(provider);
        // At 09:50 Planning is due. checkReminders makes it active, so dismiss also has to take it
        // out of the active list.
        now = at(2025, 3, 3, 9, 50);
        service->checkReminders();
        const Reminder planning = dueNamed(QStringLiteral("Planning#-1"));

        service->dismiss(planning);

        QCOMPARE(db->posts, 1);
        // Options goes from 6 to 2: the reminder bit is cleared and the enabled bit is kept.
        QCOMPARE(db->stored(planning.eventId, QStringLiteral("Options")).toInt(), 2);
        QVERIFY(!names(service->dueReminders()).contains(QStringLiteral("Planning#-1")));
        QVERIFY(!names(service->activeReminders()).contains(QStringLiteral("Planning#-1")));
        // Still off after the events are read again.
        db->events->close();
        db->events->open();
        QVERIFY(!names(service->dueReminders()).contains(QStringLiteral("Planning#-1")));
    }

    void dismissMovesSeriesPastOccurrence_data() { backends(); }
    void dismissMovesSeriesPastOccurrence() {
        QFETCH(Provider, provider);
        setUp(provider);
        // At 5 March 08:40 both Stand-up#0 and Stand-up#2 are due.
        now = at(2025, 3, 5, 8, 40);
        service->dismiss(dueNamed(QStringLiteral("Stand-up#0")));

        QCOMPARE(db->posts, 1);
        // The next occurrence's reminder time: 4 March, 08:30.
        QCOMPARE(db->storedDateTime(series, QStringLiteral("ReminderDate")), at(2025, 3, 4, 8, 30));
        // The series keeps its reminder bit while occurrences remain.
        QCOMPARE(db->stored(series, QStringLiteral("Options")).toInt(), kReminderOn);
        const QStringList due = names(service->dueReminders());
        QVERIFY(!due.contains(QStringLiteral("Stand-up#0")));
        QVERIFY(due.contains(QStringLiteral("Stand-up#2")));

        // Dismissing the last occurrence of the series switches its reminder off.
        now = at(2025, 3, 20);
        // Each dismissal moves the series past one more occurrence. The last one clears the bit,
        // which leaves Options at 2.
        service->dismiss(dueNamed(QStringLiteral("Stand-up#2")));
        service->dismiss(dueNamed(QStringLiteral("Stand-up#3")));
        service->dismiss(dueNamed(QStringLiteral("Stand-up#4")));
        QCOMPARE(db->stored(series, QStringLiteral("Options")).toInt(), 2);
        QVERIFY(!names(service->dueReminders()).join(u' ').contains(QStringLiteral("Stand-up")));
        // Six is the number of rows setUp inserted.
        QCOMPARE(db->rowCount(), 6);  // no row added on the way
    }

    void dismissLaterOccurrenceKeepsEarlierOne_data() { backends(); }
    void dismissLaterOccurrenceKeepsEarlierOne() {
        QFETCH(Provider, provider);
        setUp(provider);
        now = at(2025, 3, 5, 8, 40);
        // #0 is still pending, so dismissing #2 can't be done by moving the series' ReminderDate,
        // which would drop #0.
        service->dismiss(dueNamed(QStringLiteral("Stand-up#2")));

        // The first occurrence still reminds; the third is a changed occurrence without one.
        QCOMPARE(db->posts, 1);
        // One row more than setUp's six: the changed occurrence for #2.
        QCOMPARE(db->rowCount(), 7);
        QCOMPARE(db->storedDateTime(series, QStringLiteral("ReminderDate")), at(2025, 3, 3, 8, 30));
        QStringList due = names(service->dueReminders());
        QVERIFY(due.contains(QStringLiteral("Stand-up#0")));
        QVERIFY(!due.contains(QStringLiteral("Stand-up#2")));

        // After #0 is dismissed, nothing of Stand-up is due on 5 March, while #3 on 6 March still
        // falls due at 08:30 (09:00 minus 30 minutes).
        service->dismiss(dueNamed(QStringLiteral("Stand-up#0")));
        due = names(service->dueReminders());
        QVERIFY(!due.join(u' ').contains(QStringLiteral("Stand-up")));
        now = at(2025, 3, 6, 8, 30);
        QVERIFY(names(service->dueReminders()).contains(QStringLiteral("Stand-up#3")));
    }

    void snoozeWritesNewReminderDate_data() { backends(); }
    void snoozeWritesNewReminderDate() {
        QFETCH(Provider, provider);
        setUp(provider);
        now = at(2025, 3, 3, 9, 50);
        const Reminder call = dueNamed(QStringLiteral("Call#-1"));

        // The delay is in milliseconds and counts from the clock: 5 × 60 × 1000 ms is five
        // minutes, so 09:50 becomes 09:55.
        service->snooze(call, 5 * 60 * 1000);

        QCOMPARE(db->posts, 1);
        QCOMPARE(db->storedDateTime(call.eventId, QStringLiteral("ReminderDate")),
                 at(2025, 3, 3, 9, 55));
        // Until 09:55 the snoozed reminder is not due. At 09:55 its reminder time is the stored
        // date, not start minus 15 minutes.
        QVERIFY(!names(service->dueReminders()).contains(QStringLiteral("Call#-1")));
        now = at(2025, 3, 3, 9, 55);
        QCOMPARE(dueNamed(QStringLiteral("Call#-1")).reminderTime(), at(2025, 3, 3, 9, 55));
    }

    void snoozeOneOccurrenceOfSeries_data() { backends(); }
    void snoozeOneOccurrenceOfSeries() {
        QFETCH(Provider, provider);
        setUp(provider);
        now = at(2025, 3, 5, 8, 40);
        const Reminder third = dueNamed(QStringLiteral("Stand-up#2"));

        // This overload takes the time to remind again rather than a delay.
        service->snooze(third, at(2025, 3, 5, 8, 55));

        // The occurrence is stored as a changed occurrence with its own reminder date; the
        // series' reminder date is untouched.
        QCOMPARE(db->posts, 1);
        // Seven rows: setUp's six plus the changed occurrence.
        QCOMPARE(db->rowCount(), 7);
        QCOMPARE(db->storedDateTime(series, QStringLiteral("ReminderDate")), at(2025, 3, 3, 8, 30));
        QStringList due = names(service->dueReminders());
        QVERIFY(due.contains(QStringLiteral("Stand-up#0")));
        QVERIFY(!due.contains(QStringLiteral("Stand-up#2")));

        now = at(2025, 3, 5, 8, 55);
        const Reminder again = dueNamed(QStringLiteral("Stand-up#2"));
        // Read again, the occurrence is its own event rather than a reminder of the series, but it
        // keeps the 09:00 start.
        QVERIFY(!again.ofSeries);
        QCOMPARE(again.start(), at(2025, 3, 5, 9));
        const scheduler::SchedulerEvent* changed = storage->findEvent(again.eventId);
        QCOMPARE(changed->eventType(), scheduler::TcxEventType::etCustom);
        QCOMPARE(changed->parentId(), series);
        QCOMPARE(db->storedDateTime(again.eventId, QStringLiteral("ReminderDate")),
                 at(2025, 3, 5, 8, 55));
        // The occurrence still shows once, in its place.
        const auto shown = storage->eventsInPeriod(at(2025, 3, 5), at(2025, 3, 6));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().start(), at(2025, 3, 5, 9));
    }

    void openEventRequest_data() { backends(); }
    void openEventRequest() {
        QFETCH(Provider, provider);
        setUp(provider);
        now = at(2025, 3, 3, 9, 50);
        QSignalSpy open(service.get(), &ReminderService::openEventRequested);
        const Reminder planning = dueNamed(QStringLiteral("Planning#-1"));
        // Only emits openEventRequested, carrying the event found by the reminder's id.
        service->openEvent(planning);
        QCOMPARE(open.size(), 1);
        QCOMPARE(open.first().first().value<scheduler::SchedulerEvent*>(),
                 storage->findEvent(planning.eventId));
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestReminderService)
#include "tst_reminderservice.moc"
