// Arrow keys over the time cells, without a window: a slot up and down within the day, a column
// left and right, Shift growing the selection from its anchor, whole weeks in the month view.
#include "platform/scheduler/cellnavigation.h"
#include "platform/scheduler/schedulertime.h"

#include <QTest>

using scheduler::CellMove;
using scheduler::CellSelection;
using scheduler::kMsecsPerDay;
using scheduler::SchedulerViewLayout;
using scheduler::SchedulerViewType;

// Both enums travel through QTest data columns, which need them registered as metatypes.
Q_DECLARE_METATYPE(CellMove)
Q_DECLARE_METATYPE(SchedulerViewType)

namespace {

constexpr qint64 kHour = 3600 * 1000;
// Half an hour: the step size handed to moveCells() and the length of one time cell in every row
// below.
constexpr qint64 kSlot = kHour / 2;
const QDate kMonday(2025, 3, 3);

// An absolute time: the start of the day dayOffset days after kMonday, plus time in milliseconds;
// at(1, 10 * kHour) is Tuesday 4 March at 10:00.
qint64 at(int dayOffset, qint64 time) {
    return SchedulerViewLayout::dayStart(kMonday.addDays(dayOffset)) + time;
}

// The month view gets 35 days, five weeks from kMonday; other views get two day columns, Monday
// and Tuesday. The size is fixed so the layout does not depend on a screen.
SchedulerViewLayout layoutOf(SchedulerViewType view) {
    SchedulerViewLayout::Input in;
    in.viewType = view;
    if (view == SchedulerViewType::Month) {
        for (int i = 0; i < 35; ++i)
            in.days << kMonday.addDays(i);
    } else {
        in.days = {kMonday, kMonday.addDays(1)};
    }
    in.size = QSize(900, 700);
    SchedulerViewLayout layout;
    layout.build(in);
    return layout;
}

}  // namespace

class TestCellNavigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the selection before the move (column, start, finish, anchor), the key and
    // whether Shift is held, then whether a move happens and the selection after it. Finishes are
    // exclusive, so one slot at 10:00 ends at 10:30.
    void moves_data() {
        QTest::addColumn<SchedulerViewType>("view");
        QTest::addColumn<int>("column");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("finish");
        QTest::addColumn<qint64>("anchor");
        QTest::addColumn<CellMove>("move");
        QTest::addColumn<bool>("extend");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<int>("newColumn");
        QTest::addColumn<qint64>("newStart");
        QTest::addColumn<qint64>("newFinish");
        const auto day = SchedulerViewType::Day;
        const auto month = SchedulerViewType::Month;
        const qint64 ten = 10 * kHour;
        QTest::newRow("down a slot")
            << day << 0 << at(0, ten) << at(0, ten + kSlot) << at(0, ten) << CellMove::Down << false
            << true << 0 << at(0, ten + kSlot) << at(0, ten + 2 * kSlot);
        // Up from the first slot still counts as a move, but the cells stay where they were.
        QTest::newRow("up stops at midnight")
            << day << 0 << at(0, 0) << at(0, kSlot) << at(0, 0) << CellMove::Up << false << true
            << 0 << at(0, 0) << at(0, kSlot);
        // The last slot of Tuesday ends at Wednesday's midnight, at(2, 0).
        QTest::newRow("down stops at the last slot")
            << day << 1 << at(1, kMsecsPerDay - kSlot) << at(2, 0) << at(1, kMsecsPerDay - kSlot)
            << CellMove::Down << false << true << 1 << at(1, kMsecsPerDay - kSlot) << at(2, 0);
        QTest::newRow("right to the next day keeps the time")
            << day << 0 << at(0, ten) << at(0, ten + kSlot) << at(0, ten) << CellMove::Right
            << false << true << 1 << at(1, ten) << at(1, ten + kSlot);
        QTest::newRow("left stops at the first column")
            << day << 0 << at(0, ten) << at(0, ten + kSlot) << at(0, ten) << CellMove::Left << false
            << true << 0 << at(0, ten) << at(0, ten + kSlot);
        // The anchor stays at 10:00 while the finish grows from 10:30 to 11:00.
        QTest::newRow("shift down grows from the anchor")
            << day << 0 << at(0, ten) << at(0, ten + kSlot) << at(0, ten) << CellMove::Down << true
            << true << 0 << at(0, ten) << at(0, ten + 2 * kSlot);
        // The finish shrinks from 11:30 to 11:00, one slot nearer the anchor.
        QTest::newRow("shift up shrinks towards the anchor")
            << day << 0 << at(0, ten) << at(0, ten + 3 * kSlot) << at(0, ten) << CellMove::Up
            << true << true << 0 << at(0, ten) << at(0, ten + 2 * kSlot);
        // When no move is expected, the zero times are never compared, because moves() returns
        // early.
        QTest::newRow("shift right does nothing")
            << day << 0 << at(0, ten) << at(0, ten + kSlot) << at(0, ten) << CellMove::Right << true
            << false << 0 << qint64(0) << qint64(0);
        // A selection from midnight to the next midnight keeps its place on Down.
        QTest::newRow("an all-day cell moves by columns only")
            << day << 0 << at(0, 0) << at(1, 0) << at(0, 0) << CellMove::Down << false << true << 0
            << at(0, 0) << at(1, 0);
        // Column 2 is Wednesday 5 March; Down lands seven days later, on Wednesday 12 March, in
        // the same column.
        QTest::newRow("month: down a week")
            << month << 2 << at(2, 0) << at(3, 0) << at(2, 0) << CellMove::Down << false << true
            << 2 << at(9, 0) << at(10, 0);
        QTest::newRow("month: not above the first week")
            << month << 2 << at(2, 0) << at(3, 0) << at(2, 0) << CellMove::Up << false << false << 0
            << qint64(0) << qint64(0);
        // Column -1 with kNoWallTime times means nothing is selected; the result is one slot at
        // the 08:00 work start that moves() passes in.
        QTest::newRow("nothing selected: the first column at work start")
            << day << -1 << scheduler::kNoWallTime << scheduler::kNoWallTime
            << scheduler::kNoWallTime << CellMove::Down << false << true << 0 << at(0, 8 * kHour)
            << at(0, 8 * kHour + kSlot);
    }

    void moves() {
        QFETCH(SchedulerViewType, view);
        QFETCH(int, column);
        QFETCH(qint64, start);
        QFETCH(qint64, finish);
        QFETCH(qint64, anchor);
        QFETCH(CellMove, move);
        QFETCH(bool, extend);
        QFETCH(bool, moves);
        QFETCH(int, newColumn);
        QFETCH(qint64, newStart);
        QFETCH(qint64, newFinish);
        const SchedulerViewLayout layout = layoutOf(view);
        const auto step = scheduler::moveCells(layout, CellSelection{column, start, finish, anchor},
                                               move, extend, kSlot, QTime(8, 0));
        QCOMPARE(step.has_value(), moves);
        if (!moves)
            return;
        QCOMPARE(step->cells.column, newColumn);
        QCOMPARE(step->cells.start, newStart);
        QCOMPARE(step->cells.finish, newFinish);
        // Without Shift, the anchor must follow the new start; with Shift, the anchor is not
        // checked.
        if (!extend)
            QCOMPARE(step->cells.anchor, newStart);
    }
};

// No QApplication window is needed, since moveCells() works on a layout built from plain input.
QTEST_GUILESS_MAIN(TestCellNavigation)
#include "tst_cellnavigation.moc"
