// The exchange engine between the scheduler storage and a calendar in memory: the recurrence
// mappings both ways, pairing by entry ID, export and import of single and recurring items, and
// keeping the changed and deleted occurrences of a series in step.
#include "platform/calendar/calendarmodel.h"
#include "platform/calendar/icalendarprovider.h"
#include "platform/calendar/memoryprovider.h"
#include "platform/scheduler/occurrencecalculator.h"
#include "sync/outlookexchange.h"
#include "sync/recurrencemapping.h"
#include "tests/calendar/patternrows.h"
#include "tests/scheduler/fixedzone.h"
#include "tests/scheduler/storagefixture.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace calendar;
using namespace exchange;
using scheduler::RecurrenceInfo;
using scheduler::SchedulerEvent;
using scheduler::TcxDayType;
using scheduler::TcxEventType;
using scheduler::TcxRecurrence;
using schedulertest::at;

// Lets RecurrenceInfo be used as a QTest data column in the mapping tests.
Q_DECLARE_METATYPE(scheduler::RecurrenceInfo)

namespace {

// A pattern starting on Monday 6 January 2025, 09:00 to 10:00.
PatternData pattern(int type, int interval, int mask, int dayOfMonth, int month, int instance) {
    // Every row shares one anchor, Monday 6 January 2025 from 09:00 to 10:00, which matches the
    // start that info() sets. Results can then be compared to at(2025, 1, 6, 9) directly.
    PatternData p = calendartest::pattern(type, interval, mask, dayOfMonth, month, instance);
    p.PatternStartDate = QDate(2025, 1, 6);
    p.StartTime = QTime(9, 0);
    p.EndTime = QTime(10, 0);
    return p;
}

// Builds the expected event recurrence from the same arguments the rows pass. The start is fixed
// to the pattern anchor, and `days` is the day-of-week mask for weekly rows (0 when unused).
RecurrenceInfo info(TcxRecurrence kind, int periodicity, TcxDayType dayType, int dayNumber,
                    int days = 0) {
    RecurrenceInfo i;
    i.recurrence = kind;
    i.periodicity = periodicity;
    i.dayType = dayType;
    i.dayNumber = dayNumber;
    i.occurDays = scheduler::WeekDays::fromInt(days);
    i.start = at(2025, 1, 6, 9);
    // -1 is the endless count, as ends() shows: it maps to NoEndDate.
    i.count = -1;
    return i;
}

// One backend database holds storage with an "OutlookId" identity field, an in-memory calendar is
// registered under the name "memory:test", and an engine pairs the two through that field.
struct Fixture {
    schedulertest::StorageDatabase db;
    std::unique_ptr<scheduler::SchedulerStorage> storage;
    std::shared_ptr<Application> app;
    MemoryProvider* calendar = nullptr;
    std::unique_ptr<TcxOutlookSynchronize> engine;

    explicit Fixture(db::Provider p) : db(p) {
        storage = schedulertest::openStorage(db);
        // Events keep the paired item's entry ID in this field, and the engine is given the same
        // field name below.
        storage->addCustomField(QStringLiteral("OutlookId"),
                                scheduler::CustomFieldKind::ExternalIdentity);
        auto provider = std::make_unique<MemoryProvider>(QStringLiteral("memory:test"));
        // The raw pointer is taken before ownership of the provider moves into Application::Start.
        // Tests use it to inspect and change the calendar.
        calendar = provider.get();
        app = Application::Start(std::move(provider));
        // The engine finds the calendar by the same "memory:test" name the provider was created
        // with, so the two strings must match.
        engine = std::make_unique<TcxOutlookSynchronize>(
            storage.get(), QStringLiteral("memory:test"), QStringLiteral("OutlookId"));
    }

    // Sets every field that exportAndImportSingle checks on the exported item: location, notes,
    // the tentative state and a 30-minute reminder. An empty entryId leaves the event unpaired.
    SchedulerEvent* addEvent(const QString& caption, const QDateTime& start,
                             const QDateTime& finish, const QString& entryId = {}) {
        SchedulerEvent* e = storage->createEvent();
        e->BeginEditing();
        e->setCaption(caption);
        e->setTimes(start, finish);
        e->setLocation(QStringLiteral("Room 1"));
        e->setMessage(QStringLiteral("Notes"));
        e->setState(scheduler::EventState::Tentative);
        e->setReminder(true);
        e->setReminderMinutesBeforeStart(30);
        if (!entryId.isEmpty())
            e->setCustomValue(QStringLiteral("OutlookId"), entryId);
        e->EndEditing();
        return e;
    }

    // Returns the first event with this caption that is not a chain member, so occurrences of a
    // series never shadow the series itself. Returns nullptr when there is none.
    SchedulerEvent* find(const QString& caption) const {
        for (int i = 0; i < storage->eventCount(); ++i) {
            if (storage->event(i)->caption() == caption && !storage->event(i)->isChainMember())
                return storage->event(i);
        }
        return nullptr;
    }

    // Returns the first calendar item with this subject, or nullptr when there is none.
    const ItemData* item(const QString& subject) const {
        for (const ItemData& i : calendar->items()) {
            if (i.fields.Subject == subject)
                return &i;
        }
        return nullptr;
    }

    // Adds the item as though another program wrote it and returns its entry ID. The out-of-office
    // status and the 45-minute reminder are what the import checks expect.
    QString addItem(const QString& subject, const QDateTime& start, const QDateTime& end,
                    std::optional<PatternData> p = std::nullopt, QList<ExceptionData> ex = {}) {
        ItemData d;
        d.fields.Subject = subject;
        d.fields.Start = start;
        d.fields.End = end;
        d.fields.Body = QStringLiteral("Body");
        d.fields.Location = QStringLiteral("There");
        d.fields.BusyStatus = olOutOfOffice;
        d.fields.ReminderSet = true;
        d.fields.ReminderMinutesBeforeStart = 45;
        d.pattern = std::move(p);
        d.exceptions = std::move(ex);
        return calendar->addExternally(d);
    }
};

}  // namespace

// Test functions whose data comes from backends() run once per selected database backend. The pure
// mapping tests run once.
class TestOutlookExchange : public QObject {
    Q_OBJECT

    static void backends() {
        QTest::addColumn<db::Provider>("provider");
        testsupport::addBackendRows();
    }

private Q_SLOTS:
    // A fixed zone keeps the times built by at() stable across machines.
    void initTestCase() { schedulertest::useFixedTimeZone(); }

    // Item pattern to event recurrence.
    void patternToRecurrence_data() {
        // Arguments to pattern() are type, interval, mask, dayOfMonth, month and instance. For
        // example the yearly row (5, 1, 0, 24, 12, 0) maps the month 12 into periodicity and day
        // 24 into dayNumber. The interval-0 weekly row with mask 62 becomes a daily weekday
        // recurrence.
        QTest::addColumn<PatternData>("p");
        QTest::addColumn<RecurrenceInfo>("expected");
        QTest::newRow("daily") << pattern(0, 3, 0, 0, 0, 0)
                               << info(TcxRecurrence::cxreDaily, 3, TcxDayType::cxdtEveryDay, 1);
        QTest::newRow("weekly") << pattern(1, 2, 42, 0, 0, 0)
                                << info(TcxRecurrence::cxreWeekly, 2, TcxDayType::cxdtEveryDay, 1,
                                        42);
        QTest::newRow("weekly interval 0")
            << pattern(1, 0, 62, 0, 0, 0)
            << info(TcxRecurrence::cxreDaily, 1, TcxDayType::cxdtWeekDay, 1, 62);
        QTest::newRow("monthly") << pattern(2, 2, 0, 17, 0, 0)
                                 << info(TcxRecurrence::cxreMonthly, 2, TcxDayType::cxdtDay, 17);
        QTest::newRow("month-nth last friday")
            << pattern(3, 1, 32, 0, 0, 5)
            << info(TcxRecurrence::cxreMonthly, 1, TcxDayType::cxdtFriday, 5);
        QTest::newRow("month-nth weekday")
            << pattern(3, 1, 62, 0, 0, 2)
            << info(TcxRecurrence::cxreMonthly, 1, TcxDayType::cxdtWeekDay, 2);
        QTest::newRow("month-nth weekend day")
            << pattern(3, 4, 65, 0, 0, 1)
            << info(TcxRecurrence::cxreMonthly, 4, TcxDayType::cxdtWeekEndDay, 1);
        QTest::newRow("month-nth other mask")
            << pattern(3, 1, 127, 0, 0, 3)
            << info(TcxRecurrence::cxreMonthly, 1, TcxDayType::cxdtEveryDay, 3);
        QTest::newRow("yearly") << pattern(5, 1, 0, 24, 12, 0)
                                << info(TcxRecurrence::cxreYearly, 12, TcxDayType::cxdtDay, 24);
        QTest::newRow("year-nth") << pattern(6, 1, 2, 0, 5, 5)
                                  << info(TcxRecurrence::cxreYearly, 5, TcxDayType::cxdtMonday, 5);
    }
    void patternToRecurrence() {
        QFETCH(PatternData, p);
        QFETCH(RecurrenceInfo, expected);
        const RecurrenceInfo got = recurrenceFromPattern(
            p, false, info(TcxRecurrence::cxreDaily, 1, TcxDayType::cxdtEveryDay, 1));
        QCOMPARE(got.recurrence, expected.recurrence);
        QCOMPARE(got.periodicity, expected.periodicity);
        QCOMPARE(got.dayType, expected.dayType);
        QCOMPARE(got.dayNumber, expected.dayNumber);
        // The day set is checked only for rows whose pattern type is weekly.
        if (p.RecurrenceType == olRecursWeekly)
            QCOMPARE(got.occurDays.toInt(), expected.occurDays.toInt());
        QCOMPARE(got.start, at(2025, 1, 6, 9));
        QCOMPARE(got.count, -1);
    }

    // Event recurrence to item pattern, and the pattern compares equal to the event.
    void recurrenceToPattern_data() {
        // The reverse direction. "daily weekday" becomes a weekly pattern with interval 1 and mask
        // 62, while the forward test maps interval 0 with mask 62 back to daily weekday, so the
        // two mappings are not mirror images on the interval.
        QTest::addColumn<RecurrenceInfo>("i");
        QTest::addColumn<PatternData>("expected");
        QTest::newRow("daily") << info(TcxRecurrence::cxreDaily, 3, TcxDayType::cxdtEveryDay, 1)
                               << pattern(0, 3, 0, 0, 0, 0);
        QTest::newRow("daily weekday")
            << info(TcxRecurrence::cxreDaily, 1, TcxDayType::cxdtWeekDay, 1)
            << pattern(1, 1, 62, 0, 0, 0);
        QTest::newRow("weekly") << info(TcxRecurrence::cxreWeekly, 2, TcxDayType::cxdtEveryDay, 1,
                                        42)
                                << pattern(1, 2, 42, 0, 0, 0);
        QTest::newRow("monthly day") << info(TcxRecurrence::cxreMonthly, 2, TcxDayType::cxdtDay, 17)
                                     << pattern(2, 2, 0, 17, 0, 0);
        QTest::newRow("monthly last friday")
            << info(TcxRecurrence::cxreMonthly, 1, TcxDayType::cxdtFriday, 5)
            << pattern(3, 1, 32, 0, 0, 5);
        QTest::newRow("monthly weekend day")
            << info(TcxRecurrence::cxreMonthly, 1, TcxDayType::cxdtWeekEndDay, 1)
            << pattern(3, 1, 65, 0, 0, 1);
        QTest::newRow("monthly every day type")
            << info(TcxRecurrence::cxreMonthly, 1, TcxDayType::cxdtEveryDay, 3)
            << pattern(3, 1, 127, 0, 0, 3);
        QTest::newRow("yearly day") << info(TcxRecurrence::cxreYearly, 12, TcxDayType::cxdtDay, 24)
                                    << pattern(5, 1, 0, 24, 12, 0);
        QTest::newRow("yearly nth") << info(TcxRecurrence::cxreYearly, 5, TcxDayType::cxdtMonday, 5)
                                    << pattern(6, 1, 2, 0, 5, 5);
    }
    void recurrenceToPattern() {
        QFETCH(RecurrenceInfo, i);
        QFETCH(PatternData, expected);
        const PatternData got = patternFromRecurrence(i, at(2025, 1, 6, 9), at(2025, 1, 6, 10));
        QCOMPARE(got, expected);
        // equalPattern must accept exactly what patternFromRecurrence produced for the same
        // recurrence and times.
        QVERIFY(equalPattern(got, i, at(2025, 1, 6, 9), at(2025, 1, 6, 10)));
        // Four fields are changed at once, so this checks only that some difference is detected,
        // not each field on its own.
        PatternData other = got;
        other.Instance += 1;
        other.DayOfMonth += 1;
        other.DayOfWeekMask ^= 1;
        other.Interval += 1;
        QVERIFY(!equalPattern(other, i, at(2025, 1, 6, 9), at(2025, 1, 6, 10)));
    }

    void ends_data() {
        // -1 is endless, a positive value is a count of occurrences, and 0 means the series ends
        // at a finish date.
        QTest::addColumn<int>("count");
        QTest::newRow("endless") << -1;
        QTest::newRow("counted") << 7;
        QTest::newRow("until") << 0;
    }
    void ends() {
        QFETCH(int, count);
        RecurrenceInfo i = info(TcxRecurrence::cxreDaily, 1, TcxDayType::cxdtEveryDay, 1);
        i.count = count;
        i.finish = at(2025, 3, 1, 10);
        const PatternData p = patternFromRecurrence(i, at(2025, 1, 6, 9), at(2025, 1, 6, 10));
        QCOMPARE(p.NoEndDate, count == -1);
        QCOMPARE(p.Occurrences, count > 0 ? count : 0);
        QCOMPARE(p.PatternEndDate, count == 0 ? QDate(2025, 3, 1) : QDate());
        // Mapping back from an empty recurrence must restore the end kind. For the date-ended row,
        // the end date 1 March combined with the 10:00 end time gives back finish at(2025, 3, 1,
        // 10).
        const RecurrenceInfo back = recurrenceFromPattern(p, false, {});
        QCOMPARE(back.count, count);
        if (count == 0)
            QCOMPARE(back.finish, at(2025, 3, 1, 10));
        QVERIFY(equalPattern(p, i, at(2025, 1, 6, 9), at(2025, 1, 6, 10)));
    }

    void exportAndImportSingle_data() { backends(); }
    void exportAndImportSingle() {
        QFETCH(db::Provider, provider);
        Fixture f(provider);
        f.addEvent(QStringLiteral("Ours"), at(2025, 2, 3, 9), at(2025, 2, 3, 10, 30));
        f.addItem(QStringLiteral("Theirs"), at(2025, 2, 4, 14), at(2025, 2, 4, 15));
        // Export runs first, then import. The item exported for "Ours" already carries the event's
        // entry ID, so the import pairs with it instead of creating a third event; the counts of 2
        // below check this.
        f.engine->SynchronizeWithStorage(false);
        f.engine->SynchronizeWithOutlook(false);
        QVERIFY(f.engine->takeErrors().isEmpty());

        const ItemData* ours = f.item(QStringLiteral("Ours"));
        QVERIFY(ours);
        QCOMPARE(ours->fields.Start, at(2025, 2, 3, 9));
        QCOMPARE(ours->fields.End, at(2025, 2, 3, 10, 30));
        QCOMPARE(ours->fields.Location, QStringLiteral("Room 1"));
        QCOMPARE(ours->fields.Body, QStringLiteral("Notes"));
        QCOMPARE(ours->fields.BusyStatus, int(olTentative));
        QVERIFY(ours->fields.ReminderSet);
        QCOMPARE(ours->fields.ReminderMinutesBeforeStart, 30);
        QCOMPARE(
            f.find(QStringLiteral("Ours"))->customValue(QStringLiteral("OutlookId")).toString(),
            ours->EntryID);

        SchedulerEvent* theirs = f.find(QStringLiteral("Theirs"));
        QVERIFY(theirs);
        QCOMPARE(theirs->start(), at(2025, 2, 4, 14));
        // The out-of-office busy status comes back as the OutOfOffice event state, just as
        // Tentative went out as olTentative.
        QCOMPARE(theirs->state(), scheduler::EventState::OutOfOffice);
        QCOMPARE(theirs->reminderMinutesBeforeStart(), 45);
        QCOMPARE(theirs->customValue(QStringLiteral("OutlookId")).toString(),
                 f.item(QStringLiteral("Theirs"))->EntryID);
        QCOMPARE(f.calendar->items().size(), size_t(2));
        QCOMPARE(f.storage->eventCount(), 2);
        QCOMPARE(f.db.rowCount(), 2);
    }

    // An entry ID stored in lower case pairs from the storage's side only.
    void lowerCaseEntryId_data() { backends(); }
    void lowerCaseEntryId() {
        QFETCH(db::Provider, provider);
        Fixture f(provider);
        const QString id =
            f.addItem(QStringLiteral("Item"), at(2025, 2, 4, 14), at(2025, 2, 4, 15));
        // The ID must contain upper-case letters, or the lower-cased copy would not differ and the
        // test would prove nothing.
        QVERIFY(id != id.toLower());
        f.addEvent(QStringLiteral("Event"), at(2025, 2, 5, 9), at(2025, 2, 5, 10), id.toLower());
        f.engine->SynchronizeWithStorage(false);
        // Export pairs the event with the item despite the case difference: there is still one
        // item, and it now carries the event's subject under the item's original ID.
        QCOMPARE(f.calendar->items().size(), size_t(1));
        QCOMPARE(f.item(QStringLiteral("Event"))->EntryID, id);
        // The IDs compare equal without regard to case: the stored one stays as it was.
        QCOMPARE(
            f.find(QStringLiteral("Event"))->customValue(QStringLiteral("OutlookId")).toString(),
            id.toLower());
        f.engine->SynchronizeWithOutlook(false);
        // Not found as given: imported as a new event.
        QCOMPARE(f.storage->eventCount(), 2);
    }

    void recurringRoundTrip_data() { backends(); }
    // Weekly on Monday and Thursday from Monday 6 January, 10 times. Index 0 is 6 January, index 1
    // is Thursday 9 and index 2 is Monday 13, so one occurrence is deleted and one is moved to
    // 15:00 under a new caption.
    void recurringRoundTrip() {
        QFETCH(db::Provider, provider);
        Fixture f(provider);
        SchedulerEvent* series =
            f.addEvent(QStringLiteral("Series"), at(2025, 1, 6, 9), at(2025, 1, 6, 10));
        RecurrenceInfo i =
            info(TcxRecurrence::cxreWeekly, 1, TcxDayType::cxdtEveryDay, 1, olMonday | olThursday);
        i.count = 10;
        series->BeginEditing();
        series->setEventType(TcxEventType::etPattern);
        series->setRecurrenceInfo(i);
        series->EndEditing();
        f.storage->deleteOccurrence(series, 1);                           // Thursday 9 January
        SchedulerEvent* moved = f.storage->createOccurrence(*series, 2);  // Monday 13 January
        moved->setTimes(at(2025, 1, 13, 15), at(2025, 1, 13, 16));
        moved->setCaption(QStringLiteral("Moved"));
        // The changed occurrence is stored explicitly after its times and caption are set.
        f.storage->postEvent(moved);

        f.engine->SynchronizeWithStorage(false);
        QVERIFY2(f.engine->takeErrors().isEmpty(), "export errors");
        const ItemData* item = f.item(QStringLiteral("Series"));
        QVERIFY(item && item->pattern);
        QCOMPARE(item->pattern->RecurrenceType, int(olRecursWeekly));
        QCOMPARE(item->pattern->DayOfWeekMask, olMonday | olThursday);
        QCOMPARE(item->pattern->Occurrences, 10);
        // Exactly two exceptions are expected: the deleted one keyed by 9 January, and the changed
        // one keyed by its original date, 13 January, while its Start holds the moved 15:00.
        QCOMPARE(item->exceptions.size(), 2);
        for (const ExceptionData& e : item->exceptions) {
            if (e.Deleted) {
                QCOMPARE(e.OriginalDate.date(), QDate(2025, 1, 9));
            } else {
                QCOMPARE(e.OriginalDate.date(), QDate(2025, 1, 13));
                QCOMPARE(e.fields.Subject, QStringLiteral("Moved"));
                QCOMPARE(e.fields.Start, at(2025, 1, 13, 15));
            }
        }
        // The occurrence events never take the series' entry ID.
        for (SchedulerEvent* m : f.storage->chainOf(*series))
            QVERIFY(m->customValue(QStringLiteral("OutlookId")).toString() != item->EntryID);

        // Importing into an empty storage brings the same series.
        Fixture g(provider);
        // A copy of the exported item, exceptions included, is placed into the second fixture's
        // calendar.
        ItemData copy = *item;
        g.calendar->addExternally(copy);
        g.engine->SynchronizeWithOutlook(false);
        const QStringList errors = g.engine->takeErrors();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        SchedulerEvent* imported = g.find(QStringLiteral("Series"));
        QVERIFY(imported);
        QCOMPARE(imported->eventType(), TcxEventType::etPattern);
        QCOMPARE(imported->recurrenceInfo().recurrence, TcxRecurrence::cxreWeekly);
        QCOMPARE(imported->recurrenceInfo().count, 10);
        const QList<SchedulerEvent*> chain = g.storage->chainOf(*imported);
        // The import rebuilds both chain members. The deletion becomes an exception at index 1 and
        // the change becomes a custom event at its moved time, and both carry kOccurrenceEntryID
        // instead of the item's ID.
        QCOMPARE(chain.size(), 2);
        for (SchedulerEvent* m : chain) {
            QCOMPARE(m->customValue(QStringLiteral("OutlookId")).toString(), kOccurrenceEntryID);
            if (m->eventType() == TcxEventType::etCustom)
                QCOMPARE(m->start(), at(2025, 1, 13, 15));
            else
                QCOMPARE(m->recurrenceIndex(), 1);
        }
    }

    // Bringing a paired series in from the calendar: an exception the program lacks is created,
    // a changed occurrence the calendar lacks is deleted.
    void chainFromCalendar_data() { backends(); }
    // Daily, 10 times from 6 January: index 2 is 8 January, index 3 is 9 January and index 4 is 10
    // January. The calendar changes the 8th and deletes the 9th; the program alone changed the
    // 10th.
    void chainFromCalendar() {
        QFETCH(db::Provider, provider);
        Fixture f(provider);
        PatternData p = pattern(olRecursDaily, 1, 0, 0, 0, 0);
        p.NoEndDate = false;
        p.Occurrences = 10;
        ItemFields changed;
        changed.Subject = QStringLiteral("Changed in calendar");
        changed.Start = at(2025, 1, 8, 13);
        changed.End = at(2025, 1, 8, 14);
        const QString id =
            f.addItem(QStringLiteral("Daily"), at(2025, 1, 6, 9), at(2025, 1, 6, 10), p,
                      {ExceptionData{at(2025, 1, 8, 9), false, changed},
                       ExceptionData{at(2025, 1, 9, 9), true, {}}});
        SchedulerEvent* series =
            f.addEvent(QStringLiteral("Daily"), at(2025, 1, 6, 9), at(2025, 1, 6, 10), id);
        series->BeginEditing();
        series->setEventType(TcxEventType::etPattern);
        RecurrenceInfo i = info(TcxRecurrence::cxreDaily, 1, TcxDayType::cxdtEveryDay, 1);
        i.count = 10;
        series->setRecurrenceInfo(i);
        series->EndEditing();
        SchedulerEvent* orphan = f.storage->createOccurrence(*series, 4);  // 10 January
        orphan->setCaption(QStringLiteral("Changed here only"));
        f.storage->postEvent(orphan);

        f.engine->SynchronizeWithOutlook(false);
        const QStringList errors = f.engine->takeErrors();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
        // Three events: the series plus two chain members. The local change on the 10th is gone
        // and nothing is duplicated.
        QCOMPARE(f.storage->eventCount(), 3);
        const QList<SchedulerEvent*> chain = f.storage->chainOf(*f.find(QStringLiteral("Daily")));
        QCOMPARE(chain.size(), 2);
        for (SchedulerEvent* m : chain) {
            QVERIFY(m->caption() != QStringLiteral("Changed here only"));
            if (m->eventType() == TcxEventType::etCustom) {
                QCOMPARE(m->recurrenceIndex(), 2);
                QCOMPARE(m->caption(), QStringLiteral("Changed in calendar"));
                QCOMPARE(m->start(), at(2025, 1, 8, 13));
            } else {
                QCOMPARE(m->eventType(), TcxEventType::etException);
                QCOMPARE(m->recurrenceIndex(), 3);
            }
        }
    }

    // A monthly all-day series whose pattern starts at another time than midnight is not
    // all-day; the same at midnight is.
    void monthlyAllDay_data() {
        QTest::addColumn<QTime>("startTime");
        QTest::addColumn<bool>("allDay");
        QTest::newRow("midnight") << QTime(0, 0) << true;
        QTest::newRow("08:00") << QTime(8, 0) << false;
    }
    void monthlyAllDay() {
        QFETCH(QTime, startTime);
        QFETCH(bool, allDay);
        // No storage or database is involved, only an application over an in-memory calendar, so
        // this test needs no backend rows.
        auto app = std::make_shared<Application>(std::make_unique<MemoryProvider>());
        std::shared_ptr<AppointmentItem> item = app->CreateItem(olAppointmentItem);
        item->setAllDayEvent(true);
        item->setStart(at(2025, 1, 15));
        item->setEnd(at(2025, 1, 16));
        PatternData p = pattern(olRecursMonthly, 1, 0, 15, 0, 0);
        p.StartTime = startTime;
        p.EndTime = QTime(0, 0);
        item->GetRecurrencePattern()->assign(p);
        // The item spans 15 to 16 January as all-day. Whether the monthly pattern's start time is
        // midnight decides the result.
        QCOMPARE(TcxOutlookExchange::GetAllDayEvent(item.get()), allDay);
        p.RecurrenceType = olRecursWeekly;
        // Switched to a weekly pattern, the same item is all-day in both rows, so the start-time
        // rule only decides monthly patterns here.
        item->GetRecurrencePattern()->assign(p);
        QVERIFY(TcxOutlookExchange::GetAllDayEvent(item.get()));
    }

    // An item whose pattern describes no series is reported and leaves nothing behind.
    void unusablePatternReported_data() { backends(); }
    void unusablePatternReported() {
        QFETCH(db::Provider, provider);
        Fixture f(provider);
        f.addItem(QStringLiteral("Broken"), at(2025, 1, 6, 9), at(2025, 1, 6, 10),
                  pattern(olRecursMonthly, 1, 0, 0, 0, 0));
        f.addItem(QStringLiteral("Fine"), at(2025, 1, 7, 9), at(2025, 1, 7, 10));
        f.engine->SynchronizeWithOutlook(false);
        const QStringList errors = f.engine->takeErrors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QLatin1String("Broken")), qPrintable(errors[0]));
        QVERIFY(!f.find(QStringLiteral("Broken")));
        QVERIFY(f.find(QStringLiteral("Fine")));
        // One database row: "Fine" is stored, and nothing is left over from the rejected "Broken".
        QCOMPARE(f.db.rowCount(), 1);
    }

    // A write the calendar refuses is counted, and the run goes on.
    void refusedWritesReported_data() { backends(); }
    void refusedWritesReported() {
        QFETCH(db::Provider, provider);
        Fixture f(provider);
        const QString id =
            f.addItem(QStringLiteral("Item"), at(2025, 2, 4, 14), at(2025, 2, 4, 15));
        f.addEvent(QStringLiteral("Paired"), at(2025, 2, 5, 9), at(2025, 2, 5, 10), id);
        f.addEvent(QStringLiteral("New"), at(2025, 2, 6, 9), at(2025, 2, 6, 10));
        // Another program changes the item after the pass read it, before it is written.
        f.engine->setEventToItemHook([&f, id](AppointmentItem* item, SchedulerEvent*) {
            if (item->EntryID() == id)
                f.calendar->changeExternally(
                    id, [](ItemData& d) { d.fields.Subject = QStringLiteral("Theirs"); });
        });
        f.engine->SynchronizeWithStorage(false);
        const QStringList errors = f.engine->takeErrors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QLatin1String("Paired")), qPrintable(errors[0]));
        // The refused write leaves the other program's change in place, and "New" is still
        // exported after the error.
        QCOMPARE(f.calendar->find(id)->fields.Subject, QStringLiteral("Theirs"));
        QVERIFY(f.item(QStringLiteral("New")));
    }
    // Filters decide what takes part, hooks see every conversion, the progress hook stops a pass.
    void hooksAndFilters_data() { backends(); }
    void hooksAndFilters() {
        QFETCH(db::Provider, provider);
        Fixture f(provider);
        // An in-memory calendar that already exists was not created by the engine.
        QVERIFY(!f.engine->createdByUs());
        f.addEvent(QStringLiteral("Keep"), at(2025, 2, 3, 9), at(2025, 2, 3, 10));
        f.addEvent(QStringLiteral("Skip"), at(2025, 2, 3, 11), at(2025, 2, 3, 12));
        f.addItem(QStringLiteral("Take"), at(2025, 2, 4, 9), at(2025, 2, 4, 10));
        f.addItem(QStringLiteral("Leave"), at(2025, 2, 4, 11), at(2025, 2, 4, 12));
        QStringList seen;
        f.engine->setEventFilter(
            [](SchedulerEvent* e) { return e->caption() != QLatin1String("Skip"); });
        f.engine->setItemFilter(
            [](AppointmentItem* i) { return i->Subject() != QLatin1String("Leave"); });
        f.engine->setEventToItemHook(
            [&seen](AppointmentItem*, SchedulerEvent* e) { seen << e->caption(); });
        f.engine->setItemToEventHook(
            [&seen](SchedulerEvent*, AppointmentItem* i) { seen << i->Subject(); });
        // "Skip" fails the event filter and is not exported; "Leave" fails the item filter in the
        // import below.
        f.engine->SynchronizeWithStorage(false);
        QVERIFY(f.item(QStringLiteral("Keep")));
        QVERIFY(!f.item(QStringLiteral("Skip")));
        f.engine->SynchronizeWithOutlook(false);
        QVERIFY(f.find(QStringLiteral("Take")));
        QVERIFY(!f.find(QStringLiteral("Leave")));
        // The expected order: "Keep" is converted on export, then on import "Take" and the now
        // paired "Keep" item, so the item-to-event hook sees paired items too.
        QCOMPARE(seen, QStringList({QStringLiteral("Keep"), QStringLiteral("Take"),
                                    QStringLiteral("Keep")}));

        // A progress hook that asks to stop after the first item.
        Fixture g(provider);
        g.addItem(QStringLiteral("One"), at(2025, 2, 4, 9), at(2025, 2, 4, 10));
        g.addItem(QStringLiteral("Two"), at(2025, 2, 4, 11), at(2025, 2, 4, 12));
        QList<std::pair<int, int>> steps;
        // Returning true asks to stop. The single step (1, 2) shows the hook is called after the
        // first of two items, and the pass then ends with one event.
        g.engine->setProgressHook([&steps](int done, int total) {
            steps.append({done, total});
            return true;
        });
        g.engine->SynchronizeWithOutlook(false);
        QCOMPARE(steps, (QList<std::pair<int, int>>{{1, 2}}));
        QCOMPARE(g.storage->eventCount(), 1);
    }

    // The engine over an iCalendar file: what it exports, another reader finds.
    void throughCalendarFile_data() { backends(); }
    void throughCalendarFile() {
        QFETCH(db::Provider, provider);
        schedulertest::StorageDatabase db(provider);
        auto storage = schedulertest::openStorage(db);
        storage->addCustomField(QStringLiteral("OutlookId"),
                                scheduler::CustomFieldKind::ExternalIdentity);
        QTemporaryDir dir;
        // The file does not exist yet in the fresh directory, which is why createdByUs() is
        // expected to be true below.
        const QString file = dir.filePath(QStringLiteral("Agendix-calendar.ics"));
        SchedulerEvent* e = storage->createEvent();
        e->BeginEditing();
        e->setCaption(QStringLiteral("Written"));
        e->setTimes(at(2025, 4, 1, 9), at(2025, 4, 1, 10));
        e->EndEditing();
        {
            TcxOutlookSynchronize engine(storage.get(), file, QStringLiteral("OutlookId"));
            QVERIFY(engine.createdByUs());
            engine.SynchronizeWithStorage(false);
            QVERIFY(engine.takeErrors().isEmpty());
        }
        ICalendarProvider reader(file);
        const std::vector<ItemData> items = reader.load();
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].fields.Subject, QStringLiteral("Written"));
        QCOMPARE(items[0].fields.Start, at(2025, 4, 1, 9));
        QCOMPARE(e->customValue(QStringLiteral("OutlookId")).toString(), items[0].EntryID);

        // A calendar that cannot be read fails the engine's construction.
        const QString bad = dir.filePath(QStringLiteral("bad.ics"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The VEVENT is never closed, so the file cannot be read and the constructor throws
        // CalendarError.
        f.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VCALENDAR\r\n");
        f.close();
        QVERIFY_THROWS_EXCEPTION(
            calendar::CalendarError,
            TcxOutlookSynchronize(storage.get(), bad, QStringLiteral("OutlookId")));

        // An item the calendar cannot read is passed over and reported with the run's errors.
        const QString partly = dir.filePath(QStringLiteral("partly.ics"));
        QFile g(partly);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
            "BEGIN:VEVENT\r\nUID:good\r\nDTSTAMP:20250101T000000Z\r\n"
            "DTSTART:20250401T090000\r\nDTEND:20250401T100000\r\nSUMMARY:Good\r\n"
            "END:VEVENT\r\n"
            "BEGIN:VEVENT\r\nUID:nostart\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Bad\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n");
        g.close();
        TcxOutlookSynchronize partial(storage.get(), partly, QStringLiteral("OutlookId"));
        QCOMPARE(partial.calendarFolder()->items()->Count(), 1);
        const QStringList errors = partial.takeErrors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QLatin1String("line 11")), qPrintable(errors[0]));
    }
};

// Runs each backend row under a QApplication. The run is skipped with exit 77 when the selected
// backend is not configured.
AGENDIX_BACKEND_TEST_MAIN(TestOutlookExchange)
#include "tst_outlookexchange.moc"
