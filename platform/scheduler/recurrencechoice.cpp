#include "recurrencechoice.h"

#include "occurrencecalculator.h"
#include "schedulertime.h"

#include <QLocale>

namespace scheduler {

namespace {

QDate eventDate(qint64 eventStartWall) {
    return eventStartWall >= 0 ? QDate::fromJulianDay(eventStartWall / kMsecsPerDay)
                               : QDate::currentDate();
}

// The series repeats the event, so its start takes the event's time of day.
QTime eventTime(qint64 eventStartWall, const RecurrenceInfo& original) {
    if (eventStartWall >= 0)
        return QTime::fromMSecsSinceStartOfDay(int(eventStartWall % kMsecsPerDay));
    if (original.isValid())
        return original.start.time();
    return QTime(0, 0);
}

TcxDayType dayTypeOf(QDate date) {
    return TcxDayType(int(TcxDayType::cxdtSunday) + date.dayOfWeek() % 7);
}

}  // namespace

int ordinalInMonth(QDate date) {
    return std::min((date.day() - 1) / 7 + 1, kLastDayNumber);
}

RecurrenceChoice RecurrenceChoice::fromInfo(const RecurrenceInfo& info, qint64 eventStartWall) {
    const bool valid = info.isValid();
    const QDate first = valid ? info.start.date() : eventDate(eventStartWall);

    RecurrenceChoice c;
    c.start = first;
    c.until = first;
    c.weeklyDays = weekDayOf(first.dayOfWeek());
    c.monthlyDay = first.day();
    c.monthlyOrdinal = ordinalInMonth(first);
    c.monthlyDayType = dayTypeOf(first);
    c.yearlyMonth = first.month();
    c.yearlyDay = first.day();
    c.yearlyOrdinal = c.monthlyOrdinal;
    c.yearlyDayType = c.monthlyDayType;
    c.yearlyDayTypeMonth = first.month();
    if (!valid)
        return c;

    c.kind = info.recurrence;
    const bool byDay = info.dayType == TcxDayType::cxdtDay;
    switch (info.recurrence) {
        case TcxRecurrence::cxreDaily:
            c.dailyEveryWeekday = info.dayType == TcxDayType::cxdtWeekDay;
            c.dailyDays = info.periodicity;
            break;
        case TcxRecurrence::cxreWeekly:
            c.weeklyWeeks = info.periodicity;
            c.weeklyDays = info.occurDays;
            break;
        case TcxRecurrence::cxreMonthly:
            c.monthlyMonths = info.periodicity;
            c.monthlyDayTypeMonths = info.periodicity;
            c.monthlyByDayType = !byDay;
            if (byDay) {
                c.monthlyDay = info.dayNumber;
            } else {
                c.monthlyOrdinal = info.dayNumber;
                c.monthlyDayType = info.dayType;
            }
            break;
        case TcxRecurrence::cxreYearly:
            c.yearlyMonth = info.periodicity;
            c.yearlyDayTypeMonth = info.periodicity;
            c.yearlyYears = info.yearPeriodicity;
            c.yearlyByDayType = !byDay;
            if (byDay) {
                c.yearlyDay = info.dayNumber;
            } else {
                c.yearlyOrdinal = info.dayNumber;
                c.yearlyDayType = info.dayType;
            }
            break;
    }

    if (info.count < 0) {
        c.end = End::Never;
    } else if (info.count == 0) {
        c.end = End::ByDate;
        c.until = info.finish.date();
    } else {
        c.end = End::AfterCount;
        c.count = info.count;
    }
    return c;
}

RecurrenceInfo RecurrenceChoice::toInfo(const RecurrenceInfo& original,
                                        qint64 eventStartWall) const {
    const bool validOriginal = original.isValid();
    const bool sameKind = validOriginal && original.recurrence == kind;
    RecurrenceInfo info = sameKind ? original : RecurrenceInfo{};
    info.recurrence = kind;
    switch (kind) {
        case TcxRecurrence::cxreDaily:
            info.periodicity = dailyDays;
            if (dailyEveryWeekday)
                info.dayType = TcxDayType::cxdtWeekDay;
            else if (!sameKind || info.dayType == TcxDayType::cxdtWeekDay)
                info.dayType = TcxDayType::cxdtEveryDay;
            break;
        case TcxRecurrence::cxreWeekly:
            info.periodicity = weeklyWeeks;
            info.occurDays = weeklyDays;
            if (!sameKind)
                info.dayType = TcxDayType::cxdtDay;
            break;
        case TcxRecurrence::cxreMonthly:
            info.periodicity = monthlyByDayType ? monthlyDayTypeMonths : monthlyMonths;
            info.dayType = monthlyByDayType ? monthlyDayType : TcxDayType::cxdtDay;
            info.dayNumber = monthlyByDayType ? monthlyOrdinal : monthlyDay;
            break;
        case TcxRecurrence::cxreYearly:
            info.yearPeriodicity = yearlyYears;
            info.periodicity = yearlyByDayType ? yearlyDayTypeMonth : yearlyMonth;
            info.dayType = yearlyByDayType ? yearlyDayType : TcxDayType::cxdtDay;
            info.dayNumber = yearlyByDayType ? yearlyOrdinal : yearlyDay;
            break;
    }

    info.start = localDateTime(start, eventTime(eventStartWall, original));
    // A finish that came with the rule but that the range does not use is kept; the end date
    // the user just gave up is not.
    info.finish = validOriginal && original.count != 0 ? original.finish : QDateTime();
    switch (end) {
        case End::Never:
            info.count = -1;
            break;
        case End::AfterCount:
            info.count = count;
            break;
        case End::ByDate: {
            info.count = 0;
            const bool timed = validOriginal && original.finish.time().isValid();
            info.finish = localDateTime(until, timed ? original.finish.time() : QTime(0, 0));
            break;
        }
    }
    info.validate();
    return info;
}

QString RecurrenceChoice::problem(const RecurrenceInfo& original, qint64 eventStartWall) const {
    if (kind == TcxRecurrence::cxreWeekly && !weeklyDays)
        return QStringLiteral("Choose at least one day of the week.");
    if (kind == TcxRecurrence::cxreYearly && !yearlyByDayType &&
        yearlyDay > QDate(2000, yearlyMonth, 1).daysInMonth())
        return QStringLiteral("%1 has no day %2.")
            .arg(QLocale().standaloneMonthName(yearlyMonth))
            .arg(yearlyDay);
    if (end == End::ByDate && until < start)
        return QStringLiteral("The end date must not be before the start date.");
    try {
        const RecurrenceInfo info = toInfo(original, eventStartWall);
        const qint64 patternStart = wallMsecs(info.start);
        if (OccurrenceCalculator(info, patternStart, patternStart).occurrenceCount() == 0)
            return QStringLiteral(
                "The series has no occurrence. Change the pattern or the range of recurrence.");
    } catch (const RecurrenceError& e) {
        return e.message();
    }
    return {};
}

}  // namespace scheduler
