/*
 * Translates between stored RecurrenceInfo and RecurrenceChoice, the values a recurrence editor
 * shows. fromInfo first fills every field, those of unchosen kinds too, from the series' first day
 * so each kind starts from that day. It then overlays what the information holds. toInfo goes
 * back, keeping the original's fields the choice does not cover when the kind is unchanged.
 * problem checks a choice by building its information and asking OccurrenceCalculator whether any
 * occurrence results; event times arrive as wall milliseconds, negative meaning none.
 */
#include "recurrencechoice.h"

#include "occurrencecalculator.h"
#include "schedulertime.h"

#include <QLocale>

namespace scheduler {

namespace {

QDate eventDate(qint64 eventStartWall) {
    // Without an event start, today's date is used.
    return eventStartWall >= 0 ? QDate::fromJulianDay(eventStartWall / kMsecsPerDay)
                               : QDate::currentDate();
}

// The series repeats the event, so its start takes the event's time of day.
QTime eventTime(qint64 eventStartWall, const RecurrenceInfo& original) {
    if (eventStartWall >= 0)
        return QTime::fromMSecsSinceStartOfDay(int(eventStartWall % kMsecsPerDay));
    if (original.isValid())
        return original.start.time();
    // Midnight when there is neither an event start nor valid original information.
    return QTime(0, 0);
}

TcxDayType dayTypeOf(QDate date) {
    // dayOfWeek gives 1 for Monday to 7 for Sunday; % 7 makes Sunday 0, so Sunday maps to
    // cxdtSunday itself and Monday to the value after it.
    return TcxDayType(int(TcxDayType::cxdtSunday) + date.dayOfWeek() % 7);
}

}  // namespace

int ordinalInMonth(QDate date) {
    // Days 1-7 give 1, 8-14 give 2 and so on; days 29-31 give 5, capped at kLastDayNumber.
    return std::min((date.day() - 1) / 7 + 1, kLastDayNumber);
}

void RecurrenceChoice::MonthDay::read(const RecurrenceInfo& info) {
    // Only the fields of the form in use are read, so the other form keeps the values derived from
    // the first day.
    byDayType = info.dayType != TcxDayType::cxdtDay;
    if (byDayType) {
        ordinal = info.dayNumber;
        dayType = info.dayType;
    } else {
        day = info.dayNumber;
    }
}

void RecurrenceChoice::MonthDay::write(RecurrenceInfo& info) const {
    info.dayType = byDayType ? dayType : TcxDayType::cxdtDay;
    info.dayNumber = byDayType ? ordinal : day;
}

RecurrenceChoice RecurrenceChoice::fromInfo(const RecurrenceInfo& info, qint64 eventStartWall) {
    const bool valid = info.isValid();
    // Invalid information leaves kind at its default and everything derived from the event's date,
    // or today.
    const QDate first = valid ? info.start.date() : eventDate(eventStartWall);

    RecurrenceChoice c;
    c.start = first;
    c.until = first;
    c.weeklyDays = weekDayOf(first.dayOfWeek());
    c.monthly.day = first.day();
    c.monthly.ordinal = ordinalInMonth(first);
    c.monthly.dayType = dayTypeOf(first);
    c.yearly = c.monthly;
    c.yearlyMonth = first.month();
    c.yearlyDayTypeMonth = first.month();
    if (!valid)
        return c;

    c.kind = info.recurrence;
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
            c.monthly.read(info);
            break;
        case TcxRecurrence::cxreYearly:
            // Yearly information keeps the month in periodicity and the step in yearPeriodicity.
            c.yearlyMonth = info.periodicity;
            c.yearlyDayTypeMonth = info.periodicity;
            c.yearlyYears = info.yearPeriodicity;
            c.yearly.read(info);
            break;
    }

    // count encodes the end: negative for never, 0 for a finish date, positive for a number of
    // occurrences.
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
    // A change of kind starts from empty information, so no field of the old kind carries over.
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
            // Each monthly form has its own month step, and only the chosen form's goes into the
            // information.
            info.periodicity = monthly.byDayType ? monthlyDayTypeMonths : monthlyMonths;
            monthly.write(info);
            break;
        case TcxRecurrence::cxreYearly:
            info.yearPeriodicity = yearlyYears;
            info.periodicity = yearly.byDayType ? yearlyDayTypeMonth : yearlyMonth;
            yearly.write(info);
            break;
    }

    // The chosen start date combined with the event's time of day.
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
            // A by-date end keeps the original finish's time of day when it has one, midnight
            // otherwise.
            info.finish = localDateTime(until, timed ? original.finish.time() : QTime(0, 0));
            break;
        }
    }
    // Invalid results throw here; problem() catches the RecurrenceError and shows its message.
    info.validate();
    return info;
}

QString RecurrenceChoice::problem(const RecurrenceInfo& original, qint64 eventStartWall) const {
    // The simple checks come first and give specific messages before the full check below.
    if (kind == TcxRecurrence::cxreWeekly && !weeklyDays)
        return QStringLiteral("Choose at least one day of the week.");
    // A leap year, so that 29 February is allowed.
    if (kind == TcxRecurrence::cxreYearly && !yearly.byDayType &&
        yearly.day > QDate(2000, yearlyMonth, 1).daysInMonth())
        return QStringLiteral("%1 has no day %2.")
            .arg(QLocale().standaloneMonthName(yearlyMonth))
            .arg(yearly.day);
    if (end == End::AfterCount && count < 1)
        return QStringLiteral("The number of occurrences must be at least 1.");
    if (end == End::ByDate && until < start)
        return QStringLiteral("The end date must not be before the start date.");
    try {
        const RecurrenceInfo info = toInfo(original, eventStartWall);
        const qint64 patternStart = wallMsecs(info.start);
        // A zero-length pattern at the start is enough to count occurrences. A count of 0 means,
        // for example, an end date before the first day the rule names.
        if (OccurrenceCalculator(info, patternStart, patternStart).occurrenceCount() == 0)
            return QStringLiteral(
                "The series has no occurrence. Change the pattern or the range of recurrence.");
    } catch (const RecurrenceError& e) {
        return e.message();
    }
    return {};
}

}  // namespace scheduler
