#pragma once

#include "eventtypes.h"
#include "recurrenceinfo.h"

#include <QDate>
#include <QDateTime>
#include <QList>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace scheduler {

// A stored member of a series' recurrence chain: a deleted (etException) or changed (etCustom)
// occurrence, tied to its pattern by the index of the occurrence it replaces.
struct ChainEntry {
    TcxEventType type = TcxEventType::etCustom;
    int recurrenceIndex = -1;
    QDateTime start;  // a changed occurrence's own times
    QDateTime finish;
};

// One occurrence of a series. `type` is etOccurrence for a computed occurrence, etCustom for a
// changed one (its own times in start and finish) and etException for a deleted one.
struct Occurrence {
    int index = -1;
    TcxEventType type = TcxEventType::etOccurrence;
    QDateTime originalStart;  // where the pattern puts the occurrence
    QDateTime originalFinish;
    QDateTime start;
    QDateTime finish;
    int chainPosition = -1;  // position in the chain of the entry applied, -1 for none

    QDate originalDate() const { return originalStart.date(); }
};

// The same in wall-clock milliseconds (schedulertime.h), for callers that keep times in that
// form and would rather not build date-times they do not show.
struct WallOccurrence {
    int index = -1;
    TcxEventType type = TcxEventType::etOccurrence;
    qint64 originalStart = 0;
    qint64 originalFinish = 0;
    qint64 start = 0;
    qint64 finish = 0;
    int chainPosition = -1;
};

// Computes the occurrences of one recurring series: the pattern's recurrence information gives
// the days, the pattern's own start and finish give each occurrence's time of day and length,
// and the chain replaces or removes single occurrences.
//
// Rules the calendar user expects, where the standards leave a choice:
// - an occurrence falls only on a day the rule names; the day the series starts counts only
//   when the rule names it;
// - day 29, 30 or 31 of a month that is shorter falls on the month's last day (the 31st of every
//   month is 30 April, 28 or 29 February), and 29 February in a yearly series is 28 February in
//   common years;
// - day number 5 of a day type is the last such day of the month, also in months that have
//   only four;
// - weeks of a weekly series begin on the given week start and are counted from the week that
//   holds the series' first day;
// - a series until a finish date includes occurrences on that date, whatever their time;
// - an occurrence keeps the pattern's wall-clock time of day across daylight-saving changes;
//   one that falls into the hour the clock skips moves forward by the skip;
// - occurrences after 9999-12-31 do not exist.
// Work is bounded by the period asked for, never by the age of the series.
class OccurrenceCalculator {
public:
    // Throws RecurrenceError when the recurrence information is invalid or the pattern has no
    // start. The chain is copied; entries of other types than etException and etCustom, and
    // entries whose index names no occurrence, are ignored; of two entries with the same index
    // the first counts.
    OccurrenceCalculator(const RecurrenceInfo& info, const QDateTime& patternStart,
                         const QDateTime& patternFinish, std::span<const ChainEntry> chain = {},
                         Qt::DayOfWeek weekStart = Qt::Monday);
    // The pattern's start and finish as wall-clock milliseconds; a negative start is none.
    OccurrenceCalculator(const RecurrenceInfo& info, qint64 patternStartWall,
                         qint64 patternFinishWall, std::span<const ChainEntry> chain = {},
                         Qt::DayOfWeek weekStart = Qt::Monday);

    // Occurrences that overlap [from, to) (an occurrence without length counts when it starts
    // inside), deleted ones left out and changed ones in their changed times, ordered by start.
    // Times are compared after roundTime().
    QList<Occurrence> occurrences(const QDateTime& from, const QDateTime& to) const;
    // The same, one at a time; returning false from the visitor stops.
    void forEachOccurrence(const QDateTime& from, const QDateTime& to,
                           const std::function<bool(const Occurrence&)>& visit) const;
    void forEachOccurrence(qint64 fromWall, qint64 toWall,
                           const std::function<bool(const WallOccurrence&)>& visit) const;

    // The occurrence whose original start falls on the date, with the chain applied (so it may
    // be deleted or changed); none when the series has no occurrence that day.
    std::optional<Occurrence> occurrenceAt(QDate originalDate) const;
    std::optional<Occurrence> occurrence(int index) const;
    // Index of the occurrence originally on that date, or -1. The chain does not matter here.
    int indexOf(QDate originalDate) const;
    // The last occurrence of a series that ends (by count or by finish date); none when the
    // series is endless or has no occurrence at all.
    std::optional<Occurrence> lastOccurrence() const;
    // Number of occurrences, or -1 for an endless series.
    int occurrenceCount() const;

private:
    enum class Period { Days, Weeks, Months, Years };

    qint64 candidateDay(qint64 period, int slot) const;
    qint64 dayOfIndex(qint64 index) const;
    qint64 firstIndexOnOrAfter(qint64 julianDay) const;
    WallOccurrence makeOccurrence(qint64 index) const;
    Occurrence toOccurrence(const WallOccurrence& wall) const;
    int chainPosition(qint64 index) const;

    RecurrenceInfo info_;
    Period period_ = Period::Days;
    qint64 step_ = 1;    // periods advance by this many days, weeks, months or years
    qint64 anchor_ = 0;  // first day, first week's first day, first month or first year
    int slotsPerPeriod_ = 1;
    std::array<int, 7> weekOffsets_{};  // days after the week's start, ascending
    int skippedSlots_ = 0;              // slots of the first period before the series starts
    qint64 startDay_ = 0;
    qint64 lastIndex_ = -1;  // -1: no occurrence at all
    bool endless_ = false;
    qint64 timeOfDay_ = 0;  // wall milliseconds of the pattern's start within its day
    qint64 duration_ = 0;   // wall milliseconds from the pattern's start to its finish
    std::vector<ChainEntry> chain_;
    std::vector<std::pair<qint64, qint64>> chainWalls_;  // each entry's start and finish
    std::vector<std::pair<int, int>> chainIndex_;  // (recurrence index, chain position), sorted
};

// The finish of a series' last occurrence, as the events table keeps it so that the loading
// procedure can skip series that ended before a range: never before the pattern's own finish.
// The chain is left aside (a changed occurrence is a row of its own and is loaded by itself).
// None when the series is endless or the information describes no series.
std::optional<QDateTime> seriesEnd(const RecurrenceInfo& info, const QDateTime& patternStart,
                                   const QDateTime& patternFinish);

}  // namespace scheduler
