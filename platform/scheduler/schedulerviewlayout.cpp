/*
 * Computes the geometry of a scheduler view, either a time grid of day columns or a month grid of
 * week rows, and answers position and hit queries against it. build() must run first: it stores
 * the input, clears earlier results, lays out columns, headers and event boxes, and records each
 * event's first box; the other methods read what it left. Columns are one per shown day, or per
 * day and resource in the order groupBy picks, and scroll sideways at a minimum width when they do
 * not fit. Boxes live in one list, with per-column (time view) or per-cell (month view) index
 * lists for hit testing.
 */
#include "schedulerviewlayout.h"

#include "schedulertime.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace scheduler {

namespace {

// Day index of a Julian day among the shown days; cheap for the usual run of consecutive days.
class DayIndex {
public:
    // A reversed list or one spanning more than 4000 days leaves the table empty: every lookup
    // gives -1 and last() falls one below first(), so the builders' day loops run zero times. Days
    // inside the span but not in the list also map to -1.
    explicit DayIndex(const QList<QDate>& days) {
        if (days.isEmpty())
            return;
        first_ = days.front().toJulianDay();
        const qint64 last = days.back().toJulianDay();
        if (last < first_ || last - first_ > 4000)
            return;
        index_.assign(size_t(last - first_ + 1), -1);
        for (int i = 0; i < days.size(); ++i) {
            const qint64 jd = days[i].toJulianDay();
            // Days of an unsorted list that lie outside the first-to-last span are left out; a day
            // listed twice keeps its later position.
            if (jd >= first_ && jd <= last)
                index_[size_t(jd - first_)] = i;
        }
    }
    int operator()(qint64 jd) const {
        if (jd < first_ || jd >= first_ + qint64(index_.size()))
            return -1;
        return index_[size_t(jd - first_)];
    }
    qint64 first() const { return first_; }
    qint64 last() const { return first_ + qint64(index_.size()) - 1; }

private:
    qint64 first_ = 0;
    std::vector<int> index_;
};

// First and last Julian day an event covers; a finish at midnight ends on the day before.
std::pair<qint64, qint64> dayRange(const SchedulerLayoutEvent& e) {
    // Wall times count milliseconds from Julian day 0, so dividing by a day's length gives the
    // Julian day. A finish at exactly midnight belongs to the day before, hence the minus one:
    // 09:00 on day D to 00:00 on D+1 gives D..D. A missing finish, or one not after the start,
    // gives the start day alone.
    const qint64 first = e.startWall / kMsecsPerDay;
    qint64 last = first;
    if (e.finishWall != kNoWallTime && e.finishWall > e.startWall)
        last = (e.finishWall - 1) / kMsecsPerDay;
    return {first, last};
}

bool isLong(const SchedulerLayoutEvent& e) {
    // 10:00 to 10:00 the next day is long and becomes an all-day bar; 22:00 to 02:00 is short and
    // gets a box in both days' time columns.
    return e.allDay || (e.finishWall != kNoWallTime && e.finishWall - e.startWall >= kMsecsPerDay);
}

}  // namespace

qint64 SchedulerViewLayout::dayStart(QDate date) {
    return date.toJulianDay() * kMsecsPerDay;
}

QDate SchedulerViewLayout::dateOfWall(qint64 wall) const {
    return QDate::fromJulianDay(wall / kMsecsPerDay);
}

void SchedulerViewLayout::build(Input input) {
    // Columns, headers, boxes and areas are cleared before the early return below, so an empty day
    // list or size leaves no columns and the queries answer -1 or empty rectangles.
    in_ = std::move(input);
    columns_.clear();
    headers_.clear();
    boxes_.clear();
    boxesByColumn_.clear();
    hidden_.clear();
    firstBox_.assign(in_.events.size(), -1);
    titleArea_ = allDayArea_ = timeArea_ = rulerArea_ = QRect();
    rows_ = 0;
    rowHeight_ = 0;
    maxScrollX_ = stepX_ = 0;
    firstVisible_ = 0;
    lastVisible_ = -1;
    resourceIndex_.clear();
    for (int r = 0; r < int(in_.resources.size()); ++r)
        resourceIndex_.insert(in_.resources[size_t(r)].id, r);
    if (in_.days.isEmpty() || in_.size.isEmpty())
        return;
    buildColumns();
    if (isMonth())
        buildMonthView();
    else
        buildTimeView();
    // Walking backwards lets each event's lowest box index overwrite later ones; events without a
    // box keep -1.
    for (int i = int(boxes_.size()) - 1; i >= 0; --i)
        firstBox_[size_t(boxes_[size_t(i)].event)] = i;
}

void SchedulerViewLayout::buildColumns() {
    // A month view has a column per weekday of the first week, at most seven, and the weeks become
    // rows; a time view has one per shown day. Each day repeats once per resource.
    const int dayCount =
        isMonth() ? int(std::min<qsizetype>(7, in_.days.size())) : int(in_.days.size());
    const int resourceCount = int(in_.resources.size());
    const int groups = std::max(1, resourceCount);
    const int count = dayCount * groups;
    const int x0 = isMonth() ? 0 : in_.metrics.rulerWidth;
    const int width = std::max(count, in_.size.width() - x0);
    const int minimum = in_.metrics.minColumnWidth;
    // Too many columns for the width: each gets the minimum and the view scrolls sideways.
    const bool scrolls = minimum > 0 && qint64(count) * minimum > width;
    // Example: 12 columns of 100 pixels in 1000 pixels scroll by at most 200.
    maxScrollX_ = scrolls ? int(qint64(count) * minimum - width) : 0;
    in_.scrollX = std::clamp(in_.scrollX, 0, maxScrollX_);
    // With resource grouping the scroll step is one resource's block of days; without it, or when
    // that block is wider than the view, one column. stepX_ stays 0 when nothing scrolls.
    const int groupWidth = resourceCount > 0 && in_.groupBy == SchedulerGroupBy::Resource
                               ? dayCount * minimum
                               : minimum;
    stepX_ = scrolls ? (groupWidth <= width ? groupWidth : minimum) : 0;
    columns_.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        int day = i;
        int resource = -1;
        // With 3 days and 2 resources, column 4 is resource 1, day 1 under resource grouping and
        // day 2, resource 0 under date grouping. columnOf() relies on this same order.
        if (resourceCount > 0) {
            if (in_.groupBy == SchedulerGroupBy::Resource) {
                resource = i / dayCount;
                day = i % dayCount;
            } else {
                day = i / resourceCount;
                resource = i % resourceCount;
            }
        }
        SchedulerColumn& c = columns_[size_t(i)];
        c.date = in_.days[day];
        c.resource = resource;
        if (scrolls) {
            c.left = x0 + i * minimum - in_.scrollX;
            c.width = minimum;
        } else {
            // Each boundary is rounded from the exact fraction, so columns abut and end at the
            // right edge: 100 pixels over 3 columns give widths 33, 33 and 34.
            c.left = x0 + int(qint64(width) * i / count);
            c.width = x0 + int(qint64(width) * (i + 1) / count) - c.left;
        }
    }
    // Only these columns get boxes. Example: 100-pixel columns in a 250-pixel view scrolled by 130
    // show columns 1 to 3.
    firstVisible_ = scrolls ? in_.scrollX / minimum : 0;
    lastVisible_ = scrolls ? std::min(count - 1, (in_.scrollX + width - 1) / minimum) : count - 1;
}

// Returns the scroll that brings a column fully into view, snapped to multiples of stepX_; the
// maxScrollX_ test also keeps stepX_ from being 0 here. Example: step 100, view 250, a column at
// unscrolled 500 and 100 wide, from scroll 0, gives (600 - 250 + 99) / 100 * 100 = 400.
int SchedulerViewLayout::scrollXToShow(int column) const {
    if (column < 0 || column >= int(columns_.size()) || maxScrollX_ == 0)
        return in_.scrollX;
    const int x0 = isMonth() ? 0 : in_.metrics.rulerWidth;
    const int width = in_.size.width() - x0;
    const SchedulerColumn& c = columns_[size_t(column)];
    const int left = c.left - x0 + in_.scrollX;  // in the unscrolled columns
    int x = in_.scrollX;
    if (left < x)
        x = left / stepX_ * stepX_;
    else if (left + c.width > x + width)
        x = (left + c.width - width + stepX_ - 1) / stepX_ * stepX_;
    return std::clamp(x, 0, maxScrollX_);
}

// Gives the first column, in column order, whose resource matches and whose day, or in the month
// view any week row of it, lies in the event's day range. Without resources every column has
// resource -1, matching the -1 used here; the time view leaves rows_ at 0, so the row loop runs
// once.
int SchedulerViewLayout::columnOfEvent(int event) const {
    if (event < 0 || event >= int(in_.events.size()) || columns_.empty())
        return -1;
    const SchedulerLayoutEvent& e = in_.events[size_t(event)];
    if (e.startWall == kNoWallTime)
        return -1;
    const int resourceCount = int(in_.resources.size());
    int resource = -1;
    if (resourceCount > 0) {
        resource = e.hasResource ? resourceIndex_.value(e.resourceId, -1) : -1;
        if (resource < 0)
            return -1;
    }
    const auto [first, last] = dayRange(e);
    for (int c = 0; c < int(columns_.size()); ++c) {
        const SchedulerColumn& col = columns_[size_t(c)];
        if (col.resource != resource)
            continue;
        for (int row = 0; row < std::max(1, rows_); ++row) {
            const qint64 jd = col.date.toJulianDay() + (isMonth() ? 7LL * row : 0);
            if (jd >= first && jd <= last)
                return c;
        }
    }
    return -1;
}

void SchedulerViewLayout::buildHeaders(int top) {
    buildHeaderRows(top);
    // Captions scrolled wholly out of sight are left out.
    const int x0 = isMonth() ? 0 : in_.metrics.rulerWidth;
    const int right = in_.size.width();
    std::erase_if(headers_, [x0, right](const SchedulerHeader& h) {
        return h.rect.right() < x0 || h.rect.left() >= right;
    });
}

// Without resources there is one row of date captions. With them there are two: resource captions
// spanning each resource's days over date captions when grouped by resource, or date captions
// spanning each day's resources over resource captions otherwise. headerBottom_ is where the event
// areas begin.
void SchedulerViewLayout::buildHeaderRows(int top) {
    const int h = in_.metrics.headerHeight;
    const int resourceCount = int(in_.resources.size());
    const int count = int(columns_.size());
    const bool month = isMonth();
    const auto span = [this](int first, int last, int y, int height) {
        const SchedulerColumn& a = columns_[size_t(first)];
        const SchedulerColumn& b = columns_[size_t(last)];
        return QRect(a.left, y, b.left + b.width - a.left, height);
    };
    if (resourceCount == 0) {
        for (int i = 0; i < count; ++i)
            headers_.push_back({span(i, i, top, h), columns_[size_t(i)].date, -1, month});
        headerBottom_ = top + h;
        return;
    }
    const int dayCount = count / resourceCount;
    if (in_.groupBy == SchedulerGroupBy::Resource) {
        for (int r = 0; r < resourceCount; ++r)
            headers_.push_back(
                {span(r * dayCount, r * dayCount + dayCount - 1, top, h), QDate(), r, false});
        for (int i = 0; i < count; ++i)
            headers_.push_back({span(i, i, top + h, h), columns_[size_t(i)].date, -1, month});
    } else {
        for (int d = 0; d < dayCount; ++d)
            headers_.push_back(
                {span(d * resourceCount, d * resourceCount + resourceCount - 1, top, h),
                 columns_[size_t(d) * size_t(resourceCount)].date, -1, month});
        for (int i = 0; i < count; ++i)
            headers_.push_back(
                {span(i, i, top + h, h), QDate(), columns_[size_t(i)].resource, false});
    }
    headerBottom_ = top + 2 * h;
}

// Column of a day index and a resource ID, or -1 when that resource has no columns.
static int columnOf(const std::vector<SchedulerColumn>& columns,
                    const QHash<int, int>& resourceIndex, int resourceCount,
                    SchedulerGroupBy groupBy, int dayCount, int day,
                    const SchedulerLayoutEvent& e) {
    // An event without a resource, or with one not shown, has no column whenever resources are
    // shown.
    if (resourceCount == 0)
        return day;
    if (!e.hasResource)
        return -1;
    const int r = resourceIndex.value(e.resourceId, -1);
    if (r < 0)
        return -1;
    const int c =
        groupBy == SchedulerGroupBy::Resource ? r * dayCount + day : day * resourceCount + r;
    return c < int(columns.size()) ? c : -1;
}

void SchedulerViewLayout::buildTimeView() {
    const SchedulerMetrics& m = in_.metrics;
    buildHeaders(0);
    const int dayCount = int(in_.days.size());
    const int resourceCount = int(in_.resources.size());
    QHash<int, int> resourceIndex;
    for (int r = 0; r < resourceCount; ++r)
        resourceIndex.insert(in_.resources[size_t(r)].id, r);
    const DayIndex dayIndex(in_.days);
    const int count = int(columns_.size());
    boxesByColumn_.assign(size_t(count), {});

    // Long events first: they decide the height of the all-day area.
    struct Bar {
        int event;
        int lane;
        std::vector<int> columns;
    };
    std::vector<Bar> bars;
    std::vector<std::vector<int>> timed(static_cast<size_t>(count));
    std::vector<int> longEvents;
    // Short events are listed under each visible column of each shown day they touch; columns of
    // unshown resources come back as -1 and fall outside the visible range.
    for (int i = 0; i < int(in_.events.size()); ++i) {
        const SchedulerLayoutEvent& e = in_.events[size_t(i)];
        if (e.startWall == kNoWallTime)
            continue;
        const auto [first, last] = dayRange(e);
        if (isLong(e)) {
            longEvents.push_back(i);
            continue;
        }
        for (qint64 jd = std::max(first, dayIndex.first()); jd <= std::min(last, dayIndex.last());
             ++jd) {
            const int day = dayIndex(jd);
            if (day < 0)
                continue;
            const int c =
                columnOf(columns_, resourceIndex, resourceCount, in_.groupBy, dayCount, day, e);
            // Columns scrolled out of sight get no boxes.
            if (c >= firstVisible_ && c <= lastVisible_)
                timed[size_t(c)].push_back(i);
        }
    }
    // Earlier starts claim lanes first; of two with the same start the longer goes first and so
    // gets the lower lane when they compete.
    std::stable_sort(longEvents.begin(), longEvents.end(), [this](int a, int b) {
        const SchedulerLayoutEvent& x = in_.events[size_t(a)];
        const SchedulerLayoutEvent& y = in_.events[size_t(b)];
        if (x.startWall != y.startWall)
            return x.startWall < y.startWall;
        return x.finishWall > y.finishWall;
    });
    std::vector<std::vector<char>> occupied(static_cast<size_t>(count));
    int lanes = 0;
    for (int i : longEvents) {
        const SchedulerLayoutEvent& e = in_.events[size_t(i)];
        const auto [first, last] = dayRange(e);
        Bar bar{i, 0, {}};
        for (qint64 jd = std::max(first, dayIndex.first()); jd <= std::min(last, dayIndex.last());
             ++jd) {
            const int day = dayIndex(jd);
            if (day < 0)
                continue;
            const int c =
                columnOf(columns_, resourceIndex, resourceCount, in_.groupBy, dayCount, day, e);
            if (c >= 0)
                bar.columns.push_back(c);
        }
        if (bar.columns.empty())
            continue;
        std::sort(bar.columns.begin(), bar.columns.end());
        int lane = 0;
        // Each bar takes the lowest lane free in all its columns, scrolled out or not, so lanes do
        // not shift with scrolling. Example: A over columns 0 to 2 takes lane 0; B over 2 and 3
        // finds lane 0 taken in column 2 and takes lane 1; C over column 3 alone takes lane 0.
        for (;; ++lane) {
            const bool free = std::all_of(bar.columns.begin(), bar.columns.end(), [&](int c) {
                const auto& o = occupied[size_t(c)];
                return lane >= int(o.size()) || !o[size_t(lane)];
            });
            if (free)
                break;
        }
        for (int c : bar.columns) {
            auto& o = occupied[size_t(c)];
            if (int(o.size()) <= lane)
                o.resize(size_t(lane) + 1, 0);
            o[size_t(lane)] = 1;
        }
        bar.lane = lane;
        lanes = std::max(lanes, lane + 1);
        bars.push_back(std::move(bar));
    }

    // At least one lane, plus half a lane and a gap on either side: 2 lanes of 22 pixels with
    // 2-pixel gaps give 59.
    const int allDayHeight = std::max(1, lanes) * m.laneHeight + m.laneHeight / 2 + 2 * m.gap;
    const int x0 = m.rulerWidth;
    allDayArea_ = QRect(x0, headerBottom_, in_.size.width() - x0, allDayHeight);
    const int timeTop = allDayArea_.bottom() + 2;
    timeArea_ = QRect(x0, timeTop, in_.size.width() - x0, std::max(0, in_.size.height() - timeTop));
    rulerArea_ = QRect(0, timeTop, x0, timeArea_.height());
    // Clamped only now, because maxScrollY() reads timeArea_'s height; yOfTime() reads both, so
    // the time columns must be laid out after this.
    in_.scrollY = std::clamp(in_.scrollY, 0, maxScrollY());

    for (Bar& bar : bars) {
        const SchedulerLayoutEvent& e = in_.events[size_t(bar.event)];
        // The lanes count every column; the boxes only the ones in sight.
        std::erase_if(bar.columns, [this](int c) { return c < firstVisible_ || c > lastVisible_; });
        // Each run of adjacent column indices becomes one box. A bar splits where shown days are
        // missing, at the scrolled edge, and under date grouping with several resources at every
        // day, since one resource's days are then not adjacent columns.
        size_t k = 0;
        while (k < bar.columns.size()) {
            size_t j = k;
            while (j + 1 < bar.columns.size() && bar.columns[j + 1] == bar.columns[j] + 1)
                ++j;
            const SchedulerColumn& a = columns_[size_t(bar.columns[k])];
            const SchedulerColumn& b = columns_[size_t(bar.columns[j])];
            SchedulerEventBox box;
            box.event = bar.event;
            box.column = bar.columns[k];
            box.area = SchedulerArea::AllDay;
            box.rect = QRect(a.left + m.gap, allDayArea_.top() + m.gap + bar.lane * m.laneHeight,
                             b.left + b.width - a.left - 2 * m.gap, m.laneHeight - m.gap);
            box.continuesBefore = e.startWall < dayStart(a.date);
            box.continuesAfter =
                e.finishWall != kNoWallTime && e.finishWall > dayStart(b.date.addDays(1));
            const int index = int(boxes_.size());
            boxes_.push_back(box);
            // Listed under every column it spans, so hitTest() finds it from any of them.
            for (size_t c = k; c <= j; ++c)
                boxesByColumn_[size_t(bar.columns[c])].push_back(index);
            k = j + 1;
        }
    }
    for (int c = firstVisible_; c <= lastVisible_; ++c)
        layoutTimeColumn(c, timed[size_t(c)]);
}

// Each event is clipped to the column's day and widened to whole slots; events whose slot spans
// overlap, directly or through others, form a cluster whose lanes share the column width equally.
void SchedulerViewLayout::layoutTimeColumn(int column, const std::vector<int>& events) {
    if (events.empty())
        return;
    const SchedulerMetrics& m = in_.metrics;
    const SchedulerColumn& col = columns_[size_t(column)];
    const qint64 day0 = dayStart(col.date);
    const qint64 day1 = day0 + kMsecsPerDay;
    const qint64 slot = qint64(m.slotMinutes) * kMsecsPerMinute;
    struct Item {
        int event;
        qint64 start, finish;  // clipped to the day
        qint64 slotStart, slotFinish;
        int lane = 0;
    };
    std::vector<Item> items;
    items.reserve(events.size());
    for (int i : events) {
        const SchedulerLayoutEvent& e = in_.events[size_t(i)];
        const qint64 s = std::max(e.startWall, day0);
        qint64 f = e.finishWall == kNoWallTime ? s : std::min(e.finishWall, day1);
        f = std::max(f, s);
        // With 30-minute slots, 09:10 to 09:40 takes 09:00 to 10:00, and a zero-length event at
        // 09:10 takes 09:00 to 09:30.
        const qint64 ss = day0 + (s - day0) / slot * slot;
        const qint64 sf = std::max(ss + slot, day0 + (f - day0 + slot - 1) / slot * slot);
        items.push_back({i, s, f, ss, sf});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.slotStart != b.slotStart)
            return a.slotStart < b.slotStart;
        if (a.slotFinish != b.slotFinish)
            return a.slotFinish > b.slotFinish;
        return a.event < b.event;
    });

    // A right margin of each column stays free of boxes; at least 4 pixels remain usable.
    const int usable = std::max(4, col.width - m.rightMargin);
    std::vector<qint64> laneEnds;
    size_t clusterBegin = 0;
    qint64 clusterEnd = std::numeric_limits<qint64>::min();
    // Emits the boxes of the items from clusterBegin up to end. Heights follow the clipped times,
    // not the slot-rounded ones, but are at least one slot.
    const auto flush = [&](size_t end) {
        const int n = std::max<int>(1, int(laneEnds.size()));
        for (size_t k = clusterBegin; k < end; ++k) {
            const Item& it = items[k];
            const SchedulerLayoutEvent& e = in_.events[size_t(it.event)];
            SchedulerEventBox box;
            box.event = it.event;
            box.column = column;
            box.area = SchedulerArea::Time;
            const int x = col.left + 1 + usable * it.lane / n;
            const int x2 = col.left + 1 + usable * (it.lane + 1) / n;
            const int y = yOfTime(it.start - day0);
            const int y2 = std::max(yOfTime(it.finish - day0), y + m.slotHeight);
            box.rect = QRect(x, y, std::max(2, x2 - x - m.gap), y2 - y - 1);
            box.continuesBefore = e.startWall < day0;
            box.continuesAfter = e.finishWall != kNoWallTime && e.finishWall > day1;
            boxesByColumn_[size_t(column)].push_back(int(boxes_.size()));
            boxes_.push_back(box);
        }
        laneEnds.clear();
        clusterBegin = end;
    };
    for (size_t k = 0; k < items.size(); ++k) {
        Item& it = items[k];
        // A new cluster starts when an item begins at or after the latest slot finish of the
        // current one.
        if (k > clusterBegin && it.slotStart >= clusterEnd)
            flush(k);
        // Takes the first lane whose last finish is not after this start. Example with 30-minute
        // slots: A 09:00–10:00 takes lane 0, B 09:30–10:30 lane 1, C 10:00–11:00 lane 0 again; C
        // starts before 10:30, so all three form one two-lane cluster, each box half the width.
        size_t lane = 0;
        while (lane < laneEnds.size() && laneEnds[lane] > it.slotStart)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds.push_back(it.slotFinish);
        else
            laneEnds[lane] = it.slotFinish;
        it.lane = int(lane);
        clusterEnd = k == clusterBegin ? it.slotFinish : std::max(clusterEnd, it.slotFinish);
    }
    flush(items.size());
}

// The title strip comes first, headers below it, then the week rows, with the i-th shown day in
// column i % 7 of row i / 7. Boxes and hidden counts are indexed per cell as column + row * count.
void SchedulerViewLayout::buildMonthView() {
    const SchedulerMetrics& m = in_.metrics;
    titleArea_ = QRect(0, 0, in_.size.width(), m.headerHeight);
    buildHeaders(titleArea_.height());
    rows_ = std::max<int>(1, int(in_.days.size() / 7));
    const int count = int(columns_.size());
    const int resourceCount = int(in_.resources.size());
    const int dayCount = std::max(1, count / std::max(1, resourceCount));
    QHash<int, int> resourceIndex;
    for (int r = 0; r < resourceCount; ++r)
        resourceIndex.insert(in_.resources[size_t(r)].id, r);
    const DayIndex dayIndex(in_.days);

    // Week rows keep room for the day number and one event line; when they do not fit, the
    // rows scroll.
    const int area = std::max(1, in_.size.height() - headerBottom_);
    const int minRow = m.dayNumberHeight + m.laneHeight + 2 * m.gap;
    // When all rows fit at the minimum, rowHeight_ stays 0 and cellRect() shares out the height;
    // otherwise rows take the minimum and scroll. Example: 19 + 22 + 2 × 2 gives 45-pixel rows;
    // six need 270, so in 240 pixels they scroll by up to 30.
    if (rows_ * minRow > area) {
        rowHeight_ = minRow;
        in_.scrollY = std::clamp(in_.scrollY, 0, rows_ * minRow - area);
    } else {
        in_.scrollY = 0;
    }
    const size_t cells = size_t(count) * size_t(rows_);
    std::vector<std::vector<int>> inCell(cells);
    for (int i = 0; i < int(in_.events.size()); ++i) {
        const SchedulerLayoutEvent& e = in_.events[size_t(i)];
        if (e.startWall == kNoWallTime)
            continue;
        const auto [first, last] = dayRange(e);
        for (qint64 jd = std::max(first, dayIndex.first()); jd <= std::min(last, dayIndex.last());
             ++jd) {
            const int day = dayIndex(jd);
            if (day < 0)
                continue;
            const int c =
                columnOf(columns_, resourceIndex, resourceCount, in_.groupBy, dayCount, day % 7, e);
            if (c >= firstVisible_ && c <= lastVisible_)
                inCell[size_t(c) + size_t(day / 7) * size_t(count)].push_back(i);
        }
    }
    boxesByColumn_.assign(cells, {});
    hidden_.assign(cells, 0);
    for (int row = 0; row < rows_; ++row) {
        for (int c = 0; c < count; ++c) {
            std::vector<int>& list = inCell[size_t(c) + size_t(row) * size_t(count)];
            if (list.empty())
                continue;
            std::stable_sort(list.begin(), list.end(), [this](int a, int b) {
                const SchedulerLayoutEvent& x = in_.events[size_t(a)];
                const SchedulerLayoutEvent& y = in_.events[size_t(b)];
                if (isLong(x) != isLong(y))
                    return isLong(x);
                return x.startWall < y.startWall;
            });
            const QRect cell = cellRect(c, row);
            // Cells out of sight get no boxes and a hidden count of 0.
            if (cell.bottom() < headerBottom_ || cell.top() >= in_.size.height())
                continue;
            const int top = cell.top() + m.dayNumberHeight;
            // Counts the event lines that fit below the day number: a 45-pixel cell at 100 has
            // lines from 119 to its bottom at 144, room for (144 - 119 - 2) / 22 = 1.
            const int capacity = std::max(0, (cell.bottom() - top - m.gap) / m.laneHeight);
            const int shown = std::min<int>(capacity, int(list.size()));
            const qint64 day0 = dayStart(cellDate(c, row));
            for (int k = 0; k < shown; ++k) {
                const SchedulerLayoutEvent& e = in_.events[size_t(list[size_t(k)])];
                SchedulerEventBox box;
                box.event = list[size_t(k)];
                box.column = c;
                box.row = row;
                box.area = SchedulerArea::MonthCell;
                box.rect = QRect(cell.left() + m.gap, top + k * m.laneHeight,
                                 cell.width() - 2 * m.gap, m.laneHeight - m.gap);
                box.continuesBefore = e.startWall < day0;
                box.continuesAfter =
                    e.finishWall != kNoWallTime && e.finishWall > day0 + kMsecsPerDay;
                boxesByColumn_[size_t(c) + size_t(row) * size_t(count)].push_back(
                    int(boxes_.size()));
                boxes_.push_back(box);
            }
            hidden_[size_t(c) + size_t(row) * size_t(count)] = int(list.size()) - shown;
        }
    }
}

// 30-minute slots 22 pixels high give 48 × 22 = 1056.
int SchedulerViewLayout::dayHeight() const {
    return (24 * 60 / std::max(1, in_.metrics.slotMinutes)) * in_.metrics.slotHeight;
}

int SchedulerViewLayout::maxScrollY() const {
    if (isMonth())
        return rowHeight_ > 0
                   ? std::max(0, rows_ * rowHeight_ - (in_.size.height() - headerBottom_))
                   : 0;
    return std::max(0, dayHeight() - timeArea_.height());
}

QRect SchedulerViewLayout::cellRect(int column, int row) const {
    if (column < 0 || column >= int(columns_.size()) || rows_ == 0)
        return {};
    const SchedulerColumn& c = columns_[size_t(column)];
    // Fixed-height rows follow each other and move with scrollY; otherwise rows divide the height
    // below the headers the way columns divide the width.
    if (rowHeight_ > 0)
        return QRect(c.left, headerBottom_ + row * rowHeight_ - in_.scrollY, c.width, rowHeight_);
    const int height = std::max(1, in_.size.height() - headerBottom_);
    const int top = headerBottom_ + int(qint64(height) * row / rows_);
    const int bottom = headerBottom_ + int(qint64(height) * (row + 1) / rows_);
    return QRect(c.left, top, c.width, bottom - top);
}

QDate SchedulerViewLayout::cellDate(int column, int row) const {
    if (column < 0 || column >= int(columns_.size()))
        return {};
    return columns_[size_t(column)].date.addDays(7LL * row);
}

int SchedulerViewLayout::hiddenEvents(int column, int row) const {
    // An index past the stored counts gives 0, as in the time view, where no counts are kept.
    const size_t i = size_t(column) + size_t(row) * columns_.size();
    return i < hidden_.size() ? hidden_[i] : 0;
}

// 09:15 with 30-minute slots of 22 pixels lies 18.5 × 22 = 407 pixels below the top of the time
// area, less the scroll.
int SchedulerViewLayout::yOfTime(qint64 msecsOfDay) const {
    const qint64 slot = qint64(in_.metrics.slotMinutes) * kMsecsPerMinute;
    return timeArea_.top() - in_.scrollY + int(msecsOfDay * in_.metrics.slotHeight / slot);
}

// The inverse of yOfTime(), rounded down to a slot start and clamped to the first and last slot of
// the day.
qint64 SchedulerViewLayout::timeAtY(int y) const {
    const qint64 slot = qint64(in_.metrics.slotMinutes) * kMsecsPerMinute;
    const int offset = y - timeArea_.top() + in_.scrollY;
    const qint64 index = offset < 0 ? 0 : offset / in_.metrics.slotHeight;
    return std::clamp<qint64>(index * slot, 0, kMsecsPerDay - slot);
}

QRect SchedulerViewLayout::slotRect(int column, qint64 wall) const {
    if (column < 0 || column >= int(columns_.size()))
        return {};
    if (isMonth()) {
        for (int row = 0; row < rows_; ++row) {
            if (cellDate(column, row) == dateOfWall(wall))
                return cellRect(column, row);
        }
        return {};
    }
    const SchedulerColumn& c = columns_[size_t(column)];
    const qint64 slot = qint64(in_.metrics.slotMinutes) * kMsecsPerMinute;
    // The slot is measured from the column's own midnight.
    const qint64 t = (wall - dayStart(c.date)) / slot * slot;
    const int y = yOfTime(t);
    return QRect(c.left, y, c.width, in_.metrics.slotHeight);
}

// Clipped to the column's day, at least one slot high, with the column's first pixel and right
// margin left free like a time box; the month view gives an empty rectangle.
QRect SchedulerViewLayout::spanRect(int column, qint64 startWall, qint64 finishWall) const {
    if (column < 0 || column >= int(columns_.size()) || isMonth())
        return {};
    const SchedulerColumn& c = columns_[size_t(column)];
    const qint64 day0 = dayStart(c.date);
    const qint64 s = std::clamp(startWall, day0, day0 + kMsecsPerDay);
    const qint64 f = std::clamp(finishWall, s, day0 + kMsecsPerDay);
    const int y = yOfTime(s - day0);
    const int y2 = std::max(yOfTime(f - day0), y + in_.metrics.slotHeight);
    return QRect(c.left + 1, y, c.width - in_.metrics.rightMargin, y2 - y - 1);
}

int SchedulerViewLayout::columnAt(int x) const {
    // Columns scrolled under the time ruler are out of reach.
    if (columns_.empty() || x < columns_.front().left || (!isMonth() && x < in_.metrics.rulerWidth))
        return -1;
    // Columns are ordered by left edge, so this finds the last one starting at or before x; a
    // point past its right edge gives -1.
    const auto it = std::upper_bound(columns_.begin(), columns_.end(), x,
                                     [](int v, const SchedulerColumn& c) { return v < c.left; });
    const int c = int(it - columns_.begin()) - 1;
    const SchedulerColumn& col = columns_[size_t(c)];
    return x < col.left + col.width ? c : -1;
}

int SchedulerViewLayout::firstBoxOf(int event) const {
    return event >= 0 && event < int(firstBox_.size()) ? firstBox_[size_t(event)] : -1;
}

QDate SchedulerViewLayout::shownMonth() const {
    if (!isMonth() || in_.days.isEmpty())
        return {};
    // The middle shown day decides, not the days at either end of the grid.
    const QDate middle = in_.days[in_.days.size() / 2];
    return QDate(middle.year(), middle.month(), 1);
}

// Checks in order: outside the view or in the title strip gives an empty hit, above headerBottom_
// a header; then a month cell, or the ruler, all-day area or a time slot; a box under the point
// turns it into an event hit.
SchedulerHit SchedulerViewLayout::hitTest(QPoint p) const {
    SchedulerHit hit;
    if (columns_.empty() || p.x() < 0 || p.y() < 0 || p.x() >= in_.size.width() ||
        p.y() >= in_.size.height())
        return hit;
    const int edge = in_.metrics.edge;
    // Later boxes are tried first, so where boxes overlap the one added last wins.
    const auto boxAt = [&](const std::vector<int>& list, SchedulerArea area) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const SchedulerEventBox& box = boxes_[size_t(*it)];
            if (box.area == area && box.rect.contains(p))
                return *it;
        }
        return -1;
    };
    if (titleArea_.contains(p))
        return hit;
    hit.column = columnAt(p.x());
    if (p.y() < headerBottom_) {
        hit.kind = hit.column >= 0 ? SchedulerHit::Kind::Header : SchedulerHit::Kind::Nothing;
        return hit;
    }
    if (isMonth()) {
        if (hit.column < 0)
            return hit;
        const int height = std::max(1, in_.size.height() - headerBottom_);
        // Shared rows are found by the same proportion cellRect() uses.
        hit.row = rowHeight_ > 0 ? (p.y() - headerBottom_ + in_.scrollY) / rowHeight_
                                 : int(qint64(p.y() - headerBottom_) * rows_ / height);
        hit.row = std::clamp(hit.row, 0, rows_ - 1);
        hit.kind = SchedulerHit::Kind::MonthCell;
        hit.area = SchedulerArea::MonthCell;
        hit.wall = dayStart(cellDate(hit.column, hit.row));
        const int b = boxAt(boxesByColumn_[size_t(hit.column) + size_t(hit.row) * columns_.size()],
                            SchedulerArea::MonthCell);
        if (b >= 0) {
            hit.kind = SchedulerHit::Kind::Event;
            hit.box = b;
            hit.event = boxes_[size_t(b)].event;
        }
        return hit;
    }
    if (rulerArea_.contains(p)) {
        hit.kind = SchedulerHit::Kind::Ruler;
        hit.wall = timeAtY(p.y());
        return hit;
    }
    if (hit.column < 0)
        return hit;
    const qint64 day0 = dayStart(columns_[size_t(hit.column)].date);
    // The one-pixel row between the all-day and time areas counts as all-day.
    if (p.y() <= allDayArea_.bottom() + 1) {
        hit.kind = SchedulerHit::Kind::AllDay;
        hit.area = SchedulerArea::AllDay;
        hit.wall = day0;
    } else {
        hit.kind = SchedulerHit::Kind::TimeSlot;
        hit.area = SchedulerArea::Time;
        hit.wall = day0 + timeAtY(p.y());
    }
    const int b = boxAt(boxesByColumn_[size_t(hit.column)], hit.area);
    if (b < 0)
        return hit;
    const SchedulerEventBox& box = boxes_[size_t(b)];
    hit.kind = SchedulerHit::Kind::Event;
    hit.box = b;
    hit.event = box.event;
    hit.area = box.area;
    // Within edge pixels of a box's start or finish side the hit marks that edge, vertically for
    // time boxes and horizontally for all-day bars; a side where the event continues past the box
    // has none.
    if (box.area == SchedulerArea::Time) {
        if (!box.continuesBefore && p.y() < box.rect.top() + edge)
            hit.edge = SchedulerHit::Edge::Start;
        else if (!box.continuesAfter && p.y() > box.rect.bottom() - edge)
            hit.edge = SchedulerHit::Edge::Finish;
    } else {
        if (!box.continuesBefore && p.x() < box.rect.left() + edge)
            hit.edge = SchedulerHit::Edge::Start;
        else if (!box.continuesAfter && p.x() > box.rect.right() - edge)
            hit.edge = SchedulerHit::Edge::Finish;
    }
    return hit;
}

}  // namespace scheduler
