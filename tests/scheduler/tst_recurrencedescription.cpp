/*
 * Checks that recurrenceDescription turns each RecurrenceInfo into one fixed English sentence.
 * Rows are built with the series, counted and until helpers and carry a week start and the
 * expected text, and describe compares the call's result with that text. The default locale is set
 * to German before any test, so the English rows pass only if the sentence takes none of its
 * wording from the default locale. A separate test expects RecurrenceError for a weekly rule built
 * without the occurDays argument.
 */
#include "fixedzone.h"
#include "platform/scheduler/recurrencedescription.h"
#include "recurrencerules.h"

#include <QLocale>
#include <QTest>

using namespace scheduler;
using schedulertest::counted;
using schedulertest::series;
using schedulertest::until;

// Registers RecurrenceInfo with the meta-type system so that it can be the type of a QTest data
// column.
Q_DECLARE_METATYPE(scheduler::RecurrenceInfo)

class TestRecurrenceDescription : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        schedulertest::useFixedTimeZone();
        // The sentence must not follow the locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void describe_data();
    void describe();
    void refusesInvalidInformation();
};

void TestRecurrenceDescription::describe_data() {
    QTest::addColumn<RecurrenceInfo>("info");
    // The week start is stored as an int rather than Qt::DayOfWeek, and describe casts it back
    // before the call.
    QTest::addColumn<int>("weekStart");
    QTest::addColumn<QString>("sentence");

    using enum TcxRecurrence;
    using enum TcxDayType;
    // Qt::Monday is held as an int so that streaming it into a row matches the int column type.
    const int monday = Qt::Monday;

    // Every row expects "from 3 March 2025", which is the start the helpers give, so the rows
    // differ only in pattern, interval and range.
    QTest::newRow("every 2 weeks, until")
        << until(series(cxreWeekly, 2, cxdtDay, 1, WeekDay::Monday | WeekDay::Wednesday),
                 QDate(2025, 6, 30))
        << monday
        << QStringLiteral(
               "Every 2 weeks on Monday and Wednesday, from 3 March 2025 until 30 June 2025");
    QTest::newRow("every day, endless") << series(cxreDaily, 1, cxdtEveryDay, 1) << monday
                                        << QStringLiteral("Every day, from 3 March 2025");
    QTest::newRow("every 3 days, counted")
        << counted(series(cxreDaily, 3, cxdtEveryDay, 1), 10) << monday
        << QStringLiteral("Every 3 days, from 3 March 2025 for 10 occurrences");
    QTest::newRow("every weekday, once")
        << counted(series(cxreDaily, 4, cxdtWeekDay, 1), 1) << monday
        << QStringLiteral("Every weekday, from 3 March 2025 for 1 occurrence");
    // This row and the next differ only in week start, and the days are listed from that start: a
    // Monday start gives Monday, Friday, Sunday, and a Sunday start gives Sunday, Monday, Friday.
    QTest::newRow("three days, weeks from Monday")
        << series(cxreWeekly, 1, cxdtDay, 1, WeekDay::Sunday | WeekDay::Monday | WeekDay::Friday)
        << monday << QStringLiteral("Every week on Monday, Friday and Sunday, from 3 March 2025");
    QTest::newRow("three days, weeks from Sunday")
        << series(cxreWeekly, 1, cxdtDay, 1, WeekDay::Sunday | WeekDay::Monday | WeekDay::Friday)
        << int(Qt::Sunday)
        << QStringLiteral("Every week on Sunday, Monday and Friday, from 3 March 2025");
    // Day 31 is named as given, even though shorter months fall back to an earlier day.
    QTest::newRow("day of the month") << series(cxreMonthly, 1, cxdtDay, 31) << monday
                                      << QStringLiteral("Day 31 of every month, from 3 March 2025");
    QTest::newRow("day of every 3 months")
        << until(series(cxreMonthly, 3, cxdtDay, 15), QDate(2026, 1, 1)) << monday
        << QStringLiteral("Day 15 of every 3 months, from 3 March 2025 until 1 January 2026");
    QTest::newRow("first Monday") << series(cxreMonthly, 1, cxdtMonday, 1) << monday
                                  << QStringLiteral(
                                         "The first Monday of every month, from 3 March 2025");
    // Day number 5 reads as "last" rather than "fifth".
    QTest::newRow("last weekday of every 2 months")
        << series(cxreMonthly, 2, cxdtWeekDay, 5) << monday
        << QStringLiteral("The last weekday of every 2 months, from 3 March 2025");
    QTest::newRow("second weekend day") << series(cxreMonthly, 1, cxdtWeekEndDay, 2) << monday
                                        << QStringLiteral(
                                               "The second weekend day of every month, "
                                               "from 3 March 2025");
    QTest::newRow("fourth day") << series(cxreMonthly, 1, cxdtEveryDay, 4) << monday
                                << QStringLiteral(
                                       "The fourth day of every month, from 3 March 2025");
    // For yearly rules the second argument is the month (2 is February) and the sixth is the year
    // interval; with no sixth argument the sentence says "Every year", not "Every 2 years".
    QTest::newRow("yearly on a date")
        << series(cxreYearly, 2, cxdtDay, 14) << monday
        << QStringLiteral("Every year on 14 February, from 3 March 2025");
    QTest::newRow("every 4 years on 29 February")
        << counted(series(cxreYearly, 2, cxdtDay, 29, {}, 4), 5) << monday
        << QStringLiteral("Every 4 years on 29 February, from 3 March 2025 for 5 occurrences");
    QTest::newRow("yearly on the last Thursday of November")
        << series(cxreYearly, 11, cxdtThursday, 5) << monday
        << QStringLiteral("Every year on the last Thursday of November, from 3 March 2025");
    QTest::newRow("every 2 years on the third day of December")
        << series(cxreYearly, 12, cxdtEveryDay, 3, {}, 2) << monday
        << QStringLiteral("Every 2 years on the third day of December, from 3 March 2025");
}

void TestRecurrenceDescription::describe() {
    QFETCH(RecurrenceInfo, info);
    QFETCH(int, weekStart);
    QFETCH(QString, sentence);
    QCOMPARE(recurrenceDescription(info, Qt::DayOfWeek(weekStart)), sentence);
}

// recurrenceDescription is called here with no week start, so that parameter has a default. For a
// rule it cannot describe, it is expected to throw rather than return text.
void TestRecurrenceDescription::refusesInvalidInformation() {
    RecurrenceInfo info = series(TcxRecurrence::cxreWeekly, 1, TcxDayType::cxdtDay, 1);
    QVERIFY_THROWS_EXCEPTION(RecurrenceError, recurrenceDescription(info));
}

QTEST_GUILESS_MAIN(TestRecurrenceDescription)
#include "tst_recurrencedescription.moc"
