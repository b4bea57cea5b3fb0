// Every gesture that starts on an event acts on the event under the pointer, and only on it: the
// events are found where they are painted (by their label colour in a grab of the shown view),
// in all four views and both groupings, with rows whose keys other programs wrote in other forms.
#include "editorfixture.h"
#include "fixedzone.h"
#include "storagefixture.h"
#include "widgettestsetup.h"

#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerstorage.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

using scheduler::SchedulerControl;
using scheduler::SchedulerGroupBy;
using scheduler::SchedulerStorage;
using scheduler::SchedulerViewType;
using schedulertest::at;

Q_DECLARE_METATYPE(SchedulerViewType)
Q_DECLARE_METATYPE(SchedulerGroupBy)

namespace {

// One event row as it is inserted. Its caption, colour and key let the tests find it on screen, in
// storage and in the stored table.
struct Booking {
    QString key;  // the stored GUID column, as another program may have written it
    QString caption;
    QDateTime start, finish;
    // Resource id, matching the ids 1 to 3 that setUp inserts.
    int resource;
    // Written as LabelColor through labelValue and searched for pixel by pixel in paintedRect. The
    // four colours therefore differ, so each booking's pixels can be told apart.
    QColor label;
};

// Three on Monday 3 March 2025 in three resources, one on the Tuesday.
const QList<Booking>& bookings() {
    // Built once and returned by reference. The iterators and the key copied by the tests stay
    // valid for the whole run.
    static const QList<Booking> list{
        {QStringLiteral("dd8b8dcdbce2b7fc14daf621073f717c"), QStringLiteral("Alphaworkshop"),
         at(2025, 3, 3, 9), at(2025, 3, 3, 10), 1, QColor(0xE0, 0x40, 0x40)},
        {QStringLiteral("{F4852980A8AF06E632DF8BA89EC6EA53}"), QStringLiteral("Bravobriefing"),
         at(2025, 3, 3, 10, 30), at(2025, 3, 3, 12), 2, QColor(0x40, 0xA0, 0x40)},
        {QStringLiteral("zebra-transport-1"), QStringLiteral("Zebratransport"), at(2025, 3, 3, 9),
         at(2025, 3, 3, 10), 3, QColor(0x40, 0x60, 0xE0)},
        {QStringLiteral("5c0e7c1e-3f0b-4d59-9a57-0b2f0c6f9d11"), QStringLiteral("Deltadelivery"),
         at(2025, 3, 4, 13), at(2025, 3, 4, 14), 1, QColor(0xC0, 0x40, 0xC0)},
    };
    return list;
}

// Written into each row when reminders are asked for, and used again in the expected reminder: 15
// minutes is 900 seconds in the addSecs calls.
constexpr int kReminderMinutes = 15;

// Packs red into the low byte, green into the next and blue into the third. For example, (0xE0,
// 0x40, 0x40) becomes 0xE0 | 0x4000 | 0x400000 = 0x4040E0.
int labelValue(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// One stored row as the other workstation reads it.
struct StoredRow {
    // Caption, start, finish and resource of one stored row, read back from the table.
    QString caption;
    // Kept as the strings the query returns. Any rewrite of the stored date text counts as a
    // change, even if the instant it names is the same.
    QString start, finish;
    int resource = 0;
    // The defaulted comparison covers all four fields. gestures uses it row by row, and
    // readOnlyResource uses it through the QMap comparison.
    bool operator==(const StoredRow&) const = default;
};

}  // namespace

// Each test rebuilds the database, storage and control through setUp. cleanup tears them down in
// reverse order, so no state carries from one data row to the next.
class TestEventGestures : public QObject {
    Q_OBJECT

    std::unique_ptr<schedulertest::StorageDatabase> db;
    // Holds raw pointers to db's datasets, so it must be destroyed before db.
    std::unique_ptr<SchedulerStorage> storage;
    // Holds a raw pointer to storage and is destroyed first in cleanup.
    std::unique_ptr<SchedulerControl> control;

    // With `reminders` every booking reminds kReminderMinutes before its start.
    void setUp(SchedulerViewType view, SchedulerGroupBy group, bool reminders = false) {
        // Each test builds its own SQLite database, so rows changed by one gesture cannot leak
        // into the next. setUp keeps a fixed order: rows are inserted, the datasets are opened,
        // storage is attached to them, and the control is attached to storage.
        db = std::make_unique<schedulertest::StorageDatabase>(db::Provider::SQLite);
        // The three resource ids are the ones the bookings refer to.
        db->insertResource(1, QStringLiteral("Meeting room"), 0xC0C0FF);
        db->insertResource(2, QStringLiteral("Projector"), 0xFFC0C0);
        db->insertResource(3, QStringLiteral("Company car"), 0xC0FFC0);
        for (const Booking& b : bookings()) {
            // Options and State are stored with the same values in every row. Only the reminder
            // branch below changes Options.
            QVariantMap row{{QStringLiteral("GUID"), b.key},
                            {QStringLiteral("Caption"), b.caption},
                            {QStringLiteral("EventType"), 0},
                            {QStringLiteral("Start"), b.start},
                            {QStringLiteral("Finish"), b.finish},
                            {QStringLiteral("ResourceID"), b.resource},
                            {QStringLiteral("Options"), 2},
                            {QStringLiteral("State"), 2},
                            {QStringLiteral("LabelColor"), labelValue(b.label)}};
            if (reminders) {
                // Adds bit 4 to Options. reminderFollowsStart reads that bit back as "reminder
                // on".
                row.insert(QStringLiteral("Options"), 2 | 4);
                row.insert(QStringLiteral("ReminderMinutesBeforeStart"), kReminderMinutes);
                // The reminder date is the start less 15 minutes. For example, Bravobriefing at
                // 10:30 reminds at 10:15.
                row.insert(QStringLiteral("ReminderDate"), b.start.addSecs(-60 * kReminderMinutes));
            }
            db->insertEvent(row);
        }
        // The datasets are opened before storage attaches to them and before any control reads
        // through storage.
        db->events->open();
        db->resources->open();
        storage = std::make_unique<SchedulerStorage>();
        storage->setEventsDataSet(db->events.get());
        storage->setResourcesDataSet(db->resources.get());
        control = std::make_unique<SchedulerControl>();
        control->setFirstDayOfWeek(Qt::Monday);
        // Monday 08:00 is earlier than every booking, and the first day of the week is set before
        // any navigation.
        control->setCurrentDateTime(at(2025, 3, 3, 8));
        control->setStorage(storage.get());
        control->resize(1200, 800);
        const QDate monday(2025, 3, 3);
        // The Day view is reached by selecting days starting on Monday; the other views go to
        // Monday's date in that view.
        if (view == SchedulerViewType::Day)
            control->selectDays(monday, monday.addDays(1), true);
        else
            control->goToDate(monday, view);
        // Grouping is applied after navigation, so both groupings are tested over the same dates.
        control->setGroupBy(group);
        control->show();
        // Waits until the window is exposed, so that grabs and hit tests see a laid-out, painted
        // view.
        QVERIFY(QTest::qWaitForWindowExposed(control.get()));
        // Every column in sight at its readable width: these gestures need no scrolling.
        if (const int hidden = control->viewLayout().maxScrollX(); hidden > 0) {
            // Widens the control by the hidden width plus 40 px. For example, 300 px of horizontal
            // scroll gives a window 340 px wider, and the wait holds until no scrolling is left.
            control->resize(control->width() + hidden + 40, control->height());
            QTRY_COMPARE(control->viewLayout().maxScrollX(), 0);
        }
    }

    // Where the user sees the event: the pixels of its label colour in a grab of the view.
    QRect paintedRect(const QString& caption) const {
        // Returns an empty rect for a caption that is not among the bookings.
        const auto it = std::find_if(bookings().cbegin(), bookings().cend(),
                                     [&](const Booking& b) { return b.caption == caption; });
        if (it == bookings().cend())
            return {};
        // The grab is converted to RGB32, so each scan line can be read as QRgb values with opaque
        // alpha, which compare directly to QColor::rgb().
        const QImage image =
            control->viewArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb wanted = it->label.rgb();
        // Every pixel of exactly the label colour, anywhere in the grab, widens the rect. If no
        // pixel matches, the rect stays empty, and the callers reject anything 4 px wide or high
        // or less.
        QRect found;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] == wanted)
                    found |= QRect(x, y, 1, 1);
            }
        }
        return found;
    }

    // Reads the table through db->other rather than through the datasets the control writes to.
    // The result maps the stored key text to its row, so keys keep the exact form in which they
    // were written.
    QMap<QString, StoredRow> storedRows() const {
        QMap<QString, StoredRow> rows;
        QSqlQuery q = db->other->execute(QStringLiteral(
            "SELECT \"GUID\", \"Caption\", \"Start\", \"Finish\", \"ResourceID\" FROM "
            "\"SchedulerTable\""));
        while (q.next()) {
            rows.insert(q.value(0).toString(), {q.value(1).toString(), q.value(2).toString(),
                                                q.value(3).toString(), q.value(4).toInt()});
        }
        return rows;
    }

    // Start, reminder date and options of every stored row, by stored key.
    struct ReminderRow {
        QString caption;
        QDateTime start, reminder;
        int options = 0;
    };
    QMap<QString, ReminderRow> reminderRows() const {
        QMap<QString, ReminderRow> rows;
        QSqlQuery q = db->other->execute(
            QStringLiteral("SELECT \"GUID\", \"Caption\", \"Start\", \"ReminderDate\", "
                           "\"Options\" FROM \"SchedulerTable\""));
        // The dialect converts the stored value into a QDateTime. The comparisons are then between
        // instants, not between the text forms of the dates.
        const auto dateTime = [this](const QVariant& v) {
            return db->dialect().fromDatabase(v, QMetaType(QMetaType::QDateTime)).toDateTime();
        };
        while (q.next()) {
            rows.insert(q.value(0).toString(), {q.value(1).toString(), dateTime(q.value(2)),
                                                dateTime(q.value(3)), q.value(4).toInt()});
        }
        return rows;
    }

    // Captions of the control's current selection, in the control's order. Both the menu handler
    // and the selection checks use it.
    QStringList selectedCaptions() const {
        QStringList captions;
        for (const auto& o : control->selectedEvents())
            captions << o.event->caption();
        return captions;
    }

    // Press, move in three steps and release, as a hand does.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers release = {}) {
        // Events go to the view area, where the events are painted, not to the control around it.
        QWidget* area = control->viewArea();
        QTest::mousePress(area, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 3; ++step)
            QTest::mouseMove(area, from + (to - from) * step / 3);
        // Modifiers are given only on release. Copy drags pass Control there.
        QTest::mouseRelease(area, Qt::LeftButton, release, to);
    }

private Q_SLOTS:
    // Fixes the time zone and locale for the whole run, so dates and the times painted on screen
    // do not depend on the machine.
    void initTestCase() { schedulertest::useFixedZoneAndLocale(); }

    void init() {
        // The negative lookahead matches every message except those that start with the offscreen
        // plugin notes. Any other warning therefore fails the test.
        QTest::failOnWarning(QRegularExpression(
            // The offscreen platform's notes on showing windows and menus are the only ones
            // allowed.
            QStringLiteral(
                "^(?!This plugin does not support (propagateSizeHints|raise|grabbing)).*")));
    }

    void cleanup() {
        // Clears the editor hook, because the lambdas installed by the tests capture locals of a
        // test that has already returned.
        scheduler::cxEventEditorClass = nullptr;
        // Reverse order of construction: the control points into storage, and storage points into
        // db's datasets.
        control.reset();
        storage.reset();
        db.reset();
    }

    // Keys in the forms other programs write each name their own event.
    void keysOfOtherForms() {
        // Each booking must be among the control's shown events, Tuesday's included. Its id must
        // not be null, and storage must find that same event object by that id.
        setUp(SchedulerViewType::Day, SchedulerGroupBy::Resource);
        QSet<QUuid> ids;
        for (const Booking& b : bookings()) {
            const auto shown =
                std::find_if(control->shownEvents().cbegin(), control->shownEvents().cend(),
                             [&](const auto& o) { return o.event->caption() == b.caption; });
            QVERIFY2(shown != control->shownEvents().cend(), qPrintable(b.caption));
            const QUuid id = shown->event->id();
            QVERIFY2(!id.isNull(), qPrintable(b.caption));
            QCOMPARE(storage->findEvent(id), shown->event);
            ids.insert(id);
        }
        // Four bookings must give four distinct ids, so no two key forms fold into one.
        QCOMPARE(ids.size(), bookings().size());
        // The GUID forms without dashes read as the GUID they spell.
        QCOMPARE(storage
                     ->findEvent(
                         QUuid::fromString(QStringLiteral("dd8b8dcd-bce2-b7fc-14da-f621073f717c")))
                     ->caption(),
                 QStringLiteral("Alphaworkshop"));
        QCOMPARE(storage
                     ->findEvent(
                         QUuid::fromString(QStringLiteral("f4852980-a8af-06e6-32df-8ba89ec6ea53")))
                     ->caption(),
                 QStringLiteral("Bravobriefing"));
    }

    // Every gesture is paired with every view, both groupings and two targets. That is 96 rows for
    // the three time-grid views, 24 for the month view (which has no resize rows) and 2 extra
    // rows, 122 in all.
    void gestures_data() {
        QTest::addColumn<SchedulerViewType>("view");
        QTest::addColumn<SchedulerGroupBy>("group");
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<QString>("target");
        const std::pair<SchedulerViewType, const char*> views[] = {
            {SchedulerViewType::Day, "day"},
            {SchedulerViewType::WorkWeek, "work week"},
            {SchedulerViewType::Week, "week"},
            {SchedulerViewType::Month, "month"}};
        const std::pair<SchedulerGroupBy, const char*> groups[] = {
            {SchedulerGroupBy::Resource, "by resource"}, {SchedulerGroupBy::Date, "by date"}};
        for (const auto& [view, viewName] : views) {
            for (const auto& [group, groupName] : groups) {
                QStringList gestures{QStringLiteral("move"),   QStringLiteral("copy"),
                                     QStringLiteral("open"),   QStringLiteral("menu"),
                                     QStringLiteral("delete"), QStringLiteral("rename")};
                if (view != SchedulerViewType::Month)
                    gestures << QStringLiteral("resize start") << QStringLiteral("resize finish");
                for (const QString& gesture : std::as_const(gestures)) {
                    // Zebratransport shares Alphaworkshop's day and hours. A gesture on it must
                    // therefore leave Alphaworkshop's row untouched even where the two are painted
                    // side by side.
                    for (const char* target : {"Bravobriefing", "Zebratransport"}) {
                        QTest::addRow("%s %s: %s %s", viewName, groupName, qPrintable(gesture),
                                      target)
                            << view << group << gesture << QString::fromLatin1(target);
                    }
                }
            }
        }
        // Deltadelivery is the Tuesday booking, and Alphaworkshop is tried in the grouping by date
        // of the week view.
        QTest::newRow("day by resource: move Deltadelivery")
            << SchedulerViewType::Day << SchedulerGroupBy::Resource << QStringLiteral("move")
            << QStringLiteral("Deltadelivery");
        QTest::newRow("week by date: move Alphaworkshop")
            << SchedulerViewType::Week << SchedulerGroupBy::Date << QStringLiteral("move")
            << QStringLiteral("Alphaworkshop");
    }

    void gestures() {
        QFETCH(SchedulerViewType, view);
        QFETCH(SchedulerGroupBy, group);
        QFETCH(QString, gesture);
        QFETCH(QString, target);
        setUp(view, group);
        // Dereferenced without a check, because every data row names one of the four bookings.
        const QString targetKey =
            std::find_if(bookings().cbegin(), bookings().cend(), [&](const Booking& b) {
                return b.caption == target;
            })->key;
        const QMap<QString, StoredRow> before = storedRows();
        // Confirms that all four rows are stored under distinct key texts before anything is done.
        QCOMPARE(before.size(), bookings().size());

        const QRect painted = paintedRect(target);
        QVERIFY2(painted.width() > 4 && painted.height() > 4,
                 qPrintable(QStringLiteral("%1 is not painted").arg(target)));
        // On the caption: near the top of what is painted.
        const QPoint onCaption(painted.center().x(),
                               painted.top() + std::min(6, painted.height() / 2));
        // Moves go down 80 px in time grids and one cell width plus 12 px sideways in the month
        // view, which has no time axis to move along.
        const QPoint down(0, 80);
        const QPoint aside(painted.width() + 12, 0);
        // For example, a painted width of 150 gives a month shift of (162, 0).
        const QPoint shift = view == SchedulerViewType::Month ? aside : down;
        QWidget* area = control->viewArea();

        QStringList opened;
        // Records which event the editor was asked for and returns no form, so no dialog opens
        // during the test.
        scheduler::cxEventEditorClass = [&](const scheduler::EventEditorRequest& request) {
            opened << request.event->caption();
            return std::unique_ptr<scheduler::EventEditorForm>();
        };
        QStringList menuTargets;
        // Records the selection at the moment the event menu is about to show. The zero-delay
        // timer then closes the menu once it is running, so the test is not left waiting on it.
        connect(control.get(), &SchedulerControl::eventPopupMenuPopup, this,
                [&](QMenu* menu, QMenu*) {
                    menuTargets = selectedCaptions();
                    QTimer::singleShot(0, menu, &QMenu::close);
                });

        // Copy, open and menu leave the target's row as it was. Every other gesture must change it
        // or delete it.
        bool targetChanges = true;
        if (gesture == QStringLiteral("move")) {
            drag(onCaption, onCaption + shift);
        } else if (gesture == QStringLiteral("copy")) {
            drag(onCaption, onCaption + shift, Qt::ControlModifier);
            targetChanges = false;
        } else if (gesture == QStringLiteral("resize start")) {
            // The grip is the top edge of the painted event, dragged up 60 px, so the start moves
            // earlier.
            const QPoint grip(painted.center().x(), painted.top());
            drag(grip, grip - QPoint(0, 60));
        } else if (gesture == QStringLiteral("resize finish")) {
            // The grip is the bottom edge, dragged down 80 px, so the finish moves later.
            const QPoint grip(painted.center().x(), painted.bottom());
            drag(grip, grip + down);
        } else if (gesture == QStringLiteral("open")) {
            QTest::mouseDClick(area, Qt::LeftButton, {}, onCaption);
            QCOMPARE(opened, QStringList{target});
            targetChanges = false;
        } else if (gesture == QStringLiteral("menu")) {
            QTest::mousePress(area, Qt::RightButton, {}, onCaption);
            // The right press selects the event. The explicit context menu event then asks for the
            // menu at the same point.
            QContextMenuEvent event(QContextMenuEvent::Mouse, onCaption,
                                    area->mapToGlobal(onCaption));
            QApplication::sendEvent(area, &event);
            QTest::mouseRelease(area, Qt::RightButton, {}, onCaption);
            QCOMPARE(menuTargets, QStringList{target});
            targetChanges = false;
        } else if (gesture == QStringLiteral("delete")) {
            QTest::mouseClick(area, Qt::LeftButton, {}, onCaption);
            QTest::keyClick(area, Qt::Key_Delete);
        } else if (gesture == QStringLiteral("rename")) {
            // A click selects the event, and F2 starts in-place editing of its caption.
            QTest::mouseClick(area, Qt::LeftButton, {}, onCaption);
            QTest::keyClick(area, Qt::Key_F2);
            QVERIFY(control->isEditingInPlace());
            // The editor must open on the target's caption, not on that of a neighbour.
            QCOMPARE(control->inPlaceEditor()->text(), target);
            // Typed after the selected text. The check of the stored caption below requires that
            // only "Renamed" remains.
            QTest::keyClicks(control->inPlaceEditor(), QStringLiteral("Renamed"));
            QTest::keyClick(control->inPlaceEditor(), Qt::Key_Return);
        }

        const QMap<QString, StoredRow> after = storedRows();
        // Every row other than the target must still be stored and must match its earlier caption,
        // times and resource exactly.
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() == targetKey)
                continue;
            QVERIFY2(after.contains(it.key()),
                     qPrintable(it->caption + QStringLiteral(" was deleted")));
            QVERIFY2(after.value(it.key()) == *it,
                     qPrintable(it->caption + QStringLiteral(" was changed")));
        }
        if (gesture == QStringLiteral("delete")) {
            QVERIFY(!after.contains(targetKey));
        } else {
            QVERIFY(after.contains(targetKey));
            // Whether the target's row differs from before must match targetChanges.
            QCOMPARE(after.value(targetKey) != before.value(targetKey), targetChanges);
        }
        if (gesture == QStringLiteral("rename"))
            QCOMPARE(after.value(targetKey).caption, QStringLiteral("Renamed"));
        if (gesture == QStringLiteral("copy")) {
            QCOMPARE(after.size(), before.size() + 1);
            const QStringList keys = after.keys();
            // The copy is the one key that did not exist before, and it must carry the target's
            // caption.
            QVERIFY(std::any_of(keys.cbegin(), keys.cend(), [&](const QString& key) {
                return !before.contains(key) && after.value(key).caption == target;
            }));
        } else if (gesture != QStringLiteral("delete")) {
            QCOMPARE(after.size(), before.size());
        }
        // After a move, resize, menu or rename, the selection must hold only the target. For a
        // rename, that is its new caption.
        if (gesture != QStringLiteral("delete") && gesture != QStringLiteral("open") &&
            gesture != QStringLiteral("copy")) {
            // Only the event under the pointer is selected.
            QCOMPARE(selectedCaptions(),
                     QStringList{gesture == QStringLiteral("rename") ? QStringLiteral("Renamed")
                                                                     : target});
        }
    }

    // A gesture that moves an event's start moves its reminder by as much, so that it still
    // comes kReminderMinutes before the start; a copy reminds as long before its own start.
    void reminderFollowsStart_data() {
        // Both the Day and Month views are tried, because a time-grid drag and a drag to the next
        // day move the start in different ways.
        QTest::addColumn<SchedulerViewType>("view");
        QTest::addColumn<QString>("gesture");
        QTest::newRow("day: move down") << SchedulerViewType::Day << QStringLiteral("move");
        QTest::newRow("day: resize start")
            << SchedulerViewType::Day << QStringLiteral("resize start");
        QTest::newRow("day: copy") << SchedulerViewType::Day << QStringLiteral("copy");
        QTest::newRow("month: move to the next day")
            << SchedulerViewType::Month << QStringLiteral("move");
        QTest::newRow("month: copy to the next day")
            << SchedulerViewType::Month << QStringLiteral("copy");
    }

    void reminderFollowsStart() {
        QFETCH(SchedulerViewType, view);
        QFETCH(QString, gesture);
        // Reminders are on for every row, so each row starts with its reminder 15 minutes before
        // its start.
        setUp(view, SchedulerGroupBy::Resource, true);
        const QString target = QStringLiteral("Bravobriefing");
        // Index 1 of the bookings is Bravobriefing, so this key matches the target.
        const QString targetKey = bookings().at(1).key;
        const QMap<QString, ReminderRow> before = reminderRows();
        const QRect painted = paintedRect(target);
        QVERIFY2(painted.width() > 4 && painted.height() > 4, "Bravobriefing is not painted");
        // Same point on the caption as in gestures: the painted centre, and at most 6 px below the
        // top.
        const QPoint onCaption(painted.center().x(),
                               painted.top() + std::min(6, painted.height() / 2));
        const QPoint shift =
            view == SchedulerViewType::Month ? QPoint(painted.width() + 12, 0) : QPoint(0, 80);
        if (gesture == QStringLiteral("move")) {
            drag(onCaption, onCaption + shift);
        } else if (gesture == QStringLiteral("copy")) {
            drag(onCaption, onCaption + shift, Qt::ControlModifier);
        } else {
            const QPoint grip(painted.center().x(), painted.top());
            drag(grip, grip - QPoint(0, 60));
        }

        const QMap<QString, ReminderRow> after = reminderRows();
        // For a move or resize, the target's own row is checked. For a copy, moved is switched to
        // the one new key.
        QString moved = targetKey;
        if (gesture == QStringLiteral("copy")) {
            QCOMPARE(after.size(), before.size() + 1);
            const QStringList keys = after.keys();
            const auto copy = std::find_if(keys.cbegin(), keys.cend(), [&](const QString& key) {
                return !before.contains(key);
            });
            QVERIFY(copy != keys.cend());
            moved = *copy;
            QCOMPARE(after.value(moved).caption, target);
            // The original keeps its time and its reminder.
            QCOMPARE(after.value(targetKey).start, before.value(targetKey).start);
            QCOMPARE(after.value(targetKey).reminder, before.value(targetKey).reminder);
        }
        const ReminderRow row = after.value(moved);
        // The start must differ from the original's, which also proves that the drag landed. Bit 4
        // must remain set, and the reminder must be exactly 15 minutes before the new start. For
        // example, a start of 11:30 must remind at 11:15.
        QVERIFY2(row.start != before.value(targetKey).start, "the start did not change");
        QVERIFY2(row.options & 4, "the reminder was switched off");
        QCOMPARE(row.reminder, row.start.addSecs(-60 * kReminderMinutes));
    }

    // A read-only resource refuses every gesture that would write its events or cells, each
    // made where the event or cell is painted; the same gesture on a writable resource works.
    void readOnlyResource_data() {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<bool>("readOnly");
        // Thirteen gestures, each run on a read-only and on a writable Projector: 26 rows in all.
        const char* gestures[] = {"double click cell",
                                  "type into cell",
                                  "enter on cell",
                                  "cell menu new",
                                  "move",
                                  "resize",
                                  "move into",
                                  "copy",
                                  "copy into",
                                  "delete key",
                                  "menu delete",
                                  "rename",
                                  "open"};
        for (const char* gesture : gestures) {
            QTest::addRow("read-only: %s", gesture) << QString::fromLatin1(gesture) << true;
            QTest::addRow("writable: %s", gesture) << QString::fromLatin1(gesture) << false;
        }
    }

    void readOnlyResource() {
        QFETCH(QString, gesture);
        QFETCH(bool, readOnly);
        setUp(SchedulerViewType::Day, SchedulerGroupBy::Resource);
        // The Projector (2) holds Bravobriefing; "into" gestures bring Alphaworkshop (Meeting
        // room, 1) into the Projector's column.
        if (readOnly) {
            // The flag is set on the Projector's entry in storage. The reload then makes the
            // control see it before anything is painted or hit-tested.
            storage->resource(storage->resourceIndexOf(2)).readOnly = true;
            storage->reloadResources();
        }
        // The "into" gestures drag Alphaworkshop, from the Meeting room, into the Projector's
        // column instead of acting on Bravobriefing.
        const bool into = gesture.endsWith(QStringLiteral(" into"));
        const QString target =
            into ? QStringLiteral("Alphaworkshop") : QStringLiteral("Bravobriefing");
        const QRect painted = paintedRect(target);
        QVERIFY2(painted.width() > 4 && painted.height() > 4, qPrintable(target));
        const QPoint onCaption(painted.center().x(), painted.top() + 6);
        // A free cell of the Projector's column, Monday 15:00, found by the column's caption.
        const auto& layout = control->viewLayout();
        int column = -1;
        // Keeps the last column dated Monday whose resource has id 2. Columns without a resource,
        // where resource is negative, are skipped before indexing.
        for (int c = 0; c < int(layout.columns().size()); ++c) {
            const auto& col = layout.columns()[size_t(c)];
            if (col.date == QDate(2025, 3, 3) && col.resource >= 0 &&
                layout.input().resources[size_t(col.resource)].id == 2)
                column = c;
        }
        QVERIFY(column >= 0);
        // The middle of the 15:00 slot in that column. The hit test confirms that it is a free
        // time slot and not an event.
        const QPoint cell =
            layout.slotRect(column, scheduler::wallMsecs(at(2025, 3, 3, 15))).center();
        QCOMPARE(layout.hitTest(cell).kind, scheduler::SchedulerHit::Kind::TimeSlot);
        QWidget* area = control->viewArea();
        // Focus on the view area, so that typed keys, Return, Delete and F2 reach it without a
        // click elsewhere.
        area->setFocus();

        QList<bool> editorReadOnly;
        // Records whether each editor request was read-only and supplies "Edited" as the editor's
        // result. In the writable case the final check therefore needs a change to be stored.
        scheduler::cxEventEditorClass =
            schedulertest::typingEditor([&](const scheduler::EventEditorRequest& request) {
                editorReadOnly << request.readOnly;
                return QStringLiteral("Edited");
            });
        const QMap<QString, StoredRow> before = storedRows();

        if (gesture == QStringLiteral("double click cell")) {
            QTest::mouseDClick(area, Qt::LeftButton, {}, cell);
        } else if (gesture == QStringLiteral("type into cell")) {
            QTest::mouseClick(area, Qt::LeftButton, {}, cell);
            QTest::keyClicks(area, QStringLiteral("Typed"));
            // In-place editing is finished only if it started. On a read-only resource, typing may
            // start nothing.
            if (control->isEditingInPlace())
                QTest::keyClick(control->inPlaceEditor(), Qt::Key_Return);
        } else if (gesture == QStringLiteral("enter on cell")) {
            QTest::mouseClick(area, Qt::LeftButton, {}, cell);
            QTest::keyClick(area, Qt::Key_Return);
        } else if (gesture == QStringLiteral("cell menu new")) {
            QTest::mouseClick(area, Qt::LeftButton, {}, cell);
            // Builds the cell menu directly and triggers its first action, which is taken to be
            // the one that creates an event.
            const auto menu = control->createCellPopupMenu();
            menu->actions().front()->trigger();
        } else if (gesture == QStringLiteral("move") || gesture == QStringLiteral("move into")) {
            // Moves to the Projector column's x. A plain move also goes 80 px down within the same
            // column, and "move into" keeps its own height.
            drag(onCaption, QPoint(cell.x(), onCaption.y() + (into ? 0 : 80)));
        } else if (gesture == QStringLiteral("copy") || gesture == QStringLiteral("copy into")) {
            // Copies onto the free 15:00 cell itself, with Control held on release.
            drag(onCaption, QPoint(cell.x(), cell.y()), Qt::ControlModifier);
        } else if (gesture == QStringLiteral("resize")) {
            const QPoint grip(painted.center().x(), painted.bottom());
            drag(grip, grip + QPoint(0, 80));
        } else if (gesture == QStringLiteral("delete key")) {
            QTest::mouseClick(area, Qt::LeftButton, {}, onCaption);
            QTest::keyClick(area, Qt::Key_Delete);
        } else if (gesture == QStringLiteral("menu delete")) {
            QTest::mouseClick(area, Qt::LeftButton, {}, onCaption);
            const auto menu = control->createEventPopupMenu();
            const auto actions = menu->actions();
            // The action is found by its text, including the mnemonic ampersand. It must be
            // enabled only when the resource is writable, and it is triggered either way, so a
            // disabled action must also store nothing.
            const auto del = std::find_if(actions.cbegin(), actions.cend(), [](QAction* a) {
                return a->text() == QStringLiteral("&Delete");
            });
            QVERIFY(del != actions.cend());
            QCOMPARE((*del)->isEnabled(), !readOnly);
            (*del)->trigger();
        } else if (gesture == QStringLiteral("rename")) {
            QTest::mouseClick(area, Qt::LeftButton, {}, onCaption);
            QTest::keyClick(area, Qt::Key_F2);
            // In-place editing may start only on a writable resource.
            QCOMPARE(control->isEditingInPlace(), !readOnly);
            if (control->isEditingInPlace()) {
                QTest::keyClicks(control->inPlaceEditor(), QStringLiteral("Renamed"));
                QTest::keyClick(control->inPlaceEditor(), Qt::Key_Return);
            }
        } else if (gesture == QStringLiteral("open")) {
            // Double-clicking opens the editor once. The request carries the read-only flag of the
            // resource.
            QTest::mouseDClick(area, Qt::LeftButton, {}, onCaption);
            // The editor opens, read-only for a read-only resource.
            QCOMPARE(editorReadOnly, QList<bool>{readOnly});
        }

        // A read-only resource must leave every stored row exactly as it was. A writable one must
        // show that the same gesture stored some change.
        const QMap<QString, StoredRow> after = storedRows();
        if (readOnly)
            QCOMPARE(after, before);
        else
            QVERIFY2(after != before, "the gesture changed nothing");
    }
};

// Creates the QApplication the widget tests need and runs every private slot, including each data
// row.
QTEST_MAIN(TestEventGestures)
#include "tst_eventgestures.moc"
