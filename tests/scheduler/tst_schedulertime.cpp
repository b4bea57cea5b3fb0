/*
 * Checks the scheduler's time helpers against a fixed time zone. They convert between QDateTime
 * and a floating day count whose zero is midnight on 30 December 1899, round decoded day counts to
 * the millisecond, round times to the nearest minute, compare times to the minute, and resolve
 * local wall times inside a skipped or repeated hour. Each data function supplies cases whose
 * results were worked out by hand, and the paired test function checks them, often in both
 * directions. The zone is fixed once in initTestCase, which QTest runs before any data function,
 * so every QDateTime built in the tables means the same instant.
 */
#include "fixedzone.h"
#include "platform/scheduler/schedulertime.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace scheduler;

class TestSchedulerTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Must run first: the summer-time cases expect the hour from 02:00 to be skipped on 30 March
    // 2025 and repeated on 26 October 2025.
    void initTestCase() { schedulertest::useFixedTimeZone(); }

    void dayNumber_data();
    void dayNumber();
    void dayNumberRoundsToTheMillisecond_data();
    void dayNumberRoundsToTheMillisecond();
    void unusableDayNumbers_data();
    void unusableDayNumbers();
    void roundTime_data();
    void roundTime();
    void sameTime_data();
    void sameTime();
    void skippedHourMovesForward();
    void repeatedHourKeepsTheWallTime();
};

void TestSchedulerTime::dayNumber_data() {
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<double>("dayNumber");

    QTest::newRow("the base day") << QDateTime(QDate(1899, 12, 30), QTime(0, 0)) << 0.0;
    QTest::newRow("noon of the day after") << QDateTime(QDate(1899, 12, 31), QTime(12, 0)) << 1.5;
    // The integer part, truncated toward zero, picks the day and the fraction's size is the time
    // of day. So -1.25 is day -1, 29 December, at 0.25 × 24 = 06:00, not at 18:00 as plain
    // subtraction would give.
    QTest::newRow("before the base the fraction runs forward")
        << QDateTime(QDate(1899, 12, 29), QTime(6, 0)) << -1.25;
    // Counting from day 0 on 30 December 1899, 1 January 1900 is day 2 and 28 February is day 60,
    // so with no 29 February the next day is 61.
    QTest::newRow("1 March 1900 (1900 was no leap year)")
        << QDateTime(QDate(1900, 3, 1), QTime(0, 0)) << 61.0;
    QTest::newRow("leap day 2000, 18:00")
        << QDateTime(QDate(2000, 2, 29), QTime(18, 0)) << 36585.75;
    QTest::newRow("3 March 2025, 09:00") << QDateTime(QDate(2025, 3, 3), QTime(9, 0)) << 45719.375;
    // This row and the next bound the years the conversion must handle in both directions.
    QTest::newRow("first day of the years kept")
        << QDateTime(QDate(1753, 1, 1), QTime(0, 0)) << -53688.0;
    QTest::newRow("last day of the years kept")
        << QDateTime(QDate(9999, 12, 31), QTime(0, 0)) << 2958465.0;
    // The fraction follows the wall clock: noon on this shortened day is still 0.5, although fewer
    // than 12 hours have passed since midnight.
    QTest::newRow("day of the switch to summer time")
        << QDateTime(QDate(2025, 3, 30), QTime(12, 0)) << 45746.5;
}

void TestSchedulerTime::dayNumber() {
    QFETCH(QDateTime, dateTime);
    QFETCH(double, dayNumber);
    QCOMPARE(toDayNumber(dateTime), dayNumber);
    // The same row must also decode back to the expected date and time.
    QCOMPARE(fromDayNumber(dayNumber), dateTime);
    // The QDate overload carries no time of day, so it is only compared on rows at midnight.
    if (dateTime.time() == QTime(0, 0))
        QCOMPARE(toDayNumber(dateTime.date()), dayNumber);
}

void TestSchedulerTime::dayNumberRoundsToTheMillisecond_data() {
    QTest::addColumn<double>("dayNumber");
    QTest::addColumn<QDateTime>("dateTime");

    // What a database driver delivers for 10:00 after a trip through a float.
    QTest::newRow("just below 10:00")
        << 45719.0 + 10.0 / 24.0 - 1e-10 << QDateTime(QDate(2025, 3, 3), QTime(10, 0));
    // 1e-10 of a day is about 0.00864 ms, so rounding to the nearest millisecond gives 24:00. That
    // must carry into 4 March rather than yield an invalid time.
    QTest::newRow("just below midnight rolls into the next day")
        << 45719.9999999999 << QDateTime(QDate(2025, 3, 4), QTime(0, 0));
    // Truncation gives day -1, 29 December, with a fraction of 0.9999999999 that rounds to a whole
    // day, so the result carries forward to 30 December at 00:00.
    QTest::newRow("before the base, just below midnight")
        << -1.9999999999 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    // Truncating -0.5 toward zero gives day 0, and the fraction 0.5 is noon.
    QTest::newRow("half a day before the base counts as the base day")
        << -0.5 << QDateTime(QDate(1899, 12, 30), QTime(12, 0));
}

void TestSchedulerTime::dayNumberRoundsToTheMillisecond() {
    QFETCH(double, dayNumber);
    QFETCH(QDateTime, dateTime);
    QCOMPARE(fromDayNumber(dayNumber), dateTime);
}

void TestSchedulerTime::unusableDayNumbers_data() {
    QTest::addColumn<double>("dayNumber");
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    // Like NaN and infinity, a value far outside any representable date must give a null
    // QDateTime.
    QTest::newRow("far beyond any calendar") << 1e300;
}

void TestSchedulerTime::unusableDayNumbers() {
    QFETCH(double, dayNumber);
    QVERIFY(fromDayNumber(dayNumber).isNull());
}

void TestSchedulerTime::roundTime_data() {
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<QDateTime>("rounded");

    const QDate day(2025, 3, 3);
    QTest::newRow("whole minute") << QDateTime(day, QTime(10, 0)) << QDateTime(day, QTime(10, 0));
    // Rounding goes to the nearest minute with the half minute going up: 29.999 s stays in the
    // minute, 30 s advances it.
    QTest::newRow("29.999 s down")
        << QDateTime(day, QTime(10, 0, 29, 999)) << QDateTime(day, QTime(10, 0));
    QTest::newRow("30 s up") << QDateTime(day, QTime(10, 0, 30)) << QDateTime(day, QTime(10, 1));
    QTest::newRow("just below 11:00 up")
        << QDateTime(day, QTime(10, 59, 59, 997)) << QDateTime(day, QTime(11, 0));
    // Rounding up at 23:59 must carry into the date, and on 31 December also into the year.
    QTest::newRow("into the next day")
        << QDateTime(day, QTime(23, 59, 45)) << QDateTime(day.addDays(1), QTime(0, 0));
    QTest::newRow("into the next year") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 31))
                                        << QDateTime(QDate(2025, 1, 1), QTime(0, 0));
}

void TestSchedulerTime::roundTime() {
    QFETCH(QDateTime, dateTime);
    QFETCH(QDateTime, rounded);
    QCOMPARE(scheduler::roundTime(dateTime), rounded);
}

void TestSchedulerTime::sameTime_data() {
    QTest::addColumn<QDateTime>("a");
    QTest::addColumn<QDateTime>("b");
    QTest::addColumn<bool>("same");

    const QDate day(2025, 3, 3);
    // Both sides are rounded to minutes first: 09:59:59.990 and 10:00:10 both become 10:00.
    QTest::newRow("same minute by rounding")
        << QDateTime(day, QTime(9, 59, 59, 990)) << QDateTime(day, QTime(10, 0, 10)) << true;
    QTest::newRow("a minute apart")
        << QDateTime(day, QTime(10, 0)) << QDateTime(day, QTime(10, 1)) << false;
    // Only two seconds apart, but on either side of the half minute, so they round to 10:00 and
    // 10:01 and differ.
    QTest::newRow("across the half minute")
        << QDateTime(day, QTime(10, 0, 29)) << QDateTime(day, QTime(10, 0, 31)) << false;
    // Two null times count as the same; a null and a valid time never do.
    QTest::newRow("both null") << QDateTime() << QDateTime() << true;
    QTest::newRow("one null") << QDateTime(day, QTime(0, 0)) << QDateTime() << false;
}

void TestSchedulerTime::sameTime() {
    QFETCH(QDateTime, a);
    QFETCH(QDateTime, b);
    QFETCH(bool, same);
    QCOMPARE(scheduler::sameTime(a, b), same);
    // Swapping the arguments must not change the answer.
    QCOMPARE(scheduler::sameTime(b, a), same);
}

void TestSchedulerTime::skippedHourMovesForward() {
    // 02:30 does not exist on this day; it is moved forward by the skipped hour to 03:30 on the
    // same date.
    const QDateTime inGap = localDateTime(QDate(2025, 3, 30), QTime(2, 30));
    QVERIFY(inGap.isValid());
    QCOMPARE(inGap.date(), QDate(2025, 3, 30));
    QCOMPARE(inGap.time(), QTime(3, 30));
    // Outside the skip the wall time is kept as written.
    QCOMPARE(localDateTime(QDate(2025, 3, 30), QTime(3, 30)).time(), QTime(3, 30));
    QCOMPARE(localDateTime(QDate(2025, 3, 30), QTime(1, 59)).time(), QTime(1, 59));
}

void TestSchedulerTime::repeatedHourKeepsTheWallTime() {
    // 02:30 occurs twice on this day; the wall time is kept as written.
    const QDateTime repeated = localDateTime(QDate(2025, 10, 26), QTime(2, 30));
    QVERIFY(repeated.isValid());
    QCOMPARE(repeated.time(), QTime(2, 30));
    // The day number encodes wall time only, so it is midnight plus 2.5 hours whichever of the two
    // occurrences was chosen.
    QCOMPARE(toDayNumber(repeated), toDayNumber(QDate(2025, 10, 26)) + 2.5 / 24.0);
}

// These pure time computations need no GUI application.
QTEST_GUILESS_MAIN(TestSchedulerTime)
#include "tst_schedulertime.moc"
