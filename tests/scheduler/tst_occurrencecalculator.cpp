/*
 * Checks OccurrenceCalculator. It expands a RecurrenceInfo series, together with the pattern's own
 * start and finish, an optional chain of deleted (etException) or changed (etCustom) entries keyed
 * by recurrence index, and a week start day, into dated occurrences. Local helpers build daily,
 * weekday, weekly, monthly and yearly rules and switch them to a count or a finish date.
 * Data-driven tests compare occurrence days over month ends, leap years, week starts and endings,
 * times across daylight-saving switches, range boundaries, and chain handling. Further tests cover
 * lookup by date and index, the last occurrence and count, early stop of the visitor, and
 * agreement of the wall-millisecond form. initTestCase fixes the time zone before any test runs,
 * so the daylight-saving results do not depend on the machine.
 */
#include "fixedzone.h"
#include "platform/scheduler/occurrencecalculator.h"
#include "platform/scheduler/schedulertime.h"

#include <QTest>

using namespace scheduler;

// Needed so these types can be QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(scheduler::RecurrenceInfo)
Q_DECLARE_METATYPE(scheduler::ChainEntry)
Q_DECLARE_METATYPE(scheduler::TcxEventType)

namespace {

// Builds a local date-time; hour and minute default to midnight.
QDateTime at(int y, int m, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, mi));
}

// A rule starting on `start`; ends endless unless changed.
RecurrenceInfo rule(TcxRecurrence kind, QDate start) {
    RecurrenceInfo info;
    info.recurrence = kind;
    // The series start sits at midnight; each occurrence's time of day and length come from the
    // pattern start and finish given to the calculator.
    info.start = QDateTime(start, QTime(0, 0));
    return info;
}

// periodicity is the step in days: with every = 3, a series from 30 January 2025 falls on 2 and 5
// February.
RecurrenceInfo daily(QDate start, int every = 1) {
    RecurrenceInfo info = rule(TcxRecurrence::cxreDaily, start);
    info.periodicity = every;
    return info;
}

RecurrenceInfo weekdays(QDate start) {
    // Weekday series are daily rules restricted by dayType; periodicity stays at its default.
    RecurrenceInfo info = rule(TcxRecurrence::cxreDaily, start);
    info.dayType = TcxDayType::cxdtWeekDay;
    return info;
}

RecurrenceInfo weekly(QDate start, int every, WeekDays days) {
    RecurrenceInfo info = rule(TcxRecurrence::cxreWeekly, start);
    info.periodicity = every;
    info.occurDays = days;
    return info;
}

// dayNumber depends on dayType: for cxdtDay it is the day of the month, moved to the last day in
// shorter months. For the weekday, weekday-only, weekend-day and every-day types, 1 to 4 pick the
// nth such day and 5 picks the last one.
RecurrenceInfo monthly(QDate start, int every, TcxDayType dayType, int dayNumber) {
    RecurrenceInfo info = rule(TcxRecurrence::cxreMonthly, start);
    info.periodicity = every;
    info.dayType = dayType;
    info.dayNumber = dayNumber;
    return info;
}

// For yearly rules, periodicity carries the month (2 = February) and yearPeriodicity the step in
// years.
RecurrenceInfo yearly(QDate start, int everyYears, int month, TcxDayType dayType, int dayNumber) {
    RecurrenceInfo info = rule(TcxRecurrence::cxreYearly, start);
    info.yearPeriodicity = everyYears;
    info.periodicity = month;
    info.dayType = dayType;
    info.dayNumber = dayNumber;
    return info;
}

RecurrenceInfo counted(RecurrenceInfo info, int count) {
    info.count = count;
    return info;
}

// Clears any count set earlier so that the finish date ends the series.
RecurrenceInfo until(RecurrenceInfo info, QDateTime finish) {
    info.count = 0;
    info.finish = finish;
    return info;
}

QList<QDate> dates(std::initializer_list<const char*> isoDates) {
    QList<QDate> result;
    for (const char* d : isoDates)
        result.append(QDate::fromString(QLatin1StringView(d), Qt::ISODate));
    return result;
}

// Keeps only the start dates, which is what the occurrenceDays rows list.
QList<QDate> startDates(const QList<Occurrence>& occurrences) {
    QList<QDate> result;
    for (const Occurrence& o : occurrences)
        result.append(o.start.date());
    return result;
}

ChainEntry deleted(int index) {
    // A deletion entry carries no times, only the recurrence index it removes.
    return {TcxEventType::etException, index, {}, {}};
}

// A changed entry gives the occurrence at `index` a new start and finish.
ChainEntry changed(int index, QDateTime start, QDateTime finish) {
    return {TcxEventType::etCustom, index, start, finish};
}

}  // namespace

class TestOccurrenceCalculator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The daylight-saving tests rely on the switches falling on 30 March and 26 October 2025 in
    // this fixed zone.
    void initTestCase() { schedulertest::useFixedTimeZone(); }

    void occurrenceDays_data();
    void occurrenceDays();
    void occurrenceTimes();
    void wallClockAcrossDaylightSaving();
    void timeInSkippedHour();
    void rangeBounds_data();
    void rangeBounds();
    void longOccurrenceReachesIntoRange();
    void chain_data();
    void chain();
    void changedOccurrenceMovesBetweenWeeks();
    void occurrenceAt();
    void indexOf_data();
    void indexOf();
    void lastOccurrence_data();
    void lastOccurrence();
    void visitorStops();
    void wallFormAgrees();
    void refusesInvalidPatterns_data();
    void refusesInvalidPatterns();
};

void TestOccurrenceCalculator::occurrenceDays_data() {
    QTest::addColumn<RecurrenceInfo>("info");
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");  // exclusive
    QTest::addColumn<QList<QDate>>("expected");

    // Week starts travel as ints to fit the int column and are cast back to Qt::DayOfWeek when the
    // calculator is built.
    const int monday = Qt::Monday;
    const int sunday = Qt::Sunday;
    using enum TcxDayType;

    // Month ends and leap years.
    QTest::newRow("31st falls on the last day of shorter months")
        << monthly(QDate(2025, 1, 31), 1, cxdtDay, 31) << monday << QDate(2025, 1, 1)
        << QDate(2025, 7, 1)
        << dates({"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30", "2025-05-31",
                  "2025-06-30"});
    // 2024 is a leap year, so the 31st lands on 29 February.
    QTest::newRow("31st in a leap February")
        << monthly(QDate(2024, 1, 1), 1, cxdtDay, 31) << monday << QDate(2024, 2, 1)
        << QDate(2024, 4, 1) << dates({"2024-02-29", "2024-03-31"});
    QTest::newRow("30th from February on")
        << monthly(QDate(2025, 2, 10), 1, cxdtDay, 30) << monday << QDate(2025, 1, 1)
        << QDate(2025, 5, 1) << dates({"2025-02-28", "2025-03-30", "2025-04-30"});
    // The step of 2 months counts from January, the month of the start; the start on the 20th has
    // already passed the 15th, so January gives none and the series runs March, May, July.
    QTest::newRow("15th every 2 months, started after the 15th")
        << monthly(QDate(2025, 1, 20), 2, cxdtDay, 15) << monday << QDate(2025, 1, 1)
        << QDate(2025, 8, 1) << dates({"2025-03-15", "2025-05-15", "2025-07-15"});
    QTest::newRow("yearly 29 February")
        << yearly(QDate(2024, 2, 29), 1, 2, cxdtDay, 29) << monday << QDate(2024, 1, 1)
        << QDate(2029, 1, 1)
        << dates({"2024-02-29", "2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"});
    QTest::newRow("yearly 31 December, every 3 years")
        << yearly(QDate(2020, 6, 1), 3, 12, cxdtDay, 31) << monday << QDate(2020, 1, 1)
        << QDate(2030, 1, 1) << dates({"2020-12-31", "2023-12-31", "2026-12-31", "2029-12-31"});
    // 15 January 2025 lies before the 1 March start, so the first occurrence is in 2026.
    QTest::newRow("yearly day not reached in the first year")
        << yearly(QDate(2025, 3, 1), 1, 1, cxdtDay, 15) << monday << QDate(2025, 1, 1)
        << QDate(2027, 1, 1) << dates({"2026-01-15"});

    // The last weekday and day types.
    QTest::newRow("last Friday") << monthly(QDate(2025, 1, 1), 1, cxdtFriday, 5) << monday
                                 << QDate(2025, 1, 1) << QDate(2025, 5, 1)
                                 << dates({"2025-01-31", "2025-02-28", "2025-03-28", "2025-04-25"});
    // Day number 5 means the last Monday, not a fifth one: September 2025 has five Mondays and
    // gives the 29th, while August and October have four.
    QTest::newRow("last Monday, in months with four and five")
        << monthly(QDate(2025, 8, 1), 1, cxdtMonday, 5) << monday << QDate(2025, 8, 1)
        << QDate(2025, 11, 1) << dates({"2025-08-25", "2025-09-29", "2025-10-27"});
    // The fourth Monday matches the last one in August and October, but in September it is the
    // 22nd, not the 29th.
    QTest::newRow("fourth Monday")
        << monthly(QDate(2025, 8, 1), 1, cxdtMonday, 4) << monday << QDate(2025, 8, 1)
        << QDate(2025, 11, 1) << dates({"2025-08-25", "2025-09-22", "2025-10-27"});
    // 31 May 2025 is a Saturday, so May's last weekday is Friday the 30th.
    QTest::newRow("last weekday") << monthly(QDate(2025, 1, 1), 1, cxdtWeekDay, 5) << monday
                                  << QDate(2025, 1, 1) << QDate(2025, 6, 1)
                                  << dates({"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30",
                                            "2025-05-30"});
    // 1 February 2025 is a Saturday, so February's weekdays begin on the 3rd and the second is the
    // 4th.
    QTest::newRow("second weekday")
        << monthly(QDate(2025, 1, 1), 1, cxdtWeekDay, 2) << monday << QDate(2025, 1, 1)
        << QDate(2025, 4, 1) << dates({"2025-01-02", "2025-02-04", "2025-03-04"});
    // January 2025 ends on a Friday, so its last weekend day is Sunday the 26th; 31 May is itself
    // a Saturday.
    QTest::newRow("last weekend day")
        << monthly(QDate(2025, 1, 1), 1, cxdtWeekEndDay, 5) << monday << QDate(2025, 1, 1)
        << QDate(2025, 6, 1)
        << dates({"2025-01-26", "2025-02-23", "2025-03-30", "2025-04-27", "2025-05-31"});
    QTest::newRow("first weekend day, every 3 months")
        << monthly(QDate(2025, 1, 1), 3, cxdtWeekEndDay, 1) << monday << QDate(2025, 1, 1)
        << QDate(2026, 1, 1) << dates({"2025-01-04", "2025-04-05", "2025-07-05", "2025-10-04"});
    QTest::newRow("third day") << monthly(QDate(2025, 1, 1), 1, cxdtEveryDay, 3) << monday
                               << QDate(2025, 1, 1) << QDate(2025, 3, 1)
                               << dates({"2025-01-03", "2025-02-03"});
    QTest::newRow("last day, leap and common February")
        << monthly(QDate(2024, 1, 1), 12, cxdtEveryDay, 5) << monday << QDate(2024, 1, 1)
        << QDate(2025, 2, 1) << dates({"2024-01-31", "2025-01-31"});
    QTest::newRow("last day of February, yearly")
        << yearly(QDate(2023, 1, 1), 1, 2, cxdtEveryDay, 5) << monday << QDate(2023, 1, 1)
        << QDate(2026, 1, 1) << dates({"2023-02-28", "2024-02-29", "2025-02-28"});
    // Every 2 years from 2025: the last Mondays of May 2025, 2027 and 2029.
    QTest::newRow("last Monday of May, every 2 years")
        << yearly(QDate(2025, 1, 1), 2, 5, cxdtMonday, 5) << monday << QDate(2025, 1, 1)
        << QDate(2030, 1, 1) << dates({"2025-05-26", "2027-05-31", "2029-05-28"});
    // 1 January 2022 is a Saturday and 1 January 2023 a Sunday, so the first weekday moves to the
    // 3rd and the 2nd.
    QTest::newRow("first weekday of the year, over New Year's weekend")
        << yearly(QDate(2021, 1, 1), 1, 1, cxdtWeekDay, 1) << monday << QDate(2021, 1, 1)
        << QDate(2024, 1, 1) << dates({"2021-01-01", "2022-01-03", "2023-01-02"});

    // Daily and weekly across month, year and week ends.
    QTest::newRow("every 3 days over a month end")
        << daily(QDate(2025, 1, 30), 3) << monday << QDate(2025, 1, 1) << QDate(2025, 2, 8)
        << dates({"2025-01-30", "2025-02-02", "2025-02-05"});
    QTest::newRow("every day over New Year")
        << daily(QDate(2024, 12, 30)) << monday << QDate(2024, 12, 31) << QDate(2025, 1, 2)
        << dates({"2024-12-31", "2025-01-01"});
    QTest::newRow("every weekday over a weekend")
        << weekdays(QDate(2025, 1, 31)) << monday << QDate(2025, 1, 1) << QDate(2025, 2, 5)
        << dates({"2025-01-31", "2025-02-03", "2025-02-04"});
    // 1 February 2025 is a Saturday, so the first occurrence is the following Monday.
    QTest::newRow("every weekday started on a Saturday")
        << weekdays(QDate(2025, 2, 1)) << sunday << QDate(2025, 1, 1) << QDate(2025, 2, 5)
        << dates({"2025-02-03", "2025-02-04"});
    // 5 March 2025 is a Wednesday; its Monday-to-Sunday week counts as the first active week, but
    // Monday 3 March precedes the start. The next active week begins on 17 March.
    QTest::newRow("every 2 weeks on Monday and Wednesday, started on a Wednesday")
        << weekly(QDate(2025, 3, 5), 2, WeekDay::Monday | WeekDay::Wednesday) << monday
        << QDate(2025, 3, 1) << QDate(2025, 4, 5)
        << dates({"2025-03-05", "2025-03-17", "2025-03-19", "2025-03-31", "2025-04-02"});
    // With weeks from Sunday, Saturday 4 January ends its week, so Sunday the 5th begins an
    // inactive week and the next pair is the 12th and the 18th.
    QTest::newRow("every 2 weeks on the weekend, weeks from Sunday")
        << weekly(QDate(2025, 1, 4), 2, WeekDay::Saturday | WeekDay::Sunday) << sunday
        << QDate(2025, 1, 1) << QDate(2025, 2, 2)
        << dates({"2025-01-04", "2025-01-12", "2025-01-18", "2025-01-26", "2025-02-01"});
    // With weeks from Monday, Saturday 4 and Sunday 5 January share one week, so they come as
    // pairs.
    QTest::newRow("every 2 weeks on the weekend, weeks from Monday")
        << weekly(QDate(2025, 1, 4), 2, WeekDay::Saturday | WeekDay::Sunday) << monday
        << QDate(2025, 1, 1) << QDate(2025, 2, 2)
        << dates({"2025-01-04", "2025-01-05", "2025-01-18", "2025-01-19", "2025-02-01"});
    // The example RFC 5545 gives for the week start, both ways.
    QTest::newRow("every 2 weeks on Tuesday and Sunday, weeks from Monday")
        << counted(weekly(QDate(1997, 8, 5), 2, WeekDay::Tuesday | WeekDay::Sunday), 4) << monday
        << QDate(1997, 8, 1) << QDate(1997, 12, 1)
        << dates({"1997-08-05", "1997-08-10", "1997-08-19", "1997-08-24"});
    QTest::newRow("every 2 weeks on Tuesday and Sunday, weeks from Sunday")
        << counted(weekly(QDate(1997, 8, 5), 2, WeekDay::Tuesday | WeekDay::Sunday), 4) << sunday
        << QDate(1997, 8, 1) << QDate(1997, 12, 1)
        << dates({"1997-08-05", "1997-08-17", "1997-08-19", "1997-08-31"});
    // 24 October 2012 is a Wednesday; the Monday week of 22 to 28 October is active, so its
    // Sunday, the 28th, is the first occurrence.
    QTest::newRow("every 2 weeks on Sunday from a Wednesday, weeks from Monday")
        << weekly(QDate(2012, 10, 24), 2, WeekDay::Sunday) << monday << QDate(2012, 10, 1)
        << QDate(2012, 11, 20) << dates({"2012-10-28", "2012-11-11"});
    QTest::newRow("weekly over New Year")
        << weekly(QDate(2024, 12, 1), 1, WeekDay::Tuesday) << monday << QDate(2024, 12, 20)
        << QDate(2025, 1, 10) << dates({"2024-12-24", "2024-12-31", "2025-01-07"});

    // Counted, until a date, endless.
    QTest::newRow("counted weekly, the start day not a series day")
        << counted(weekly(QDate(2025, 3, 5), 1, WeekDay::Monday), 3) << monday << QDate(2025, 1, 1)
        << QDate(2026, 1, 1) << dates({"2025-03-10", "2025-03-17", "2025-03-24"});
    // 10 January is before the 20 January start, so the two counted occurrences are February's and
    // March's.
    QTest::newRow("counted monthly skips a first month that has passed")
        << counted(monthly(QDate(2025, 1, 20), 1, cxdtDay, 10), 2) << monday << QDate(2025, 1, 1)
        << QDate(2026, 1, 1) << dates({"2025-02-10", "2025-03-10"});
    // The finish is midnight on the 10th, yet the 09:00 occurrence that day is kept, so the finish
    // bounds by day.
    QTest::newRow("until includes the finish day")
        << until(daily(QDate(2025, 1, 1), 3), at(2025, 1, 10)) << monday << QDate(2025, 1, 1)
        << QDate(2025, 2, 1) << dates({"2025-01-01", "2025-01-04", "2025-01-07", "2025-01-10"});
    // The finish at 23:59 on Thursday 16 January stops before Friday the 17th.
    QTest::newRow("until the day before a series day")
        << until(weekly(QDate(2025, 1, 1), 1, WeekDay::Friday), at(2025, 1, 16, 23, 59)) << monday
        << QDate(2025, 1, 1) << QDate(2025, 2, 1) << dates({"2025-01-03", "2025-01-10"});
    QTest::newRow("endless daily begun 25 years earlier")
        << daily(QDate(2000, 1, 1), 7) << monday << QDate(2025, 3, 1) << QDate(2025, 3, 20)
        << dates({"2025-03-01", "2025-03-08", "2025-03-15"});
    // The range end, 31 December, is exclusive, so December's occurrence is left out and only
    // October and November remain.
    QTest::newRow("endless monthly near the last year kept")
        << monthly(QDate(9999, 10, 1), 1, cxdtDay, 31) << monday << QDate(9999, 1, 1)
        << QDate(9999, 12, 31) << dates({"9999-10-31", "9999-11-30"});
    // The range ends, exclusively, on the start day itself, so nothing is found.
    QTest::newRow("nothing before the start")
        << daily(QDate(2025, 3, 10)) << monday << QDate(2025, 3, 1) << QDate(2025, 3, 10)
        << QList<QDate>();
}

void TestOccurrenceCalculator::occurrenceDays() {
    QFETCH(RecurrenceInfo, info);
    QFETCH(int, weekStart);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QList<QDate>, expected);

    // Every occurrence here runs one hour from 09:00 on its day.
    const QDateTime patternStart(info.start.date(), QTime(9, 0));
    const OccurrenceCalculator calculator(info, patternStart, patternStart.addSecs(3600), {},
                                          Qt::DayOfWeek(weekStart));
    const QList<Occurrence> found =
        calculator.occurrences(QDateTime(from, QTime(0, 0)), QDateTime(to, QTime(0, 0)));
    QCOMPARE(startDates(found), expected);
    // Each plain occurrence must map back to its own index through its original date.
    for (const Occurrence& o : found) {
        QCOMPARE(o.type, TcxEventType::etOccurrence);
        QCOMPARE(calculator.indexOf(o.originalDate()), o.index);
    }
}

void TestOccurrenceCalculator::occurrenceTimes() {
    // Each occurrence takes the pattern's time of day and length, here overnight.
    const OccurrenceCalculator calculator(daily(QDate(2025, 1, 31)), at(2025, 1, 31, 22, 30),
                                          at(2025, 2, 1, 1, 15));
    // The 31 January occurrence runs past midnight into the range, so three are found (31 January,
    // 1 and 2 February); the 2 February one is index 2.
    const QList<Occurrence> found = calculator.occurrences(at(2025, 2, 1), at(2025, 2, 3));
    QCOMPARE(found.size(), 3);  // the first one still runs after midnight
    QCOMPARE(found[0].start, at(2025, 1, 31, 22, 30));
    QCOMPARE(found[0].finish, at(2025, 2, 1, 1, 15));
    QCOMPARE(found[2].start, at(2025, 2, 2, 22, 30));
    QCOMPARE(found[2].finish, at(2025, 2, 3, 1, 15));
    QCOMPARE(found[2].index, 2);
}

void TestOccurrenceCalculator::wallClockAcrossDaylightSaving() {
    // 10:00 stays 10:00 on both sides of the switch, in spring and in autumn.
    const OccurrenceCalculator calculator(daily(QDate(2025, 3, 28)), at(2025, 3, 28, 10),
                                          at(2025, 3, 28, 11));
    // The days around the spring and autumn switches of 2025 in the fixed zone.
    for (const QDate day : {QDate(2025, 3, 29), QDate(2025, 3, 30), QDate(2025, 3, 31),
                            QDate(2025, 10, 26), QDate(2025, 10, 27)}) {
        const std::optional<Occurrence> o = calculator.occurrenceAt(day);
        QVERIFY(o);
        QCOMPARE(o->start, QDateTime(day, QTime(10, 0)));
        QCOMPARE(o->finish, QDateTime(day, QTime(11, 0)));
    }
}

void TestOccurrenceCalculator::timeInSkippedHour() {
    // 02:30 on 30 March does not exist in the fixed zone; the occurrence is pushed to 03:30 and
    // keeps its 15-minute length, and the next day returns to 02:30.
    const OccurrenceCalculator calculator(daily(QDate(2025, 3, 28)), at(2025, 3, 28, 2, 30),
                                          at(2025, 3, 28, 2, 45));
    const std::optional<Occurrence> skipped = calculator.occurrenceAt(QDate(2025, 3, 30));
    QVERIFY(skipped);
    QVERIFY(skipped->start.isValid());
    QCOMPARE(skipped->start, at(2025, 3, 30, 3, 30));
    QCOMPARE(skipped->finish, at(2025, 3, 30, 3, 45));
    QCOMPARE(calculator.occurrenceAt(QDate(2025, 3, 31))->start, at(2025, 3, 31, 2, 30));
}

void TestOccurrenceCalculator::rangeBounds_data() {
    QTest::addColumn<int>("lengthMinutes");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("to");
    QTest::addColumn<bool>("found");

    // The occurrence runs 3 March 2025, 10:00 for the given length.
    QTest::newRow("range ends at its start")
        << 60 << at(2025, 3, 3, 9) << at(2025, 3, 3, 10) << false;
    QTest::newRow("range begins at its finish")
        << 60 << at(2025, 3, 3, 11) << at(2025, 3, 3, 12) << false;
    QTest::newRow("range inside it")
        << 60 << at(2025, 3, 3, 10, 20) << at(2025, 3, 3, 10, 40) << true;
    // Both rounding rows expect a few seconds of overlap at a boundary not to make the occurrence
    // count.
    QTest::newRow("range begins a few seconds before its finish, rounded away")
        << 60 << QDateTime(QDate(2025, 3, 3), QTime(10, 59, 50)) << at(2025, 3, 3, 12) << false;
    QTest::newRow("range ends a few seconds after its start, rounded away")
        << 60 << at(2025, 3, 3, 9) << QDateTime(QDate(2025, 3, 3), QTime(10, 0, 20)) << false;
    // A zero-length occurrence counts when it sits on the inclusive range start, but not on the
    // exclusive range end.
    QTest::newRow("no length, at the range start")
        << 0 << at(2025, 3, 3, 10) << at(2025, 3, 3, 11) << true;
    QTest::newRow("no length, at the range end")
        << 0 << at(2025, 3, 3, 9) << at(2025, 3, 3, 10) << false;
    // Empty and reversed ranges match nothing.
    QTest::newRow("empty range") << 60 << at(2025, 3, 3, 10, 30) << at(2025, 3, 3, 10, 30) << false;
    QTest::newRow("reversed range") << 60 << at(2025, 3, 3, 11) << at(2025, 3, 3, 10) << false;
}

void TestOccurrenceCalculator::rangeBounds() {
    QFETCH(int, lengthMinutes);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, to);
    QFETCH(bool, found);
    // A count of 1 leaves only the 3 March occurrence.
    const OccurrenceCalculator calculator(counted(daily(QDate(2025, 3, 3)), 1), at(2025, 3, 3, 10),
                                          at(2025, 3, 3, 10).addSecs(60 * lengthMinutes));
    QCOMPARE(calculator.occurrences(from, to).size(), found ? 1 : 0);
}

void TestOccurrenceCalculator::longOccurrenceReachesIntoRange() {
    // Friday 18:00 to Monday 10:00, weekly: a weekend view shows the one begun on Friday.
    const OccurrenceCalculator calculator(weekly(QDate(2025, 1, 3), 1, WeekDay::Friday),
                                          at(2025, 1, 3, 18), at(2025, 1, 6, 10));
    // Saturday 00:00 to Monday 00:00 overlaps the occurrence that began on Friday 7 March 18:00,
    // though it started before the range.
    const QList<Occurrence> found = calculator.occurrences(at(2025, 3, 8), at(2025, 3, 10));
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].start, at(2025, 3, 7, 18));
    QCOMPARE(found[0].finish, at(2025, 3, 10, 10));
}

void TestOccurrenceCalculator::chain_data() {
    QTest::addColumn<QList<ChainEntry>>("chain");
    QTest::addColumn<QList<int>>("indexes");
    QTest::addColumn<QList<TcxEventType>>("types");
    QTest::addColumn<QList<QDateTime>>("starts");

    // Daily 10:00 to 11:00 from Monday 3 March 2025, five times; the range is that week.
    const auto c = [](std::initializer_list<ChainEntry> entries) {
        return QList<ChainEntry>(entries);
    };
    using enum TcxEventType;
    QTest::newRow("no chain") << c({}) << QList<int>{0, 1, 2, 3, 4}
                              << QList<TcxEventType>(5, etOccurrence)
                              << QList<QDateTime>{at(2025, 3, 3, 10), at(2025, 3, 4, 10),
                                                  at(2025, 3, 5, 10), at(2025, 3, 6, 10),
                                                  at(2025, 3, 7, 10)};
    // Index 1 (4 March) disappears; index 3 stays in place as etCustom with its new 15:00 start.
    QTest::newRow("deleted and changed in place")
        << c({deleted(1), changed(3, at(2025, 3, 6, 15), at(2025, 3, 6, 16))})
        << QList<int>{0, 2, 3, 4}
        << QList<TcxEventType>{etOccurrence, etOccurrence, etCustom, etOccurrence}
        << QList<QDateTime>{at(2025, 3, 3, 10), at(2025, 3, 5, 10), at(2025, 3, 6, 15),
                            at(2025, 3, 7, 10)};
    // Results are ordered by start, so index 4, moved to 08:00 on 3 March, comes before index 0.
    QTest::newRow("changed occurrence moved before others")
        << c({changed(4, at(2025, 3, 3, 8), at(2025, 3, 3, 9))}) << QList<int>{4, 0, 1, 2, 3}
        << QList<TcxEventType>{etCustom, etOccurrence, etOccurrence, etOccurrence, etOccurrence}
        << QList<QDateTime>{at(2025, 3, 3, 8), at(2025, 3, 3, 10), at(2025, 3, 4, 10),
                            at(2025, 3, 5, 10), at(2025, 3, 6, 10)};
    // Index 2 moved onto index 1's exact start; the tie is ordered by index, and 5 March is left
    // empty.
    QTest::newRow("changed to the same start: by index")
        << c({changed(2, at(2025, 3, 4, 10), at(2025, 3, 4, 12))}) << QList<int>{0, 1, 2, 3, 4}
        << QList<TcxEventType>{etOccurrence, etOccurrence, etCustom, etOccurrence, etOccurrence}
        << QList<QDateTime>{at(2025, 3, 3, 10), at(2025, 3, 4, 10), at(2025, 3, 4, 10),
                            at(2025, 3, 6, 10), at(2025, 3, 7, 10)};
    // Index 0 moves to 12 March, outside the range, and its original 3 March slot is not shown
    // either.
    QTest::newRow("changed out of the range")
        << c({changed(0, at(2025, 3, 12, 10), at(2025, 3, 12, 11))}) << QList<int>{1, 2, 3, 4}
        << QList<TcxEventType>(4, etOccurrence)
        << QList<QDateTime>{at(2025, 3, 4, 10), at(2025, 3, 5, 10), at(2025, 3, 6, 10),
                            at(2025, 3, 7, 10)};
    // Only the first entry for index 2 (the deletion) applies; the later change is ignored.
    QTest::newRow("of two entries for one index the first counts")
        << c({deleted(2), changed(2, at(2025, 3, 5, 12), at(2025, 3, 5, 13))})
        << QList<int>{0, 1, 3, 4} << QList<TcxEventType>(4, etOccurrence)
        << QList<QDateTime>{at(2025, 3, 3, 10), at(2025, 3, 4, 10), at(2025, 3, 6, 10),
                            at(2025, 3, 7, 10)};
    // Indexes outside 0 to 4 and entry types other than etException and etCustom have no effect.
    QTest::newRow("entries naming no occurrence are ignored")
        << c({deleted(5), deleted(-1), changed(7, at(2025, 3, 4, 12), at(2025, 3, 4, 13)),
              ChainEntry{etNone, 1, {}, {}}, ChainEntry{etPattern, 2, {}, {}}})
        << QList<int>{0, 1, 2, 3, 4} << QList<TcxEventType>(5, etOccurrence)
        << QList<QDateTime>{at(2025, 3, 3, 10), at(2025, 3, 4, 10), at(2025, 3, 5, 10),
                            at(2025, 3, 6, 10), at(2025, 3, 7, 10)};
    QTest::newRow("all deleted") << c({deleted(0), deleted(1), deleted(2), deleted(3), deleted(4)})
                                 << QList<int>{} << QList<TcxEventType>{} << QList<QDateTime>{};
}

void TestOccurrenceCalculator::chain() {
    QFETCH(QList<ChainEntry>, chain);
    QFETCH(QList<int>, indexes);
    QFETCH(QList<TcxEventType>, types);
    QFETCH(QList<QDateTime>, starts);

    // Five daily occurrences from Monday 3 March at 10:00, one hour each.
    const OccurrenceCalculator calculator(counted(daily(QDate(2025, 3, 3)), 5), at(2025, 3, 3, 10),
                                          at(2025, 3, 3, 11), chain);
    const QList<Occurrence> found = calculator.occurrences(at(2025, 3, 3), at(2025, 3, 10));
    QList<int> foundIndexes;
    QList<TcxEventType> foundTypes;
    QList<QDateTime> foundStarts;
    for (const Occurrence& o : found) {
        foundIndexes.append(o.index);
        foundTypes.append(o.type);
        foundStarts.append(o.start);
        // The original place stays known for changed occurrences.
        QCOMPARE(o.originalStart, at(2025, 3, 3, 10).addDays(o.index));
        // chainPosition points into the chain only for changed occurrences and is -1 for plain
        // ones; deleted ones are not returned by occurrences().
        if (o.type == TcxEventType::etCustom)
            QCOMPARE(chain[o.chainPosition].recurrenceIndex, o.index);
        else
            QCOMPARE(o.chainPosition, -1);
    }
    QCOMPARE(foundIndexes, indexes);
    QCOMPARE(foundTypes, types);
    QCOMPARE(foundStarts, starts);
}

void TestOccurrenceCalculator::changedOccurrenceMovesBetweenWeeks() {
    // Weekly on Thursday; the occurrence of 6 March is moved to Tuesday 11 March.
    const QList<ChainEntry> chain{changed(1, at(2025, 3, 11, 9), at(2025, 3, 11, 10))};
    const OccurrenceCalculator calculator(weekly(QDate(2025, 2, 27), 1, WeekDay::Thursday),
                                          at(2025, 2, 27, 9), at(2025, 2, 27, 10), chain);
    // The week of 3 March is empty because its only occurrence, 6 March, was moved into the next
    // week.
    const QList<Occurrence> first = calculator.occurrences(at(2025, 3, 3), at(2025, 3, 10));
    QVERIFY(first.isEmpty());
    // The next week holds the moved one on Tuesday and index 2 on Thursday 13 March, in start
    // order.
    const QList<Occurrence> second = calculator.occurrences(at(2025, 3, 10), at(2025, 3, 17));
    QCOMPARE(second.size(), 2);
    QCOMPARE(second[0].type, TcxEventType::etCustom);
    QCOMPARE(second[0].originalDate(), QDate(2025, 3, 6));
    QCOMPARE(second[0].start, at(2025, 3, 11, 9));
    QCOMPARE(second[1].index, 2);
    QCOMPARE(second[1].start, at(2025, 3, 13, 9));
}

void TestOccurrenceCalculator::occurrenceAt() {
    const QList<ChainEntry> chain{deleted(1), changed(2, at(2025, 3, 20, 14), at(2025, 3, 20, 15))};
    const OccurrenceCalculator calculator(weekly(QDate(2025, 3, 3), 1, WeekDay::Monday),
                                          at(2025, 3, 3, 9), at(2025, 3, 3, 10), chain);

    const std::optional<Occurrence> plain = calculator.occurrenceAt(QDate(2025, 3, 3));
    QVERIFY(plain);
    QCOMPARE(plain->type, TcxEventType::etOccurrence);
    QCOMPARE(plain->index, 0);

    // Unlike occurrences(), occurrenceAt still returns a deleted occurrence, marked etException,
    // with its position in the chain.
    const std::optional<Occurrence> gone = calculator.occurrenceAt(QDate(2025, 3, 10));
    QVERIFY(gone);
    QCOMPARE(gone->type, TcxEventType::etException);
    QCOMPARE(gone->chainPosition, 0);

    // 17 March is index 2, found by its original date although it now runs on 20 March.
    const std::optional<Occurrence> moved = calculator.occurrenceAt(QDate(2025, 3, 17));
    QVERIFY(moved);
    QCOMPARE(moved->type, TcxEventType::etCustom);
    QCOMPARE(moved->start, at(2025, 3, 20, 14));
    QCOMPARE(moved->originalStart, at(2025, 3, 17, 9));
    // Its original date names it; the date it moved to does not.
    QVERIFY(!calculator.occurrenceAt(QDate(2025, 3, 20)));

    // 4 March is not a Monday, 24 February is before the start, and a null date or a negative
    // index names nothing.
    QVERIFY(!calculator.occurrenceAt(QDate(2025, 3, 4)));
    QVERIFY(!calculator.occurrenceAt(QDate(2025, 2, 24)));
    QVERIFY(!calculator.occurrenceAt(QDate()));
    QVERIFY(!calculator.occurrence(-1));
    // Index 3 is three weeks after 3 March.
    QCOMPARE(calculator.occurrence(3)->originalDate(), QDate(2025, 3, 24));
}

void TestOccurrenceCalculator::indexOf_data() {
    QTest::addColumn<RecurrenceInfo>("info");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("index");

    QTest::newRow("every day since 1753, on the last day kept")
        << daily(QDate(1753, 1, 1)) << QDate(9999, 12, 31)
        << int(QDate(1753, 1, 1).daysTo(QDate(9999, 12, 31)));
    // Wednesday 5 March to Friday gives indexes 0 to 2, four full weeks add 20, and Monday 7 April
    // is index 23.
    QTest::newRow("every weekday, fifth week")
        << weekdays(QDate(2025, 3, 5)) << QDate(2025, 4, 7) << 23;  // 3 + 4 * 5
    QTest::newRow("not a series day") << weekdays(QDate(2025, 3, 5)) << QDate(2025, 3, 8) << -1;
    QTest::newRow("before the start") << weekdays(QDate(2025, 3, 5)) << QDate(2025, 3, 4) << -1;
    // January, February, March and April give indexes 0 to 3; April has no 31st, so its occurrence
    // is on the 30th.
    QTest::newRow("31st monthly, April")
        << monthly(QDate(2025, 1, 31), 1, TcxDayType::cxdtDay, 31) << QDate(2025, 4, 30) << 3;
    // March has a 31st, so the 30th is not a series day.
    QTest::newRow("31st monthly, not 31 March's neighbour")
        << monthly(QDate(2025, 1, 31), 1, TcxDayType::cxdtDay, 31) << QDate(2025, 3, 30) << -1;
    // A count of 10 from 1 March covers 1 to 10 March only.
    QTest::newRow("beyond the count")
        << counted(daily(QDate(2025, 3, 1)), 10) << QDate(2025, 3, 11) << -1;
    QTest::newRow("last of the count")
        << counted(daily(QDate(2025, 3, 1)), 10) << QDate(2025, 3, 10) << 9;
    // 9999 - 1800 = 8199 yearly steps.
    QTest::newRow("yearly in year 9999")
        << yearly(QDate(1800, 1, 1), 1, 12, TcxDayType::cxdtDay, 25) << QDate(9999, 12, 25) << 8199;
}

void TestOccurrenceCalculator::indexOf() {
    QFETCH(RecurrenceInfo, info);
    QFETCH(QDate, date);
    QFETCH(int, index);
    // Every occurrence lasts 30 minutes; only the dates matter here.
    const OccurrenceCalculator calculator(info, info.start, info.start.addSecs(1800));
    QCOMPARE(calculator.indexOf(date), index);
    // occurrence(index) must give back the same date, so the two lookups agree.
    if (index >= 0)
        QCOMPARE(calculator.occurrence(index)->originalDate(), date);
}

void TestOccurrenceCalculator::lastOccurrence_data() {
    QTest::addColumn<RecurrenceInfo>("info");
    QTest::addColumn<QDate>("last");  // null: none
    QTest::addColumn<int>("count");

    // 5 March 2025 is a Wednesday; the first Monday is 10 March and the tenth is 12 May.
    QTest::newRow("ten Mondays") << counted(weekly(QDate(2025, 3, 5), 1, WeekDay::Monday), 10)
                                 << QDate(2025, 5, 12) << 10;
    // June's last Friday, the 27th, falls after the 20 June finish, leaving January to May.
    QTest::newRow("until a date between occurrences")
        << until(monthly(QDate(2025, 1, 1), 1, TcxDayType::cxdtFriday, 5), at(2025, 6, 20))
        << QDate(2025, 5, 30) << 5;
    // 10 January precedes the start and 10 February follows the finish, so there is none and the
    // count is 0.
    QTest::newRow("until a date before the first occurrence")
        << until(monthly(QDate(2025, 1, 20), 1, TcxDayType::cxdtDay, 10), at(2025, 2, 5)) << QDate()
        << 0;
    // An endless series has no last occurrence and reports a count of -1.
    QTest::newRow("endless") << daily(QDate(2025, 1, 1)) << QDate() << -1;
    // Only 9990 to 9999 fit, so the count of 100 is cut to 10.
    QTest::newRow("count beyond the last year kept")
        << counted(yearly(QDate(9990, 1, 1), 1, 3, TcxDayType::cxdtDay, 1), 100)
        << QDate(9999, 3, 1) << 10;
    // Every 4 years on 29 February: 2024, 2028, 2032.
    QTest::newRow("29 February every 4 years, counted")
        << counted(yearly(QDate(2024, 2, 29), 4, 2, TcxDayType::cxdtDay, 29), 3)
        << QDate(2032, 2, 29) << 3;
}

void TestOccurrenceCalculator::lastOccurrence() {
    QFETCH(RecurrenceInfo, info);
    QFETCH(QDate, last);
    QFETCH(int, count);
    const OccurrenceCalculator calculator(info, info.start, info.start.addSecs(1800));
    const std::optional<Occurrence> found = calculator.lastOccurrence();
    // An occurrence is returned only when the row names a last date.
    QCOMPARE(found.has_value(), last.isValid());
    if (found) {
        QCOMPARE(found->originalDate(), last);
        QCOMPARE(found->index, count - 1);
    }
    QCOMPARE(calculator.occurrenceCount(), count);
}

void TestOccurrenceCalculator::visitorStops() {
    const OccurrenceCalculator calculator(
        daily(QDate(2025, 1, 1)), at(2025, 1, 1, 9), at(2025, 1, 1, 10),
        QList<ChainEntry>{changed(1, at(2025, 1, 1, 8), at(2025, 1, 1, 8, 30))});
    QList<int> seen;
    calculator.forEachOccurrence(at(2025, 1, 1), at(2026, 1, 1), [&seen](const Occurrence& o) {
        seen.append(o.index);
        // Returning false once three have been seen stops the walk, although the range covers a
        // year.
        return seen.size() < 3;
    });
    QCOMPARE(seen, (QList<int>{1, 0, 2}));
}

void TestOccurrenceCalculator::wallFormAgrees() {
    // A monthly series on the last weekday with one occurrence deleted and one moved; the same
    // occurrences, in the same order, whether asked for in date-times or in wall milliseconds.
    const QList<ChainEntry> chain{deleted(1), changed(3, at(2025, 3, 1, 7), at(2025, 3, 1, 8))};
    const RecurrenceInfo info = monthly(QDate(2025, 1, 1), 1, TcxDayType::cxdtWeekDay, 5);
    const OccurrenceCalculator byDateTime(info, at(2025, 1, 1, 16), at(2025, 1, 1, 17, 30), chain);
    // The same pattern given as wall milliseconds instead of date-times.
    const OccurrenceCalculator byWall(info, wallMsecs(at(2025, 1, 1, 16)),
                                      wallMsecs(at(2025, 1, 1, 17, 30)), chain);
    const QList<Occurrence> expected = byDateTime.occurrences(at(2025, 1, 1), at(2026, 1, 1));
    // Twelve monthly occurrences in 2025, less the one deleted, leave 11.
    QCOMPARE(expected.size(), 11);
    QList<WallOccurrence> found;
    byWall.forEachOccurrence(wallMsecs(at(2025, 1, 1)), wallMsecs(at(2026, 1, 1)),
                             [&found](const WallOccurrence& o) {
                                 found.append(o);
                                 return true;
                             });
    QCOMPARE(found.size(), expected.size());
    for (int i = 0; i < found.size(); ++i) {
        QCOMPARE(found[i].index, expected[i].index);
        QCOMPARE(found[i].type, expected[i].type);
        QCOMPARE(found[i].start, wallMsecs(expected[i].start));
        QCOMPARE(found[i].finish, wallMsecs(expected[i].finish));
        QCOMPARE(found[i].originalStart, wallMsecs(expected[i].originalStart));
        QCOMPARE(found[i].originalFinish, wallMsecs(expected[i].originalFinish));
    }
    QCOMPARE(found[1].index, 3);  // April's, moved to 1 March: before March's own
    // Pattern times of -1 milliseconds are refused at construction.
    QVERIFY_THROWS_EXCEPTION(RecurrenceError, OccurrenceCalculator(info, -1, -1));
}

void TestOccurrenceCalculator::refusesInvalidPatterns_data() {
    QTest::addColumn<RecurrenceInfo>("info");
    QTest::addColumn<QDateTime>("patternStart");

    // A weekly rule with no days set.
    RecurrenceInfo noDays = weekly(QDate(2025, 1, 1), 1, {});
    QTest::newRow("weekly without days") << noDays << at(2025, 1, 1, 9);
    RecurrenceInfo noStart = daily(QDate(2025, 1, 1));
    noStart.start = QDateTime();
    QTest::newRow("series without start") << noStart << at(2025, 1, 1, 9);
    QTest::newRow("pattern without start") << daily(QDate(2025, 1, 1)) << QDateTime();
}

void TestOccurrenceCalculator::refusesInvalidPatterns() {
    QFETCH(RecurrenceInfo, info);
    QFETCH(QDateTime, patternStart);
    // Each of these setups must throw RecurrenceError as soon as the calculator is constructed.
    QVERIFY_THROWS_EXCEPTION(RecurrenceError,
                             OccurrenceCalculator(info, patternStart, patternStart));
}

QTEST_GUILESS_MAIN(TestOccurrenceCalculator)
#include "tst_occurrencecalculator.moc"
