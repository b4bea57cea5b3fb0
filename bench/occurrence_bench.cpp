/*
 * Measures how fast OccurrenceCalculator expands a fixed set of recurring events into occurrences
 * over one week and over one year. It does this once through date-time ranges and once through
 * wall-clock milliseconds with a callback. makePatterns builds the patterns from a seeded
 * generator, and patterns() keeps them in a function-local static so every benchmark shares them.
 * Each iteration builds one calculator per pattern, so construction is timed along with expansion.
 * The count from the last iteration is reported as the "occurrences" counter, so a change that
 * alters the results shows up beside the timing.
 */
#include "platform/scheduler/occurrencecalculator.h"
#include "platform/scheduler/schedulertime.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace scheduler;

// 1,000 recurring events of mixed kinds, begun up to five years before the period shown, as a
// team calendar holds them: a quarter each daily, weekly, monthly and yearly, one in ten with a
// changed or deleted occurrence.
namespace {

// One recurring event as the calculator takes it: the rule, the first occurrence's start and
// finish, and its chain of entries.
struct Pattern {
    RecurrenceInfo info;
    QDateTime start;
    QDateTime finish;
    std::vector<ChainEntry> chain;
};

std::vector<Pattern> makePatterns(int count) {
    // The fixed seed gives every run the same patterns, so timings and occurrence counts compare
    // across runs.
    std::mt19937 random(1000);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::vector<Pattern> patterns;
    patterns.reserve(size_t(count));
    for (int n = 0; n < count; ++n) {
        Pattern p;
        RecurrenceInfo& i = p.info;
        // The cast takes n % 4 as the enum value, so consecutive patterns cycle through the first
        // four recurrence values.
        i.recurrence = TcxRecurrence(n % 4);
        switch (i.recurrence) {
            case TcxRecurrence::cxreDaily:
                // n % 8 == 0 implies n % 4 == 0, so patterns 0, 8, 16, ... are the daily ones
                // restricted to weekdays, which is half of the daily ones.
                i.dayType = n % 8 == 0 ? TcxDayType::cxdtWeekDay : TcxDayType::cxdtEveryDay;
                i.periodicity = pick(1, 3);
                break;
            case TcxRecurrence::cxreWeekly:
                i.periodicity = pick(1, 2);
                // The mask is drawn from 1 upward, so at least one day bit is always set.
                i.occurDays = WeekDays::fromInt(pick(1, kAllDaysMask));
                break;
            case TcxRecurrence::cxreMonthly:
                i.dayType = TcxDayType(pick(0, int(TcxDayType::cxdtSaturday)));
                i.dayNumber = pick(1, i.dayType == TcxDayType::cxdtDay ? 31 : kLastDayNumber);
                i.periodicity = pick(1, 3);
                break;
            case TcxRecurrence::cxreYearly:
                i.dayType = TcxDayType(pick(0, int(TcxDayType::cxdtSaturday)));
                // A fixed day is capped at 28, a date that every month has. The monthly case
                // allows up to 31.
                i.dayNumber = pick(1, i.dayType == TcxDayType::cxdtDay ? 28 : kLastDayNumber);
                i.periodicity = pick(1, 12);
                break;
        }
        // 5 * 365 days from 1 January 2020 reaches 30 December 2024, so every pattern starts
        // before both measured ranges in 2025.
        const QDate day = QDate(2020, 1, 1).addDays(pick(0, 5 * 365));
        // Starts fall between 7:00 and 18:45 on quarter hours, and durations run from 15 minutes
        // to 2 hours.
        p.start = QDateTime(day, QTime(pick(7, 18), 15 * pick(0, 3)));
        p.finish = p.start.addSecs(60LL * 15 * pick(1, 8));
        i.start = p.start;
        // Every third pattern (n = 0, 3, 6, ...) gets a count between 10 and 500. The others carry
        // -1.
        i.count = n % 3 == 0 ? pick(10, 500) : -1;
        // Every tenth pattern gets two chain entries: an exception numbered 0 to 20, and a custom
        // entry numbered 21 to 40 whose times are moved 1,000 days later.
        if (n % 10 == 0) {
            p.chain.push_back({TcxEventType::etException, pick(0, 20), {}, {}});
            p.chain.push_back({TcxEventType::etCustom, pick(21, 40), p.start.addDays(1000),
                               p.finish.addDays(1000)});
        }
        patterns.push_back(std::move(p));
    }
    return patterns;
}

const std::vector<Pattern>& patterns() {
    // Built on the first call and shared by every benchmark afterwards.
    static const std::vector<Pattern> all = makePatterns(1000);
    return all;
}

void expand(benchmark::State& state, const QDateTime& from, const QDateTime& to) {
    qint64 total = 0;
    for (auto _ : state) {
        qint64 found = 0;
        for (const Pattern& p : patterns()) {
            const OccurrenceCalculator calculator(p.info, p.start, p.finish, p.chain);
            found += calculator.occurrences(from, to).size();
        }
        benchmark::DoNotOptimize(found);
        // The inputs are fixed, so every iteration finds the same count. The last one is kept for
        // the counter.
        total = found;
    }
    state.counters["occurrences"] = double(total);
}

// All 1,000 patterns for one visible week (goal: under 10 ms).
void BM_ExpandWeek(benchmark::State& state) {
    expand(state, QDateTime(QDate(2025, 3, 3), QTime(0, 0)),
           QDateTime(QDate(2025, 3, 10), QTime(0, 0)));
}
BENCHMARK(BM_ExpandWeek)->Unit(benchmark::kMillisecond);

// The same week in wall-clock form, as a storage that keeps wall times asks for it: no date-time
// is built for the occurrences.
void BM_ExpandWeekWall(benchmark::State& state) {
    const qint64 from = wallMsecs(QDate(2025, 3, 3), QTime(0, 0));
    const qint64 to = wallMsecs(QDate(2025, 3, 10), QTime(0, 0));
    qint64 total = 0;
    for (auto _ : state) {
        qint64 found = 0;
        for (const Pattern& p : patterns()) {
            const OccurrenceCalculator calculator(p.info, wallMsecs(p.start), wallMsecs(p.finish),
                                                  p.chain);
            // The callback only counts and returns true for every occurrence.
            calculator.forEachOccurrence(from, to, [&found](const WallOccurrence&) {
                ++found;
                return true;
            });
        }
        benchmark::DoNotOptimize(found);
        total = found;
    }
    state.counters["occurrences"] = double(total);
}
BENCHMARK(BM_ExpandWeekWall)->Unit(benchmark::kMillisecond);

// All 1,000 patterns over one year.
void BM_ExpandYear(benchmark::State& state) {
    expand(state, QDateTime(QDate(2025, 1, 1), QTime(0, 0)),
           QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
}
BENCHMARK(BM_ExpandYear)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs the three registered benchmarks.
BENCHMARK_MAIN();
