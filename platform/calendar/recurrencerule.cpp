/*
 * Converts between the app's recurrence pattern (PatternData) and RFC 5545 RRULE text using
 * libical, and tests whether a pattern has an occurrence on a given date. patternToRule builds the
 * text by hand from the pattern type, day mask and end. patternFromRule parses the text with
 * libical and maps frequency, BYDAY, BYMONTHDAY, BYSETPOS and BYMONTH back, rejecting whatever a
 * pattern cannot hold. Day masks use bit 0 for Sunday through bit 6 for Saturday, and the
 * pattern's instance 5 stands for the rule's position -1. patternOccursOn turns the pattern back
 * into a rule and walks libical's iterator.
 */
#include "recurrencerule.h"

#include <libical/ical.h>

#include <QStringList>

#include <array>
#include <memory>

namespace calendar {

namespace {

// Rule day names in the order of the mask bits (Sunday first).
constexpr std::array<const char*, 7> kDayNames = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// Joins the names of the set mask bits in Sunday-first order, each prefixed with the position when
// it is nonzero: mask 34 (bits 1 and 5) gives "MO,FR", and with position -1 gives "-1MO,-1FR". An
// empty mask yields an empty string.
QString dayList(int mask, int position = 0) {
    QStringList days;
    const QString prefix = position == 0 ? QString() : QString::number(position);
    for (int i = 0; i < 7; ++i) {
        if ((mask & (1 << i)) != 0)
            days << prefix + QLatin1String(kDayNames[size_t(i)]);
    }
    return days.join(QLatin1Char(','));
}

// The rule's position for an instance: 5 is the last.
int positionOf(int instance) {
    return instance >= 5 ? -1 : instance;
}

// Inverse of positionOf: negative positions and positions of 5 or more become instance 5, so -1
// gives 5 and a fifth occurrence also reads as the last; 0 to 4 stay as they are.
int instanceOf(int position) {
    return position < 0 || position >= 5 ? 5 : position;
}

// BYDAY for the nth day of a day mask: a single day carries its position, several days take
// BYSETPOS, as the client writes them.
QString nthDayParts(int mask, int instance) {
    const int position = positionOf(instance);
    // A mask equal to one of the single-day constants puts the position on the day itself, as in
    // ";BYDAY=2TU" for instance 2; any other mask, such as Monday to Friday with instance 5, gives
    // ";BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1".
    if (mask == olSunday || mask == olMonday || mask == olTuesday || mask == olWednesday ||
        mask == olThursday || mask == olFriday || mask == olSaturday)
        return QStringLiteral(";BYDAY=") + dayList(mask, position);
    return QStringLiteral(";BYDAY=%1;BYSETPOS=%2").arg(dayList(mask)).arg(position);
}

// Shifts libical's weekday into the mask's Sunday-first bit order: 1 becomes bit 0 and 7 becomes
// bit 6; a value outside 1 to 7 contributes no bit.
int maskOfWeekday(int weekday) {  // libical: Sunday 1 ... Saturday 7
    return weekday >= 1 && weekday <= 7 ? 1 << (weekday - 1) : 0;
}

// QDate numbers Monday 1 to Sunday 7; modulo 7 puts Sunday at 0, so a Wednesday (3) gives bit 3,
// the "WE" entry of kDayNames.
int maskOfDate(QDate date) {
    return 1 << (date.dayOfWeek() % 7);
}

// Summary of a rule's BYDAY list: the union of its days as a mask, the position of the last entry
// read, and whether any entry's position differs from the one before it.
struct ByDay {
    int mask = 0;
    int position = 0;  // the position the days carry (the same for all, or 0)
    bool mixed = false;
};

ByDay byDayOf(const icalrecurrencetype& r) {
    ByDay result;
    // by_day is filled up to a sentinel, so the loop stops at the first ICAL_RECURRENCE_ARRAY_MAX
    // or at the array's size. Each entry packs a weekday and a position, which libical splits
    // apart.
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        const int position = icalrecurrencetype_day_position(r.by_day[i]);
        if (i > 0 && position != result.position)
            result.mixed = true;
        result.position = position;
        result.mask |= maskOfWeekday(int(icalrecurrencetype_day_day_of_week(r.by_day[i])));
    }
    return result;
}

// libical marks an unused by-array with the sentinel in its first slot, so this one check tells
// whether the rule part was given at all.
bool has(const short* values) {
    return values[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

QString ruleError(const QString& rule, const QString& why) {
    return QStringLiteral("The recurrence rule \"%1\" cannot be used: %2.").arg(rule, why);
}

// The day within a month: a day number, or the nth of a set of days.
void readMonthDay(const icalrecurrencetype& r, const QString& rule, const QDate& start, int dayType,
                  int nthType, PatternData& p) {
    const ByDay byDay = byDayOf(r);
    // BYMONTHDAY takes precedence: when it is present, any BYDAY in the rule is not consulted.
    // Only a single day is accepted.
    if (has(r.by_month_day)) {
        const int day = r.by_month_day[0];
        if (r.by_month_day[1] != ICAL_RECURRENCE_ARRAY_MAX)
            throw CalendarError(ruleError(rule, QStringLiteral("it names several days")));
        if (day == -1) {  // the last day of the month
            // The last day of the month has no day-number form in a pattern, so it is stored as
            // the nth-day type over all seven days (mask 127) at instance 5.
            p.RecurrenceType = nthType;
            p.DayOfWeekMask = 127;
            p.Instance = 5;
            return;
        }
        // Zero and negative days other than -1 are refused; a positive day keeps its number.
        if (day < 1)
            throw CalendarError(ruleError(rule, QStringLiteral("it counts from the month's end")));
        p.RecurrenceType = dayType;
        p.DayOfMonth = day;
        return;
    }
    if (byDay.mask != 0) {
        if (byDay.mixed)
            throw CalendarError(
                ruleError(rule, QStringLiteral("its days have different positions")));
        int position = byDay.position;
        // BYSETPOS is accepted only when the days carry no position of their own and it holds a
        // single value; it then supplies the position, as in BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1.
        if (has(r.by_set_pos)) {
            if (position != 0 || r.by_set_pos[1] != ICAL_RECURRENCE_ARRAY_MAX)
                throw CalendarError(ruleError(rule, QStringLiteral("it names several positions")));
            position = r.by_set_pos[0];
        }
        // Accepted positions are -1 and any positive number; instanceOf then folds 5 and above
        // into instance 5, so BYDAY=3TH gives instance 3 and BYDAY=-1FR gives instance 5.
        if (position == 0 || position < -1)
            throw CalendarError(ruleError(rule, QStringLiteral("it names every such day")));
        p.RecurrenceType = nthType;
        p.DayOfWeekMask = byDay.mask;
        p.Instance = instanceOf(position);
        return;
    }
    // With neither part given, the rule repeats on the start date's day of the month.
    p.RecurrenceType = dayType;
    p.DayOfMonth = start.day();
}

// Lets a unique_ptr free a libical recurrence iterator when it goes out of scope, early returns
// included.
struct RuleDeleter {
    void operator()(icalrecur_iterator* it) const { icalrecur_iterator_free(it); }
};

}  // namespace

QString patternToRule(const PatternData& p, bool allDay) {
    QString rule;
    // An interval below 1 is written as 1, so a zero or unset interval still produces a usable
    // rule.
    const int interval = std::max(1, p.Interval);
    switch (p.RecurrenceType) {
        case olRecursDaily:
            rule = QStringLiteral("FREQ=DAILY;INTERVAL=%1").arg(interval);
            break;
        case olRecursWeekly:
            // A weekly pattern with an empty day mask repeats on the weekday of its start date;
            // the week start is written as Monday.
            rule = QStringLiteral("FREQ=WEEKLY;INTERVAL=%1;BYDAY=%2;WKST=MO")
                       .arg(interval)
                       .arg(dayList(p.DayOfWeekMask != 0 ? p.DayOfWeekMask
                                                         : maskOfDate(p.PatternStartDate)));
            break;
        case olRecursMonthly:
            rule = QStringLiteral("FREQ=MONTHLY;INTERVAL=%1;BYMONTHDAY=%2")
                       .arg(interval)
                       .arg(p.DayOfMonth);
            break;
        case olRecursMonthNth:
            rule = QStringLiteral("FREQ=MONTHLY;INTERVAL=%1").arg(interval) +
                   nthDayParts(p.DayOfWeekMask, p.Instance);
            break;
        case olRecursYearly:
            rule = QStringLiteral("FREQ=YEARLY;INTERVAL=%1;BYMONTH=%2;BYMONTHDAY=%3")
                       .arg(interval)
                       .arg(p.MonthOfYear)
                       .arg(p.DayOfMonth);
            break;
        case olRecursYearNth:
            rule = QStringLiteral("FREQ=YEARLY;INTERVAL=%1;BYMONTH=%2")
                       .arg(interval)
                       .arg(p.MonthOfYear) +
                   nthDayParts(p.DayOfWeekMask, p.Instance);
            break;
        default:
            throw CalendarError(
                QStringLiteral("Recurrence type %1 has no rule.").arg(p.RecurrenceType));
    }
    // The end is chosen in order: no end date writes nothing, a positive occurrence count writes
    // COUNT, and otherwise the end date becomes UNTIL.
    if (p.NoEndDate)
        return rule;
    if (p.Occurrences > 0)
        return rule + QStringLiteral(";COUNT=%1").arg(p.Occurrences);
    // A timed series ends at 23:59:59 of the end date, as "UNTIL=yyyyMMddT235959", so an
    // occurrence starting on that day is still inside the range; an all-day series gets the bare
    // date.
    const QString until = p.PatternEndDate.toString(QStringLiteral("yyyyMMdd"));
    return rule + QStringLiteral(";UNTIL=") + (allDay ? until : until + QStringLiteral("T235959"));
}

PatternData patternFromRule(const QString& rule, const QDateTime& start, const QDateTime& end) {
    // Clears libical's error state before parsing; the outcome is judged by the parsed frequency,
    // which is ICAL_NO_RECURRENCE when the text does not parse.
    icalerror_clear_errno();
    const QByteArray text = rule.toUtf8();
    const icalrecurrencetype r = icalrecurrencetype_from_string(text.constData());
    if (r.freq == ICAL_NO_RECURRENCE)
        throw CalendarError(ruleError(rule, QStringLiteral("it does not parse")));
    // Rule parts finer than a day, and those by year day or week number, have no counterpart in a
    // pattern and are rejected up front.
    if (has(r.by_second) || has(r.by_minute) || has(r.by_hour) || has(r.by_year_day) ||
        has(r.by_week_no))
        throw CalendarError(
            ruleError(rule, QStringLiteral("it repeats within a day or by week number")));

    PatternData p;
    // An interval that is not positive is read as 1.
    p.Interval = r.interval > 0 ? r.interval : 1;
    p.PatternStartDate = start.date();
    p.StartTime = start.time();
    p.EndTime = end.time();
    const ByDay byDay = byDayOf(r);
    switch (r.freq) {
        case ICAL_DAILY_RECURRENCE:
            if (byDay.mask != 0) {  // every weekday, written as a daily rule with days
                p.RecurrenceType = olRecursWeekly;
                p.DayOfWeekMask = byDay.mask;
            } else {
                p.RecurrenceType = olRecursDaily;
            }
            break;
        case ICAL_WEEKLY_RECURRENCE:
            // A positioned day such as 2MO has no meaning in a weekly pattern. Without BYDAY the
            // start date's weekday is used.
            if (byDay.position != 0)
                throw CalendarError(
                    ruleError(rule, QStringLiteral("its weekly days have positions")));
            p.RecurrenceType = olRecursWeekly;
            p.DayOfWeekMask = byDay.mask != 0 ? byDay.mask : maskOfDate(start.date());
            break;
        case ICAL_MONTHLY_RECURRENCE:
            readMonthDay(r, rule, start.date(), olRecursMonthly, olRecursMonthNth, p);
            break;
        case ICAL_YEARLY_RECURRENCE:
            // Only one BYMONTH value is accepted; without one, the start date's month is used.
            if (has(r.by_month) && r.by_month[1] != ICAL_RECURRENCE_ARRAY_MAX)
                throw CalendarError(ruleError(rule, QStringLiteral("it names several months")));
            p.MonthOfYear = has(r.by_month) ? r.by_month[0] : start.date().month();
            readMonthDay(r, rule, start.date(), olRecursYearly, olRecursYearNth, p);
            break;
        default:
            throw CalendarError(
                ruleError(rule, QStringLiteral("it repeats more often than daily")));
    }
    // COUNT wins over UNTIL when both are present. With neither, NoEndDate is left as PatternData
    // sets it.
    if (r.count > 0) {
        p.NoEndDate = false;
        p.Occurrences = r.count;
    } else if (!icaltime_is_null_time(r.until)) {
        p.NoEndDate = false;
        // A UTC date-time UNTIL is converted to the local calendar date, which can move it by a
        // day; a DATE or floating time keeps its own year, month and day.
        if (icaltime_is_utc(r.until) && !r.until.is_date)
            p.PatternEndDate =
                QDateTime::fromSecsSinceEpoch(icaltime_as_timet(r.until)).toLocalTime().date();
        else
            p.PatternEndDate = QDate(r.until.year, r.until.month, r.until.day);
    }
    return p;
}

bool patternOccursOn(const PatternData& pattern, bool allDay, QDate date) {
    // An invalid start, or a date before it, can have no occurrence, so libical is not asked.
    // patternToRule throws for an unknown pattern type.
    if (!pattern.PatternStartDate.isValid() || date < pattern.PatternStartDate)
        return false;
    const QByteArray text = patternToRule(pattern, allDay).toUtf8();
    const icalrecurrencetype r = icalrecurrencetype_from_string(text.constData());
    // The iterator starts from a DATE value built from the pattern's start date, so each result
    // compares by day alone.
    icaltimetype first = icaltime_null_time();
    first.year = pattern.PatternStartDate.year();
    first.month = pattern.PatternStartDate.month();
    first.day = pattern.PatternStartDate.day();
    first.is_date = 1;
    const std::unique_ptr<icalrecur_iterator, RuleDeleter> it(icalrecur_iterator_new(r, first));
    if (!it)
        return false;
    // Bounded: a daily series from long ago stops at the date asked for anyway.
    for (int n = 0; n < 400000; ++n) {
        const icaltimetype t = icalrecur_iterator_next(it.get());
        // A null time means the rule ran out (COUNT or UNTIL reached) before the date. Results
        // come in ascending order, so the first one past the date ends the search.
        if (icaltime_is_null_time(t))
            return false;
        const QDate d(t.year, t.month, t.day);
        if (d == date)
            return true;
        if (d > date)
            return false;
    }
    return false;
}

}  // namespace calendar
