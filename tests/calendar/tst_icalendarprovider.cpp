// The iCalendar file under the calendar object model: round trips of every field and recurrence
// type, files written by other calendar programs, bad files and components, and writes while
// another program changes the file.
#include "platform/calendar/calendarmodel.h"
#include "platform/calendar/calendarsettings.h"
#include "platform/calendar/icalendarprovider.h"
#include "platform/calendar/memoryprovider.h"
#include "platform/calendar/recurrencerule.h"
#include "platform/ui/inifile.h"
#include "tests/calendar/patternrows.h"

#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

using namespace calendar;
using calendartest::pattern;
using calendartest::sampleItem;

namespace {

// Joins the name to the fixture directory that the build passes in as the string literal
// AGENDIX_CALENDAR_FIXTURES, so the tests find their files wherever they run from.
QString fixture(const char* name) {
    return QStringLiteral(AGENDIX_CALENDAR_FIXTURES "/") + QLatin1String(name);
}

// Linear search by EntryID that returns a pointer into the caller's vector, so it is valid only
// while that vector lives and is not resized; on duplicate ids the first wins, and with no match
// it returns nullptr.
const ItemData* byId(const std::vector<ItemData>& items, const QString& id) {
    for (const ItemData& i : items) {
        if (i.EntryID == id)
            return &i;
    }
    return nullptr;
}

}  // namespace

class TestICalendarProvider : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Fixes the local zone to central European time with summer time, so the local times
        // compared below are the same on every machine; for example, 09:00 in New York in January
        // is 14:00 UTC and 15:00 here. tzset makes the C library read TZ again after the change.
        qputenv("TZ", QByteArrayLiteral("CET-1CEST,M3.5.0,M10.5.0/3"));
        tzset();
    }

    void fieldsRoundTrip_data() { calendartest::addFieldRows(); }
    void fieldsRoundTrip() {
        ItemData item = calendartest::fieldRowItem();
        // Taken before the store: when the reminder is off, its minutes are not part of the
        // comparison (see below).
        const bool reminder = item.fields.ReminderSet;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cal.ics"));
        ICalendarProvider writer(file);
        // The load runs on a file that does not exist yet in the fresh directory, and the store
        // comes after it.
        writer.load();
        // The returned copy, not the input, carries the assigned EntryID and modification time, so
        // it is the reference for the checks on the reader's side.
        const ItemData stored = writer.store(item);
        QVERIFY(!stored.EntryID.isEmpty());
        QVERIFY(stored.LastModificationTime.isValid());

        // A second provider reads the file anew, so the round trip goes through the file and not
        // through the writer's memory.
        ICalendarProvider reader(file);
        const std::vector<ItemData> items = reader.load();
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].EntryID, stored.EntryID);
        // With no reminder set, the expected minutes are copied from what was read, so any value
        // the file yields for an unset reminder cannot fail the comparison.
        if (!reminder)
            item.fields.ReminderMinutesBeforeStart = items[0].fields.ReminderMinutesBeforeStart;
        QCOMPARE(items[0].fields, item.fields);
        QCOMPARE(items[0].LastModificationTime, stored.LastModificationTime);
        QVERIFY(reader.loadWarnings().isEmpty());
    }

    // Every pattern type and end, with a deleted and a changed occurrence.
    void recurrenceRoundTrip_data() { calendartest::addRecurrenceRows(); }
    // Each of the three ends gets its own temporary directory, so no file carries over from one
    // end to the next.
    void recurrenceRoundTrip() {
        const calendartest::SeriesRow row = calendartest::seriesRow();
        for (int end = 0; end < 3; ++end) {
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("cal.ics"));
            auto app = std::make_shared<Application>(std::make_unique<ICalendarProvider>(file));
            const PatternData expected = calendartest::writeSeries(*app, row, end);

            ICalendarProvider reader(file);
            const std::vector<ItemData> items = reader.load();
            // All warnings are joined into the failure text, so one failing row shows everything
            // the reader complained about.
            QVERIFY2(reader.loadWarnings().isEmpty(),
                     qPrintable(reader.loadWarnings().join(u'\n')));
            calendartest::checkSeries(items, expected, row);
            // A QCOMPARE inside checkSeries returns only from that helper, so this check is what
            // leaves the loop after the first failing end.
            if (QTest::currentTestFailed())
                return;
        }
    }

    void ruleForms_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<PatternData>("expected");
        // A daily rule limited to Monday through Friday becomes a weekly pattern with those five
        // days, not a daily one.
        QTest::newRow("every weekday, daily form")
            << QStringLiteral("FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR")
            << pattern(olRecursWeekly, 1, 62, 0, 0, 0);
        // BYSETPOS=3 on a single weekday gives instance 3, the third Thursday.
        QTest::newRow("third thursday, setpos form")
            << QStringLiteral("FREQ=MONTHLY;BYDAY=TH;BYSETPOS=3")
            << pattern(olRecursMonthNth, 1, olThursday, 0, 0, 3);
        // Month day -1 is held as the nth-day form: instance 5 is the last one, and mask 127 sets
        // seven day bits.
        QTest::newRow("last day of month") << QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1")
                                           << pattern(olRecursMonthNth, 1, 127, 0, 0, 5);
        // With no parts given, month and day come from the start, 7 January 2025, hence the 7 and
        // the 1.
        QTest::newRow("yearly without parts")
            << QStringLiteral("FREQ=YEARLY") << pattern(olRecursYearly, 1, 0, 7, 1, 0);
        // With no BYDAY, the weekday comes from the start date, a Tuesday, and INTERVAL=3 becomes
        // the interval 3.
        QTest::newRow("weekly without days") << QStringLiteral("FREQ=WEEKLY;INTERVAL=3")
                                             << pattern(olRecursWeekly, 3, olTuesday, 0, 0, 0);
    }
    void ruleForms() {
        QFETCH(QString, rule);
        QFETCH(PatternData, expected);
        const QDateTime start(QDate(2025, 1, 7), QTime(10, 0));  // a Tuesday
        // The start date and times come from the start passed below, so the rows need not repeat
        // them; the end is 3600 s later, giving 11:00.
        expected.PatternStartDate = start.date();
        expected.StartTime = QTime(10, 0);
        expected.EndTime = QTime(11, 0);
        QCOMPARE(patternFromRule(rule, start, start.addSecs(3600)), expected);
    }

    // Rules the pattern model cannot hold: a frequency below a day, more than one month day, week
    // numbers, and text that is no rule at all. Each must throw CalendarError.
    void unusableRules_data() {
        QTest::addColumn<QString>("rule");
        QTest::newRow("hourly") << QStringLiteral("FREQ=HOURLY");
        QTest::newRow("several month days") << QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=1,15");
        QTest::newRow("by week number") << QStringLiteral("FREQ=YEARLY;BYWEEKNO=20");
        QTest::newRow("garbage") << QStringLiteral("NOT A RULE");
    }
    void unusableRules() {
        QFETCH(QString, rule);
        const QDateTime start(QDate(2025, 1, 7), QTime(10, 0));
        QVERIFY_THROWS_EXCEPTION(CalendarError, patternFromRule(rule, start, start));
    }

    void otherProgramsFiles() {
        {
            // Each block has its own provider and item list, so the pointers from byId never
            // outlive their vector.
            ICalendarProvider p(fixture("allday.ics"));
            const std::vector<ItemData> items = p.load();
            QCOMPARE(items.size(), size_t(2));
            const ItemData* holiday = byId(items, QStringLiteral("holiday-2025-05-01@example.org"));
            QVERIFY(holiday);
            QVERIFY(holiday->fields.AllDayEvent);
            QCOMPARE(holiday->fields.Start, QDateTime(QDate(2025, 5, 1), QTime(0, 0)));
            // An all-day event ends at midnight of the following day: 1 May runs until 2 May
            // 00:00.
            QCOMPARE(holiday->fields.End, QDateTime(QDate(2025, 5, 2), QTime(0, 0)));
            QCOMPARE(holiday->fields.BusyStatus, int(olFree));
            const ItemData* trip = byId(items, QStringLiteral("trip-2025@example.org"));
            QCOMPARE(trip->fields.BusyStatus, int(olOutOfOffice));
            QCOMPARE(trip->fields.End.date(), QDate(2025, 6, 5));
        }
        {
            ICalendarProvider p(fixture("timezones.ics"));
            const std::vector<ItemData> items = p.load();
            QCOMPARE(items.size(), size_t(3));
            const ItemData* ny = byId(items, QStringLiteral("ny-call@example.com"));
            // 09:00 in New York in January is 15:00 in central Europe.
            QCOMPARE(ny->fields.Start, QDateTime(QDate(2025, 1, 15), QTime(15, 0)));
            QCOMPARE(ny->fields.End, QDateTime(QDate(2025, 1, 15), QTime(16, 0)));
            QCOMPARE(ny->fields.BusyStatus, int(olTentative));
            QCOMPARE(ny->LastModificationTime, QDateTime(QDate(2025, 1, 10), QTime(9, 0)));
            const ItemData* utc = byId(items, QStringLiteral("utc-review@example.com"));
            // Expected at 09:00 local time in July, when this zone is two hours ahead of UTC.
            QCOMPARE(utc->fields.Start, QDateTime(QDate(2025, 7, 16), QTime(9, 0)));  // summer time
            QCOMPARE(utc->fields.End, QDateTime(QDate(2025, 7, 16), QTime(10, 30)));
            const ItemData* floating =
                byId(items, QStringLiteral("berlin-no-vtimezone@example.com"));
            // Expected at the same wall time of 12:30, read in the local zone.
            QCOMPARE(floating->fields.Start, QDateTime(QDate(2025, 1, 20), QTime(12, 30)));
        }
        {
            ICalendarProvider p(fixture("recurring.ics"));
            const std::vector<ItemData> items = p.load();
            // A file from another program must read without a single warning before its fields are
            // checked.
            QVERIFY(p.loadWarnings().isEmpty());
            QCOMPARE(items.size(), size_t(2));
            const ItemData* standup = byId(items, QStringLiteral("standup@google.com"));
            QVERIFY(standup->pattern);
            QCOMPARE(standup->pattern->RecurrenceType, int(olRecursWeekly));
            QCOMPARE(standup->pattern->DayOfWeekMask, olMonday | olWednesday | olFriday);
            QCOMPARE(standup->pattern->PatternEndDate, QDate(2025, 3, 31));
            QVERIFY(standup->fields.ReminderSet);
            QCOMPARE(standup->fields.ReminderMinutesBeforeStart, 10);
            // Two of the three exceptions are deletions; the one left is a moved occurrence.
            QCOMPARE(standup->exceptions.size(), 3);
            int deleted = 0;
            for (const ExceptionData& e : standup->exceptions) {
                if (e.Deleted) {
                    ++deleted;
                    continue;
                }
                // The moved occurrence keeps the time of the slot it replaces, 09:15, as
                // OriginalDate, while its own start is 11:00 and it has its own location.
                QCOMPARE(e.OriginalDate, QDateTime(QDate(2025, 1, 17), QTime(9, 15)));
                QCOMPARE(e.fields.Start, QDateTime(QDate(2025, 1, 17), QTime(11, 0)));
                QCOMPARE(e.fields.Location, QStringLiteral("Room 4"));
            }
            QCOMPARE(deleted, 2);
            const ItemData* drinks = byId(items, QStringLiteral("lastfriday@example.net"));
            QCOMPARE(drinks->pattern->RecurrenceType, int(olRecursMonthNth));
            QCOMPARE(drinks->pattern->DayOfWeekMask, olFriday);
            // Instance 5 marks the last Friday, and Occurrences 6 is an end after a count.
            QCOMPARE(drinks->pattern->Instance, 5);
            QCOMPARE(drinks->pattern->Occurrences, 6);
            QCOMPARE(drinks->fields.Sensitivity, int(olPrivate));
        }
    }

    // Writing a file of another program keeps what the model does not know.
    void foreignPropertiesKept() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cal.ics"));
        QFile::copy(fixture("recurring.ics"), file);
        // Makes the copy writable by its owner, whatever rights the fixture file had.
        QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray data = f.readAll();
            // Adds a property the model does not use, right after the summary, with the CRLF line
            // end that iCalendar files use.
            data.replace("SUMMARY:Month-end drinks", "SUMMARY:Month-end drinks\r\nCATEGORIES:Team");
            // Truncates before writing, so the edited data replaces the old content instead of
            // following it.
            f.resize(0);
            f.write(data);
        }
        // By now the inner QFile has closed at the end of its block, so the edited data is in the
        // file before the provider reads it.
        ICalendarProvider p(file);
        std::vector<ItemData> items = p.load();
        ItemData drinks = *byId(items, QStringLiteral("lastfriday@example.net"));
        drinks.fields.Subject = QStringLiteral("Drinks");
        p.store(drinks);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        // The unknown CATEGORIES line, the new summary and the original PRODID must all be in the
        // written file.
        QVERIFY(written.contains("CATEGORIES:Team"));
        QVERIFY(written.contains("SUMMARY:Drinks"));
        QVERIFY(written.contains("PRODID:-//Google Inc//Google Calendar 70.9054//EN"));
    }

    void badComponentSkipped() {
        ICalendarProvider p(fixture("badcomponent.ics"));
        const std::vector<ItemData> items = p.load();
        // Of the four components, the two good ones are read, and the two bad ones each leave one
        // warning.
        QCOMPARE(items.size(), size_t(2));
        QCOMPARE(byId(items, QStringLiteral("good-1@example.org"))->fields.Sensitivity,
                 int(olConfidential));
        QVERIFY(byId(items, QStringLiteral("good-2@example.org")));
        const QStringList warnings = p.loadWarnings();
        QCOMPARE(warnings.size(), 2);
        // The warnings must give the line in the file where each bad component starts.
        QVERIFY2(warnings[0].contains(QLatin1String("line 12")), qPrintable(warnings[0]));
        QVERIFY2(warnings[1].contains(QLatin1String("No start")), qPrintable(warnings[1]));
        QVERIFY2(warnings[1].contains(QLatin1String("line 19")), qPrintable(warnings[1]));
    }

    // A file that cannot be parsed must stop the load with an error that names both the file and
    // the line.
    void malformedFileRefused() {
        ICalendarProvider p(fixture("malformed.ics"));
        try {
            p.load();
            QFAIL("a malformed file was accepted");
        } catch (const CalendarError& e) {
            QVERIFY2(e.message().contains(QLatin1String("line 7")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("malformed.ics")), qPrintable(e.message()));
        }
        // Nothing is written over a file that could not be read.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cal.ics"));
        QFile::copy(fixture("malformed.ics"), file);
        // No load is called on this writer, so it is store itself that reads the file and throws.
        ICalendarProvider writer(file);
        QVERIFY_THROWS_EXCEPTION(CalendarError, writer.store(sampleItem()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The original text is still in the file, so the failed store did not write over it.
        QVERIFY(f.readAll().contains("Unclosed"));
    }

    // Another program writes the file between our read and our write.
    void concurrentChanges() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cal.ics"));
        ICalendarProvider setup(file);
        setup.load();
        ItemData a = sampleItem();
        a.fields.Subject = QStringLiteral("A");
        ItemData b = sampleItem();
        b.fields.Subject = QStringLiteral("B");
        // Both stores are grouped in one batch, and the test expects endBatch to report nothing
        // for it.
        setup.beginBatch();
        // Reassigned so the EntryIDs that store assigned are kept for the lookups further down.
        a = setup.store(a);
        b = setup.store(b);
        QVERIFY(setup.endBatch().isEmpty());

        // Both providers read the same two items before the other one writes.
        ICalendarProvider ours(file);
        std::vector<ItemData> mine = ours.load();
        ICalendarProvider other(file);
        std::vector<ItemData> theirs = other.load();
        ItemData theirB = *byId(theirs, b.EntryID);
        theirB.fields.Subject = QStringLiteral("B by them");
        // The other provider changes B and adds C, so the file now differs from what ours read.
        other.store(theirB);
        ItemData c = sampleItem();
        c.fields.Subject = QStringLiteral("C by them");
        other.store(c);

        // Our change to A goes in without losing theirs; our change to B is refused.
        ItemData ourA = *byId(mine, a.EntryID);
        ourA.fields.Subject = QStringLiteral("A by us");
        // A did not change on disk since ours read it, so this store goes in, and the test expects
        // their B and C to stay.
        ours.store(ourA);
        ItemData ourB = *byId(mine, b.EntryID);
        ourB.fields.Subject = QStringLiteral("B by us");
        // B changed on disk after ours read it, so the stale copy must be refused with
        // ItemChangedError.
        QVERIFY_THROWS_EXCEPTION(ItemChangedError, ours.store(ourB));

        ICalendarProvider check(file);
        const std::vector<ItemData> now = check.load();
        // Three items: A with our subject, B with theirs, and their new C.
        QCOMPARE(now.size(), size_t(3));
        QCOMPARE(byId(now, a.EntryID)->fields.Subject, QStringLiteral("A by us"));
        QCOMPARE(byId(now, b.EntryID)->fields.Subject, QStringLiteral("B by them"));
    }

    void lockedFileRefused() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cal.ics"));
        // Takes the lock file beside the calendar; a timeout of 0 means the lock is taken now or
        // not at all.
        QLockFile lock(file + QStringLiteral(".lock"));
        QVERIFY(lock.tryLock(0));
        ICalendarProvider p(file);
        // A short wait keeps the refused store from holding up the test.
        p.setLockTimeout(50);
        p.load();
        // The lock is held by this process: a real other holder keeps it alive the same way.
        QVERIFY_THROWS_EXCEPTION(CalendarError, p.store(sampleItem()));
        // The refused store must not have created the calendar file.
        QVERIFY(!QFile::exists(file));
    }

    // The in-memory provider keeps the same rule: a write based on an item that changed since it
    // was read is refused, and the other change stays.
    void memoryProviderRefusesStaleWrites() {
        MemoryProvider p;
        ItemData item = p.store(sampleItem());
        // changeExternally plays the part of another writer changing the stored item.
        p.changeExternally(item.EntryID,
                           [](ItemData& d) { d.fields.Subject = QStringLiteral("X"); });
        item.fields.Subject = QStringLiteral("Y");
        QVERIFY_THROWS_EXCEPTION(ItemChangedError, p.store(item));
        QCOMPARE(p.find(item.EntryID)->fields.Subject, QStringLiteral("X"));
    }

    // With no value in the ini file, the default path is used; written paths are trimmed; and
    // writing an empty string makes reads fall back to the default.
    void syncCalendarSetting() {
        QTemporaryDir dir;
        ui::IniFile ini(dir.filePath(QStringLiteral("Settings.ini")));
        QCOMPARE(readSyncCalendar(ini), defaultSyncCalendar());
        QVERIFY(defaultSyncCalendar().endsWith(QLatin1String("/Agendix-calendar.ics")));
        writeSyncCalendar(ini, QStringLiteral("  /data/team/cal.ics "));
        // The trimmed path is stored under section Settings, key SyncCalendar.
        QCOMPARE(ini.readString(QStringLiteral("Settings"), QStringLiteral("SyncCalendar"), {}),
                 QStringLiteral("/data/team/cal.ics"));
        QCOMPARE(readSyncCalendar(ini), QStringLiteral("/data/team/cal.ics"));
        writeSyncCalendar(ini, QString());
        QCOMPARE(readSyncCalendar(ini), defaultSyncCalendar());
    }
};

// Runs the tests on a QCoreApplication, with no GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestICalendarProvider)
#include "tst_icalendarprovider.moc"
