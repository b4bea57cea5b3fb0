#pragma once

#include "platform/calendar/calendardata.h"

#include <QTest>

namespace calendartest {

// A recurrence pattern for table rows: its type and the fields the type uses.
inline calendar::PatternData pattern(int type, int interval, int mask, int dayOfMonth, int month,
                                     int instance) {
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
    item.fields.Subject = QStringLiteral("Budget, review; part 2");
    item.fields.Body = QStringLiteral("Line one\nLine two with ünïcode");
    item.fields.Location = QStringLiteral("Room 4");
    item.fields.Start = QDateTime(QDate(2025, 3, 10), QTime(9, 30));
    item.fields.End = QDateTime(QDate(2025, 3, 10), QTime(11, 0));
    item.fields.BusyStatus = olTentative;
    item.fields.ReminderSet = true;
    item.fields.ReminderMinutesBeforeStart = 25;
    item.fields.Sensitivity = olPersonal;
    return item;
}

// Rows of busy status, sensitivity, reminder and all-day that together use every value.
inline void addFieldRows() {
    using namespace calendar;
    QTest::addColumn<int>("busy");
    QTest::addColumn<int>("sensitivity");
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<bool>("allDay");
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
    QTest::newRow("daily every 3 days")
        << pattern(olRecursDaily, 3, 0, 0, 0, 0) << QDate(2025, 1, 6) << QDate(2025, 1, 12);
    QTest::newRow("weekly mon wed every 2")
        << pattern(olRecursWeekly, 2, olMonday | olWednesday, 0, 0, 0) << QDate(2025, 1, 6)
        << QDate(2025, 1, 22);
    QTest::newRow("weekdays") << pattern(olRecursWeekly, 1, 62, 0, 0, 0) << QDate(2025, 1, 6)
                              << QDate(2025, 1, 10);
    QTest::newRow("weekend days") << pattern(olRecursWeekly, 1, 65, 0, 0, 0) << QDate(2025, 1, 4)
                                  << QDate(2025, 1, 12);
    QTest::newRow("monthly day 15")
        << pattern(olRecursMonthly, 1, 0, 15, 0, 0) << QDate(2025, 1, 15) << QDate(2025, 3, 15);
    QTest::newRow("second tuesday every 2 months")
        << pattern(olRecursMonthNth, 2, olTuesday, 0, 0, 2) << QDate(2025, 1, 14)
        << QDate(2025, 3, 11);
    QTest::newRow("last friday") << pattern(olRecursMonthNth, 1, olFriday, 0, 0, 5)
                                 << QDate(2025, 1, 31) << QDate(2025, 2, 28);
    QTest::newRow("last weekday") << pattern(olRecursMonthNth, 1, 62, 0, 0, 5) << QDate(2025, 1, 31)
                                  << QDate(2025, 2, 28);
    QTest::newRow("first weekend day")
        << pattern(olRecursMonthNth, 1, 65, 0, 0, 1) << QDate(2025, 2, 1) << QDate(2025, 3, 1);
    QTest::newRow("yearly 24 Dec")
        << pattern(olRecursYearly, 1, 0, 24, 12, 0) << QDate(2025, 12, 24) << QDate(2026, 12, 24);
    QTest::newRow("every 2 years, last monday of may")
        << pattern(olRecursYearNth, 2, olMonday, 0, 5, 5) << QDate(2025, 5, 26)
        << QDate(2027, 5, 31);
}

}  // namespace calendartest

Q_DECLARE_METATYPE(calendar::PatternData)
