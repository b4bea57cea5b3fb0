/*
 * Turns one recurring series into concrete occurrences. The constructor reduces each recurrence
 * kind to periods of days, weeks, months or years, each holding a fixed number of slots, so an
 * occurrence index maps to a period and slot by division. firstIndexOnOrAfter inverts that
 * mapping, letting range queries start near the asked-for range instead of at the series'
 * beginning. Times stay in wall-clock milliseconds until toOccurrence converts them to QDateTime.
 * Chain entries, looked up by recurrence index in the sorted chainIndex_, replace or delete single
 * occurrences.
 */
#include "occurrencecalculator.h"

#include "schedulertime.h"

#include <algorithm>
#include <limits>

namespace scheduler {

namespace {

// The last day an occurrence may fall on; candidates past it lie outside every series.
const qint64 kMaxDay = QDate(kMaxYear, 12, 31).toJulianDay();

// Rounds toward negative infinity, unlike C++ division: floorDiv(-1, kMsecsPerDay) is -1, so a
// wall time just before day 0 lands on day -1.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Bit of the day's WeekDay (Sunday 1 ... Saturday 64). Julian day 0 was a Monday.
int dayBit(qint64 julianDay) {
    // For day 6, a Sunday, (6 + 1) % 7 is 0 and the bit is 1.
    return 1 << int((julianDay + 1) % 7);
}

bool hasDateAndTime(const QDateTime& dateTime) {
    return dateTime.date().isValid() && dateTime.time().isValid();
}

qint64 wallOrNone(const QDateTime& dateTime) {
    return hasDateAndTime(dateTime) ? wallMsecs(dateTime) : -1;
}

// The day of the month that the rule names: day `dayNumber` (the last day when the month is
// shorter) or the `dayNumber`-th day matching the day type (5 = the last one).
qint64 dayInMonth(TcxDayType dayType, int dayNumber, int year, int month) {
    const QDate first(year, month, 1);
    const qint64 firstDay = first.toJulianDay();
    const int length = first.daysInMonth();
    if (dayType == TcxDayType::cxdtDay)
        return firstDay + std::min(dayNumber, length) - 1;
    const int mask = dayTypeMask(dayType);
    // A day number of kLastDayNumber or more searches back from the month's end for the last
    // matching day.
    if (dayNumber >= kLastDayNumber) {
        for (int d = length - 1; d >= 0; --d) {
            if (mask & dayBit(firstDay + d))
                return firstDay + d;
        }
    } else {
        int seen = 0;
        for (int d = 0; d < length; ++d) {
            // Counts matching days from the 1st; with dayNumber 2 it returns the second day whose
            // bit is in the mask.
            if ((mask & dayBit(firstDay + d)) && ++seen == dayNumber)
                return firstDay + d;
        }
    }
    return firstDay + length - 1;  // every month holds at least four of each kind of day
}

}  // namespace

OccurrenceCalculator::OccurrenceCalculator(const RecurrenceInfo& info,
                                           const QDateTime& patternStart,
                                           const QDateTime& patternFinish,
                                           std::span<const ChainEntry> chain,
                                           Qt::DayOfWeek weekStart)
    : OccurrenceCalculator(
          info, wallOrNone(patternStart),
          hasDateAndTime(patternFinish) ? wallMsecs(patternFinish) : wallOrNone(patternStart),
          chain, weekStart) {}

OccurrenceCalculator::OccurrenceCalculator(const RecurrenceInfo& info, qint64 patternStartWall,
                                           qint64 patternFinishWall,
                                           std::span<const ChainEntry> chain,
                                           Qt::DayOfWeek weekStart)
    : info_(info) {
    // Invalid information throws here, before anything is derived from it.
    info_.validate();
    if (patternStartWall < 0)
        throw RecurrenceError(QStringLiteral("A recurring event needs a start."));

    startDay_ = info_.start.date().toJulianDay();
    // Time of day and length come from the pattern's wall times, so daylight-saving changes leave
    // them alone; a finish before the start gives length 0.
    timeOfDay_ = patternStartWall % kMsecsPerDay;
    duration_ = std::max<qint64>(0, patternFinishWall - patternStartWall);

    int weekMask = 0;
    switch (info_.recurrence) {
        case TcxRecurrence::cxreDaily:
            // Every-weekday is handled as a weekly series stepping one week over the weekday mask;
            // periodicity plays no part.
            if (info_.dayType == TcxDayType::cxdtWeekDay) {
                period_ = Period::Weeks;
                step_ = 1;
                weekMask = kWeekDaysMask;
            } else {
                period_ = Period::Days;
                step_ = info_.periodicity;
                anchor_ = startDay_;
            }
            break;
        case TcxRecurrence::cxreWeekly:
            period_ = Period::Weeks;
            step_ = info_.periodicity;
            weekMask = info_.occurDays.toInt();
            break;
        case TcxRecurrence::cxreMonthly:
            period_ = Period::Months;
            step_ = info_.periodicity;
            // Months are numbered year * 12 + month - 1, so March 2024 is 24290; candidateDay
            // divides back by 12.
            anchor_ = qint64(info_.start.date().year()) * 12 + info_.start.date().month() - 1;
            break;
        case TcxRecurrence::cxreYearly:
            period_ = Period::Years;
            // The step is yearPeriodicity because periodicity holds the month for a yearly series.
            step_ = info_.yearPeriodicity;
            anchor_ = info_.start.date().year();
            break;
    }

    if (period_ == Period::Weeks) {
        const int firstDayBit = int(weekStart) % 7;  // Sunday 0 ... Saturday 6
        const int startDayBit = int((startDay_ + 1) % 7);
        // Moves back to the first day of the week holding the start. Example: a Wednesday start
        // (bit 3) with a Monday week start (bit 1) puts the anchor two days earlier.
        anchor_ = startDay_ - (startDayBit - firstDayBit + 7) % 7;
        slotsPerPeriod_ = 0;
        // Gathers, in week order from the week start, the offsets of the days in the mask. With a
        // Monday start and Monday and Friday named, weekOffsets_ begins 0, 4 and slotsPerPeriod_
        // becomes 2.
        for (int offset = 0; offset < 7; ++offset) {
            if (weekMask & (1 << ((firstDayBit + offset) % 7)))
                weekOffsets_[size_t(slotsPerPeriod_++)] = offset;
        }
    }
    // First-period slots before the start day are not part of the series. In the example above, a
    // Wednesday start skips Monday, so index 0 is that week's Friday. A monthly series on day 15
    // started on the 20th skips its first month the same way.
    for (int slot = 0; slot < slotsPerPeriod_ && candidateDay(0, slot) < startDay_; ++slot)
        ++skippedSlots_;

    // Index of the last occurrence on or before kMaxDay; it caps each kind of end.
    const qint64 lastPossible = firstIndexOnOrAfter(kMaxDay + 1) - 1;
    endless_ = info_.count < 0;
    if (info_.count > 0)
        lastIndex_ = std::min<qint64>(lastPossible, info_.count - 1);
    else if (info_.count == 0)
        lastIndex_ =
            std::min(lastPossible, firstIndexOnOrAfter(info_.finish.date().toJulianDay() + 1) - 1);
    else
        lastIndex_ = lastPossible;

    // The span is copied because occurrences refer to entries by position long after construction.
    chain_.assign(chain.begin(), chain.end());
    chainWalls_.reserve(chain_.size());
    for (size_t position = 0; position < chain_.size(); ++position) {
        const ChainEntry& entry = chain_[position];
        const qint64 start = wallOrNone(entry.start);
        chainWalls_.emplace_back(start,
                                 hasDateAndTime(entry.finish) ? wallMsecs(entry.finish) : start);
        const bool applies =
            entry.type == TcxEventType::etException || entry.type == TcxEventType::etCustom;
        // Only deletions and changes whose index names an existing occurrence are indexed; other
        // entries keep their wall times but are never looked up.
        if (applies && entry.recurrenceIndex >= 0 && entry.recurrenceIndex <= lastIndex_)
            chainIndex_.emplace_back(entry.recurrenceIndex, int(position));
    }
    // Sorting (index, position) pairs puts the earliest chain position first among equal indices,
    // and unique keeps that one, so the first entry for an index wins.
    std::sort(chainIndex_.begin(), chainIndex_.end());
    chainIndex_.erase(std::unique(chainIndex_.begin(), chainIndex_.end(),
                                  [](const auto& a, const auto& b) { return a.first == b.first; }),
                      chainIndex_.end());
}

qint64 OccurrenceCalculator::candidateDay(qint64 period, int slot) const {
    switch (period_) {
        case Period::Days:
            return anchor_ + period * step_;
        case Period::Weeks:
            return anchor_ + period * step_ * 7 + weekOffsets_[size_t(slot)];
        case Period::Months: {
            const qint64 month = anchor_ + period * step_;
            // Past kMaxYear the day is kMaxDay + 1 + period. This stays beyond the last allowed
            // day and still grows with the period, so forward searches keep moving.
            if (month / 12 > kMaxYear)
                return kMaxDay + 1 + period;
            return dayInMonth(info_.dayType, info_.dayNumber, int(month / 12), int(month % 12) + 1);
        }
        case Period::Years: {
            const qint64 year = anchor_ + period * step_;
            if (year > kMaxYear)
                return kMaxDay + 1 + period;
            // For a yearly series periodicity is the month, so this picks the rule's day in that
            // month of the year.
            return dayInMonth(info_.dayType, info_.dayNumber, int(year), info_.periodicity);
        }
    }
    return kMaxDay + 1;
}

qint64 OccurrenceCalculator::dayOfIndex(qint64 index) const {
    // Adds back the skipped slots, then divides. With 2 slots and 1 skipped, index 1 is overall
    // slot 2, which is period 1, slot 0: the next Monday.
    const qint64 slot = index + skippedSlots_;
    return candidateDay(slot / slotsPerPeriod_, int(slot % slotsPerPeriod_));
}

qint64 OccurrenceCalculator::firstIndexOnOrAfter(qint64 julianDay) const {
    // Nothing falls before the start day, so the first occurrence answers.
    if (julianDay <= startDay_)
        return 0;
    qint64 period = 0;
    switch (period_) {
        case Period::Days:
            // Truncating division gives the period whose span holds the day; the day is after
            // startDay_ here, so the numerator is not negative.
            period = (julianDay - anchor_) / step_;
            break;
        case Period::Weeks:
            period = (julianDay - anchor_) / (step_ * 7);
            break;
        case Period::Months: {
            const QDate date = QDate::fromJulianDay(julianDay);
            period = (qint64(date.year()) * 12 + date.month() - 1 - anchor_) / step_;
            break;
        }
        case Period::Years:
            period = (QDate::fromJulianDay(julianDay).year() - anchor_) / step_;
            break;
    }
    // Candidates lie at the beginning of their period, so the next period's are all later.
    for (qint64 p = period; p <= period + 1; ++p) {
        for (int slot = 0; slot < slotsPerPeriod_; ++slot) {
            const qint64 overall = p * slotsPerPeriod_ + slot;
            // Skipped first-period slots are passed over, so the returned index is never negative.
            if (overall >= skippedSlots_ && candidateDay(p, slot) >= julianDay)
                return overall - skippedSlots_;
        }
    }
    // No candidate in either period: the first index of the period after next.
    return (period + 2) * slotsPerPeriod_ - skippedSlots_;
}

int OccurrenceCalculator::chainPosition(qint64 index) const {
    // Binary search over chainIndex_, which the constructor sorted by recurrence index.
    const auto it = std::lower_bound(chainIndex_.begin(), chainIndex_.end(), index,
                                     [](const auto& entry, qint64 i) { return entry.first < i; });
    return it == chainIndex_.end() || it->first != index ? -1 : it->second;
}

WallOccurrence OccurrenceCalculator::makeOccurrence(qint64 index) const {
    WallOccurrence occurrence;
    occurrence.index = int(index);
    // The computed start is the candidate day at midnight plus the pattern's time of day.
    occurrence.originalStart = dayOfIndex(index) * kMsecsPerDay + timeOfDay_;
    occurrence.originalFinish = occurrence.originalStart + duration_;
    occurrence.start = occurrence.originalStart;
    occurrence.finish = occurrence.originalFinish;
    const int position = chainIndex_.empty() ? -1 : chainPosition(index);
    if (position >= 0) {
        // A deleted occurrence keeps its computed times but carries etException; only etCustom
        // takes the entry's own wall times.
        occurrence.type = chain_[size_t(position)].type;
        occurrence.chainPosition = position;
        if (occurrence.type == TcxEventType::etCustom) {
            occurrence.start = chainWalls_[size_t(position)].first;
            occurrence.finish = chainWalls_[size_t(position)].second;
        }
    }
    return occurrence;
}

Occurrence OccurrenceCalculator::toOccurrence(const WallOccurrence& wall) const {
    Occurrence occurrence;
    occurrence.index = wall.index;
    occurrence.type = wall.type;
    occurrence.chainPosition = wall.chainPosition;
    occurrence.originalStart = localDateTimeFromWall(wall.originalStart);
    // A zero-length occurrence reuses the start's date-time instead of converting the same wall
    // value a second time.
    occurrence.originalFinish = wall.originalFinish == wall.originalStart
                                    ? occurrence.originalStart
                                    : localDateTimeFromWall(wall.originalFinish);
    if (wall.type == TcxEventType::etCustom) {
        // The changed occurrence's own date-times, exactly as given.
        occurrence.start = chain_[size_t(wall.chainPosition)].start;
        occurrence.finish = chain_[size_t(wall.chainPosition)].finish;
    } else {
        occurrence.start = occurrence.originalStart;
        occurrence.finish = occurrence.originalFinish;
    }
    return occurrence;
}

void OccurrenceCalculator::forEachOccurrence(
    qint64 fromWall, qint64 toWall, const std::function<bool(const WallOccurrence&)>& visit) const {
    if (lastIndex_ < 0)
        return;
    // Bounds and every compared time are rounded alike, so values that differ only below the
    // rounding compare equal.
    fromWall = roundWallMsecs(fromWall);
    toWall = roundWallMsecs(toWall);
    if (toWall <= fromWall)
        return;
    const auto overlaps = [fromWall, toWall](qint64 start, qint64 finish) {
        start = roundWallMsecs(start);
        finish = roundWallMsecs(finish);
        // An occurrence whose finish is not after its start overlaps only when it starts inside
        // [from, to); any other needs a finish after from.
        return start < toWall && (finish > fromWall || (finish <= start && start >= fromWall));
    };

    // Changed occurrences may have moved anywhere: take those that now overlap, in start order.
    struct Changed {
        qint64 start;
        int index;
    };
    std::vector<Changed> changed;
    for (const auto& [index, position] : chainIndex_) {
        const auto [start, finish] = chainWalls_[size_t(position)];
        // Changes are taken by the times they now have, wherever those lie, not where the pattern
        // puts them; deletions are never visited.
        if (chain_[size_t(position)].type == TcxEventType::etCustom && start >= 0 &&
            overlaps(start, finish))
            changed.push_back({roundWallMsecs(start), index});
    }
    std::sort(changed.begin(), changed.end(), [](const Changed& a, const Changed& b) {
        return a.start != b.start ? a.start < b.start : a.index < b.index;
    });
    size_t nextChanged = 0;
    // Visits the changed occurrences that come before (start, index); false once told to stop.
    const auto visitChangedBefore = [&](qint64 start, qint64 index) {
        for (; nextChanged < changed.size(); ++nextChanged) {
            const Changed& c = changed[nextChanged];
            // Stops at the first change that sorts after the given start and index, leaving it for
            // later; equal starts go by index.
            if (c.start > start || (c.start == start && c.index > index))
                return true;
            if (!visit(makeOccurrence(c.index)))
                return false;
        }
        return true;
    };

    // Computed occurrences start at their day plus the time of day; look back by the length so
    // that one begun before `from` and still running is found.
    const qint64 firstDay =
        floorDiv(fromWall - duration_ - timeOfDay_ - kMsecsPerMinute, kMsecsPerDay);
    const qint64 lastDay = floorDiv(toWall - timeOfDay_ + kMsecsPerMinute, kMsecsPerDay);
    for (qint64 index = firstIndexOnOrAfter(firstDay); index <= lastIndex_; ++index) {
        const qint64 day = dayOfIndex(index);
        if (day > lastDay)
            break;
        // Indices with a chain entry are skipped: deletions vanish, and changes were already
        // gathered by their new times.
        if (!chainIndex_.empty() && chainPosition(index) >= 0)
            continue;
        const qint64 start = day * kMsecsPerDay + timeOfDay_;
        if (!overlaps(start, start + duration_))
            continue;
        // Changes starting earlier are visited first, keeping the whole output in start order.
        if (!visitChangedBefore(roundWallMsecs(start), index) || !visit(makeOccurrence(index)))
            return;
    }
    // Flushes the changes that start after the last computed occurrence.
    visitChangedBefore(std::numeric_limits<qint64>::max(), 0);
}

void OccurrenceCalculator::forEachOccurrence(
    const QDateTime& from, const QDateTime& to,
    const std::function<bool(const Occurrence&)>& visit) const {
    // A bound without a valid date and time yields nothing.
    if (!hasDateAndTime(from) || !hasDateAndTime(to))
        return;
    forEachOccurrence(wallMsecs(from), wallMsecs(to), [&](const WallOccurrence& occurrence) {
        return visit(toOccurrence(occurrence));
    });
}

QList<Occurrence> OccurrenceCalculator::occurrences(const QDateTime& from,
                                                    const QDateTime& to) const {
    QList<Occurrence> result;
    forEachOccurrence(from, to, [&result](const Occurrence& occurrence) {
        result.append(occurrence);
        return true;
    });
    return result;
}

int OccurrenceCalculator::indexOf(QDate originalDate) const {
    if (!originalDate.isValid() || lastIndex_ < 0)
        return -1;
    const qint64 day = originalDate.toJulianDay();
    const qint64 index = firstIndexOnOrAfter(day);
    // The first index on or after the day is the only candidate, and it matches only when it falls
    // on that very day.
    return index <= lastIndex_ && dayOfIndex(index) == day ? int(index) : -1;
}

std::optional<Occurrence> OccurrenceCalculator::occurrence(int index) const {
    if (index < 0 || index > lastIndex_)
        return std::nullopt;
    return toOccurrence(makeOccurrence(index));
}

std::optional<Occurrence> OccurrenceCalculator::occurrenceAt(QDate originalDate) const {
    const int index = indexOf(originalDate);
    return index < 0 ? std::nullopt : occurrence(index);
}

std::optional<Occurrence> OccurrenceCalculator::lastOccurrence() const {
    if (endless_ || lastIndex_ < 0)
        return std::nullopt;
    return occurrence(int(lastIndex_));
}

int OccurrenceCalculator::occurrenceCount() const {
    // A finish date before the first occurrence leaves lastIndex_ at -1 and the count at 0.
    return endless_ ? -1 : int(lastIndex_ + 1);
}

std::optional<QDateTime> seriesEnd(const RecurrenceInfo& info, const QDateTime& patternStart,
                                   const QDateTime& patternFinish) {
    try {
        // Built without a chain, so changed occurrences do not move the end.
        const OccurrenceCalculator calculator(info, patternStart, patternFinish);
        if (calculator.occurrenceCount() < 0)
            return std::nullopt;
        QDateTime end = patternFinish.isValid() ? patternFinish : patternStart;
        if (const std::optional<Occurrence> last = calculator.lastOccurrence()) {
            // Takes the latest of the pattern's finish (or start) and the last occurrence's
            // original finish and start.
            end = std::max(end, last->originalFinish);
            end = std::max(end, last->originalStart);
        }
        return end.isValid() ? std::optional<QDateTime>(end) : std::nullopt;
    } catch (const RecurrenceError&) {
        // Information that describes no series gives none instead of passing the exception on.
        return std::nullopt;
    }
}

}  // namespace scheduler
