// The rules of dragging an event, without a window: when a press becomes a drag, what a move or
// a resize by either end proposes, in the time area (by slots) and by whole days.
#include "platform/scheduler/eventdragcontroller.h"
#include "platform/scheduler/schedulertime.h"

#include <QTest>

using scheduler::EventDragController;
using scheduler::kMsecsPerDay;
using scheduler::SchedulerArea;
using scheduler::SchedulerHit;

Q_DECLARE_METATYPE(SchedulerHit::Edge)
Q_DECLARE_METATYPE(SchedulerArea)
Q_DECLARE_METATYPE(EventDragController::Mode)

namespace {

// Durations are in milliseconds, the unit of the wall times; one slot is 30 × 60 000 = 1 800 000
// ms.
constexpr qint64 kMinute = 60 * 1000;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kSlot = 30 * kMinute;
constexpr qint64 kQuarter = 15 * kMinute;
// Monday 3 March 2025 as a wall day.
const qint64 kMonday = QDate(2025, 3, 3).toJulianDay() * kMsecsPerDay;
// The last day an event may take.
const qint64 kLastDay = QDate(9999, 12, 31).toJulianDay() * kMsecsPerDay;

// Builds a hit on an event body or on one of its edges in column 0; the default edge is the
// value-initialised one. proposals passes E::None explicitly.
SchedulerHit eventHit(qint64 wall, SchedulerArea area, SchedulerHit::Edge edge = {}) {
    SchedulerHit hit;
    hit.kind = SchedulerHit::Kind::Event;
    hit.area = area;
    hit.column = 0;
    hit.wall = wall;
    hit.edge = edge;
    return hit;
}

// Builds a hit on an empty cell. The kind follows the area: Time gives a TimeSlot hit, and AllDay
// gives an AllDay hit.
SchedulerHit cellHit(int column, qint64 wall, SchedulerArea area) {
    SchedulerHit hit;
    hit.kind =
        area == SchedulerArea::Time ? SchedulerHit::Kind::TimeSlot : SchedulerHit::Kind::AllDay;
    hit.area = area;
    hit.column = column;
    hit.wall = wall;
    return hit;
}

}  // namespace

class TestEventDragController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives what is pressed, where it is dropped, and the mode and times the drag must
    // propose. The event is 10:00-11:30, three slots. In "move two hours later" the press is at
    // 10:30 and the drop at 12:30. That is an offset of two hours, so the proposal is 12:00 to
    // 12:00 + 3 slots = 13:30. The event keeps its length.
    void proposals_data() {
        QTest::addColumn<SchedulerArea>("pressArea");
        QTest::addColumn<SchedulerHit::Edge>("edge");
        QTest::addColumn<qint64>("pressWall");
        QTest::addColumn<SchedulerArea>("dropArea");
        QTest::addColumn<qint64>("dropWall");
        QTest::addColumn<EventDragController::Mode>("mode");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("finish");
        // The event: Monday 10:00-11:30, grabbed in its 10:30 slot unless said otherwise.
        const qint64 ten = kMonday + 10 * kHour;
        const auto time = SchedulerArea::Time;
        const auto allDay = SchedulerArea::AllDay;
        using E = SchedulerHit::Edge;
        using M = EventDragController::Mode;
        QTest::newRow("move two hours later")
            << time << E::None << ten + kSlot << time << ten + kSlot + 2 * kHour << M::Move
            << ten + 2 * kHour << ten + 2 * kHour + 3 * kSlot;
        QTest::newRow("move to the day before")
            << time << E::None << ten + kSlot << time << ten + kSlot - kMsecsPerDay << M::Move
            << ten - kMsecsPerDay << ten + 3 * kSlot - kMsecsPerDay;
        QTest::newRow("dropped on a day keeps the time")
            << time << E::None << ten + kSlot << allDay << kMonday + 2 * kMsecsPerDay << M::Move
            << ten + 2 * kMsecsPerDay << ten + 3 * kSlot + 2 * kMsecsPerDay;
        QTest::newRow("start earlier") << time << E::Start << ten << time << ten - kHour
                                       << M::ResizeStart << ten - kHour << ten + 3 * kSlot;
        // Dragging the start to 15:00 passes the 11:30 finish. The start is held one slot before
        // the finish, at 11:00, so the event never shrinks below one slot.
        QTest::newRow("start past the finish keeps one slot")
            << time << E::Start << ten << time << ten + 5 * kHour << M::ResizeStart
            << ten + 2 * kSlot << ten + 3 * kSlot;
        QTest::newRow("finish later")
            << time << E::Finish << ten + 2 * kSlot << time << ten + 4 * kSlot << M::ResizeFinish
            << ten << ten + 5 * kSlot;
        // The finish is dropped at 07:00, before the 10:00 start. It is held one slot after the
        // start, at 10:30.
        QTest::newRow("finish before the start keeps one slot")
            << time << E::Finish << ten + 2 * kSlot << time << ten - 3 * kHour << M::ResizeFinish
            << ten << ten + kSlot;
        QTest::newRow("all-day bar moves by days")
            << allDay << E::None << kMonday << allDay << kMonday + 3 * kMsecsPerDay << M::Move
            << ten + 3 * kMsecsPerDay << ten + 3 * kSlot + 3 * kMsecsPerDay;
        // The drop is on Tuesday at 15:00, yet the event keeps 10:00-11:30 and only moves by one
        // day. The time of the drop slot does not count for an all-day bar.
        QTest::newRow("all-day bar dropped on a slot moves by its day")
            << allDay << E::None << kMonday << time << kMonday + kMsecsPerDay + 15 * kHour
            << M::Move << ten + kMsecsPerDay << ten + 3 * kSlot + kMsecsPerDay;
        // The end of an all-day bar is dropped on Wednesday. The finish becomes the midnight after
        // it, kMonday + 3 days, so the dropped day is still inside the event. The start is
        // unchanged.
        QTest::newRow("all-day bar end by days")
            << allDay << E::Finish << kMonday << allDay << kMonday + 2 * kMsecsPerDay
            << M::ResizeFinish << ten << kMonday + 3 * kMsecsPerDay;
    }

    // Every row runs press, move, release on the same event and checks that the move's proposal
    // and the release's change agree.
    void proposals() {
        QFETCH(SchedulerArea, pressArea);
        QFETCH(SchedulerHit::Edge, edge);
        QFETCH(qint64, pressWall);
        QFETCH(SchedulerArea, dropArea);
        QFETCH(qint64, dropWall);
        QFETCH(EventDragController::Mode, mode);
        QFETCH(qint64, start);
        QFETCH(qint64, finish);
        const EventDragController::EventTimes event{kMonday + 10 * kHour,
                                                    kMonday + 11 * kHour + kSlot};
        // The press at y=100 stays Pending until a move. The move to y=140 is 40 pixels away,
        // beyond the distance of 4 given here, so it starts the drag in the expected mode.
        EventDragController drag(4);
        drag.press(QPoint(100, 100), eventHit(pressWall, pressArea, edge), false);
        QCOMPARE(drag.mode(), EventDragController::Mode::Pending);
        const SchedulerHit drop = cellHit(2, dropWall, dropArea);
        QVERIFY(drag.move(QPoint(100, 140), drop, event, kSlot));
        QCOMPARE(drag.mode(), mode);
        QCOMPARE(drag.proposedStart(), start);
        QCOMPARE(drag.proposedFinish(), finish);
        // Release is given the same drop and slot as the last move, so it must return the same
        // times. It also returns the drop column, 2, and puts the controller back to None.
        const auto change = drag.release(QPoint(100, 140), drop, event, kSlot);
        QVERIFY(change.has_value());
        QCOMPARE(change->mode, mode);
        QCOMPARE(change->start, start);
        QCOMPARE(change->finish, finish);
        QCOMPARE(change->column, 2);
        QCOMPARE(drag.mode(), EventDragController::Mode::None);
    }

    // Nothing is proposed past 31 December 9999: a move or a resize that would end later is
    // refused (no outline, no change); one that ends within that day is made as anywhere else.
    void lastDay_data() {
        QTest::addColumn<SchedulerArea>("area");
        QTest::addColumn<SchedulerHit::Edge>("edge");
        QTest::addColumn<qint64>("dropWall");
        QTest::addColumn<qint64>("start");  // kNoWallTime: refused
        QTest::addColumn<qint64>("finish");
        // The event: 31 December 9999 22:00-22:30, grabbed at 22:00; slots of 15 minutes.
        const auto time = SchedulerArea::Time;
        const auto allDay = SchedulerArea::AllDay;
        using E = SchedulerHit::Edge;
        const qint64 none = scheduler::kNoWallTime;
        // Grabbed at 22:00 and dropped at 23:00, the 30-minute event ends at 23:30, still on the
        // last day, so it is accepted.
        QTest::newRow("moved to 23:00") << time << E::None << kLastDay + 23 * kHour
                                        << kLastDay + 23 * kHour << kLastDay + 23 * kHour + kSlot;
        // Midnight after it is a date-time of the year 10000 already.
        QTest::newRow("moved to 23:30")
            << time << E::None << kLastDay + 23 * kHour + kSlot << none << none;
        // Moving to 23:45 would end at 00:15 of the following day, so the move is refused.
        QTest::newRow("moved to 23:45")
            << time << E::None << kLastDay + 23 * kHour + 3 * kQuarter << none << none;
        // A finish dropped in the 23:45 slot would end at that slot's end, midnight. The row
        // before shows that midnight already lies past the last day.
        QTest::newRow("finish to 23:45")
            << time << E::Finish << kLastDay + 23 * kHour + 3 * kQuarter << none << none;
        // The finish is dropped in the 23:30 quarter, so it becomes the end of that slot, 23:45.
        // The start stays at 22:00.
        QTest::newRow("finish to 23:30")
            << time << E::Finish << kLastDay + 23 * kHour + kSlot << kLastDay + 22 * kHour
            << kLastDay + 23 * kHour + 3 * kQuarter;
        QTest::newRow("moved a day on")
            << allDay << E::None << kLastDay + kMsecsPerDay << none << none;
    }
    // One event on the last day is used for every row, with 15-minute slots. A refused row must
    // leave no outline and give no change.
    void lastDay() {
        QFETCH(SchedulerArea, area);
        QFETCH(SchedulerHit::Edge, edge);
        QFETCH(qint64, dropWall);
        QFETCH(qint64, start);
        QFETCH(qint64, finish);
        const EventDragController::EventTimes event{kLastDay + 22 * kHour,
                                                    kLastDay + 22 * kHour + kSlot};
        // A time-area press is at the event's 22:00. An all-day press is on the day itself, so the
        // day offset of the drop is counted from that day.
        const qint64 pressWall = area == SchedulerArea::Time ? kLastDay + 22 * kHour : kLastDay;
        EventDragController drag(4);
        drag.press(QPoint(100, 100), eventHit(pressWall, area, edge), false);
        const SchedulerHit drop = cellHit(0, dropWall, area);
        // A row expecting kNoWallTime is a refusal, so move must return false and release must
        // return no change.
        const bool accepted = start != scheduler::kNoWallTime;
        QCOMPARE(drag.move(QPoint(100, 140), drop, event, kQuarter), accepted);
        // After a refused move the target column is -1; an accepted move targets the drop column,
        // 0.
        QCOMPARE(drag.target().column, accepted ? 0 : -1);
        QCOMPARE(drag.proposedStart(), start);
        QCOMPARE(drag.proposedFinish(), finish);
        const auto change = drag.release(QPoint(100, 140), drop, event, kQuarter);
        QCOMPARE(change.has_value(), accepted);
        if (change) {
            QCOMPARE(change->start, start);
            QCOMPARE(change->finish, finish);
        }
    }

    // A press becomes a drag only past the distance; a click, a read-only event, a drop outside
    // the columns or a cancel changes nothing.
    void noChange() {
        // One event and one drop are reused through a sequence of presses on the same controller.
        const EventDragController::EventTimes event{kMonday + 10 * kHour, kMonday + 11 * kHour};
        const SchedulerHit press = eventHit(kMonday + 10 * kHour, SchedulerArea::Time);
        const SchedulerHit drop = cellHit(1, kMonday + 14 * kHour, SchedulerArea::Time);

        // Here the drag distance is 10. The move of (3, 5) below is too short to start a drag.
        EventDragController drag(10);
        drag.press(QPoint(50, 50), press, false);
        // The press stays Pending. Releasing a press that never became a drag gives no change.
        QVERIFY(!drag.move(QPoint(53, 55), drop, event, kSlot));
        QCOMPARE(drag.mode(), EventDragController::Mode::Pending);
        QVERIFY(!drag.release(QPoint(53, 55), drop, event, kSlot).has_value());

        // The third argument true makes the press leave the controller in None. Even a 100-pixel
        // move then starts nothing.
        drag.press(QPoint(50, 50), press, true);
        QCOMPARE(drag.mode(), EventDragController::Mode::None);
        QVERIFY(!drag.move(QPoint(50, 150), drop, event, kSlot));
        QVERIFY(!drag.release(QPoint(50, 150), drop, event, kSlot).has_value());

        drag.press(QPoint(50, 50), press, false);
        QVERIFY(drag.move(QPoint(50, 150), drop, event, kSlot));
        // A real drag released at x=-5 with an empty SchedulerHit, outside the columns, gives no
        // change.
        QVERIFY(!drag.release(QPoint(-5, 150), SchedulerHit(), event, kSlot).has_value());

        drag.press(QPoint(50, 50), press, false);
        QVERIFY(drag.move(QPoint(50, 150), drop, event, kSlot));
        // After cancel, a release on a valid cell still gives no change.
        drag.cancel();
        QVERIFY(!drag.release(QPoint(50, 150), drop, event, kSlot).has_value());

        // A press on a cell is no drag of an event.
        drag.press(QPoint(50, 50), drop, false);
        QCOMPARE(drag.mode(), EventDragController::Mode::None);
    }
};

// The controller needs no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestEventDragController)
#include "tst_eventdragcontroller.moc"
