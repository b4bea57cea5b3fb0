#pragma once

#include "platform/db/errors.h"

#include <QDateTime>
#include <QFlags>
#include <QString>
#include <QStringView>

namespace scheduler {

// Recurrence information that cannot be used: malformed or out-of-range stored text, or values
// that describe no series.
class RecurrenceError : public AgendixError {
public:
    using AgendixError::AgendixError;
};

enum class TcxRecurrence : int { cxreDaily = 0, cxreWeekly, cxreMonthly, cxreYearly };

enum class TcxDayType : int {
    cxdtDay = 0,
    cxdtEveryDay,
    cxdtWeekDay,
    cxdtWeekEndDay,
    cxdtSunday,
    cxdtMonday,
    cxdtTuesday,
    cxdtWednesday,
    cxdtThursday,
    cxdtFriday,
    cxdtSaturday,
};

// The bit of each day is the one calendar programs use in their day-of-week masks, so a set of
// days maps to such a mask bit for bit.
enum class WeekDay : int {
    Sunday = 0x01,
    Monday = 0x02,
    Tuesday = 0x04,
    Wednesday = 0x08,
    Thursday = 0x10,
    Friday = 0x20,
    Saturday = 0x40,
};
Q_DECLARE_FLAGS(WeekDays, WeekDay)
Q_DECLARE_OPERATORS_FOR_FLAGS(WeekDays)

constexpr int kAllDaysMask = 0x7F;
constexpr int kWeekDaysMask = 0x3E;     // Monday to Friday
constexpr int kWeekEndDaysMask = 0x41;  // Saturday and Sunday

// The day number that stands for the last such day of the month.
constexpr int kLastDayNumber = 5;

// Limits that keep every series bounded whatever the stored numbers say.
constexpr int kMaxDailyPeriodicity = 999;
constexpr int kMaxWeeklyPeriodicity = 99;
constexpr int kMaxMonthlyPeriodicity = 99;
constexpr int kMaxYearPeriodicity = 99;
constexpr int kMaxCount = 9999;
constexpr int kMinYear = 1753;
constexpr int kMaxYear = 9999;

// WeekDay of a Qt day of the week (Monday = 1 ... Sunday = 7) and back.
WeekDay weekDayOf(int qtDayOfWeek);
int qtDayOfWeek(WeekDay day);

// Day-of-week mask of a day type (every day for cxdtDay and cxdtEveryDay), and the day type a
// mask stands for (a single day, Monday to Friday, the weekend; any other mask is every day).
int dayTypeMask(TcxDayType type);
TcxDayType dayTypeFromMask(int mask);

// How an event recurs. The meaning of the fields depends on the kind:
// - daily: every `periodicity` days; with day type cxdtWeekDay every Monday to Friday instead;
// - weekly: every `periodicity` weeks on the `occurDays`;
// - monthly: every `periodicity` months, on day `dayNumber` of the month (cxdtDay) or on the
//   `dayNumber`-th day of the day type (5 = the last);
// - yearly: every `yearPeriodicity` years in month `periodicity` (1..12), with the day chosen as
//   for monthly.
// count: -1 endless, 0 until the date of `finish`, otherwise the number of occurrences.
// The series begins on the date of `start`.
struct RecurrenceInfo {
    TcxRecurrence recurrence = TcxRecurrence::cxreDaily;
    int periodicity = 1;
    TcxDayType dayType = TcxDayType::cxdtEveryDay;
    int dayNumber = 1;
    WeekDays occurDays;
    int yearPeriodicity = 1;
    int count = -1;
    QDateTime start;
    QDateTime finish;

    // Times compare as written (date and time of day), like everything about event times.
    bool operator==(const RecurrenceInfo& other) const;

    // Throws RecurrenceError naming the first field that describes no series.
    void validate() const;
    bool isValid() const;

    // Moves the series to begin at `newStart`, `days` whole days from where it began: a weekly
    // series keeps its days of the week relative to its start.
    void moveStart(const QDateTime& newStart, qint64 days);

    // The text stored in the events table. Throws RecurrenceError for invalid information.
    QString encode() const;
    // Reads a text written by encode(). Throws RecurrenceError for anything else: no crash, no
    // unbounded work, whatever the text holds. An empty text (no recurrence) is an error too;
    // callers test for it first.
    static RecurrenceInfo decode(QStringView text);
};

}  // namespace scheduler
