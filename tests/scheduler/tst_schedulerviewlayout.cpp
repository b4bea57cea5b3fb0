// The view geometry alone: readable column widths, sideways and month-row scrolling, and
// hit-testing, captions and event boxes at a scrolled position.
#include "fixedzone.h"

#include "platform/scheduler/schedulertime.h"
#include "platform/scheduler/schedulerviewlayout.h"

#include <QTest>

using namespace scheduler;

// Registered so these enums can serve as QTest data columns and be read with QFETCH.
Q_DECLARE_METATYPE(SchedulerViewType)
Q_DECLARE_METATYPE(SchedulerGroupBy)

namespace {

// A Monday. Every built view starts on it, and the month view shows 35 days from it.
const QDate kMonday(2025, 3, 3);

// Resources 1..n, one event per resource at 13:00-14:00 on every shown day.
SchedulerViewLayout::Input input(SchedulerViewType view, SchedulerGroupBy group, int resources,
                                 QSize size, int scrollX, int scrollY = 0) {
    SchedulerViewLayout::Input in;
    in.viewType = view;
    in.groupBy = group;
    // The day view shows one date, the week view seven, and any other view 35, that is five weeks.
    const int days = view == SchedulerViewType::Day ? 1 : view == SchedulerViewType::Week ? 7 : 35;
    for (int d = 0; d < days; ++d)
        in.days << kMonday.addDays(d);
    for (int r = 1; r <= resources; ++r) {
        in.resources.push_back({r, QStringLiteral("R%1").arg(r), QColor(), false});
        for (const QDate& day : std::as_const(in.days)) {
            // Times are milliseconds added to dayStart, so 13 * 3600000 is 13:00 on that day.
            const qint64 start = SchedulerViewLayout::dayStart(day) + 13 * 3600000LL;
            in.events.push_back({start, start + 3600000LL, r, true, false});
        }
    }
    in.size = size;
    // With 90 px as the narrowest column, any set of columns needing more than the room right of
    // the ruler makes the view scroll sideways.
    in.metrics.minColumnWidth = 90;
    // Offsets are passed unclamped; the test expects build() to clamp them into 0..maxScroll.
    in.scrollX = scrollX;
    in.scrollY = scrollY;
    return in;
}

}  // namespace

class TestSchedulerViewLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { schedulertest::useFixedTimeZone(); }

    void columnsAndScrolling_data() {
        QTest::addColumn<SchedulerViewType>("view");
        QTest::addColumn<SchedulerGroupBy>("group");
        QTest::addColumn<int>("resources");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("scrollX");
        const auto day = SchedulerViewType::Day;
        const auto week = SchedulerViewType::Week;
        const auto month = SchedulerViewType::Month;
        const auto byResource = SchedulerGroupBy::Resource;
        const auto byDate = SchedulerGroupBy::Date;
        QTest::newRow("day, 3 resources fit") << day << byResource << 3 << 800 << 0;
        // The columns fit, so maxScrollX is 0 and the offset of 200 is clamped to 0.
        QTest::newRow("day, 3 resources fit, offset ignored")
            << day << byResource << 3 << 800 << 200;
        QTest::newRow("day, 30 resources") << day << byResource << 30 << 800 << 0;
        QTest::newRow("day, 30 resources scrolled") << day << byResource << 30 << 800 << 900;
        // Far past the end, the offset must clamp to maxScrollX.
        QTest::newRow("day, 30 resources past the end") << day << byResource << 30 << 800 << 99999;
        QTest::newRow("week by resource, 30 scrolled") << week << byResource << 30 << 1000 << 4000;
        QTest::newRow("week by date, 30 scrolled") << week << byDate << 30 << 1000 << 7000;
        QTest::newRow("month by resource, 30 scrolled") << month << byResource << 30 << 900 << 3000;
        QTest::newRow("month by date, 8 scrolled") << month << byDate << 8 << 900 << 1234;
        QTest::newRow("no resources, week fits") << week << byResource << 0 << 900 << 50;
    }

    void columnsAndScrolling() {
        QFETCH(SchedulerViewType, view);
        QFETCH(SchedulerGroupBy, group);
        QFETCH(int, resources);
        QFETCH(int, width);
        QFETCH(int, scrollX);
        SchedulerViewLayout layout;
        layout.build(input(view, group, resources, QSize(width, 700), scrollX));
        const bool month = view == SchedulerViewType::Month;
        // The month view has no time ruler, so its columns start at x = 0; the other views start
        // at the ruler's right edge.
        const int x0 = month ? 0 : layout.input().metrics.rulerWidth;
        const int minimum = layout.input().metrics.minColumnWidth;
        const auto& columns = layout.columns();
        const int count = int(columns.size());
        // Scrolling is needed only when all columns at minimum width overflow the room. With 30
        // resources in the day view that is 30 × 90 = 2700 px against 800 px minus the ruler.
        const bool scrolls = count * minimum > width - x0;

        // The scroll range is exactly the overflow, for example 2700 − (800 − ruler width) in the
        // case above.
        QCOMPARE(layout.maxScrollX(), scrolls ? count * minimum - (width - x0) : 0);
        const int x = layout.input().scrollX;
        QCOMPARE(x, std::clamp(scrollX, 0, layout.maxScrollX()));
        for (int c = 0; c < count; ++c) {
            // When scrolling, columns sit at fixed 90 px steps shifted left by the offset; when
            // not scrolling, each column only has to be at least 1 px wide.
            QVERIFY(columns[size_t(c)].width >= (scrolls ? minimum : 1));
            if (scrolls)
                QCOMPARE(columns[size_t(c)].left, x0 + c * minimum - x);
        }
        // Without scrolling, the columns stretch so the last one ends exactly at the right edge.
        if (!scrolls)
            QCOMPARE(columns.back().left + columns.back().width, width);
        if (scrolls && group == SchedulerGroupBy::Resource && resources > 0) {
            const int perResource = count / resources;
            // A sideways step is one resource's block of columns when the whole block fits in the
            // view, otherwise a single column. For example, seven columns per resource would give
            // a step of 630 px.
            QCOMPARE(layout.scrollStepX(),
                     perResource * minimum <= width - x0 ? perResource * minimum : minimum);
        }

        // Visible columns: those crossing the view right of the ruler, and only they get boxes.
        for (int c = 0; c < count; ++c) {
            const auto& col = columns[size_t(c)];
            // A column partly hidden behind the ruler or the right edge still counts as visible.
            const bool inSight = col.left + col.width > x0 && col.left < width;
            // The visible columns form one contiguous range from firstVisibleColumn to
            // lastVisibleColumn.
            QCOMPARE(c >= layout.firstVisibleColumn() && c <= layout.lastVisibleColumn(), inSight);
        }
        // Events in scrolled-away columns get no boxes.
        for (const auto& box : layout.boxes()) {
            QVERIFY(box.column >= layout.firstVisibleColumn());
            QVERIFY(box.column <= layout.lastVisibleColumn());
        }

        // A point in each visible column hits that column, its resource and its time.
        for (int c = layout.firstVisibleColumn(); c <= layout.lastVisibleColumn(); ++c) {
            const auto& col = columns[size_t(c)];
            // The probe point is clamped into the visible strip, so a column cut off by the ruler
            // or the edge is hit in its visible part.
            const int px = std::clamp(col.left + col.width / 2, x0, width - 1);
            if (month) {
                const QRect cell = layout.cellRect(c, 0);
                // Two pixels below the cell's top is still inside row 0, and a month hit carries
                // the start of the cell's day.
                const SchedulerHit hit = layout.hitTest(QPoint(px, cell.top() + 2));
                QCOMPARE(hit.column, c);
                QCOMPARE(hit.wall, SchedulerViewLayout::dayStart(col.date));
                continue;
            }
            // 15:00 lies clear of the 13:00-14:00 events, so the hit must be an empty time slot.
            const qint64 wall = SchedulerViewLayout::dayStart(col.date) + 15 * 3600000LL;
            const int py = layout.slotRect(c, wall).center().y();
            const SchedulerHit hit = layout.hitTest(QPoint(px, py));
            QCOMPARE(hit.column, c);
            QCOMPARE(hit.kind, SchedulerHit::Kind::TimeSlot);
            QCOMPARE(hit.wall, wall);
            // The event of the column's resource at 13:00 is laid out there.
            const qint64 eventWall = SchedulerViewLayout::dayStart(col.date) + 13 * 3600000LL;
            // A quarter column left of centre, at the 13:00 slot, should land on the column's
            // event box.
            const SchedulerHit onEvent = layout.hitTest(
                QPoint(px - col.width / 4, layout.slotRect(c, eventWall).center().y()));
            // This is checked only when that point is right of the ruler and the 13:00 slot has
            // not scrolled above the time area.
            if (resources > 0 && px - col.width / 4 >= x0 &&
                layout.slotRect(c, eventWall).top() >= layout.timeArea().top()) {
                QCOMPARE(onEvent.kind, SchedulerHit::Kind::Event);
                const auto& e = layout.input().events[size_t(onEvent.event)];
                // col.resource is an index into input().resources, not an id; the event's
                // resourceId must equal that entry's id.
                QCOMPARE(e.resourceId,
                         col.resource >= 0 ? layout.input().resources[size_t(col.resource)].id : 0);
            }
        }
        // Nothing under the ruler belongs to a column.
        if (!month)
            QCOMPARE(layout.hitTest(QPoint(x0 - 1, layout.timeArea().center().y())).column, -1);

        // Captions move with their columns.
        for (const auto& h : layout.headers()) {
            // Every header lies at least partly in the strip right of the ruler and left of the
            // width.
            QVERIFY(h.rect.right() >= x0 && h.rect.left() < width);
            if (h.resource >= 0 && group == SchedulerGroupBy::Resource) {
                const auto first =
                    std::find_if(columns.cbegin(), columns.cend(),
                                 [&](const auto& c) { return c.resource == h.resource; });
                // A resource caption starts where that resource's first column currently is, so it
                // scrolls with it.
                QCOMPARE(h.rect.left(), first->left);
            }
            if (h.resource < 0 && h.date.isValid() && group == SchedulerGroupBy::Date &&
                resources > 0) {
                const auto first = std::find_if(columns.cbegin(), columns.cend(),
                                                [&](const auto& c) { return c.date == h.date; });
                // Likewise, under date grouping a date caption starts at its date's first column.
                QCOMPARE(h.rect.left(), first->left);
            }
        }
    }

    // Each event's column is known also when it is scrolled away, and scrolling there brings it
    // into sight wholly.
    void scrollToColumn() {
        SchedulerViewLayout layout;
        auto in = input(SchedulerViewType::Day, SchedulerGroupBy::Resource, 30, QSize(800, 600), 0);
        layout.build(in);
        // In the day view each resource has one event, so the last event belongs to resource 30
        // and therefore to column 29.
        const int last = int(layout.input().events.size()) - 1;
        const int column = layout.columnOfEvent(last);
        QCOMPARE(column, 29);
        // At offset 0, column 29 lies far to the right of 800 px, so its event has no box.
        QCOMPARE(layout.firstBoxOf(last), -1);
        // scrollXToShow only computes an offset; the layout must be rebuilt with it before the
        // columns move.
        in.scrollX = layout.scrollXToShow(column);
        layout.build(in);
        const auto& col = layout.columns()[size_t(column)];
        QVERIFY(col.left >= layout.input().metrics.rulerWidth);
        QVERIFY(col.left + col.width <= 800);
        QVERIFY(layout.firstBoxOf(last) >= 0);
        // Back to the first: the offset goes to its start.
        QCOMPARE(layout.scrollXToShow(0), 0);
    }

    // Week rows keep the day number and one event line; when they do not fit, they scroll.
    void monthRowsScroll_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("scrollY");
        QTest::newRow("tall, rows share the height") << 900 << 0;
        QTest::newRow("short, top") << 150 << 0;
        QTest::newRow("short, scrolled") << 150 << 60;
        QTest::newRow("short, past the end") << 150 << 9999;
    }

    void monthRowsScroll() {
        QFETCH(int, height);
        QFETCH(int, scrollY);
        SchedulerViewLayout layout;
        layout.build(input(SchedulerViewType::Month, SchedulerGroupBy::Resource, 0,
                           QSize(900, height), 0, scrollY));
        const SchedulerMetrics& m = layout.input().metrics;
        // The least a week row may shrink to: its day number plus one event line.
        const int minRow = m.dayNumberHeight + m.laneHeight;
        const int area = height - layout.headerBottom();
        // Rows scroll when their minimum heights, plus a gap above and below each, exceed the area
        // under the header.
        const bool scrolls = layout.rowCount() * (minRow + 2 * m.gap) > area;
        QCOMPARE(layout.maxScrollY() > 0, scrolls);
        QCOMPARE(layout.input().scrollY, std::clamp(scrollY, 0, layout.maxScrollY()));
        for (int row = 0; row < layout.rowCount(); ++row) {
            // Any fixed column serves here; the hit must report the row and that cell's date.
            const QRect cell = layout.cellRect(3, row);
            // While scrolling, rows keep their minimum height instead of being squeezed.
            QVERIFY(cell.height() >= (scrolls ? minRow : 1));
            // Cells whose centre is under the header or below the bottom edge are scrolled out of
            // sight and cannot be hit.
            if (cell.center().y() < layout.headerBottom() || cell.center().y() >= height)
                continue;
            const SchedulerHit hit = layout.hitTest(cell.center());
            QCOMPARE(hit.row, row);
            QCOMPARE(hit.wall, SchedulerViewLayout::dayStart(layout.cellDate(3, row)));
        }
        // Rows start at the header's bottom, shifted up by the clamped offset.
        if (scrolls)
            QCOMPARE(layout.cellRect(0, 0).top(), layout.headerBottom() - layout.input().scrollY);
    }
};

QTEST_MAIN(TestSchedulerViewLayout)
#include "tst_schedulerviewlayout.moc"
