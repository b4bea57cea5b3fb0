#include "fixedzone.h"
#include "platform/scheduler/occurrencecalculator.h"

#include <QTest>

#include <libical/ical.h>

#include <memory>
#include <random>

using namespace scheduler;

// Our calculator against libical's recurrence iterator on random rules. Every rule of ours has an
// RRULE with the same meaning (the month-end rule included, through BYSETPOS), so the two must
// agree occurrence for occurrence.
namespace {

const char* const kRuleDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

QString byDayOfMask(int mask) {
    QStringList days;
    for (int i = 0; i < 7; ++i) {
        if (mask & (1 << i))
            days.append(QLatin1StringView(kRuleDays[i]));
    }
    return days.join(u',');
}

// Day number 5 is the last: position -1.
int setPosition(int dayNumber) {
    return dayNumber == kLastDayNumber ? -1 : dayNumber;
}

// The day of the month: the month's last day when it is shorter, that is the earlier of day D
// and the last day.
QString monthDay(const RecurrenceInfo& info) {
    if (info.dayType == TcxDayType::cxdtDay) {
        if (info.dayNumber <= 28)
            return QStringLiteral("BYMONTHDAY=%1").arg(info.dayNumber);
        return QStringLiteral("BYMONTHDAY=%1,-1;BYSETPOS=1").arg(info.dayNumber);
    }
    const int mask = dayTypeMask(info.dayType);
    return QStringLiteral("BYDAY=%1;BYSETPOS=%2")
        .arg(byDayOfMask(mask))
        .arg(setPosition(info.dayNumber));
}

QString rruleOf(const RecurrenceInfo& info, Qt::DayOfWeek weekStart) {
    QString rule;
    switch (info.recurrence) {
        case TcxRecurrence::cxreDaily:
            rule = info.dayType == TcxDayType::cxdtWeekDay
                       ? QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR")
                       : QStringLiteral("FREQ=DAILY;INTERVAL=%1").arg(info.periodicity);
            break;
        case TcxRecurrence::cxreWeekly:
            rule = QStringLiteral("FREQ=WEEKLY;INTERVAL=%1;WKST=%2;BYDAY=%3")
                       .arg(info.periodicity)
                       .arg(QLatin1StringView(kRuleDays[int(weekStart) % 7]))
                       .arg(byDayOfMask(info.occurDays.toInt()));
            break;
        case TcxRecurrence::cxreMonthly:
            rule = QStringLiteral("FREQ=MONTHLY;INTERVAL=%1;%2")
                       .arg(info.periodicity)
                       .arg(monthDay(info));
            break;
        case TcxRecurrence::cxreYearly:
            rule = QStringLiteral("FREQ=YEARLY;INTERVAL=%1;BYMONTH=%2;%3")
                       .arg(info.yearPeriodicity)
                       .arg(info.periodicity)
                       .arg(monthDay(info));
            break;
    }
    if (info.count > 0)
        rule += QStringLiteral(";COUNT=%1").arg(info.count);
    else if (info.count == 0)
        rule += QStringLiteral(";UNTIL=") + info.finish.date().toString(u"yyyyMMdd") +
                QStringLiteral("T235959");
    return rule;
}

icaltimetype icalTime(const QDateTime& dateTime) {
    icaltimetype t = icaltime_null_time();
    t.year = dateTime.date().year();
    t.month = dateTime.date().month();
    t.day = dateTime.date().day();
    t.hour = dateTime.time().hour();
    t.minute = dateTime.time().minute();
    t.second = dateTime.time().second();
    t.is_date = 0;
    return t;
}

struct IteratorDeleter {
    void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};

// Original starts (as wall-clock date and time) that libical finds before `end`.
QList<QPair<QDate, QTime>> libicalOccurrences(const QString& rrule, const QDateTime& start,
                                              QDate end) {
    const icalrecurrencetype recurrence =
        icalrecurrencetype_from_string(rrule.toLatin1().constData());
    if (recurrence.freq == ICAL_NO_RECURRENCE)
        qFatal("libical refused %s", qPrintable(rrule));
    const std::unique_ptr<icalrecur_iterator, IteratorDeleter> iterator(
        icalrecur_iterator_new(recurrence, icalTime(start)));
    if (!iterator)
        qFatal("libical gave no iterator for %s", qPrintable(rrule));
    QList<QPair<QDate, QTime>> result;
    for (;;) {
        const icaltimetype t = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(t))
            break;
        const QDate date(t.year, t.month, t.day);
        if (date >= end)
            break;
        result.append({date, QTime(t.hour, t.minute, t.second)});
    }
    return result;
}

// libical 3.0 anchors the weeks of a WEEKLY rule wrongly when DTSTART is not one of the BYDAY
// days and the week does not start on Sunday (FREQ=WEEKLY;INTERVAL=2;WKST=MO;BYDAY=SU from a
// Wednesday gives the Sunday 11 days later instead of 4). It is right when DTSTART is a series
// day, so for weekly rules it is given the first series day, found here by the RFC 5545 rule: the
// first listed day on or after the start in the start's week, else the first listed day of the
// week `interval` weeks on.
QDateTime firstWeeklyDay(const RecurrenceInfo& info, Qt::DayOfWeek weekStart,
                         const QDateTime& start) {
    const int fromWeekStart = (start.date().dayOfWeek() - int(weekStart) + 7) % 7;
    const QDate weekBegin = start.date().addDays(-fromWeekStart);
    for (int offset = fromWeekStart; offset < 7; ++offset) {
        if (info.occurDays.testFlag(weekDayOf(weekBegin.addDays(offset).dayOfWeek())))
            return QDateTime(weekBegin.addDays(offset), start.time());
    }
    const QDate later = weekBegin.addDays(7 * info.periodicity);
    for (int offset = 0;; ++offset) {
        if (info.occurDays.testFlag(weekDayOf(later.addDays(offset).dayOfWeek())))
            return QDateTime(later.addDays(offset), start.time());
    }
}

struct RandomRule {
    RecurrenceInfo info;
    Qt::DayOfWeek weekStart = Qt::Monday;
    QDateTime patternStart;
};

RandomRule randomRule(std::mt19937& random) {
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    RandomRule r;
    RecurrenceInfo& i = r.info;
    i.recurrence = TcxRecurrence(pick(0, 3));
    switch (i.recurrence) {
        case TcxRecurrence::cxreDaily:
            i.dayType = pick(0, 3) == 0 ? TcxDayType::cxdtWeekDay : TcxDayType::cxdtEveryDay;
            i.periodicity = pick(0, 4) == 0 ? pick(1, 400) : pick(1, 10);
            break;
        case TcxRecurrence::cxreWeekly:
            i.periodicity = pick(1, 5);
            i.occurDays = WeekDays::fromInt(pick(1, kAllDaysMask));
            break;
        case TcxRecurrence::cxreMonthly:
        case TcxRecurrence::cxreYearly:
            i.dayType = TcxDayType(pick(0, int(TcxDayType::cxdtSaturday)));
            if (i.dayType == TcxDayType::cxdtDay)
                i.dayNumber = pick(0, 2) == 0 ? pick(28, 31) : pick(1, 31);
            else
                i.dayNumber = pick(1, kLastDayNumber);
            if (i.recurrence == TcxRecurrence::cxreMonthly) {
                i.periodicity = pick(1, 14);
            } else {
                i.periodicity = pick(1, 12);
                i.yearPeriodicity = pick(1, 4);
            }
            break;
    }
    r.weekStart = pick(0, 1) == 0 ? Qt::Monday : Qt::Sunday;
    // Times in the hour that summer time skips are moved (tested on their own), so keep clear of
    // 02:00 to 03:00 here.
    int minuteOfDay = pick(0, 24 * 60 - 1);
    if (minuteOfDay >= 120 && minuteOfDay < 180)
        minuteOfDay += 60;
    const QDate startDate = QDate(1990, 1, 1).addDays(pick(0, 40 * 365));
    r.patternStart = QDateTime(startDate, QTime(minuteOfDay / 60, minuteOfDay % 60));
    i.start = r.patternStart;
    switch (pick(0, 2)) {
        case 0:
            i.count = -1;
            break;
        case 1:
            i.count = pick(1, 60);
            break;
        default:
            i.count = 0;
            i.finish = QDateTime(startDate.addDays(pick(0, 1500)), QTime(pick(0, 23), 0));
            break;
    }
    return r;
}

}  // namespace

class TestOccurrenceOracle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { schedulertest::useFixedTimeZone(); }
    void agreesWithLibical();
};

void TestOccurrenceOracle::agreesWithLibical() {
    std::mt19937 random(1899'12'30);
    int compared = 0;
    for (int n = 0; n < 3000; ++n) {
        const RandomRule r = randomRule(random);
        const QString rrule = rruleOf(r.info, r.weekStart);
        const QDate end = r.patternStart.date().addYears(6);
        const QDateTime icalStart = r.info.recurrence == TcxRecurrence::cxreWeekly
                                        ? firstWeeklyDay(r.info, r.weekStart, r.patternStart)
                                        : r.patternStart;
        const QList<QPair<QDate, QTime>> expected = libicalOccurrences(rrule, icalStart, end);

        const OccurrenceCalculator calculator(r.info, r.patternStart, r.patternStart.addSecs(2700),
                                              {}, r.weekStart);
        const QList<Occurrence> found =
            calculator.occurrences(r.patternStart.addDays(-1), QDateTime(end, QTime(0, 0)));
        QList<QPair<QDate, QTime>> actual;
        for (const Occurrence& o : found)
            actual.append({o.start.date(), o.start.time()});

        const QByteArray context =
            (rrule + QStringLiteral(" from ") + r.patternStart.toString(Qt::ISODate) +
             QStringLiteral(" = ") + r.info.encode())
                .toLatin1();
        QVERIFY2(actual == expected, context.constData());
        for (int k = 0; k < expected.size(); ++k)
            QVERIFY2(calculator.indexOf(expected[k].first) == k, context.constData());
        if (r.info.count > 0 && expected.size() == r.info.count)
            QVERIFY2(calculator.lastOccurrence()->originalDate() == expected.last().first,
                     context.constData());
        compared += int(expected.size());
    }
    qInfo("%d occurrences compared", compared);
}

QTEST_GUILESS_MAIN(TestOccurrenceOracle)
#include "tst_occurrenceoracle.moc"
