// The scheduler control over a storage bound to real SQLite datasets: its day and view
// commands, grouping, hit-testing, dragging, recurring events, menus and layout file.
#include "editorfixture.h"
#include "fixedzone.h"
#include "storagefixture.h"
#include "widgettestsetup.h"

#include "platform/scheduler/controlbox.h"
#include "platform/scheduler/datenavigator.h"
#include "platform/scheduler/eventlabels.h"
#include "platform/scheduler/recurrenceinfo.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerlayoutfile.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/scheduler/schedulertime.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

using scheduler::SchedulerControl;
using scheduler::SchedulerEvent;
using scheduler::SchedulerGroupBy;
using scheduler::SchedulerHit;
using scheduler::SchedulerStorage;
using scheduler::SchedulerViewType;
using scheduler::TcxEventType;
using scheduler::wallMsecs;
using schedulertest::at;
using schedulertest::eventRow;

// Registering both enums with the meta-type system lets data-driven tests use them as QTest
// columns and read them back with QFETCH.
Q_DECLARE_METATYPE(SchedulerViewType)
Q_DECLARE_METATYPE(SchedulerGroupBy)

namespace {

// Collects each action's text, mnemonic ampersands included, and skips separators. A menu
// therefore compares as its visible commands only, and a submenu counts once, by its title.
QStringList actionTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* a : menu.actions()) {
        if (!a->isSeparator())
            texts << a->text();
    }
    return texts;
}

// Returns the submenu of the first action whose text exactly equals the title, ampersand included,
// or nullptr when there is none. Several callers dereference the result straight away, so they
// assume the submenu exists.
QMenu* subMenu(const QMenu& menu, const QString& title) {
    for (const QAction* a : menu.actions()) {
        if (a->menu() && a->text() == title)
            return a->menu();
    }
    return nullptr;
}

}  // namespace

// Each test slot builds its own database, storage and control through the helpers below, and
// cleanup() tears them down again. No test depends on state left behind by an earlier one.
class TestSchedulerControl : public QObject {
    Q_OBJECT

    std::unique_ptr<schedulertest::StorageDatabase> db;
    // The storage reads datasets owned by db, and the control reads the storage. The members are
    // declared in that order, so they are destroyed control first, matching the explicit order in
    // cleanup().
    std::unique_ptr<SchedulerStorage> storage;
    std::unique_ptr<SchedulerControl> control;
    // Holds the identifier that insertEvent returned. Tests use it to find the event's box and to
    // read its stored row back.
    QUuid planning;  // resource 2, Monday 3 March 2025 10:00-11:30

    // Three resources (IDs 1 Room 1, 2 Room 2, 3 Car; shown in their Order), one event, a
    // control showing Monday 3 March 2025 by resource.
    void setUpStorage() {
        // Resources are inserted with IDs 2, 1, 3 in that order. The grouping test expects the
        // columns in the same order, so column order follows insertion rather than ID.
        db = std::make_unique<schedulertest::StorageDatabase>(db::Provider::SQLite);
        db->insertResource(2, QStringLiteral("Room 1"), 0x0000FF);
        db->insertResource(1, QStringLiteral("Room 2"), 0x00FF00);
        db->insertResource(3, QStringLiteral("Car"), 0xFF0000);
        planning = db->insertEvent(
            eventRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11, 30), 2));
        // The datasets are opened only after every row is inserted, so their first fetch already
        // holds them. A row added later needs a close and reopen, as addSeries() does.
        db->events->open();
        db->resources->open();
        storage = std::make_unique<SchedulerStorage>();
        storage->setEventsDataSet(db->events.get());
        storage->setResourcesDataSet(db->resources.get());
        control = std::make_unique<SchedulerControl>();
        // The current time is Wednesday 5 March 09:30. The cell menu's Today command is checked
        // against that date.
        control->setFirstDayOfWeek(Qt::Monday);
        control->setCurrentDateTime(at(2025, 3, 5, 9, 30));
        control->setStorage(storage.get());
        // The control gets a fixed size and is exposed before any test reads geometry.
        // Hit-testing, slot rectangles and grabs then all use the laid-out, painted view.
        control->resize(1200, 800);
        control->goToDate(QDate(2025, 3, 3), SchedulerViewType::Day);
        control->show();
        QVERIFY(QTest::qWaitForWindowExposed(control.get()));
    }

    // Scans the layout's columns linearly for one with the date and the resource ID. col.resource
    // is an index into layout.input().resources, not an ID, and it is negative for a column with
    // no resource. Returns -1 when nothing matches.
    int columnOf(int resourceId, QDate date) const {
        const auto& layout = control->viewLayout();
        for (int c = 0; c < int(layout.columns().size()); ++c) {
            const auto& col = layout.columns()[size_t(c)];
            if (col.date == date && col.resource >= 0 &&
                layout.input().resources[size_t(col.resource)].id == resourceId)
                return c;
        }
        return -1;
    }

    // Centre of the time slot holding the time in a resource's column.
    QPoint slotPoint(int resourceId, const QDateTime& time) const {
        // Asks slotRect for the slot containing the time's wall milliseconds in that column. The
        // column must exist, because -1 is passed on unchecked.
        const int c = columnOf(resourceId, time.date());
        return control->viewLayout().slotRect(c, wallMsecs(time)).center();
    }

    // Where a user grabs an event's end to resize it: just inside its box's bottom or top.
    QPoint gripOf(const QUuid& id, bool finishEdge) const {
        // One pixel inside the top or bottom border. resizeByEdge confirms that hitTest reports
        // Edge::Start or Edge::Finish there, so a drag from this point resizes instead of moving.
        const QRect box = boxOf(id);
        return finishEdge ? QPoint(box.center().x(), box.bottom() - 1)
                          : QPoint(box.center().x(), box.top() + 1);
    }

    // Position i in shownEvents() is the layout's event index, and firstBoxOf(i) picks the first
    // of that event's boxes. A recurrenceIndex of -1 matches any occurrence. When the event is not
    // shown, the result is a null QRect, which callers reject with isValid().
    QRect boxOf(const QUuid& id, int recurrenceIndex = -1) const {
        const auto shown = control->shownEvents();
        for (int i = 0; i < shown.size(); ++i) {
            if (shown[i].event->id() == id &&
                (recurrenceIndex < 0 || shown[i].recurrenceIndex == recurrenceIndex))
                return control->viewLayout()
                    .boxes()[size_t(control->viewLayout().firstBoxOf(i))]
                    .rect;
        }
        return {};
    }

    // Where the user sees an event: the pixels of its label colour in a grab of the view.
    QRect paintedRect(const QColor& label) const {
        // The grab is converted to RGB32 so each scan line can be read as QRgb values. Only pixels
        // exactly equal to the colour are united into the rectangle, which stays empty when the
        // colour is not painted. Tests therefore use label colours that occur nowhere else.
        const QImage image =
            control->viewArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QRect found;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] == label.rgb())
                    found |= QRect(x, y, 1, 1);
            }
        }
        return found;
    }

    // How many pixels of the colour the shown view has inside the rectangle.
    int paintedPixels(const QColor& color, const QRect& rect) const {
        const QImage image =
            control->viewArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Clipping to the image keeps the scan-line reads inside the grab even when the rectangle
        // reaches past the widget.
        const QRect inside = rect & image.rect();
        int n = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = inside.left(); x <= inside.right(); ++x)
                n += line[x] == color.rgb() ? 1 : 0;
        }
        return n;
    }

    // The press, a first move 12 pixels down, the move to the target and the release all go to the
    // view area. The modifiers travel with the release; ctrlDragCopies passes Ctrl there to make a
    // copy instead of a move.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers release = {}) {
        QWidget* area = control->viewArea();
        QTest::mousePress(area, Qt::LeftButton, {}, from);
        QTest::mouseMove(area, from + QPoint(0, 12));
        QTest::mouseMove(area, to);
        QTest::mouseRelease(area, Qt::LeftButton, release, to);
    }

    // A daily series of five on resource 1 at 08:00-09:00 from Monday 3 March 2025.
    QUuid addSeries() {
        // EventType 1 together with RecurrenceInfo stores a series pattern. Later tests find rows
        // of type 3 and 4 carrying a RecurrenceIndex, written for a deleted or a changed
        // occurrence.
        QVariantMap row =
            eventRow(QStringLiteral("Stand-up"), at(2025, 3, 3, 8), at(2025, 3, 3, 9), 1);
        row.insert(QStringLiteral("EventType"), 1);
        row.insert(QStringLiteral("RecurrenceInfo"), schedulertest::dailyRule(at(2025, 3, 3, 8)));
        const QUuid id = db->insertEvent(row);
        // The events dataset is already open from setUpStorage(), so it is closed and reopened to
        // fetch the new row.
        db->events->close();
        db->events->open();
        return id;
    }

    // Resources 1 to `count`, all grey, in a fresh database.
    void createResources(int count) {
        // Replaces any earlier database. Resource r gets ID r, so IDs run 1 to count in insertion
        // order.
        db = std::make_unique<schedulertest::StorageDatabase>(db::Provider::SQLite);
        for (int r = 1; r <= count; ++r)
            db->insertResource(r, QStringLiteral("Resource %1").arg(r), 0xC0C0C0);
    }
    // The storage over the database and the control over the storage, not shown yet.
    void openControl() {
        // The same wiring as setUpStorage() but without a first day of week, a size, a date or
        // show(). Callers set those themselves, for example after inserting their own events.
        db->events->open();
        db->resources->open();
        storage = std::make_unique<SchedulerStorage>();
        storage->setEventsDataSet(db->events.get());
        storage->setResourcesDataSet(db->resources.get());
        control = std::make_unique<SchedulerControl>();
        control->setCurrentDateTime(at(2025, 3, 5, 9, 30));
        control->setStorage(storage.get());
    }

private Q_SLOTS:
    // A fixed time zone and locale make wall times, week starts and menu texts the same on every
    // machine.
    void initTestCase() { schedulertest::useFixedZoneAndLocale(); }

    // Runs before every test function, so each one is checked for warnings on its own.
    void init() { schedulertest::failOnUnexpectedWarnings(); }

    // The editor class is a global that doubleClickOpensRegisteredEditor sets. It is cleared here
    // so later tests get the default editor. The members are then released in order: the control,
    // then the storage that the control reads, then the database.
    void cleanup() {
        scheduler::cxEventEditorClass = nullptr;
        control.reset();
        storage.reset();
        db.reset();
    }

    // With single set to true, the days are taken as given, and a reversed range is put in order.
    // With false, the range grows to whole weeks from the first day of the week: a single week
    // gives the Week view and more weeks give Month. For example, Wednesday 16 January 2008 with
    // Monday first gives 14 to 20 January; through 31 January it ends on Sunday 3 February.
    void selectDays_data() {
        QTest::addColumn<Qt::DayOfWeek>("weekStart");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("single");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<SchedulerViewType>("view");
        const QDate wed(2008, 1, 16);
        QTest::newRow("one day") << Qt::Monday << wed << wed << true << wed << wed
                                 << SchedulerViewType::Day;
        QTest::newRow("days reversed") << Qt::Monday << wed.addDays(2) << wed << true << wed
                                       << wed.addDays(2) << SchedulerViewType::Day;
        QTest::newRow("week from Monday") << Qt::Monday << wed << wed << false << QDate(2008, 1, 14)
                                          << QDate(2008, 1, 20) << SchedulerViewType::Week;
        QTest::newRow("week from Sunday") << Qt::Sunday << wed << wed << false << QDate(2008, 1, 13)
                                          << QDate(2008, 1, 19) << SchedulerViewType::Week;
        QTest::newRow("weeks from Monday")
            << Qt::Monday << wed << QDate(2008, 1, 31) << false << QDate(2008, 1, 14)
            << QDate(2008, 2, 3) << SchedulerViewType::Month;
        QTest::newRow("weeks from Sunday")
            << Qt::Sunday << wed << QDate(2008, 1, 31) << false << QDate(2008, 1, 13)
            << QDate(2008, 2, 2) << SchedulerViewType::Month;
        QTest::newRow("across the year")
            << Qt::Monday << QDate(2025, 12, 31) << QDate(2025, 12, 31) << false
            << QDate(2025, 12, 29) << QDate(2026, 1, 4) << SchedulerViewType::Week;
    }
    // The size check proves the selection is the whole contiguous run from first to last. Exactly
    // one selectedDaysChanged signal carries the two ends.
    void selectDays() {
        QFETCH(Qt::DayOfWeek, weekStart);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, single);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(SchedulerViewType, view);
        SchedulerControl c;
        c.setFirstDayOfWeek(weekStart);
        QSignalSpy days(&c, &SchedulerControl::selectedDaysChanged);
        c.selectDays(from, to, single);
        QCOMPARE(c.selectedDays().front(), first);
        QCOMPARE(c.selectedDays().back(), last);
        QCOMPARE(c.selectedDays().size(), first.daysTo(last) + 1);
        QCOMPARE(c.viewType(), view);
        QCOMPARE(days.size(), 1);
        QCOMPARE(days.front().at(0).toDate(), first);
        QCOMPARE(days.front().at(1).toDate(), last);
        // The navigator shows the same selection.
        QCOMPARE(c.dateNavigator()->selectionStart(), first);
        QCOMPARE(c.dateNavigator()->selectionEnd(), last);
    }

    // 13 February 2008 is a Wednesday, so its Monday-to-Friday work week is 11 to 15 February.
    void viewCommands() {
        SchedulerControl c;
        c.setFirstDayOfWeek(Qt::Monday);
        c.selectDays(QDate(2008, 2, 13), QDate(2008, 2, 13), true);

        c.selectWorkDays(QDate(2008, 2, 13));
        QCOMPARE(c.viewType(), SchedulerViewType::WorkWeek);
        QCOMPARE(c.selectedDays(),
                 (QList<QDate>{QDate(2008, 2, 11), QDate(2008, 2, 12), QDate(2008, 2, 13),
                               QDate(2008, 2, 14), QDate(2008, 2, 15)}));

        // With Sunday to Thursday as work days, the week still runs from Monday the 11th. The five
        // days are 11, 12, 13, 14 and 17 February, so the selection is not contiguous, and its
        // last day is that Sunday.
        c.setWorkDays({Qt::Sunday, Qt::Monday, Qt::Tuesday, Qt::Wednesday, Qt::Thursday});
        c.selectWorkDays(QDate(2008, 2, 13));
        QCOMPARE(c.selectedDays().size(), 5);  // the week's Sunday is its last day
        QCOMPARE(c.selectedDays().front(), QDate(2008, 2, 11));
        QCOMPARE(c.selectedDays().back(), QDate(2008, 2, 17));
        c.setWorkDays({});

        // Month view around the middle selected day: the weeks of February 2008.
        c.goToDate(QDate(2008, 2, 14), SchedulerViewType::Month);
        QCOMPARE(c.viewType(), SchedulerViewType::Month);
        QCOMPARE(c.selectedDays().front(), QDate(2008, 1, 28));
        QCOMPARE(c.selectedDays().back(), QDate(2008, 3, 2));
        const QDate middle = c.selectedDays()[c.selectedDays().size() / 2];
        QCOMPARE(middle, QDate(2008, 2, 14));
        // A month step is 30 days.
        c.goToDate(middle.addDays(-30), SchedulerViewType::Month);
        QCOMPARE(c.selectedDays().front(), QDate(2007, 12, 31));
        QCOMPARE(c.selectedDays().back(), QDate(2008, 2, 3));

        // The other views show the day the month was chosen by, not the grid's first day.
        QCOMPARE(c.date(), middle.addDays(-30));
        // The week and day views start from date(), 15 January, rather than the grid's first day.
        // That gives the week of 14 January and then the single day 15 January.
        c.activateWeekView();
        QCOMPARE(c.viewType(), SchedulerViewType::Week);
        QCOMPARE(c.selectedDays().front(), QDate(2008, 1, 14));
        QCOMPARE(c.selectedDays().size(), 7);

        c.activateDayView();
        QCOMPARE(c.viewType(), SchedulerViewType::Day);
        QCOMPARE(c.selectedDays(), QList<QDate>{QDate(2008, 1, 15)});

        // 5 March 2008 is a Wednesday, so its week starts on the 3rd. Switching to Month then
        // covers March: the 1st is a Saturday, so the grid runs from Monday 25 February to Sunday
        // 6 April.
        c.goToDate(QDate(2008, 3, 5), SchedulerViewType::Week);
        QCOMPARE(c.selectedDays().front(), QDate(2008, 3, 3));
        QCOMPARE(c.viewType(), SchedulerViewType::Week);

        c.setViewType(SchedulerViewType::Month);
        QCOMPARE(c.selectedDays().front(), QDate(2008, 2, 25));  // the weeks of March
        QCOMPARE(c.selectedDays().back(), QDate(2008, 4, 6));
    }

    // A three-day range in the navigator gives three single days in the Day view. A full
    // Monday-to-Sunday range gives the Week view. Each selection emits selectedDaysChanged once.
    void navigatorSelectsDays() {
        SchedulerControl c;
        c.setFirstDayOfWeek(Qt::Monday);
        QSignalSpy days(&c, &SchedulerControl::selectedDaysChanged);
        c.dateNavigator()->setSelection(QDate(2025, 3, 4), QDate(2025, 3, 6));
        QCOMPARE(c.viewType(), SchedulerViewType::Day);
        QCOMPARE(c.selectedDays().size(), 3);
        c.dateNavigator()->setSelection(QDate(2025, 3, 10), QDate(2025, 3, 16));
        QCOMPARE(c.viewType(), SchedulerViewType::Week);
        QCOMPARE(c.selectedDays().front(), QDate(2025, 3, 10));
        QCOMPARE(days.size(), 2);
        // A work week is not turned into single days by the navigator following it.
        c.selectWorkDays(QDate(2025, 3, 12));
        QCOMPARE(c.viewType(), SchedulerViewType::WorkWeek);
        QCOMPARE(c.dateNavigator()->selectionEnd(), QDate(2025, 3, 14));
    }

    // Between BeginUpdate and EndUpdate, four changes emit neither viewChanged nor
    // selectedDaysChanged. The closing EndUpdate emits each signal once. The week view chosen last
    // widens the single selected day to seven days.
    void batchRepaintsOnce() {
        SchedulerControl c;
        c.setFirstDayOfWeek(Qt::Monday);
        QSignalSpy view(&c, &SchedulerControl::viewChanged);
        QSignalSpy days(&c, &SchedulerControl::selectedDaysChanged);
        c.BeginUpdate();
        c.selectDays(QDate(2025, 3, 3), QDate(2025, 3, 3), true);
        c.setGroupBy(SchedulerGroupBy::Date);
        c.activateWeekView();
        c.setDateNavigatorVisible(false);
        QCOMPARE(view.size(), 0);
        QCOMPARE(days.size(), 0);
        c.EndUpdate();
        QCOMPARE(view.size(), 1);
        QCOMPARE(days.size(), 1);
        QCOMPARE(c.selectedDays().size(), 7);
        c.EndUpdate();  // unbalanced: ignored
        QCOMPARE(view.size(), 1);
    }

    // By default both side panels are visible, with the view to their left. QTRY_VERIFY keeps
    // processing events until the position change shows in the widget geometry.
    void sidePanels() {
        SchedulerControl c;
        c.resize(900, 600);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        QVERIFY(c.dateNavigator()->isVisible());
        QVERIFY(c.controlBox()->isVisible());
        QVERIFY(c.viewArea()->mapTo(&c, QPoint(0, 0)).x() <
                c.dateNavigator()->mapTo(&c, QPoint(0, 0)).x());
        c.setViewPosition(scheduler::SchedulerViewPosition::Right);
        QTRY_VERIFY(c.viewArea()->mapTo(&c, QPoint(0, 0)).x() >
                    c.dateNavigator()->mapTo(&c, QPoint(0, 0)).x());
        c.setDateNavigatorVisible(false);
        QVERIFY(!c.dateNavigator()->isVisible());
        QVERIFY(c.controlBox()->isVisible());
        c.setControlBoxVisible(false);
        QVERIFY(!c.controlBox()->isVisible());
    }

    // Two days with three resources give six columns. Grouping by resource keeps each resource's
    // days together, in resource order 2, 1, 3. Grouping by date keeps each day's resources
    // together.
    void grouping_data() {
        QTest::addColumn<SchedulerGroupBy>("groupBy");
        QTest::addColumn<QList<int>>("resources");  // resource ID of each column, in order
        QTest::addColumn<QList<int>>("dayOffsets");
        QTest::newRow("by resource") << SchedulerGroupBy::Resource << QList<int>{2, 2, 1, 1, 3, 3}
                                     << QList<int>{0, 1, 0, 1, 0, 1};
        QTest::newRow("by date") << SchedulerGroupBy::Date << QList<int>{2, 1, 3, 2, 1, 3}
                                 << QList<int>{0, 0, 0, 1, 1, 1};
    }
    // Six columns are expected, so every visible resource gets one column per selected day.
    void grouping() {
        QFETCH(SchedulerGroupBy, groupBy);
        QFETCH(QList<int>, resources);
        QFETCH(QList<int>, dayOffsets);
        setUpStorage();
        control->selectDays(QDate(2025, 3, 3), QDate(2025, 3, 4), true);
        control->setGroupBy(groupBy);
        const auto& layout = control->viewLayout();
        QCOMPARE(int(layout.columns().size()), 6);
        for (int c = 0; c < 6; ++c) {
            const auto& col = layout.columns()[size_t(c)];
            QCOMPARE(layout.input().resources[size_t(col.resource)].id, resources[c]);
            QCOMPARE(col.date, QDate(2025, 3, 3).addDays(dayOffsets[c]));
        }
        // A hidden resource has no columns.
        storage->resource(0).visible = false;
        // Hiding the storage's first resource and reloading removes its two columns, leaving 4.
        // The layout reference is fetched again from the control.
        storage->reloadResources();
        QCOMPARE(int(control->viewLayout().columns().size()), 4);
    }

    // Builds a SchedulerViewLayout directly for one day, 600 by 2000 pixels, with no control or
    // storage. Events 0 (09:00 to 11:00) and 1 (10:00 to 12:00) overlap, event 2 (13:00 to 14:00)
    // stands alone, and event 3 spans two whole days.
    void overlappingEventsSideBySide() {
        scheduler::SchedulerViewLayout layout;
        scheduler::SchedulerViewLayout::Input in;
        in.days = {QDate(2025, 3, 3)};
        in.size = QSize(600, 2000);
        const qint64 day = scheduler::SchedulerViewLayout::dayStart(QDate(2025, 3, 3));
        const qint64 h = 3600000;
        in.events = {{day + 9 * h, day + 11 * h, 0, false, false},
                     {day + 10 * h, day + 12 * h, 0, false, false},
                     {day + 13 * h, day + 14 * h, 0, false, false},
                     {day, day + 2 * scheduler::kMsecsPerDay, 0, false, false}};
        layout.build(in);
        // Each event's first box. Every event here fits in one column of one day.
        const auto box = [&](int e) { return layout.boxes()[size_t(layout.firstBoxOf(e))]; };
        // The overlapping pair is placed side by side. Each box is narrower than half of event 2's
        // full-width box, with 2 pixels of tolerance for rounding, and the left box shares event
        // 2's left edge.
        QVERIFY(!box(0).rect.intersects(box(1).rect));
        QCOMPARE(box(0).rect.top() < box(1).rect.top(), true);
        QVERIFY(box(0).rect.width() < box(2).rect.width() / 2 + 2);
        QCOMPARE(box(2).rect.left(), box(0).rect.left());
        // A two-day event lies in the all-day strip and continues past the shown day.
        QCOMPARE(box(3).area, scheduler::SchedulerArea::AllDay);
        QVERIFY(box(3).continuesAfter);
        QVERIFY(layout.allDayArea().contains(box(3).rect));

        // Hit-testing: the slot at a time, an event, its resize edges.
        const SchedulerHit slot =
            layout.hitTest(QPoint(layout.columns()[0].left + 5, layout.yOfTime(15 * h) + 3));
        QCOMPARE(slot.kind, SchedulerHit::Kind::TimeSlot);
        QCOMPARE(slot.wall, day + 15 * h);
        const SchedulerHit onEvent = layout.hitTest(box(2).rect.center());
        QCOMPARE(onEvent.kind, SchedulerHit::Kind::Event);
        QCOMPARE(onEvent.event, 2);
        // One pixel inside the top or bottom of a box is reported as that box's start or finish
        // edge. The same y at x = 5 is outside every column, in the ruler.
        QCOMPARE(layout.hitTest(box(2).rect.topLeft() + QPoint(5, 1)).edge,
                 SchedulerHit::Edge::Start);
        QCOMPARE(layout.hitTest(box(2).rect.bottomLeft() + QPoint(5, -1)).edge,
                 SchedulerHit::Edge::Finish);
        QCOMPARE(layout.hitTest(QPoint(5, layout.yOfTime(15 * h))).kind, SchedulerHit::Kind::Ruler);
    }

    // The drag keeps the offset between the grab point and the event's start. Grabbing in the
    // 10:00 slot (the first) and dropping on the Car's 14:00 slot therefore starts the event at
    // 14:00. It keeps its 90 minutes, finishing at 15:30, and takes the Car's resource ID 3.
    void dragMovesAcrossResources() {
        setUpStorage();
        const QRect box = boxOf(planning);
        QVERIFY(box.isValid());
        // Grab the event in its first slot and drop that slot on 14:00 of the Car.
        const QPoint grab(box.center().x(), slotPoint(2, at(2025, 3, 3, 10)).y());
        drag(grab, slotPoint(3, at(2025, 3, 3, 14)));
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Start")), at(2025, 3, 3, 14));
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Finish")), at(2025, 3, 3, 15, 30));
        QCOMPARE(db->stored(planning, QStringLiteral("ResourceID")).toInt(), 3);
    }

    // The grab is in the 11:00 slot, one hour after the 10:00 start. Dropping it on 09:00
    // Wednesday therefore starts the event at 08:00 Wednesday, finishing at 09:30. The drop
    // column's resource is still 2, so ResourceID stays 2.
    void dragAcrossDays() {
        setUpStorage();
        control->selectDays(QDate(2025, 3, 3), QDate(2025, 3, 5), true);
        control->setGroupBy(SchedulerGroupBy::Date);
        const QRect box = boxOf(planning);
        const QPoint grab(box.center().x(), slotPoint(2, at(2025, 3, 3, 11)).y());
        drag(grab, slotPoint(2, at(2025, 3, 5, 9)));
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Start")), at(2025, 3, 5, 8));
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Finish")), at(2025, 3, 5, 9, 30));
        QCOMPARE(db->stored(planning, QStringLiteral("ResourceID")).toInt(), 2);
    }

    // OwnerID is an ordinary custom field, so its value is copied. The two ExternalIdentity fields
    // tie a row to an outside calendar item, so they are left null on the copy and kept on the
    // source.
    void ctrlDragCopies() {
        setUpStorage();
        // The copy is a new event: it takes the values, not the calendar item the source is
        // synchronised with.
        storage->addCustomField(QStringLiteral("OwnerID"));
        storage->addCustomField(QStringLiteral("OutlookId"),
                                scheduler::CustomFieldKind::ExternalIdentity);
        storage->addCustomField(QStringLiteral("IsSynced"),
                                scheduler::CustomFieldKind::ExternalIdentity);
        SchedulerEvent* source = storage->findEvent(planning);
        QVERIFY(source != nullptr);
        source->BeginEditing();
        source->setCustomValue(QStringLiteral("OwnerID"), 7);
        source->setCustomValue(QStringLiteral("OutlookId"), QStringLiteral("entry-0001"));
        source->setCustomValue(QStringLiteral("IsSynced"), 1);
        source->EndEditing();
        const QRect box = boxOf(planning);
        const QPoint grab(box.center().x(), slotPoint(2, at(2025, 3, 3, 10)).y());
        // With Ctrl held at the release, the drop copies the event. The table grows to two rows,
        // and the source keeps its 10:00 start.
        drag(grab, slotPoint(1, at(2025, 3, 3, 16)), Qt::ControlModifier);
        QCOMPARE(db->rowCount(), 2);
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Start")), at(2025, 3, 3, 10));
        const auto copy =
            std::find_if(control->shownEvents().cbegin(), control->shownEvents().cend(),
                         [this](const auto& o) { return o.event->id() != planning; });
        QVERIFY(copy != control->shownEvents().cend());
        QCOMPARE(db->storedDateTime(copy->event->id(), QStringLiteral("Start")),
                 at(2025, 3, 3, 16));
        QCOMPARE(db->stored(copy->event->id(), QStringLiteral("ResourceID")).toInt(), 1);
        QCOMPARE(db->stored(copy->event->id(), QStringLiteral("Caption")).toString(),
                 QStringLiteral("Planning"));
        QCOMPARE(db->stored(copy->event->id(), QStringLiteral("OwnerID")).toInt(), 7);
        QVERIFY(db->stored(copy->event->id(), QStringLiteral("OutlookId")).isNull());
        QVERIFY(db->stored(copy->event->id(), QStringLiteral("IsSynced")).isNull());
        QCOMPARE(db->stored(planning, QStringLiteral("OutlookId")).toString(),
                 QStringLiteral("entry-0001"));
    }

    // Slots are 30 minutes here, and dropping the finish edge sets the finish to the end of the
    // pointer's slot: the 12:30 slot gives 13:00. A start dragged below the finish is held one
    // slot before it: the start goes to 11:00 and the finish stays at 11:30.
    void resizeByEdge_data() {
        QTest::addColumn<bool>("finishEdge");
        QTest::addColumn<QDateTime>("target");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("finish");
        QTest::newRow("finish later")
            << true << at(2025, 3, 3, 12, 30) << at(2025, 3, 3, 10) << at(2025, 3, 3, 13);
        QTest::newRow("start earlier")
            << false << at(2025, 3, 3, 8) << at(2025, 3, 3, 8) << at(2025, 3, 3, 11, 30);
        QTest::newRow("start past finish")
            << false << at(2025, 3, 3, 13) << at(2025, 3, 3, 11) << at(2025, 3, 3, 11, 30);
    }
    // The grip's hit-test is checked first, so a wrong grip fails here rather than silently moving
    // the event. Only the y changes on the drag, so the pointer stays in the event's own column.
    void resizeByEdge() {
        QFETCH(bool, finishEdge);
        QFETCH(QDateTime, target);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, finish);
        setUpStorage();
        const QPoint grip = gripOf(planning, finishEdge);
        QCOMPARE(control->viewLayout().hitTest(grip).edge,
                 finishEdge ? SchedulerHit::Edge::Finish : SchedulerHit::Edge::Start);
        drag(grip, QPoint(grip.x(), slotPoint(2, target).y()));
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Start")), start);
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Finish")), finish);
    }

    // While an end is dragged the dashed outline shows the new times in the event's own column,
    // also when the pointer has wandered over another resource's column; the drop keeps the
    // event's resource.
    void resizeOutlineInOwnColumn_data() {
        // Columns run resource 2, 1, 3. Resource 1 is therefore the column next to the event's,
        // and resource 3 the farthest one. The stored times again snap to slot ends: a finish
        // dropped in the 13:00 slot becomes 13:30.
        QTest::addColumn<bool>("finishEdge");
        QTest::addColumn<int>("overResource");
        QTest::addColumn<QDateTime>("target");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("finish");
        QTest::newRow("finish, over the next resource")
            << true << 1 << at(2025, 3, 3, 13) << at(2025, 3, 3, 10) << at(2025, 3, 3, 13, 30);
        QTest::newRow("start, over the last resource")
            << false << 3 << at(2025, 3, 3, 8) << at(2025, 3, 3, 8) << at(2025, 3, 3, 11, 30);
    }
    void resizeOutlineInOwnColumn() {
        QFETCH(bool, finishEdge);
        QFETCH(int, overResource);
        QFETCH(QDateTime, target);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, finish);
        // The mouse is pressed and moved, but released only after the painted view is checked. The
        // grab therefore shows the dashed outline of the gesture in progress.
        setUpStorage();
        const QRect box = boxOf(planning);
        const QPoint grip = gripOf(planning, finishEdge);
        QCOMPARE(control->viewLayout().hitTest(grip).edge,
                 finishEdge ? SchedulerHit::Edge::Finish : SchedulerHit::Edge::Start);
        const QPoint to = slotPoint(overResource, target);
        QWidget* area = control->viewArea();
        QTest::mousePress(area, Qt::LeftButton, {}, grip);
        QTest::mouseMove(area, grip + QPoint(0, 12));
        QTest::mouseMove(area, to);

        // What the user sees now: the outline's colour in the two columns.
        const auto& layout = control->viewLayout();
        // The outline is painted in the area's Highlight colour. Counting pixels of that colour
        // per column shows where it is drawn.
        const QColor outline = area->palette().color(QPalette::Highlight);
        const auto columnRect = [&](int c, int top, int bottom) {
            const auto& col = layout.columns()[size_t(c)];
            return QRect(QPoint(col.left, top), QPoint(col.left + col.width - 1, bottom));
        };
        const QRect time = layout.timeArea();
        const int own = columnOf(2, target.date());
        const int other = columnOf(overResource, target.date());
        // Both columns must exist and differ, or the pixel counts below would check nothing.
        QVERIFY(own >= 0 && other >= 0 && own != other);
        // The part the event grows by, outside its box as painted before the drag.
        const int grownTop = finishEdge ? box.bottom() + 2 : to.y();
        const int grownBottom = finishEdge ? to.y() : box.top() - 2;
        QCOMPARE(paintedPixels(outline, columnRect(other, time.top(), time.bottom())), 0);
        QVERIFY(paintedPixels(outline, columnRect(own, grownTop, grownBottom)) > 0);

        // The release writes only the new times. ResourceID stays 2 although the pointer is over
        // another resource's column.
        QTest::mouseRelease(area, Qt::LeftButton, {}, to);
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Start")), start);
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Finish")), finish);
        QCOMPARE(db->stored(planning, QStringLiteral("ResourceID")).toInt(), 2);
    }

    // No event may end after 31 December 9999, the last day the databases hold: a drop or a
    // resize that would take one past it is refused and leaves the event as it was; up to it
    // the gesture works as anywhere else.
    void lastDayRefusesTimesBeyond_data() {
        // On the 15-minute scale, the event runs 22:00 to 22:30. Moving it to 23:45 would end it
        // at 00:15 on the next day, so the move is refused. A finish dropped in the 23:30 slot
        // ends at 23:45, which is allowed. One dropped in the 23:45 slot would end at midnight, so
        // it is refused and 22:30 stays.
        QTest::addColumn<bool>("finishEdge");  // false: the event is moved
        QTest::addColumn<QDateTime>("target");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("finish");
        QTest::newRow("moved to 23:00")
            << false << at(9999, 12, 31, 23) << at(9999, 12, 31, 23) << at(9999, 12, 31, 23, 30);
        QTest::newRow("moved to 23:45") << false << at(9999, 12, 31, 23, 45) << at(9999, 12, 31, 22)
                                        << at(9999, 12, 31, 22, 30);
        QTest::newRow("finish to 23:30")
            << true << at(9999, 12, 31, 23, 30) << at(9999, 12, 31, 22) << at(9999, 12, 31, 23, 45);
        QTest::newRow("finish to 23:45")
            << true << at(9999, 12, 31, 23, 45) << at(9999, 12, 31, 22) << at(9999, 12, 31, 22, 30);
    }
    void lastDayRefusesTimesBeyond() {
        QFETCH(bool, finishEdge);
        QFETCH(QDateTime, target);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, finish);
        QStringList prompts;
        // Every prompt is recorded and answered Ok. The test ends by checking the list is empty,
        // which shows the refusal happens without any prompt.
        ui::PromptService::ScopedHandler handler([&](const ui::Prompt& p) {
            prompts << p.text;
            return ui::PromptButton::Ok;
        });
        setUpStorage();
        const QUuid late = db->insertEvent(
            eventRow(QStringLiteral("Late"), at(9999, 12, 31, 22), at(9999, 12, 31, 22, 30), 2));
        db->events->close();
        db->events->open();
        // Fifteen-minute slots make 23:30 and 23:45 separate drop targets.
        control->setTimeScale(15);
        control->goToDate(QDate(9999, 12, 31), SchedulerViewType::Day);
        const auto shown = control->findShownEvent(late);
        QVERIFY(shown);
        // makeEventVisible scrolls the late evening into the time area. The next check confirms
        // the whole box is visible there.
        QVERIFY(control->makeEventVisible(*shown));
        const QRect box = boxOf(late);
        QVERIFY(control->viewLayout().timeArea().contains(box));
        // A move grabs the centre of the 22:00 slot, which the hit-test reports as inside the box
        // with no edge. A resize grabs just above the bottom border.
        const QPoint from = finishEdge ? QPoint(box.center().x(), box.bottom() - 1)
                                       : slotPoint(2, at(9999, 12, 31, 22));
        QCOMPARE(control->viewLayout().hitTest(from).edge,
                 finishEdge ? SchedulerHit::Edge::Finish : SchedulerHit::Edge::None);
        const QPoint to = slotPoint(2, target);
        QVERIFY(control->viewLayout().timeArea().contains(to));
        drag(from, to);
        QCOMPARE(db->storedDateTime(late, QStringLiteral("Start")), start);
        QCOMPARE(db->storedDateTime(late, QStringLiteral("Finish")), finish);
        QVERIFY(prompts.isEmpty());
        // The shown event is compared too, so a refused gesture leaves the view matching the
        // database.
        const auto after = control->findShownEvent(late);
        QVERIFY(after);
        QCOMPARE(after->start(), start);
        QCOMPARE(after->finish(), finish);
    }

    // db->posts counts writes. An unchanged count proves that a drag from an event on a read-only
    // resource wrote nothing.
    void readOnlyResourceRefusesChanges() {
        setUpStorage();
        storage->resource(storage->resourceIndexOf(2)).readOnly = true;
        storage->reloadResources();
        const int posts = db->posts;
        const QRect box = boxOf(planning);
        drag(box.center(), slotPoint(3, at(2025, 3, 3, 14)));
        QCOMPARE(db->posts, posts);
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Start")), at(2025, 3, 3, 10));
        // Nor may an event be dropped into a read-only resource.
        storage->resource(storage->resourceIndexOf(2)).readOnly = false;
        storage->resource(storage->resourceIndexOf(3)).readOnly = true;
        storage->reloadResources();
        drag(boxOf(planning).center(), slotPoint(3, at(2025, 3, 3, 14)));
        QCOMPARE(db->posts, posts);
        // Delete and the menus refuse too.
        QVERIFY(control->makeEventVisible(*control->findShownEvent(planning)));
        storage->resource(storage->resourceIndexOf(2)).readOnly = true;
        storage->reloadResources();
        QVERIFY(control->makeEventVisible(*control->findShownEvent(planning)));
        QTest::keyClick(control->viewArea(), Qt::Key_Delete);
        QCOMPARE(db->rowCount(), 1);
        const auto menu = control->createEventPopupMenu();
        QVERIFY(!subMenu(*menu, QStringLiteral("Label"))->isEnabled());
        // The selected cell lies in the read-only resource's column. The first cell-menu action,
        // New Event, is disabled, and newEvent() returns false there.
        control->selectCells(columnOf(2, QDate(2025, 3, 3)), wallMsecs(at(2025, 3, 3, 15)),
                             wallMsecs(at(2025, 3, 3, 15, 30)));
        QVERIFY(!control->createCellPopupMenu()->actions().front()->isEnabled());
        QVERIFY(!control->newEvent(false, false));
    }

    void occurrenceOrSeries_data() {
        QTest::addColumn<QString>("answer");  // the caption of the button pressed
        // A refresh can run while the question waits (its event loop): the events must
        // outlive it.
        QTest::addColumn<bool>("reloadWhileAsking");
        // The handler presses the button whose caption equals the answer. Any prompt that does not
        // name the series is cancelled, so only the occurrence-or-series question can change
        // anything.
        const QString occurrence = QStringLiteral("This occurrence");
        const QString series = QStringLiteral("The whole series");
        QTest::newRow("this occurrence") << occurrence << false;
        QTest::newRow("the series") << series << false;
        QTest::newRow("cancel") << QStringLiteral("Cancel") << false;
        QTest::newRow("this occurrence, reloaded meanwhile") << occurrence << true;
        QTest::newRow("the series, reloaded meanwhile") << series << true;
    }
    void occurrenceOrSeries() {
        QFETCH(QString, answer);
        QFETCH(bool, reloadWhileAsking);
        setUpStorage();
        // The series gets the first five days from 3 March daily at 08:00. Selecting three days
        // shows occurrences 0 to 2, and index 2 falls on Wednesday.
        const QUuid series = addSeries();
        control->selectDays(QDate(2025, 3, 3), QDate(2025, 3, 5), true);
        int asked = 0;
        ui::PromptService::ScopedHandler handler([&](const ui::Prompt& p) {
            ++asked;
            // Reopening the events dataset inside the handler refreshes the storage while the
            // question is still open. The drop must then finish with the answer without using
            // events that the reload replaced.
            if (!p.text.contains(QStringLiteral("Stand-up")))
                return ui::PromptButton::Cancel;
            if (reloadWhileAsking) {
                db->events->close();
                db->events->open();
            }
            return p.buttonNamed(answer);
        });
        // The third occurrence (Wednesday) moves from 08:00 to 09:30 on Wednesday.
        const QRect box = boxOf(series, 2);
        QVERIFY(box.isValid());
        // The grab is in the occurrence's first slot, so the drop slot becomes the new start:
        // 08:00 moves to 09:30, an offset of 90 minutes.
        const QPoint grab(box.center().x(), slotPoint(1, at(2025, 3, 5, 8)).y());
        drag(grab, slotPoint(1, at(2025, 3, 5, 9, 30)));
        QCOMPARE(asked, 1);
        // Counts changed-occurrence rows (EventType 4) for index 2. "This occurrence" writes one
        // such row, starting at 09:30 Wednesday, and leaves the pattern's 3 March start alone.
        const QVariant changed =
            db->other->scalar(QStringLiteral("SELECT count(*) FROM \"SchedulerTable\" WHERE "
                                             "\"EventType\" = 4 AND \"RecurrenceIndex\" = 2"));
        if (answer == QStringLiteral("This occurrence")) {
            QCOMPARE(changed.toInt(), 1);
            QCOMPARE(db->storedDateTime(series, QStringLiteral("Start")), at(2025, 3, 3, 8));
            const QVariant start = db->other->scalar(
                QStringLiteral("SELECT \"Start\" FROM \"SchedulerTable\" WHERE \"EventType\" = 4"));
            QCOMPARE(
                db->dialect().fromDatabase(start, QMetaType(QMetaType::QDateTime)).toDateTime(),
                at(2025, 3, 5, 9, 30));
        } else if (answer == QStringLiteral("The whole series")) {
            QCOMPARE(changed.toInt(), 0);
            QCOMPARE(db->storedDateTime(series, QStringLiteral("Start")), at(2025, 3, 3, 9, 30));
            QCOMPARE(db->storedDateTime(series, QStringLiteral("Finish")), at(2025, 3, 3, 10, 30));
        } else {
            // Cancel writes nothing. The table still holds the planning row and the pattern, and
            // the pattern's start is unchanged.
            QCOMPARE(db->rowCount(), 2);
            QCOMPARE(db->storedDateTime(series, QStringLiteral("Start")), at(2025, 3, 3, 8));
        }
    }

    // Only 3 March is shown, so the series appears as occurrence 0, of type etOccurrence. Deleting
    // "This occurrence" writes a deleted-occurrence row (EventType 3) for index 0. The series then
    // has nothing to show that day, and the selection is emptied.
    void deleteOccurrenceWritesDeletedOccurrence() {
        setUpStorage();
        const QUuid series = addSeries();
        ui::PromptService::ScopedHandler handler(
            [](const ui::Prompt& p) { return p.buttonNamed(QStringLiteral("This occurrence")); });
        const auto shown = control->findShownEvent(series);
        QVERIFY(shown.has_value());
        QCOMPARE(shown->type, TcxEventType::etOccurrence);
        QVERIFY(control->makeEventVisible(*shown));
        QCOMPARE(control->selectedEvents().size(), 1);
        QTest::keyClick(control->viewArea(), Qt::Key_Delete);
        QCOMPARE(db->other
                     ->scalar(QStringLiteral("SELECT count(*) FROM \"SchedulerTable\" WHERE "
                                             "\"EventType\" = 3 AND \"RecurrenceIndex\" = 0"))
                     .toInt(),
                 1);
        QVERIFY(!control->findShownEvent(series).has_value());
        QVERIFY(control->selectedEvents().isEmpty());
    }

    void deleteKeyDeletesEvent() {
        setUpStorage();
        // A click on the box selects exactly that event. No prompt handler is installed because
        // deleting a single event here needs no answer.
        QTest::mouseClick(control->viewArea(), Qt::LeftButton, {}, boxOf(planning).center());
        QCOMPARE(control->selectedEvents().size(), 1);
        QCOMPARE(control->selectedEvents().front().event->id(), planning);
        QTest::keyClick(control->viewArea(), Qt::Key_Delete);
        QCOMPARE(db->rowCount(), 0);
        QVERIFY(control->shownEvents().isEmpty());
    }

    void typingCreatesEvent() {
        setUpStorage();
        QWidget* area = control->viewArea();
        // Clicking selects the 13:00 slot of resource 1. Shift+Down extends the selection by one
        // 30-minute slot, so the new event spans 13:00 to 14:00.
        QTest::mouseClick(area, Qt::LeftButton, {}, slotPoint(1, at(2025, 3, 3, 13)));
        QTest::keyClick(area, Qt::Key_Down, Qt::ShiftModifier);
        // The first key opens the editor, which takes the focus and the rest.
        QTest::keyClicks(area, QStringLiteral("L"));
        QVERIFY(control->isEditingInPlace());
        QTest::keyClicks(control->inPlaceEditor(), QStringLiteral("unch"));
        QVERIFY(control->isEditingInPlace());
        QCOMPARE(control->inPlaceEditor()->text(), QStringLiteral("Lunch"));
        QTest::keyClick(control->inPlaceEditor(), Qt::Key_Return);
        QVERIFY(!control->isEditingInPlace());
        QCOMPARE(db->rowCount(), 2);
        const auto created =
            std::find_if(control->shownEvents().cbegin(), control->shownEvents().cend(),
                         [this](const auto& o) { return o.event->id() != planning; });
        QVERIFY(created != control->shownEvents().cend());
        const QUuid id = created->event->id();
        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(), QStringLiteral("Lunch"));
        QCOMPARE(db->storedDateTime(id, QStringLiteral("Start")), at(2025, 3, 3, 13));
        QCOMPARE(db->storedDateTime(id, QStringLiteral("Finish")), at(2025, 3, 3, 14));
        QCOMPARE(db->stored(id, QStringLiteral("ResourceID")).toInt(), 1);

        // Escape leaves an edit without writing.
        QTest::mouseClick(area, Qt::LeftButton, {}, slotPoint(3, at(2025, 3, 3, 16)));
        QTest::keyClicks(area, QStringLiteral("X"));
        QTest::keyClick(control->inPlaceEditor(), Qt::Key_Escape);
        QCOMPARE(db->rowCount(), 2);
    }

    void inPlaceEditorRenames() {
        setUpStorage();
        // makeEventVisible selects the event, and F2 opens the editor on it, showing the current
        // caption. The typed text replaces that caption, as the stored "Review" shows.
        QVERIFY(control->makeEventVisible(*control->findShownEvent(planning)));
        control->viewArea()->setFocus();
        QTest::keyClick(control->viewArea(), Qt::Key_F2);
        QVERIFY(control->isEditingInPlace());
        QCOMPARE(control->inPlaceEditor()->text(), QStringLiteral("Planning"));
        QTest::keyClicks(control->inPlaceEditor(), QStringLiteral("Review"));
        QTest::keyClick(control->inPlaceEditor(), Qt::Key_Return);
        QCOMPARE(db->stored(planning, QStringLiteral("Caption")).toString(),
                 QStringLiteral("Review"));
    }

    void keyboardMovesBetweenSlotsAndEvents() {
        setUpStorage();
        QWidget* area = control->viewArea();
        // The click selects the 09:00 slot. Down moves the selection one 30-minute slot later.
        // Right moves it to the next column, keeping the time.
        QTest::mouseClick(area, Qt::LeftButton, {}, slotPoint(2, at(2025, 3, 3, 9)));
        const int column = control->cellSelectionColumn();
        QTest::keyClick(area, Qt::Key_Down);
        QCOMPARE(control->cellSelectionStart(), wallMsecs(at(2025, 3, 3, 9, 30)));
        QTest::keyClick(area, Qt::Key_Right);
        QCOMPARE(control->cellSelectionColumn(), column + 1);
    }

    // Thirty resources do not fit at a readable width: the columns keep it and the view
    // scrolls sideways by resource, the ruler staying where it is.
    void manyResourcesScrollSideways() {
        // Early is on resource 2, the second column, and Late on resource 27, far off to the
        // right. Each gets its own label colour, so the grab shows which one is painted.
        createResources(30);
        // Resource IDs follow the insertion: 1..30. A distinct label marks each event.
        const QColor early(0x20, 0x90, 0xE0), late(0xE0, 0x30, 0x90);
        const auto labelled = [](QVariantMap row, const QColor& c) {
            // Red goes in the low byte, green in the next and blue in the third. paintedRect then
            // looks for the same QColor.
            row.insert(QStringLiteral("LabelColor"), c.red() | (c.green() << 8) | (c.blue() << 16));
            return row;
        };
        const QUuid earlyId = db->insertEvent(labelled(
            eventRow(QStringLiteral("Early"), at(2025, 3, 3, 9), at(2025, 3, 3, 10), 2), early));
        const QUuid lateId = db->insertEvent(labelled(
            eventRow(QStringLiteral("Late"), at(2025, 3, 3, 9), at(2025, 3, 3, 10), 27), late));
        openControl();
        control->resize(1000, 700);
        control->goToDate(QDate(2025, 3, 3), SchedulerViewType::Day);
        control->show();
        QVERIFY(QTest::qWaitForWindowExposed(control.get()));

        const auto& layout = control->viewLayout();
        const int minimum = layout.input().metrics.minColumnWidth;
        QVERIFY(minimum > 0);
        // All 30 columns exist and none is narrower than the minimum width. The view cannot hold
        // them at that width, so the horizontal scroll bar appears.
        QCOMPARE(layout.columns().size(), size_t(30));
        for (const auto& c : layout.columns())
            QVERIFY(c.width >= minimum);
        auto* bar = control->findChild<QScrollBar*>(QStringLiteral("schedulerHorizontalScrollBar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(paintedRect(late).isEmpty());
        QVERIFY(!paintedRect(early).isEmpty());
        const QRect ruler = layout.rulerArea();

        // One step is one resource; the last step shows the last resource.
        QCOMPARE(layout.scrollStepX(), minimum);
        bar->setValue(bar->maximum());
        QVERIFY(layout.input().scrollX > 0);
        QCOMPARE(layout.rulerArea(), ruler);
        QVERIFY(paintedRect(early).isEmpty());
        const QRect painted = paintedRect(late);
        QVERIFY2(painted.width() > 4 && painted.height() > 4, "the later event is not painted");
        QVERIFY(painted.left() >= ruler.right());
        const SchedulerHit hit = layout.hitTest(painted.center());
        QCOMPARE(hit.kind, SchedulerHit::Kind::Event);
        QCOMPARE(layout.input().resources[size_t(layout.columns()[size_t(hit.column)].resource)].id,
                 27);
        QTest::mouseClick(control->viewArea(), Qt::LeftButton, {}, painted.center());
        QCOMPARE(control->selectedEvents().size(), 1);
        QCOMPARE(control->selectedEvents().front().event->id(), lateId);

        // Shift and the wheel scroll back by resources.
        const int value = bar->value();
        // A wheel delta of +120 with Shift held, 40 pixels into the columns, scrolls sideways. It
        // moves back by exactly one resource.
        const QPointF where(ruler.right() + 40, ruler.center().y());
        QWheelEvent wheel(where, control->viewArea()->mapToGlobal(where), {}, QPoint(0, 120),
                          Qt::NoButton, Qt::ShiftModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(control->viewArea(), &wheel);
        QCOMPARE(bar->value(), value - 1);

        // Showing an event scrolls to its resource.
        QVERIFY(control->makeEventVisible(*control->findShownEvent(earlyId)));
        // Resource 2 is the second column: it comes in at the left edge.
        QCOMPARE(bar->value(), 1);
        QCOMPARE(layout.columns()[1].left, ruler.right() + 1);
        QVERIFY(!paintedRect(early).isEmpty());

        // The arrow keys scroll a column coming into the selection into sight.
        const int lastVisible = layout.lastVisibleColumn();
        // Starting one column before the last fully visible one, two Right presses reach the first
        // column outside the view. The view must scroll until that column lies wholly between the
        // ruler and the right edge.
        control->selectCells(lastVisible - 1, wallMsecs(at(2025, 3, 3, 9)),
                             wallMsecs(at(2025, 3, 3, 9, 30)));
        control->viewArea()->setFocus();
        QTest::keyClick(control->viewArea(), Qt::Key_Right);
        QTest::keyClick(control->viewArea(), Qt::Key_Right);
        QCOMPARE(control->cellSelectionColumn(), lastVisible + 1);
        const auto& col = layout.columns()[size_t(lastVisible + 1)];
        QVERIFY(col.left + col.width <= control->viewArea()->width());
        QVERIFY(col.left >= ruler.right());
    }

    // A resource group wider than the view keeps its caption in the part that is shown.
    void resourceCaptionFollowsScroll() {
        // Three resources in the Week view give three groups of seven day columns. A width of
        // three minimum columns, with side panels hidden, is narrower than one group.
        createResources(3);
        openControl();
        control->setDateNavigatorVisible(false);
        control->setControlBoxVisible(false);
        control->goToDate(QDate(2025, 3, 3), SchedulerViewType::Week);
        const auto& layout = control->viewLayout();
        // Narrower than one group of seven days.
        control->resize(layout.input().metrics.minColumnWidth * 3, 500);
        control->show();
        QVERIFY(QTest::qWaitForWindowExposed(control.get()));
        auto* bar = control->findChild<QScrollBar*>(QStringLiteral("schedulerHorizontalScrollBar"));
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        // Counts dark pixels (grey below 100) in the first resource header, inset by a couple of
        // pixels. Only the part right of the ruler and inside the grab is counted, so a caption
        // drawn off-screen counts nothing. The search assumes some header has a resource.
        const auto captionPixels = [&] {
            const QImage image = control->viewArea()->grab().toImage();
            const auto header =
                std::find_if(layout.headers().begin(), layout.headers().end(),
                             [](const scheduler::SchedulerHeader& h) { return h.resource >= 0; });
            int dark = 0;
            const int left = std::max(header->rect.left(), layout.rulerArea().right() + 1);
            const int right = std::min(header->rect.right(), image.width() - 1);
            for (int y = header->rect.top() + 2; y < header->rect.bottom() - 4; ++y)
                for (int x = left + 2; x < right - 2; ++x)
                    if (qGray(image.pixel(x, y)) < 100)
                        ++dark;
            return dark;
        };
        // The first group's caption is centred on the group, most of which is off to the right.
        QVERIFY(captionPixels() > 0);
        // After one column of scroll, the group's start is off to the left. The caption must still
        // be drawn in the visible part of the header.
        bar->setValue(1);
        QVERIFY(layout.input().scrollX > 0);
        QVERIFY(captionPixels() > 0);
    }

    // Tab and Shift+Tab move the focus along the window's chain; arrows stay in the view.
    void tabLeavesTheView_data() {
        QTest::addColumn<bool>("sidePanel");
        QTest::newRow("without side panel") << false;
        QTest::newRow("with date navigator") << true;
    }

    void tabLeavesTheView() {
        QFETCH(bool, sidePanel);
        setUpStorage();
        control->hide();
        QWidget window;
        // The control is added to a window between two line edits. Tab order follows creation, so
        // the chain runs: first edit, control, second edit.
        auto* layout = new QVBoxLayout(&window);
        // Created in the order of the chain: the line edit, the control, the line edit.
        auto* before = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(control.get());
        // The window must not delete the control, which the fixture owns.
        const auto release = qScopeGuard([&] {
            layout->removeWidget(control.get());
            control->setParent(nullptr);
        });
        auto* after = new QLineEdit(&window);
        layout->addWidget(after);
        control->show();
        control->setDateNavigatorVisible(sidePanel);
        control->setControlBoxVisible(false);
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QWidget* area = control->viewArea();
        area->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), area);

        // Right and Down change the cell selection, one column over and one slot later, while the
        // focus stays in the view.
        QTest::mouseClick(area, Qt::LeftButton, {}, slotPoint(1, at(2025, 3, 3, 9)));
        const int column = control->cellSelectionColumn();
        QTest::keyClick(area, Qt::Key_Right);
        QTest::keyClick(area, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), area);
        QCOMPARE(control->cellSelectionColumn(), column + 1);
        QCOMPARE(control->cellSelectionStart(), wallMsecs(at(2025, 3, 3, 9, 30)));

        // Tab leaves the view. With the date navigator shown, the focus goes into it; otherwise it
        // goes to the next line edit. Shift+Tab from the view goes back to the first line edit.
        QTest::keyClick(area, Qt::Key_Tab);
        if (sidePanel) {
            QVERIFY(control->dateNavigator()->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == control->dateNavigator());
        } else {
            QCOMPARE(QApplication::focusWidget(), after);
        }
        area->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(area, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), before);
        // Leaving by Tab selected no event on the way.
        QVERIFY(control->selectedEvents().isEmpty());
    }

    void doubleClickOpensRegisteredEditor() {
        setUpStorage();
        int opened = 0;
        // The registered editor answers with a caption that depends on request.newEvent.
        // Double-clicking an event edits it, and double-clicking an empty slot creates a row. Each
        // double-click opens the editor exactly once.
        scheduler::cxEventEditorClass =
            schedulertest::typingEditor([&](const scheduler::EventEditorRequest& request) {
                ++opened;
                return request.newEvent ? QStringLiteral("New") : QStringLiteral("Edited");
            });
        QTest::mouseDClick(control->viewArea(), Qt::LeftButton, {}, boxOf(planning).center());
        QCOMPARE(opened, 1);
        QCOMPARE(db->stored(planning, QStringLiteral("Caption")).toString(),
                 QStringLiteral("Edited"));
        QTest::mouseDClick(control->viewArea(), Qt::LeftButton, {},
                           slotPoint(3, at(2025, 3, 3, 15)));
        QCOMPARE(opened, 2);
        QCOMPARE(db->rowCount(), 2);
    }

    void defaultEditorWithoutRegisteredOne() {
        setUpStorage();
        bool seen = false;
        // The zero-delay timer fires inside the modal loop that editEvent runs. It then finds the
        // default editor form as the active modal widget, renames the subject and presses Ok. If
        // no such form is found, seen stays false and the test fails.
        QTimer::singleShot(0, this, [&] {
            auto* editor =
                qobject_cast<scheduler::EventEditorForm*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            seen = true;
            auto* caption = editor->findChild<QLineEdit*>(QStringLiteral("teSubject"));
            caption->setText(QStringLiteral("Planning, moved"));
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("btnOk")),
                              Qt::LeftButton);
        });
        QVERIFY(control->editEvent(*control->findShownEvent(planning), true, false));
        QVERIFY(seen);
        QCOMPARE(db->stored(planning, QStringLiteral("Caption")).toString(),
                 QStringLiteral("Planning, moved"));
        // Only the caption changed, so the start time written back is the one the event had.
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Start")), at(2025, 3, 3, 10));
    }

    void cellMenu() {
        setUpStorage();
        // A half-hour selection in resource 1's column. Its menu offers the three New commands and
        // the navigation commands, listed here without their separators.
        control->selectCells(columnOf(1, QDate(2025, 3, 3)), wallMsecs(at(2025, 3, 3, 15)),
                             wallMsecs(at(2025, 3, 3, 15, 30)));
        const auto menu = control->createCellPopupMenu();
        QCOMPARE(
            actionTexts(*menu),
            (QStringList{QStringLiteral("&New Event"), QStringLiteral("New All Day &Event"),
                         QStringLiteral("New &Recurring Event"), QStringLiteral("T&oday"),
                         QStringLiteral("Go &to Date..."), QStringLiteral("Go to This &Day")}));
        // "Today" and "Go to This Day" navigate.
        control->activateWeekView();
        const auto again = control->createCellPopupMenu();
        // actions() still holds the separator, so index 4 is Today. It navigates to the current
        // date set in setUpStorage, 5 March 2025.
        again->actions()[4]->trigger();  // T&oday, after the separator
        QVERIFY(control->selectedDays().contains(QDate(2025, 3, 5)));
        // Column 0 in the week view grouped by resource is resource 2's Monday, 3 March. The
        // menu's last action, "Go to This Day", therefore opens the Day view of 3 March.
        control->selectCells(0, wallMsecs(at(2025, 3, 3, 15)), wallMsecs(at(2025, 3, 3, 15, 30)));
        control->createCellPopupMenu()->actions().back()->trigger();
        QCOMPARE(control->viewType(), SchedulerViewType::Day);
        QCOMPARE(control->selectedDays(), QList<QDate>{QDate(2025, 3, 3)});
    }

    void eventMenu() {
        setUpStorage();
        QVERIFY(control->makeEventVisible(*control->findShownEvent(planning)));
        int hooked = 0;
        // eventPopupMenuPopup is emitted once per createEventPopupMenu with the new menu and its
        // Label submenu. The handler can add items, here one after a separator, so the submenu
        // holds every event label plus one.
        connect(control.get(), &SchedulerControl::eventPopupMenuPopup, this,
                [&](QMenu*, QMenu* labels) {
                    ++hooked;
                    labels->addSeparator();
                    labels->addAction(QStringLiteral("&Edit Labels..."));
                });
        const auto menu = control->createEventPopupMenu();
        QCOMPARE(hooked, 1);
        QCOMPARE(actionTexts(*menu),
                 (QStringList{QStringLiteral("&Open"), QStringLiteral("Label"),
                              QStringLiteral("&Show Time As"), QStringLiteral("&Delete")}));
        QMenu* labels = subMenu(*menu, QStringLiteral("Label"));
        QVERIFY(labels);
        const QStringList labelTexts = actionTexts(*labels);
        QCOMPARE(labelTexts.size(), scheduler::eventLabels().count() + 1);
        QCOMPARE(labelTexts.back(), QStringLiteral("&Edit Labels..."));
        // A fresh menu each time: the program's item is not there twice.
        const auto second = control->createEventPopupMenu();
        QCOMPARE(actionTexts(*subMenu(*second, QStringLiteral("Label"))).size(), labelTexts.size());
        // Choosing a label writes its colour; choosing a state writes the state.
        const int color = scheduler::eventLabels().at(2).color;
        subMenu(*second, QStringLiteral("Label"))->actions()[2]->trigger();
        QCOMPARE(db->stored(planning, QStringLiteral("LabelColor")).toInt(), color);
        subMenu(*second, QStringLiteral("&Show Time As"))->actions()[1]->trigger();
        QCOMPARE(db->stored(planning, QStringLiteral("State")).toInt(), 1);
        second->actions().back()->trigger();  // &Delete
        QCOMPARE(db->rowCount(), 0);
    }

    void selectionQueries() {
        setUpStorage();
        QCOMPARE(control->shownEvents().size(), 1);
        QVERIFY(!control->findShownEvent(QUuid::createUuid()).has_value());
        const auto shown = control->findShownEvent(planning);
        QVERIFY(shown.has_value());
        // makeEventVisible selects the event and emits eventSelectionChanged once. It also scrolls
        // the box's top-left into the time area.
        QSignalSpy selection(control.get(), &SchedulerControl::eventSelectionChanged);
        QVERIFY(control->makeEventVisible(*shown));
        QCOMPARE(selection.size(), 1);
        QCOMPARE(control->selectedEvents().size(), 1);
        QVERIFY(control->hasSelectedEvents());
        // The event is scrolled into the time area.
        const QRect box = boxOf(planning);
        QVERIFY(control->viewLayout().timeArea().contains(box.topLeft()));
        // Not shown after going elsewhere: nothing to find, the selection is gone.
        control->goToDate(QDate(2025, 4, 1), SchedulerViewType::Day);
        QVERIFY(!control->findShownEvent(planning).has_value());
        QVERIFY(control->selectedEvents().isEmpty());
        QVERIFY(!control->makeEventVisible(*shown));
    }

    void layoutSaveAndRestore() {
        QTemporaryDir dir;
        ui::IniFile file(dir.filePath(QStringLiteral("Layout.ini")));
        {
            // The source control is built inside BeginUpdate and EndUpdate and destroyed before
            // the restore. Everything restored must therefore come from the file.
            SchedulerControl c;
            c.BeginUpdate();
            c.goToDate(QDate(2025, 3, 3), SchedulerViewType::Month);
            c.setGroupBy(SchedulerGroupBy::Date);
            c.setViewPosition(scheduler::SchedulerViewPosition::Right);
            c.setDateNavigatorVisible(false);
            c.setTimeScale(15);
            c.setWorkTime(QTime(7, 30), QTime(18, 0));
            c.EndUpdate();
            scheduler::saveSchedulerLayout(c, file);
        }
        QVERIFY(file.sectionExists(QStringLiteral("Scheduler")));
        SchedulerControl restored;
        restored.goToDate(QDate(2025, 3, 3), SchedulerViewType::Day);
        QSignalSpy view(&restored, &SchedulerControl::viewChanged);
        // Restoring emits viewChanged once for the whole layout. The control box was never hidden,
        // so it is restored as visible.
        scheduler::restoreSchedulerLayout(restored, file);
        QCOMPARE(view.size(), 1);
        QCOMPARE(restored.viewType(), SchedulerViewType::Month);
        QCOMPARE(restored.groupBy(), SchedulerGroupBy::Date);
        QCOMPARE(restored.viewPosition(), scheduler::SchedulerViewPosition::Right);
        QVERIFY(!restored.isDateNavigatorVisible());
        QVERIFY(restored.isControlBoxVisible());
        QCOMPARE(restored.timeScale(), 15);
        QCOMPARE(restored.workStart(), QTime(7, 30));
        QCOMPARE(restored.workFinish(), QTime(18, 0));
        // Nothing about resources is written.
        const QStringList keys = file.readSection(QStringLiteral("Scheduler"));
        QVERIFY(!keys.join(u',').contains(QStringLiteral("Resource"), Qt::CaseInsensitive));
        // A missing section changes nothing.
        scheduler::restoreSchedulerLayout(restored,
                                          ui::IniFile(dir.filePath(QStringLiteral("none.ini"))));
        QCOMPARE(restored.viewType(), SchedulerViewType::Month);
    }

    void monthViewHitsDays() {
        setUpStorage();
        control->goToDate(QDate(2025, 3, 3), SchedulerViewType::Month);
        const auto& layout = control->viewLayout();
        // March 2025 starts on a Saturday and ends on a Monday. Its Monday-first weeks run from 24
        // February to 6 April: six rows.
        QCOMPARE(layout.rowCount(), 6);  // 24 Feb to 6 Apr 2025
        const QRect box = boxOf(planning);
        QVERIFY(box.isValid());
        const SchedulerHit hit = layout.hitTest(box.center());
        QCOMPARE(hit.kind, SchedulerHit::Kind::Event);
        QCOMPARE(layout.cellDate(hit.column, hit.row), QDate(2025, 3, 3));
        // Dragging in the month view moves by whole days, keeping the time.
        const int column = columnOf(2, QDate(2025, 2, 24)) + 3;  // Thursday column of Room 2
        const QPoint target = layout.cellRect(column, 2).center();
        QCOMPARE(layout.cellDate(column, 2), QDate(2025, 3, 13));
        // A month-view drop changes only the date. 10:00 to 11:30 on 3 March becomes the same
        // times on 13 March.
        drag(box.center(), target);
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Start")), at(2025, 3, 13, 10));
        QCOMPARE(db->storedDateTime(planning, QStringLiteral("Finish")), at(2025, 3, 13, 11, 30));
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot as a test,
// with the _data functions supplying rows.
QTEST_MAIN(TestSchedulerControl)
#include "tst_schedulercontrol.moc"
