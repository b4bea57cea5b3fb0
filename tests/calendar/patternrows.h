/*
 * Shared data-driven pieces for the calendar tests. A test's `_data` function calls addFieldRows
 * or addRecurrenceRows to declare columns and rows. The test function then reads its current row
 * with fieldRowItem or seriesRow, which use QFETCH and so work only inside a data-driven test.
 * fieldRowItem starts from sampleItem and overrides four fields. For recurrence rows, writeSeries
 * saves a series through the object model, moves one occurrence and deletes the first, and returns
 * the pattern it assigned; checkSeries compares what a provider loaded back against that pattern
 * and the row's two dates.
 */
#pragma once

#include "platform/calendar/calendardata.h"
#include "platform/calendar/calendarmodel.h"

#include <QTest>

namespace calendartest {

// A recurrence pattern for table rows: its type and the fields the type uses.
inline calendar::PatternData pattern(int type, int interval, int mask, int dayOfMonth, int month,
                                     int instance) {
    // The rows pass 0 for every field a pattern type does not use; for example, the daily row sets
    // only type and interval.
    calendar::PatternData p;
    p.RecurrenceType = type;
    p.Interval = interval;
    p.DayOfWeekMask = mask;
    p.DayOfMonth = dayOfMonth;
    p.MonthOfYear = month;
    p.Instance = instance;
    return p;
}

// An item using every field, with text that needs escaping.
inline calendar::ItemData sampleItem() {
    using namespace calendar;
    ItemData item;
    // The comma and semicolon in the subject, and the line break and non-ASCII letters in the
    // body, are what a writer has to escape and a reader has to restore.
    item.fields.Subject = QStringLiteral("Budget, review; part 2");
    item.fields.Body = QStringLiteral("Line one\nLine two with ünïcode");
    item.fields.Location = QStringLiteral("Room 4");
    // Start and End fall on the same day, 90 minutes apart, and are not whole days; all-day rows
    // replace them.
    item.fields.Start = QDateTime(QDate(2025, 3, 10), QTime(9, 30));
    item.fields.End = QDateTime(QDate(2025, 3, 10), QTime(11, 0));
    // Tentative and personal are also the values of the first field row, so for that row
    // fieldRowItem leaves the sample as it is.
    item.fields.BusyStatus = olTentative;
    item.fields.ReminderSet = true;
    // These minutes only count while ReminderSet is true; fieldsRoundTrip does not compare them
    // for rows without a reminder.
    item.fields.ReminderMinutesBeforeStart = 25;
    item.fields.Sensitivity = olPersonal;
    return item;
}

// Rows of busy status, sensitivity, reminder and all-day that together use every value.
inline void addFieldRows() {
    using namespace calendar;
    // The column order must match the order of the << values in every newRow below.
    QTest::addColumn<int>("busy");
    QTest::addColumn<int>("sensitivity");
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<bool>("allDay");
    // Across the four rows each busy status and each sensitivity appears once, and reminder and
    // all-day each take both values.
    QTest::newRow("tentative personal reminder")
        << int(olTentative) << int(olPersonal) << true << false;
    QTest::newRow("free public") << int(olFree) << int(olNormal) << false << false;
    QTest::newRow("busy private all-day") << int(olBusy) << int(olPrivate) << true << true;
    QTest::newRow("out of office confidential")
        << int(olOutOfOffice) << int(olConfidential) << false << false;
}

// Every pattern type, with its first occurrence and an occurrence to change.
inline void addRecurrenceRows() {
    using namespace calendar;
    QTest::addColumn<PatternData>("p");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("exception");
    // start is the series' first occurrence, and writeSeries deletes it; exception is a later
    // occurrence, which writeSeries moves. Both must be dates the pattern produces. For example,
    // every 3 days from 6 Jan gives 6, 9 and 12 Jan.
    QTest::newRow("daily every 3 days")
        << pattern(olRecursDaily, 3, 0, 0, 0, 0) << QDate(2025, 1, 6) << QDate(2025, 1, 12);
    // Every second week on Monday and Wednesday from Monday 6 Jan gives 6 and 8 Jan, then 20 and
    // 22 Jan, so 22 Jan is the fourth occurrence.
    QTest::newRow("weekly mon wed every 2")
        << pattern(olRecursWeekly, 2, olMonday | olWednesday, 0, 0, 0) << QDate(2025, 1, 6)
        << QDate(2025, 1, 22);
    // 6 Jan 2025 is a Monday and 10 Jan is the Friday of the same week.
    QTest::newRow("weekdays") << pattern(olRecursWeekly, 1, 62, 0, 0, 0) << QDate(2025, 1, 6)
                              << QDate(2025, 1, 10);
    // 4 Jan 2025 is a Saturday and 12 Jan is a Sunday.
    QTest::newRow("weekend days") << pattern(olRecursWeekly, 1, 65, 0, 0, 0) << QDate(2025, 1, 4)
                                  << QDate(2025, 1, 12);
    // Every month on day 15, starting with 15 Jan; the occurrence changed is the third one, in
    // March.
    QTest::newRow("monthly day 15")
        << pattern(olRecursMonthly, 1, 0, 15, 0, 0) << QDate(2025, 1, 15) << QDate(2025, 3, 15);
    // The Tuesdays of January 2025 are 7 and 14, so the second is 14 Jan. Two months on, the
    // Tuesdays of March are 4 and 11, so the second is 11 Mar.
    QTest::newRow("second tuesday every 2 months")
        << pattern(olRecursMonthNth, 2, olTuesday, 0, 0, 2) << QDate(2025, 1, 14)
        << QDate(2025, 3, 11);
    // Rows named "last" use Instance 5. February 2025 has only four Fridays, and its expected date
    // is 28 Feb, the last of them.
    QTest::newRow("last friday") << pattern(olRecursMonthNth, 1, olFriday, 0, 0, 5)
                                 << QDate(2025, 1, 31) << QDate(2025, 2, 28);
    // 31 Jan and 28 Feb 2025 are both Fridays, the last weekdays of their months.
    QTest::newRow("last weekday") << pattern(olRecursMonthNth, 1, 62, 0, 0, 5) << QDate(2025, 1, 31)
                                  << QDate(2025, 2, 28);
    // 1 Feb and 1 Mar 2025 are both Saturdays.
    QTest::newRow("first weekend day")
        << pattern(olRecursMonthNth, 1, 65, 0, 0, 1) << QDate(2025, 2, 1) << QDate(2025, 3, 1);
    // A yearly date pattern uses DayOfMonth and MonthOfYear; the changed occurrence is the second
    // one.
    QTest::newRow("yearly 24 Dec")
        << pattern(olRecursYearly, 1, 0, 24, 12, 0) << QDate(2025, 12, 24) << QDate(2026, 12, 24);
    // The Mondays of May 2025 end with 26 May. Two years on, 31 May 2027 is also a Monday.
    QTest::newRow("every 2 years, last monday of may")
        << pattern(olRecursYearNth, 2, olMonday, 0, 5, 5) << QDate(2025, 5, 26)
        << QDate(2027, 5, 31);
}

// The item of the current field row (see addFieldRows).
inline calendar::ItemData fieldRowItem() {
    QFETCH(int, busy);
    QFETCH(int, sensitivity);
    QFETCH(bool, reminder);
    QFETCH(bool, allDay);
    // Starting from sampleItem keeps subject, body, location and reminder minutes at their sample
    // values.
    calendar::ItemData item = sampleItem();
    item.fields.BusyStatus = busy;
    item.fields.Sensitivity = sensitivity;
    item.fields.ReminderSet = reminder;
    item.fields.AllDayEvent = allDay;
    // All-day rows replace the 9:30 to 11:00 times with midnight bounds from 10 to 12 March, two
    // whole days.
    if (allDay) {
        item.fields.Start = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
        item.fields.End = QDateTime(QDate(2025, 3, 12), QTime(0, 0));
    }
    return item;
}

// The current recurrence row (see addRecurrenceRows).
struct SeriesRow {
    calendar::PatternData p;
    // This is the first occurrence, which writeSeries deletes and checkSeries expects as the
    // deleted exception.
    QDate start;
    // This is the occurrence that writeSeries moves to 14:00.
    QDate exception;
};

// Writes the series of a recurrence row through the object model, ending never (end 0), after
// twelve occurrences (1) or on a date (2), with the occurrence on `exception` moved and the
// first one deleted. Returns the pattern expected back.
inline calendar::PatternData writeSeries(calendar::Application& app, const SeriesRow& row,
                                         int end) {
    using namespace calendar;
    const PatternData& p = row.p;
    const QDate start = row.start;
    const QDate exception = row.exception;
    // Each occurrence runs 8:00 to 9:15, so its original time is 8:00 on its date, the key used by
    // GetOccurrence below and by checkSeries.
    std::shared_ptr<AppointmentItem> item = app.CreateItem(olAppointmentItem);
    item->setSubject(QStringLiteral("Series"));
    item->setStart(QDateTime(start, QTime(8, 0)));
    item->setEnd(QDateTime(start, QTime(9, 15)));
    // The row's pattern gains the range and time fields. The same value is both assigned and
    // returned, so the caller compares the loaded pattern with exactly what was written.
    PatternData expected = p;
    expected.PatternStartDate = start;
    expected.StartTime = QTime(8, 0);
    expected.EndTime = QTime(9, 15);
    // Only one end kind is set. end 0 gives NoEndDate, 1 gives 12 occurrences and 2 gives 30 June
    // 2028, which is after every row's exception date. Even with only 12 occurrences each
    // exception stays inside the series; for example, 22 Jan is the weekly row's fourth
    // occurrence.
    expected.NoEndDate = end == 0;
    expected.Occurrences = end == 1 ? 12 : 0;
    expected.PatternEndDate = end == 2 ? QDate(2028, 6, 30) : QDate();
    item->GetRecurrencePattern()->assign(expected);
    item->Save();
    // The series is saved first; the occurrence is then looked up by its original 8:00 start on
    // the exception date.
    std::shared_ptr<AppointmentItem> changed =
        item->GetRecurrencePattern()->GetOccurrence(QDateTime(exception, QTime(8, 0)));
    changed->setSubject(QStringLiteral("Moved"));
    // Only the start moves. checkSeries expects End at 15:15, which keeps the series' 1 h 15
    // length.
    changed->setStart(QDateTime(exception, QTime(14, 0)));
    changed->Save();
    // Deleting the first occurrence gives the second exception, the one with Deleted set.
    item->GetRecurrencePattern()->GetOccurrence(QDateTime(start, QTime(8, 0)))->Delete();
    return expected;
}

// Checks that the items read back are the series writeSeries() wrote (the test fails otherwise).
inline void checkSeries(const std::vector<calendar::ItemData>& items,
                        const calendar::PatternData& expected, const SeriesRow& row) {
    using namespace calendar;
    const QDate start = row.start;
    const QDate exception = row.exception;
    // Exactly one item must come back: the occurrences belong to the series as its exceptions, not
    // as items of their own.
    QCOMPARE(items.size(), size_t(1));
    QVERIFY(items[0].pattern.has_value());
    QCOMPARE(*items[0].pattern, expected);
    QCOMPARE(items[0].exceptions.size(), 2);
    const ExceptionData* moved = nullptr;
    const ExceptionData* deleted = nullptr;
    // Sorts the two exceptions by their Deleted flag. If both share a flag, one pointer stays null
    // and the next check fails.
    for (const ExceptionData& e : items[0].exceptions)
        (e.Deleted ? deleted : moved) = &e;
    QVERIFY(moved && deleted);
    // The moved exception keeps its original 8:00 time as OriginalDate, while its new start is
    // 14:00.
    QCOMPARE(moved->OriginalDate, QDateTime(exception, QTime(8, 0)));
    QCOMPARE(moved->fields.Subject, QStringLiteral("Moved"));
    QCOMPARE(moved->fields.Start, QDateTime(exception, QTime(14, 0)));
    QCOMPARE(moved->fields.End, QDateTime(exception, QTime(15, 15)));
    QCOMPARE(deleted->OriginalDate, QDateTime(start, QTime(8, 0)));
}

}  // namespace calendartest

// Lets PatternData travel through QTest columns and QFETCH, which seriesRow below relies on.
Q_DECLARE_METATYPE(calendar::PatternData)

namespace calendartest {

// Valid only inside a test whose data function called addRecurrenceRows.
inline SeriesRow seriesRow() {
    QFETCH(calendar::PatternData, p);
    QFETCH(QDate, start);
    QFETCH(QDate, exception);
    return {p, start, exception};
}

}  // namespace calendartest
