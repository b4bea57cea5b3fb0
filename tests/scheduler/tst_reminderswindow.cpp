// The reminders window over a storage's reminder service and real SQLite datasets: what it lists
// and when it shows itself, and dismissing, snoozing and opening, pressed where the user sees
// the rows and buttons, with the rows in the database checked afterwards.
#include "storagefixture.h"
#include "widgettestsetup.h"

#include "platform/scheduler/recurrenceinfo.h"
#include "platform/scheduler/reminderservice.h"
#include "platform/scheduler/reminderswindow.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/scheduler/schedulertime.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

using scheduler::Reminder;
using scheduler::ReminderService;
using scheduler::RemindersWindow;
using scheduler::SchedulerStorage;
using schedulertest::at;

namespace {

constexpr int kReminderOn = 2 | 4;  // enabled, reminder
// The Options value after a dismissal: the enabled bit is kept and the reminder bit is cleared.
constexpr int kReminderOff = 2;

// Every row here is on resource 1 with its reminder on, and lasts 30 minutes (1800 seconds).
QVariantMap eventRow(const QString& caption, const QDateTime& start, int minutes) {
    return {{QStringLiteral("Caption"), caption},
            {QStringLiteral("EventType"), 0},
            {QStringLiteral("Start"), start},
            {QStringLiteral("Finish"), start.addSecs(1800)},
            {QStringLiteral("ResourceID"), 1},
            {QStringLiteral("Options"), kReminderOn},
            {QStringLiteral("ReminderMinutesBeforeStart"), minutes}};
}

}  // namespace

// Each test builds its own SQLite database, storage and window through setUpEvents, and cleanup
// destroys them before the next test.
class TestRemindersWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<schedulertest::StorageDatabase> db;
    std::unique_ptr<SchedulerStorage> storage;
    std::unique_ptr<RemindersWindow> window;
    // Taken from the storage with reminders() and never deleted here; cleanup only clears the
    // pointer.
    ReminderService* service = nullptr;
    // The service's clock reads this on each call.
    QDateTime now;
    // Row id per caption, used to read stored values back after a window action.
    QHash<QString, QUuid> ids;

    // On Monday 3 March 2025 at 09:50 three reminders are due, in this order: the first of a
    // daily series "Stand-up" at 09:00 (30 minutes before), "Call" at 12:00 (reminder date
    // 09:00) and "Planning" at 10:00 (15 minutes before). "Review" at 11:00 falls due at 10:00.
    void setUpEvents() {
        // SQLite only, unlike the service test, which has a row per backend.
        db = std::make_unique<schedulertest::StorageDatabase>(db::Provider::SQLite);
        ids.clear();
        ids[QStringLiteral("Planning")] =
            db->insertEvent(eventRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), 15));
        QVariantMap call = eventRow(QStringLiteral("Call"), at(2025, 3, 3, 12), 15);
        call.insert(QStringLiteral("ReminderDate"), at(2025, 3, 3, 9));
        ids[QStringLiteral("Call")] = db->insertEvent(call);
        // 11:00 minus 60 minutes: Review falls due at 10:00, after the 09:50 start clock.
        ids[QStringLiteral("Review")] =
            db->insertEvent(eventRow(QStringLiteral("Review"), at(2025, 3, 3, 11), 60));
        scheduler::RecurrenceInfo info;
        info.recurrence = scheduler::TcxRecurrence::cxreDaily;
        info.dayType = scheduler::TcxDayType::cxdtDay;
        info.count = 5;
        info.start = at(2025, 3, 3, 9);
        QVariantMap pattern = eventRow(QStringLiteral("Stand-up"), at(2025, 3, 3, 9), 30);
        pattern.insert(QStringLiteral("EventType"), 1);
        pattern.insert(QStringLiteral("RecurrenceInfo"), info.encode());
        pattern.insert(QStringLiteral("ReminderDate"), at(2025, 3, 3, 8, 30));
        // Unlike the service test, no occurrence is deleted, so the occurrence after 3 March is 4
        // March.
        ids[QStringLiteral("Stand-up")] = db->insertEvent(pattern);

        db->events->open();
        storage = std::make_unique<SchedulerStorage>();
        storage->setEventsDataSet(db->events.get());
        service = storage->reminders();
        service->setClock([this] { return now; });
        now = at(2025, 3, 3, 9, 50);
        // The window is built over the service last. It starts hidden and shows itself only when a
        // check raises an alert.
        window = std::make_unique<RemindersWindow>(service);
    }

    // Checks at the current clock and waits until the window is on screen.
    bool checkShown() {
        service->checkReminders();
        // Waiting until the window is exposed makes the rows' positions valid for the mouse clicks
        // that follow.
        return window->isVisible() && QTest::qWaitForWindowExposed(window.get());
    }

    // Column 0 holds the captions and column 1 the due texts, in list order.
    QStringList listed(int column = 0) const {
        QStringList texts;
        for (int i = 0; i < window->list()->topLevelItemCount(); ++i)
            texts << window->list()->topLevelItem(i)->text(column);
        return texts;
    }

    // Where the user sees the row with the caption, in the list's viewport.
    QPoint rowPoint(const QString& caption) const {
        const QList<QTreeWidgetItem*> items =
            window->list()->findItems(caption, Qt::MatchExactly, 0);
        // A missing or repeated caption gives (-1, -1), which lies outside every viewport, so
        // clickRow returns false.
        if (items.size() != 1)
            return {-1, -1};
        return window->list()->visualItemRect(items.first()).center();
    }

    bool clickRow(const QString& caption, Qt::KeyboardModifiers modifiers = {}) {
        const QPoint p = rowPoint(caption);
        // Refuses a point outside the visible viewport, where the click would miss the row.
        if (!window->list()->viewport()->rect().contains(p))
            return false;
        QTest::mouseClick(window->list()->viewport(), Qt::LeftButton, modifiers, p);
        return true;
    }

    static void press(QPushButton* button) {
        // Clicks at the centre, as a user would. A disabled button ignores the click.
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    QDateTime storedReminderDate(const QString& caption) const {
        return db->storedDateTime(ids[caption], QStringLiteral("ReminderDate"));
    }
    // The row's Options as stored now, to compare with kReminderOn and kReminderOff.
    int storedOptions(const QString& caption) const {
        return db->stored(ids[caption], QStringLiteral("Options")).toInt();
    }

private Q_SLOTS:
    // A fixed zone and locale keep texts such as "Monday, 3 March 2025 12:00" and "in 2 hours" the
    // same on every machine.
    void initTestCase() { schedulertest::useFixedZoneAndLocale(); }
    // Runs before each test, so a warning logged during any of them fails that test.
    void init() { schedulertest::failOnUnexpectedWarnings(); }

    void cleanup() {
        // The window goes first, since it works over the service that the storage provides.
        window.reset();
        service = nullptr;
        storage.reset();
        db.reset();
    }

    void dueText_data() {
        // msecs runs from now to the event's start: a positive value lies ahead, a negative one is
        // overdue.
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QString>("text");
        constexpr qint64 m = scheduler::kMsecsPerMinute;
        // Less than a full minute either way reads "Now".
        QTest::newRow("at the start") << qint64(0) << QStringLiteral("Now");
        QTest::newRow("a little before") << 59 * qint64(1000) << QStringLiteral("Now");
        QTest::newRow("a little after") << -59 * qint64(1000) << QStringLiteral("Now");
        QTest::newRow("one minute") << m << QStringLiteral("in 1 minute");
        QTest::newRow("minutes") << 10 * m << QStringLiteral("in 10 minutes");
        QTest::newRow("minutes overdue") << -5 * m << QStringLiteral("5 minutes overdue");
        // Only whole units count, rounded down: 59 minutes 59 seconds stay 59 minutes, 179 minutes
        // read 2 hours, and three days five minutes read 3 days.
        QTest::newRow("almost an hour") << 59 * m + 59000 << QStringLiteral("in 59 minutes");
        QTest::newRow("an hour") << 60 * m << QStringLiteral("in 1 hour");
        QTest::newRow("hours, rounded down") << 179 * m << QStringLiteral("in 2 hours");
        QTest::newRow("a day overdue") << -24 * 60 * m << QStringLiteral("1 day overdue");
        QTest::newRow("days") << 3 * 24 * 60 * m + 5 * m << QStringLiteral("in 3 days");
        // At seven days the text switches to weeks, so 20 days overdue reads 2 weeks.
        QTest::newRow("a week") << 7 * 24 * 60 * m << QStringLiteral("in 1 week");
        QTest::newRow("weeks overdue") << -20 * 24 * 60 * m << QStringLiteral("2 weeks overdue");
    }
    void dueText() {
        QFETCH(qint64, msecs);
        QFETCH(QString, text);
        // The text function needs neither the window nor the clock, so it is checked on its own.
        QCOMPARE(scheduler::reminderDueText(msecs), text);
    }

    // The window shows itself for alerts that no handler suppressed, and lists those only.
    void showsUnsuppressedAlerts_data() {
        QTest::addColumn<QStringList>("suppressed");
        QTest::addColumn<QStringList>("listedCaptions");
        QTest::addColumn<QStringList>("dueTexts");
        // Due texts at 09:50: Stand-up at 09:00 is 50 minutes overdue, Call at 12:00 is 2 hours 10
        // minutes ahead, and Planning at 10:00 is 10 minutes ahead.
        QTest::newRow("none suppressed")
            << QStringList()
            << QStringList{QStringLiteral("Stand-up"), QStringLiteral("Call"),
                           QStringLiteral("Planning")}
            << QStringList{QStringLiteral("50 minutes overdue"), QStringLiteral("in 2 hours"),
                           QStringLiteral("in 10 minutes")};
        QTest::newRow("one suppressed")
            << QStringList{QStringLiteral("Call")}
            << QStringList{QStringLiteral("Stand-up"), QStringLiteral("Planning")}
            << QStringList{QStringLiteral("50 minutes overdue"), QStringLiteral("in 10 minutes")};
        QTest::newRow("all suppressed")
            << QStringList{QStringLiteral("Stand-up"), QStringLiteral("Call"),
                           QStringLiteral("Planning")}
            << QStringList() << QStringList();
    }
    void showsUnsuppressedAlerts() {
        QFETCH(QStringList, suppressed);
        QFETCH(QStringList, listedCaptions);
        QFETCH(QStringList, dueTexts);
        setUpEvents();
        // The handler marks the named captions as handled; those are alerted but never listed.
        service->alertReminder.connect([&suppressed](const Reminder& r, bool& handled) {
            handled = suppressed.contains(r.caption);
        });
        QVERIFY(!window->isVisible());
        service->checkReminders();

        // With nothing left to list, the window stays hidden and Dismiss All stays disabled.
        QCOMPARE(window->isVisible(), !listedCaptions.isEmpty());
        QCOMPARE(listed(0), listedCaptions);
        QCOMPARE(listed(1), dueTexts);
        QCOMPARE(window->dismissAllButton()->isEnabled(), !listedCaptions.isEmpty());
        if (listedCaptions.isEmpty())
            return;
        // The first reminder is selected and described.
        QCOMPARE(window->selectedReminders().size(), 1);
        QCOMPARE(window->selectedReminders().first().caption, listedCaptions.first());
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("lblSubject"))->text(),
                 listedCaptions.first());
        // The title counts the listed reminders, not all those alerted.
        QCOMPARE(window->windowTitle(), QStringLiteral("%1 Reminders").arg(listedCaptions.size()));
    }

    // The texts follow the clock; a window put away stays away until a new reminder falls due.
    void followsTheClock() {
        setUpEvents();
        QVERIFY(checkShown());
        // At 09:56 Planning at 10:00 is four minutes ahead. updateDueTexts recomputes the texts
        // without running a check.
        now = at(2025, 3, 3, 9, 56);
        window->updateDueTexts();
        QCOMPARE(listed(1).last(), QStringLiteral("in 4 minutes"));

        // Escape hides the window. A check with no newly due reminder leaves it hidden.
        QTest::keyClick(window->list(), Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        service->checkReminders();
        QVERIFY(!window->isVisible());

        // At 10:01 Review falls due (11:00 minus 60 minutes), which brings the window back with
        // all four reminders.
        now = at(2025, 3, 3, 10, 1);
        QVERIFY(checkShown());
        QCOMPARE(listed(0), (QStringList{QStringLiteral("Stand-up"), QStringLiteral("Call"),
                                         QStringLiteral("Planning"), QStringLiteral("Review")}));
        // Planning at 10:00 is now 1 minute overdue, and Review at 11:00 is 59 minutes ahead.
        QCOMPARE(listed(1).at(2), QStringLiteral("1 minute overdue"));
        QCOMPARE(listed(1).at(3), QStringLiteral("in 59 minutes"));
    }

    // Dismissing the selected reminders, by button or by key, one and several.
    void dismiss_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("button") << false;
        QTest::newRow("Delete key") << true;
    }
    void dismiss() {
        QFETCH(bool, byKey);
        setUpEvents();
        QVERIFY(checkShown());
        // The same checks run once with the Dismiss button and once with Delete on the list.
        const auto dismissSelection = [&] {
            if (byKey)
                QTest::keyClick(window->list(), Qt::Key_Delete);
            else
                press(window->dismissButton());
        };

        QVERIFY(clickRow(QStringLiteral("Call")));
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("lblStartTime"))->text(),
                 QStringLiteral("Start time: Monday, 3 March 2025 12:00"));
        dismissSelection();
        QCOMPARE(listed(), (QStringList{QStringLiteral("Stand-up"), QStringLiteral("Planning")}));
        // One post: only Call's row is written, and Planning keeps its reminder bit.
        QCOMPARE(db->posts, 1);
        QCOMPARE(storedOptions(QStringLiteral("Call")), kReminderOff);
        QCOMPARE(storedOptions(QStringLiteral("Planning")), kReminderOn);

        // Both others at once: the series moves on to its next occurrence.
        QVERIFY(clickRow(QStringLiteral("Stand-up")));
        // Ctrl adds Planning to the selection instead of replacing it.
        QVERIFY(clickRow(QStringLiteral("Planning"), Qt::ControlModifier));
        QCOMPARE(window->selectedReminders().size(), 2);
        // Open works on a single reminder, so it is disabled while two are selected.
        QVERIFY(!window->openButton()->isEnabled());
        QCOMPARE(window->findChild<QLabel*>(QStringLiteral("lblSubject"))->text(),
                 QStringLiteral("2 reminders are selected."));
        dismissSelection();
        QVERIFY(listed().isEmpty());
        // Dismissing the last listed reminders hides the window.
        QVERIFY(!window->isVisible());
        // Two more posts, one per reminder: Planning's bit is cleared, and the series moves to its
        // 4 March occurrence (09:00 minus 30 minutes).
        QCOMPARE(db->posts, 3);
        QCOMPARE(storedOptions(QStringLiteral("Planning")), kReminderOff);
        QCOMPARE(storedReminderDate(QStringLiteral("Stand-up")), at(2025, 3, 4, 8, 30));
        QCOMPARE(storedOptions(QStringLiteral("Stand-up")), kReminderOn);
        // Still gone when checked again; a later reminder still comes.
        now = at(2025, 3, 3, 10, 1);
        QVERIFY(checkShown());
        QCOMPARE(listed(), QStringList{QStringLiteral("Review")});
    }

    // The start of the reminder clicked, as a user reads a time: the day written out and the
    // time to the minute, without seconds or a zone.
    void startTimeText_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("noon") << QStringLiteral("Call")
                              << QStringLiteral("Start time: Monday, 3 March 2025 12:00");
        QTest::newRow("morning") << QStringLiteral("Planning")
                                 << QStringLiteral("Start time: Monday, 3 March 2025 10:00");
        QTest::newRow("occurrence") << QStringLiteral("Stand-up")
                                    << QStringLiteral("Start time: Monday, 3 March 2025 09:00");
    }
    void startTimeText() {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        setUpEvents();
        QVERIFY(checkShown());
        // For Stand-up the start shown is that of occurrence 0, which is the series start.
        QVERIFY(clickRow(caption));
        const auto* label = window->findChild<QLabel*>(QStringLiteral("lblStartTime"));
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), text);
    }

    void dismissAll() {
        setUpEvents();
        QVERIFY(checkShown());
        // Dismiss All writes only the three listed reminders. Review, not yet due at 09:50, keeps
        // its reminder bit.
        press(window->dismissAllButton());

        QVERIFY(listed().isEmpty());
        QVERIFY(!window->isVisible());
        QVERIFY(service->activeReminders().isEmpty());
        QCOMPARE(db->posts, 3);
        QCOMPARE(storedOptions(QStringLiteral("Call")), kReminderOff);
        QCOMPARE(storedOptions(QStringLiteral("Planning")), kReminderOff);
        QCOMPARE(storedOptions(QStringLiteral("Review")), kReminderOn);
        QCOMPARE(storedReminderDate(QStringLiteral("Stand-up")), at(2025, 3, 4, 8, 30));
        // The rows as read again remind no more.
        db->events->close();
        db->events->open();
        service->checkReminders();
        QVERIFY(listed().isEmpty());
    }

    // Snoozing the selected reminder by the chosen time: it leaves the list and comes back then.
    void snooze_data() {
        QTest::addColumn<int>("steps");  // down the choices from the first
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QDateTime>("until");
        // Each Down step moves one choice, and the snooze runs from the 09:50 clock. Step 3 is 30
        // minutes, giving 10:20, and step 13 is a week, giving 10 March 09:50.
        QTest::newRow("first choice") << 0 << QStringLiteral("5 minutes") << at(2025, 3, 3, 9, 55);
        QTest::newRow("half an hour")
            << 3 << QStringLiteral("30 minutes") << at(2025, 3, 3, 10, 20);
        QTest::newRow("a week") << 13 << QStringLiteral("1 week") << at(2025, 3, 10, 9, 50);
    }
    void snooze() {
        QFETCH(int, steps);
        QFETCH(QString, choice);
        QFETCH(QDateTime, until);
        setUpEvents();
        QVERIFY(checkShown());
        QVERIFY(clickRow(QStringLiteral("Planning")));
        // The combo box needs focus for the Down key to change its choice.
        window->snoozeBox()->setFocus();
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(window->snoozeBox(), Qt::Key_Down);
        QCOMPARE(window->snoozeBox()->currentText(), choice);
        press(window->snoozeButton());

        QCOMPARE(listed(), (QStringList{QStringLiteral("Stand-up"), QStringLiteral("Call")}));
        QCOMPARE(db->posts, 1);
        QCOMPARE(storedReminderDate(QStringLiteral("Planning")), until);
        // Snoozing keeps the reminder bit and rewrites only ReminderDate.
        QCOMPARE(storedOptions(QStringLiteral("Planning")), kReminderOn);

        // Not before its time; then again, and the window comes back for it.
        now = until.addSecs(-60);
        service->checkReminders();
        QVERIFY(!listed().contains(QStringLiteral("Planning")));
        // The window is put away first, so checkShown proves that it shows itself again for the
        // snoozed reminder.
        QTest::keyClick(window->list(), Qt::Key_Escape);
        now = until;
        QVERIFY(checkShown());
        QVERIFY(listed().contains(QStringLiteral("Planning")));
    }

    // Opening asks the service for the reminder's event: the series' pattern with the
    // occurrence for a series, the event itself otherwise.
    void openItem_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("occurrence");
        QTest::newRow("button") << QStringLiteral("Planning") << QStringLiteral("button") << -1;
        QTest::newRow("double click") << QStringLiteral("Call") << QStringLiteral("double") << -1;
        QTest::newRow("series, Enter")
            << QStringLiteral("Stand-up") << QStringLiteral("enter") << 0;
    }
    void openItem() {
        QFETCH(QString, caption);
        QFETCH(QString, gesture);
        QFETCH(int, occurrence);
        setUpEvents();
        QVERIFY(checkShown());
        // Watches the service rather than the window, because the window asks the service to open
        // the event.
        QSignalSpy open(service, &ReminderService::openEventRequested);
        QVERIFY(clickRow(caption));
        if (gesture == QStringLiteral("button")) {
            press(window->openButton());
        } else if (gesture == QStringLiteral("double")) {
            QTest::mouseDClick(window->list()->viewport(), Qt::LeftButton, {}, rowPoint(caption));
        } else {
            // Return reaches the list only while the list has focus.
            window->list()->setFocus();
            QTest::keyClick(window->list(), Qt::Key_Return);
        }
        QCOMPARE(open.size(), 1);
        const auto* event = open.first().at(0).value<scheduler::SchedulerEvent*>();
        // For Stand-up this is the series' pattern row, whose id setUpEvents stored.
        QCOMPARE(event, storage->findEvent(ids[caption]));
        const Reminder reminder = open.first().at(1).value<Reminder>();
        // Only the series reminder has ofSeries set, and its index is the first occurrence, 0.
        QCOMPARE(reminder.ofSeries, occurrence >= 0);
        if (occurrence >= 0)
            QCOMPARE(reminder.recurrenceIndex, occurrence);
        // Opening changes nothing.
        QCOMPARE(db->posts, 0);
        // All three reminders stay listed after opening.
        QCOMPARE(listed().size(), 3);
    }
};

QTEST_MAIN(TestRemindersWindow)
#include "tst_reminderswindow.moc"
