// The synchroniser over a real database (the data module with its schema and triggers) and a
// calendar in memory or in an iCalendar file: which side of a pair wins, conflicts, marking,
// the window of weeks, cancelling, resolutions, the log, the summary and the progress.
#include "platform/calendar/calendarmodel.h"
#include "platform/calendar/icalendarprovider.h"
#include "platform/calendar/memoryprovider.h"
#include "platform/db/field.h"
#include "sync/myoutlooksynchronize.h"
#include "sync/outlooksynchronizer.h"
#include "tests/scheduler/storagefixture.h"
#include "tests/support/eventdatafixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <libical/ical.h>

using namespace calendar;
using namespace exchange;

namespace {

// Chooses the provider behind the calendar: a MemoryProvider at a unique "memory:" location, or an
// ICalendarProvider writing calendar.ics in the fixture's temporary directory.
enum class Store { Memory, File };

// A date-time on the current date, so the rows fall inside the run's window whatever day the tests
// run on; for example, today(9, 15) is 09:15 today.
QDateTime today(int hour, int minute = 0) {
    return QDateTime(QDate::currentDate(), QTime(hour, minute));
}

// Tells what the synchroniser notifies, and may act at a given position.
class RecordingObserver : public ProgressObserver {
public:
    // Each notification as text, such as "min 0", "max 3" or "pos 2", in the order it arrived.
    // observerNotifications compares the whole list.
    QStringList seen;
    // The position that fires action. The default of -1 fires only if a position of -1 is ever
    // reported.
    int actAt = -1;
    // Run at most once. PositionChanged clears it after the first call, so a cancel or an external
    // change happens a single time.
    std::function<void()> action;

    // The position is recorded before the action runs, so the list still shows the position at
    // which a cancel was requested.
    void PositionChanged(ProgressObservable*, int position) override {
        seen << QStringLiteral("pos %1").arg(position);
        if (position == actAt && action) {
            action();
            action = nullptr;
        }
    }
    void MinimumChanged(ProgressObservable*, int minimum) override {
        seen << QStringLiteral("min %1").arg(minimum);
    }
    void MaximumChanged(ProgressObservable*, int maximum) override {
        seen << QStringLiteral("max %1").arg(maximum);
    }
};

// Member order matters for teardown: app is declared after dir, so the application and its
// provider are destroyed before the temporary directory holding calendar.ics is removed.
struct SyncFixture {
    testsupport::EventDataFixture data;
    QTemporaryDir dir;
    QString location;
    std::shared_ptr<Application> app;
    // A non-owning pointer into the provider that app owns. It is null for the file store and is
    // used to change an item behind the run's back.
    MemoryProvider* memory = nullptr;
    // The ID addResource returned for the second resource. The run itself synchronises resource 1,
    // which begin passes to the synchroniser.
    int van = 0;
    // Only its address matters: it keys the range that begin registers with SetRange and that end
    // removes with RemoveRange.
    int runKey = 0;

    // What the summary and the log call the calendar: a file by its name, a calendar in memory
    // by its location.
    QString calendarName;

    // syncFields is set before setUpDatabase, and the Van is added once the database exists.
    // calendarName then matches what the summary and log print for the chosen store.
    SyncFixture(db::Provider p, Store store) {
        data.syncFields = true;
        data.setUpDatabase(p);
        van = data.addResource(QStringLiteral("Van"), 2);
        if (store == Store::Memory) {
            // A fresh UUID per fixture keeps each test's calendar in memory apart from every
            // other.
            location = QStringLiteral("memory:") + QUuid::createUuid().toString(QUuid::Id128);
            auto provider = std::make_unique<MemoryProvider>(location);
            // The raw pointer is taken before the move, because provider is empty once it is moved
            // into Application::Start.
            memory = provider.get();
            app = Application::Start(std::move(provider));
            calendarName = location;
        } else {
            location = dir.filePath(QStringLiteral("calendar.ics"));
            app = Application::Start(std::make_unique<ICalendarProvider>(location));
            calendarName = QStringLiteral("calendar.ics");
        }
    }

    // Both resource 1 and the Van are started, so rows of either resource are loaded; only begin
    // limits the run to resource 1.
    void start() { data.start({1, van}); }

    // The custom field's index by name, as the synchroniser's constructor expects for OutlookID,
    // IsSynced, UpdateDate, CreationDate and OutlookDate.
    int field(const char* name) const {
        return data.storage->customFieldIndex(QString::fromLatin1(name));
    }

    // An event row written by another workstation; null values stay null.
    QString addEvent(const QString& caption, const QDateTime& start, const QDateTime& finish,
                     int resource, const QVariant& outlookId = {}, const QVariant& outlookDate = {},
                     const QVariant& isSynced = {}, const QString& rule = {}) {
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Turns an absent argument into a typed null, so the bound value keeps the column's type.
        // For example, no outlookDate binds a null QDateTime instead of an invalid variant.
        const auto orNull = [](const QVariant& v, QMetaType type) {
            return v.isValid() ? v : QVariant(type);
        };
        // The insert goes through data.other, the second connection. EventType is 0 for a single
        // event and 1 when a rule is given, and Options is always 2. The first arg call fills %1
        // to %9; the second fills the lowest placeholders left, %10 and %11.
        data.other->execute(
            QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11, %12) "
                           "VALUES (:g, :c, :t, :s, :f, :r, 2, :oi, :od, :is, :ri)")
                .arg(data.table(QStringLiteral("SchedulerTable")), data.q(QStringLiteral("GUID")),
                     data.q(QStringLiteral("Caption")), data.q(QStringLiteral("EventType")),
                     data.q(QStringLiteral("Start")), data.q(QStringLiteral("Finish")),
                     data.q(QStringLiteral("ResourceID")), data.q(QStringLiteral("Options")),
                     data.q(QStringLiteral("OutlookId")), data.q(QStringLiteral("OutlookDate")))
                .arg(data.q(QStringLiteral("IsSynced")), data.q(QStringLiteral("RecurrenceInfo"))),
            {{QStringLiteral(":g"), guid},
             {QStringLiteral(":c"), caption},
             {QStringLiteral(":t"), rule.isEmpty() ? 0 : 1},
             {QStringLiteral(":s"), start},
             {QStringLiteral(":f"), finish},
             {QStringLiteral(":r"), resource},
             {QStringLiteral(":oi"), orNull(outlookId, QMetaType::fromType<QString>())},
             {QStringLiteral(":od"), orNull(outlookDate, QMetaType::fromType<QDateTime>())},
             {QStringLiteral(":is"), orNull(isSynced, QMetaType::fromType<int>())},
             {QStringLiteral(":ri"),
              rule.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(rule)}});
        // The GUID is the key later used by stored, storedDate and the tests' comparisons.
        return guid;
    }

    // The item lasts one hour and is saved at once, so it already has an entry ID and a
    // LastModificationTime that tests can read before the run.
    std::shared_ptr<AppointmentItem> addItem(const QString& subject, const QDateTime& start,
                                             int sensitivity = olNormal) {
        std::shared_ptr<AppointmentItem> item = app->CreateItem(olAppointmentItem);
        item->setSubject(subject);
        item->setStart(start);
        item->setEnd(start.addSecs(3600));
        item->setSensitivity(sensitivity);
        item->Save();
        return item;
    }

    // Refreshed on every call, so items that the run saved or changed are counted and read afresh.
    Items* items() const {
        Items* all =
            app->GetNamespace(QStringLiteral("MAPI"))->GetDefaultFolder(olFolderCalendar)->items();
        all->Refresh();
        return all;
    }

    // Items are indexed from 1 to Count(). The result is nullptr when no item has the entry ID,
    // which callers check with QVERIFY.
    std::shared_ptr<AppointmentItem> item(const QString& entryId) const {
        Items* all = items();
        for (int i = 1; i <= all->Count(); ++i) {
            if (all->Item(i)->EntryID() == entryId)
                return all->Item(i);
        }
        return nullptr;
    }

    // Sorted, so comparisons do not depend on the order in which the folder returns its items.
    QStringList subjects() const {
        QStringList result;
        Items* all = items();
        for (int i = 1; i <= all->Count(); ++i)
            result << all->Item(i)->Subject();
        result.sort();
        return result;
    }

    QVariant stored(const QString& guid, const QString& column) {
        return data.storedColumn(guid, column);
    }

    // The raw column value is converted through the backend's dialect, so a backend-specific date
    // representation compares equal to a QDateTime.
    QDateTime storedDate(const QString& guid, const QString& column) {
        return db::dateTimeFromValue(data.other->dialect().fromDatabase(
            stored(guid, column), QMetaType(QMetaType::QDateTime)));
    }

    // The event row paired with the entry ID; empty when there is none.
    QString guidOf(const QString& entryId) {
        // No matching row yields an empty string, which pairs uses to tell that no event was
        // paired with the item.
        return data.other
            ->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id")
                         .arg(data.q(QStringLiteral("GUID")),
                              data.table(QStringLiteral("VW_SchedulerTable")),
                              data.q(QStringLiteral("OutlookId"))),
                     {{QStringLiteral(":id"), entryId}})
            .toString();
    }

    // The condition is spliced into the SQL as it stands, so callers quote identifiers themselves
    // with data.q.
    int countWhere(const QString& condition) {
        return data.other
            ->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                         .arg(data.table(QStringLiteral("VW_SchedulerTable")), condition))
            .toInt();
    }

    // As the synchronise command does: the window and the resource loaded, the refresh after
    // each save held back.
    std::unique_ptr<OutlookSynchronizer> begin(int pastWeeks = 4, int futureWeeks = 4,
                                               int direction = 0) {
        // The window runs from midnight 7×pastWeeks days ago to midnight 1+7×futureWeeks days
        // ahead. With 0 and 0 it is today 00:00 to tomorrow 00:00; with 4 and 4 it is 28 days back
        // to 29 days ahead.
        const QDateTime windowStart(QDate::currentDate().addDays(-7 * pastWeeks), QTime(0, 0));
        const QDateTime windowEnd(QDate::currentDate().addDays(1 + 7 * futureWeeks), QTime(0, 0));
        // Loads the window for resource 1 only, under the key runKey, before the synchroniser
        // reads events.
        data.dm->dataManager()->SetRange(&runKey, true, windowStart, windowEnd, {1});
        data.dm->BeginPostBatch();
        // The constructor takes the window's end before its start. direction is passed through;
        // markingManyEvents uses 1.
        return std::make_unique<OutlookSynchronizer>(
            data.storage.get(), location, field("OutlookID"), windowEnd, windowStart, 1, direction,
            QStringLiteral("VW_SchedulerTable"), field("IsSynced"), field("UpdateDate"),
            field("CreationDate"), field("OutlookDate"), data.dm->myCon);
    }

    // Undoes begin in reverse: the synchroniser is destroyed first, then the range is removed,
    // then the post batch that BeginPostBatch opened is ended.
    void end(std::unique_ptr<OutlookSynchronizer> sync) {
        sync.reset();
        data.dm->dataManager()->RemoveRange(&runKey);
        data.dm->EndPostBatch();
    }

    // One whole run; the conflicts it found.
    int run(int pastWeeks = 4, int futureWeeks = 4) {
        std::unique_ptr<OutlookSynchronizer> sync = begin(pastWeeks, futureWeeks);
        sync->Synchronize();
        // The count is taken before end destroys the synchroniser that owns the conflict list.
        const int conflicts = sync->Conflicts().count();
        end(std::move(sync));
        return conflicts;
    }
};

// For each selected backend, one row per store, memory then file. The prefix reads like
// "<provider> memory: " so row names stay unique.
void addStoreRows(const std::function<void(const QString&, db::Provider, Store)>& rows) {
    for (db::Provider p : testsupport::selectedBackends()) {
        for (Store s : {Store::Memory, Store::File}) {
            rows(db::providerName(p) +
                     (s == Store::Memory ? QStringLiteral(" memory: ") : QStringLiteral(" file: ")),
                 p, s);
        }
    }
}

}  // namespace

Q_DECLARE_METATYPE(Store)

class TestOutlookSynchronizer : public QObject {
    Q_OBJECT

    static void backends() {
        // The provider column, filled with one row per backend by addBackendRows.
        QTest::addColumn<db::Provider>("provider");
        testsupport::addBackendRows();
    }

private Q_SLOTS:
    // Qt's test mode points AppDataLocation at a test location, so the log test's fallback folder
    // is not the user's real data folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // One pair (or one side alone) per row. Minutes: the stored OutlookDate against the item's
    // last modification (none: null). IsSynced -1: null.
    void pairs_data() {
        // Each row sets up one side or a pair, then states the expected captions, conflict count,
        // IsSynced and resource after a single run.
        QTest::addColumn<db::Provider>("provider");
        QTest::addColumn<Store>("store");
        QTest::addColumn<QString>("eventSide");  // none, new, paired
        QTest::addColumn<bool>("otherResource");
        QTest::addColumn<QString>("itemSide");  // none, new, paired, private
        QTest::addColumn<int>("isSynced");
        QTest::addColumn<QVariant>("minutes");
        QTest::addColumn<QString>("eventAfter");  // empty: no event
        QTest::addColumn<QString>("itemAfter");   // empty: no item
        QTest::addColumn<int>("conflicts");
        QTest::addColumn<int>("isSyncedAfter");
        QTest::addColumn<bool>("inRunResource");
        const QString program = QStringLiteral("Program side");
        const QString outlook = QStringLiteral("Calendar side");
        const QString none = QStringLiteral("none");
        const QString paired = QStringLiteral("paired");
        addStoreRows([&](const QString& prefix, db::Provider p, Store s) {
            // Returns the row so the remaining columns can be streamed after provider and store.
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(prefix + QLatin1String(name))) << p << s;
            };
            // IsSynced 0 and a stamp an hour after the item's modification: only the event
            // changed, so its caption overwrites the item and the pair is marked 1.
            row("edited in the program only") << paired << false << paired << 0 << QVariant(60)
                                              << program << program << 0 << 1 << true;
            // IsSynced 1 and a stamp an hour before the item's modification: only the item
            // changed, so its subject overwrites the event.
            row("edited in the calendar only") << paired << false << paired << 1 << QVariant(-60)
                                               << outlook << outlook << 0 << 1 << true;
            // IsSynced 0 and an item modified after the stamp: both sides changed, so one conflict
            // is reported, nothing is written, and IsSynced stays 0.
            row("edited on both sides") << paired << false << paired << 0 << QVariant(-60)
                                        << program << outlook << 1 << 0 << true;
            // A null IsSynced and no stamp are treated like a change on both sides: one conflict,
            // both texts kept, IsSynced still null.
            row("first run on a paired event") << paired << false << paired << -1 << QVariant()
                                               << program << outlook << 1 << -1 << true;
            // IsSynced 1 and the item not modified since the stamp: neither side is written and
            // each keeps its own text.
            row("unchanged on both sides") << paired << false << paired << 1 << QVariant(60)
                                           << program << outlook << 0 << 1 << true;
            // An event without an OutlookId is exported as a new item and marked synchronised.
            row("new event exported") << QStringLiteral("new") << false << none << -1 << QVariant()
                                      << program << program << 0 << 1 << true;
            // An item that no event refers to is imported as a new event of resource 1.
            row("new item imported") << none << false << QStringLiteral("new") << -1 << QVariant()
                                     << outlook << outlook << 0 << 1 << true;
            // A private item creates no event, stays in the calendar, and produces no conflict.
            row("private item not imported")
                << none << false << QStringLiteral("private") << -1 << QVariant() << QString()
                << outlook << 0 << -1 << true;
            // Even with only the event changed, a private item keeps its subject and the event
            // stays unmarked at 0.
            row("private item not overwritten")
                << paired << false << QStringLiteral("private") << 0 << QVariant(60) << program
                << outlook << 0 << 0 << true;
            // A Van event with no item is left out of the run: no item is created and it keeps its
            // resource.
            row("other resource's event not exported")
                << QStringLiteral("new") << true << none << -1 << QVariant() << program << QString()
                << 0 << -1 << false;
            // A Van event changed only in the program neither writes the item nor gets marked; it
            // stays with the Van.
            row("other resource's event edited in the program only stays")
                << paired << true << paired << 0 << QVariant(60) << program << outlook << 0 << 0
                << false;
            // A Van event whose item changed takes the item's subject and moves to resource 1, the
            // run's resource.
            row("other resource's event edited in the calendar only moves")
                << paired << true << paired << 1 << QVariant(-60) << outlook << outlook << 0 << 1
                << true;
        });
    }
    void pairs() {
        QFETCH(db::Provider, provider);
        QFETCH(Store, store);
        QFETCH(QString, eventSide);
        QFETCH(bool, otherResource);
        QFETCH(QString, itemSide);
        QFETCH(int, isSynced);
        QFETCH(QVariant, minutes);
        QFETCH(QString, eventAfter);
        QFETCH(QString, itemAfter);
        QFETCH(int, conflicts);
        QFETCH(int, isSyncedAfter);
        QFETCH(bool, inRunResource);

        SyncFixture f(provider, store);
        const QString program = QStringLiteral("Program side");
        const QString outlook = QStringLiteral("Calendar side");
        QString entryId;
        QDateTime modified;
        // The item is made first, so its entry ID and modification time exist before the event's
        // stamp is derived from them.
        if (itemSide != QLatin1String("none")) {
            const auto item = f.addItem(
                outlook, today(14), itemSide == QLatin1String("private") ? olPrivate : olNormal);
            entryId = item->EntryID();
            modified = item->LastModificationTime();
        }
        QString guid;
        if (eventSide != QLatin1String("none")) {
            const int resource = otherResource ? f.van : 1;
            const QVariant synced = isSynced < 0 ? QVariant() : QVariant(isSynced);
            // The stored OutlookDate is the item's modification time shifted by the row's minutes:
            // 60 gives an hour later, -60 an hour earlier, and none gives null.
            const QVariant seen =
                minutes.isValid() ? QVariant(modified.addSecs(60 * minutes.toInt())) : QVariant();
            guid = eventSide == QLatin1String("paired")
                       ? f.addEvent(program, today(10), today(11), resource, entryId, seen, synced)
                       : f.addEvent(program, today(10), today(11), resource);
        }
        f.start();

        QCOMPARE(f.run(), conflicts);

        // After the run, the side that did not exist is found through the other: an imported
        // item's event by OutlookId, an exported event's item by the stored OutlookId.
        if (guid.isEmpty() && !entryId.isEmpty())
            guid = f.guidOf(entryId);
        if (entryId.isEmpty() && !guid.isEmpty())
            entryId = f.stored(guid, QStringLiteral("OutlookId")).toString();
        if (eventAfter.isEmpty()) {
            QVERIFY(guid.isEmpty());
        } else {
            QVERIFY(!guid.isEmpty());
            QCOMPARE(f.stored(guid, QStringLiteral("Caption")).toString(), eventAfter);
            const QVariant synced = f.stored(guid, QStringLiteral("IsSynced"));
            QCOMPARE(synced.isNull() ? -1 : synced.toInt(), isSyncedAfter);
            // Resource 1 is the one begin passes to the run, so this checks whether the event
            // ended up in or moved into it.
            QCOMPARE(f.stored(guid, QStringLiteral("ResourceID")).toInt() == 1, inRunResource);
        }
        if (itemAfter.isEmpty()) {
            // An empty itemAfter means the calendar must hold no items at all, so the rest of the
            // checks are skipped.
            QVERIFY(f.subjects().isEmpty());
            return;
        }
        QCOMPARE(f.subjects(), QStringList{itemAfter});
        const std::shared_ptr<AppointmentItem> item = f.item(entryId);
        QVERIFY(item);
        QCOMPARE(item->Subject(), itemAfter);
        // Whatever was written or read in the run keeps the item's stamp as seen then.
        if (isSyncedAfter == 1 && (isSynced != 1 || minutes.toInt() < 0))
            QCOMPARE(f.storedDate(guid, QStringLiteral("OutlookDate")),
                     MyOutlookSynchronize::itemStamp(item.get()));
    }

    // After a run both sides are in step: the next run writes, reads and marks nothing.
    void secondRunChangesNothing_data() {
        // Two events, one of them a daily series, and two items, one of them weekly, so both
        // single and recurring appointments cross in each direction.
        QTest::addColumn<db::Provider>("provider");
        QTest::addColumn<Store>("store");
        addStoreRows([](const QString& prefix, db::Provider p, Store s) {
            QTest::newRow(qPrintable(prefix + QLatin1String("events, series and items"))) << p << s;
        });
    }
    void secondRunChangesNothing() {
        QFETCH(db::Provider, provider);
        QFETCH(Store, store);
        SyncFixture f(provider, store);
        f.addEvent(QStringLiteral("Dentist"), today(10), today(11), 1);
        f.addEvent(QStringLiteral("Stand-up"), today(9), today(9, 15), 1, {}, {}, {},
                   schedulertest::dailyRule(today(9), 10));
        f.addItem(QStringLiteral("Lunch"), today(12));
        std::shared_ptr<AppointmentItem> weekly = f.app->CreateItem(olAppointmentItem);
        weekly->setSubject(QStringLiteral("Review"));
        weekly->setStart(today(16));
        weekly->setEnd(today(17));
        weekly->GetRecurrencePattern();  // weekly on the day of its start
        weekly->Save();
        f.start();
        std::unique_ptr<OutlookSynchronizer> first = f.begin();
        first->Synchronize();
        // The first run handles all four appointments: two events exported and two items imported.
        QCOMPARE(first->summary(),
                 QStringLiteral("4 appointments synchronized with \"%1\"").arg(f.calendarName));
        f.end(std::move(first));
        // Snapshot taken after the first run, to show the second run neither adds nor renames
        // items.
        const QStringList subjects = f.subjects();
        // All four event rows, two original and two imported, are marked 1.
        QCOMPARE(f.countWhere(f.data.q(QStringLiteral("IsSynced")) + QStringLiteral(" = 1")), 4);

        std::unique_ptr<OutlookSynchronizer> second = f.begin();
        second->Synchronize();
        QCOMPARE(second->Conflicts().count(), 0);
        // The count is 0, so nothing was written either way and no pair was treated as changed.
        QCOMPARE(second->summary(),
                 QStringLiteral("0 appointments synchronized with \"%1\"").arg(f.calendarName));
        f.end(std::move(second));
        QCOMPARE(f.subjects(), subjects);
        QCOMPARE(f.countWhere(f.data.q(QStringLiteral("IsSynced")) + QStringLiteral(" = 1")), 4);
    }

    // With 0 past and 0 future weeks only events touching today take part, and every series.
    void window_data() {
        QTest::addColumn<db::Provider>("provider");
        QTest::addColumn<bool>("item");  // the calendar's side rather than the program's
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("finish");
        QTest::addColumn<bool>("series");
        QTest::addColumn<bool>("taken");
        // midnight is today 00:00, the window's start when run with 0 past weeks.
        const QDateTime midnight = today(0);
        for (db::Provider p : testsupport::selectedBackends()) {
            for (bool item : {false, true}) {
                const auto row = [&](const char* name) -> QTestData& {
                    return QTest::newRow(qPrintable(
                               db::providerName(p) +
                               (item ? QLatin1String(" item: ") : QLatin1String(" event: ")) +
                               QLatin1String(name)))
                           << p << item;
                };
                row("today") << today(10) << today(11) << false << true;
                // 23:00 yesterday to 01:00 today overlaps the window's start, so the event is
                // taken.
                row("from yesterday into today")
                    << midnight.addSecs(-3600) << midnight.addSecs(3600) << false << true;
                // It ends at 23:59:59, one second before the window opens, so it is left out.
                row("yesterday, ending before midnight")
                    << midnight.addSecs(-7200) << midnight.addSecs(-1) << false << false;
                // 36000 s is 10:00 and 39600 s is 11:00, so this is 10:00–11:00 the day before.
                row("yesterday") << midnight.addDays(-1).addSecs(36000)
                                 << midnight.addDays(-1).addSecs(39600) << false << false;
                // Tomorrow begins at the window's end, tomorrow 00:00, so it is left out.
                row("tomorrow") << midnight.addDays(1).addSecs(36000)
                                << midnight.addDays(1).addSecs(39600) << false << false;
                // A series started 30 days back is taken even though its first occurrence lies
                // outside the window.
                row("series begun a month ago")
                    << midnight.addDays(-30).addSecs(36000) << midnight.addDays(-30).addSecs(39600)
                    << true << true;
            }
        }
    }
    void window() {
        QFETCH(db::Provider, provider);
        QFETCH(bool, item);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, finish);
        QFETCH(bool, series);
        QFETCH(bool, taken);
        SyncFixture f(provider, Store::Memory);
        // One side only is created. The check then looks at the other side, to see whether the run
        // carried it across.
        if (item) {
            std::shared_ptr<AppointmentItem> i = f.app->CreateItem(olAppointmentItem);
            i->setSubject(QStringLiteral("Item"));
            i->setStart(start);
            i->setEnd(finish);
            if (series)
                i->GetRecurrencePattern();
            i->Save();
        } else {
            f.addEvent(QStringLiteral("Event"), start, finish, 1, {}, {}, {},
                       series ? schedulertest::dailyRule(start, 100) : QString());
        }
        f.start();
        // 0 past and 0 future weeks make the window today 00:00 to tomorrow 00:00.
        f.run(0, 0);
        if (item)
            QCOMPARE(f.countWhere(QStringLiteral("1 = 1")), taken ? 1 : 0);
        else
            QCOMPARE(f.subjects(), taken ? QStringList{QStringLiteral("Event")} : QStringList());
    }

    // Cancelling during the first pass: the second pass is skipped, what was handled is marked.
    void cancelAfterFirstPass_data() { backends(); }
    void cancelAfterFirstPass() {
        QFETCH(db::Provider, provider);
        SyncFixture f(provider, Store::Memory);
        // Two events for the first pass and one item only in the calendar, which only the second
        // pass could import.
        const QString first = f.addEvent(QStringLiteral("First"), today(9), today(10), 1);
        const QString second = f.addEvent(QStringLiteral("Second"), today(11), today(12), 1);
        f.addItem(QStringLiteral("Calendar only"), today(15));
        f.start();
        std::unique_ptr<OutlookSynchronizer> sync = f.begin();
        RecordingObserver observer;
        // Cancelling at position 2 lets both events be handled before the run stops.
        observer.actAt = 2;  // the second event examined: the last one of the first pass
        OutlookSynchronizer* s = sync.get();
        // The raw pointer stays valid during the callback, because sync is destroyed only in
        // f.end, after Synchronize returns.
        observer.action = [s] { s->RequestCancel(); };
        sync->Attach(&observer);
        sync->Synchronize();
        QVERIFY(sync->cancelRequested());
        sync->Detach(&observer);
        f.end(std::move(sync));
        // Both events reached the calendar, while the calendar-only item was never imported, as
        // the count below shows.
        QCOMPARE(f.subjects(), (QStringList{QStringLiteral("Calendar only"),
                                            QStringLiteral("First"), QStringLiteral("Second")}));
        QCOMPARE(f.countWhere(f.data.q(QStringLiteral("Caption")) +
                              QStringLiteral(" = 'Calendar only'")),
                 0);
        for (const QString& guid : {first, second})
            QCOMPARE(f.stored(guid, QStringLiteral("IsSynced")).toInt(), 1);
    }

    // The user's choice for a pair changed on both sides; a skipped pair is found again.
    void resolutions_data() {
        QTest::addColumn<db::Provider>("provider");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("eventAfter");
        QTest::addColumn<QString>("itemAfter");
        QTest::addColumn<int>("isSyncedAfter");
        QTest::addColumn<int>("conflictsNextRun");
        const QString program = QStringLiteral("Program side");
        const QString outlook = QStringLiteral("Calendar side");
        for (db::Provider p : testsupport::selectedBackends()) {
            const QString name = db::providerName(p);
            QTest::newRow(qPrintable(name + QLatin1String(": event replaces item")))
                << p << int(caReplaceItem) << program << program << 1 << 0;
            QTest::newRow(qPrintable(name + QLatin1String(": item replaces event")))
                << p << int(caReplaceEvent) << outlook << outlook << 1 << 0;
            QTest::newRow(qPrintable(name + QLatin1String(": skip")))
                << p << int(caSkip) << program << outlook << 0 << 1;
        }
    }
    void resolutions() {
        QFETCH(db::Provider, provider);
        QFETCH(int, action);
        QFETCH(QString, eventAfter);
        QFETCH(QString, itemAfter);
        QFETCH(int, isSyncedAfter);
        QFETCH(int, conflictsNextRun);
        SyncFixture f(provider, Store::Memory);
        // The stamp is an hour before the item's modification and IsSynced is 0, so both sides
        // count as changed and the run reports one conflict.
        const auto item = f.addItem(QStringLiteral("Calendar side"), today(14));
        const QDateTime seen = item->LastModificationTime().addSecs(-3600);
        const QString guid = f.addEvent(QStringLiteral("Program side"), today(10), today(11), 1,
                                        item->EntryID(), seen, 0);
        f.start();
        std::unique_ptr<OutlookSynchronizer> sync = f.begin();
        sync->Synchronize();
        QCOMPARE(sync->Conflicts().count(), 1);
        // The action proposed by default is to replace the item with the event.
        QCOMPARE(sync->Conflicts()[0].action, int(caReplaceItem));
        QCOMPARE(sync->Conflicts()[0].item->EntryID(), item->EntryID());
        // The list's entries can be edited in place; ApplyResolutions then carries out the chosen
        // action for each.
        sync->Conflicts()[0].action = action;
        sync->ApplyResolutions(sync->Conflicts());
        f.end(std::move(sync));
        QCOMPARE(f.stored(guid, QStringLiteral("Caption")).toString(), eventAfter);
        QCOMPARE(f.item(item->EntryID())->Subject(), itemAfter);
        QCOMPARE(f.stored(guid, QStringLiteral("IsSynced")).toInt(), isSyncedAfter);
        if (action == caSkip)
            QCOMPARE(f.storedDate(guid, QStringLiteral("OutlookDate")), seen);
        QCOMPARE(f.run(), conflictsNextRun);
    }

    // More events than one marking statement takes; the triggers leave the mark set.
    void markingManyEvents_data() { backends(); }
    void markingManyEvents() {
        QFETCH(db::Provider, provider);
        SyncFixture f(provider, Store::Memory);
        // Seven more events than one marking statement holds, so marking needs more than one
        // statement.
        const int count = OutlookSynchronizer::kMarkBatchSize + 7;
        // One transaction on the other connection keeps the many inserts together.
        f.data.other->transaction();
        for (int i = 0; i < count; ++i)
            f.addEvent(QStringLiteral("Event %1").arg(i), today(8), today(9), 1);
        f.data.other->commit();
        f.start();
        std::unique_ptr<OutlookSynchronizer> sync = f.begin(4, 4, 1);
        sync->Synchronize();
        // The list of rows still to mark is empty once the run is done.
        QCOMPARE(sync->markList().size(), 0);
        f.end(std::move(sync));
        QCOMPARE(f.countWhere(f.data.q(QStringLiteral("IsSynced")) + QStringLiteral(" = 1")),
                 count);
        // Every event was exported, so each has an OutlookId.
        QCOMPARE(f.countWhere(f.data.q(QStringLiteral("OutlookId")) + QStringLiteral(" IS NULL")),
                 0);
    }

    // The log holds the whole run, in the current folder or else in the user's data folder.
    // The calendar's blocks are headed with the calendar's name.
    void log_data() {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<Store>("store");
        // Rows decide where the log must land: the current folder, the data folder when the
        // current folder is gone, and the name used for a calendar in memory.
        QTest::newRow("current folder") << true << Store::File;
        QTest::newRow("current folder gone") << false << Store::File;
        QTest::newRow("calendar in memory") << true << Store::Memory;
    }
    void log() {
        QFETCH(bool, folderWritable);
        QFETCH(Store, store);
        // The scope guard restores the current folder however the test leaves, including an early
        // return from a failed check.
        SyncFixture f(db::Provider::SQLite, store);
        f.addEvent(QStringLiteral("From the program"), today(10), today(11), 1);
        f.addItem(QStringLiteral("From the calendar"), today(15));
        f.start();
        const QString before = QDir::currentPath();
        const auto back = qScopeGuard([&before] { QDir::setCurrent(before); });
        QTemporaryDir work;
        const QString cwd = work.filePath(QStringLiteral("cwd"));
        QVERIFY(QDir().mkpath(cwd));
        QVERIFY(QDir::setCurrent(cwd));
        const QString dataFolder =
            QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        const QString expected = folderWritable
                                     ? QDir(cwd).filePath(QStringLiteral("debug.log"))
                                     : QDir(dataFolder).filePath(QStringLiteral("debug.log"));
        // Removing the current folder after entering it leaves the run no folder to write in, so
        // the log must go to the data folder.
        if (!folderWritable)
            QVERIFY(QDir(cwd).removeRecursively());
        {
            // What an earlier run left is emptied.
            QVERIFY(QDir().mkpath(QFileInfo(expected).path()));
            // A stale line at the expected path shows the run empties the log instead of appending
            // to it.
            QFile stale(expected);
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("stale block\n");
        }
        std::unique_ptr<OutlookSynchronizer> sync = f.begin();
        sync->setLogOn(true);
        // The log file is named only; the run chooses the folder, and logPath reports the choice.
        sync->setLogFile(QStringLiteral("debug.log"));
        sync->Synchronize();
        QCOMPARE(sync->logPath(), expected);
        f.end(std::move(sync));
        QFile file(expected);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(!text.contains(QLatin1String("stale")));
        // The program's block comes first: a header line, then Caption, Recurring and Start.
        QVERIFY(
            text.startsWith(QLatin1String("Agendix event\nCaption: From the program\n"
                                          "Recurring: False\nStart: ")));
        // The calendar's blocks are headed with calendarName, the file name or the memory
        // location.
        QVERIFY(text.contains(QLatin1Char('\n') + f.calendarName +
                              QStringLiteral(" event\nCaption: From the calendar\n")));
        QVERIFY(!text.contains(QLatin1String("Outlook")));
        QVERIFY(text.contains(QLatin1String("\nEventType: 0\nID: ")));
        // The exported item is met by the second pass with its entry ID.
        QVERIFY(text.contains(QRegularExpression(
            QRegularExpression::escape(f.calendarName) +
            QStringLiteral(" event\\nCaption: From the program\\nRecurring: False\\n"
                           "Start: [^\\n]+\\nFinish: [^\\n]+\\nID: [^\\n]+\\n\\n"))));
        // The data-folder log lies outside the temporary directory, so the test removes it itself.
        if (!folderWritable)
            QVERIFY(QFile::remove(expected));
    }

    // An item the calendar refuses is counted, and its event is not marked as synchronised.
    void summaryWithRefusedItem_data() { backends(); }
    void summaryWithRefusedItem() {
        QFETCH(db::Provider, provider);
        SyncFixture f(provider, Store::Memory);
        const auto item = f.addItem(QStringLiteral("Calendar side"), today(14));
        // IsSynced 0 and a stamp an hour after the item's modification: only the event changed, so
        // the run means to write "Program side" into the item.
        const QDateTime seen = item->LastModificationTime().addSecs(3600);
        const QString guid = f.addEvent(QStringLiteral("Program side"), today(10), today(11), 1,
                                        item->EntryID(), seen, 0);
        f.addItem(QStringLiteral("Calendar only"), today(16));
        f.start();
        std::unique_ptr<OutlookSynchronizer> sync = f.begin();
        RecordingObserver observer;
        // At position 1 the pair's item is changed behind the run's back. The checks below expect
        // the calendar to refuse the run's save of that item.
        observer.actAt = 1;
        MemoryProvider* memory = f.memory;
        const QString entryId = item->EntryID();
        observer.action = [memory, entryId] {
            memory->changeExternally(entryId,
                                     [](ItemData& d) { d.fields.Body = QStringLiteral("x"); });
        };
        sync->Attach(&observer);
        sync->Synchronize();
        sync->Detach(&observer);
        QCOMPARE(sync->skippedItems().size(), 1);
        QVERIFY(sync->skippedItems().first().startsWith(
            QLatin1String("\"Program side\" was not saved in the calendar: ")));
        // The calendar-only item still imports, so the count is 1, followed by the one skip
        // message.
        QCOMPARE(sync->summary(),
                 QStringLiteral("1 appointment synchronized with \"%1\", 1 skipped: ")
                         .arg(f.calendarName) +
                     sync->skippedItems().first());
        f.end(std::move(sync));
        // The refused pair is not marked and keeps its stamp, so a later run takes it up again.
        QCOMPARE(f.stored(guid, QStringLiteral("IsSynced")).toInt(), 0);
        QCOMPARE(f.storedDate(guid, QStringLiteral("OutlookDate")), seen);
        QCOMPARE(f.item(entryId)->Subject(), QStringLiteral("Calendar side"));
    }

    // Minimum and maximum first, then the position per examined event (with the maximum) and
    // item, the maximum again before the second pass, and the end.
    void observerNotifications() {
        SyncFixture f(db::Provider::SQLite, Store::Memory);
        f.addEvent(QStringLiteral("Event"), today(10), today(11), 1);
        f.addItem(QStringLiteral("Item"), today(15));
        f.start();
        std::unique_ptr<OutlookSynchronizer> sync = f.begin();
        RecordingObserver observer, detached;
        sync->Attach(&observer);
        // Attached twice and detached once; it still sees nothing, so the second attach adds no
        // further registration.
        sync->Attach(&detached);
        sync->Attach(&detached);
        sync->Detach(&detached);
        sync->Synchronize();
        // One event and one item: "max 2" at the start and again with the event's position; "max
        // 3" before the second pass, which meets the item and the exported event; "pos 4" at the
        // end.
        QCOMPARE(observer.seen, (QStringList{QStringLiteral("min 0"), QStringLiteral("max 2"),
                                             QStringLiteral("pos 1"), QStringLiteral("max 2"),
                                             QStringLiteral("max 3"), QStringLiteral("pos 2"),
                                             QStringLiteral("pos 3"), QStringLiteral("pos 4")}));
        QVERIFY(detached.seen.isEmpty());
        QCOMPARE(sync->summary(),
                 QStringLiteral("2 appointments synchronized with \"%1\"").arg(f.calendarName));
        f.end(std::move(sync));
    }

    // The file a run wrote is read by libical's own parser with the events in it.
    void fileReadByLibical() {
        // The file store, so the run writes calendar.ics, which is then handed to libical
        // directly.
        SyncFixture f(db::Provider::SQLite, Store::File);
        f.addEvent(QStringLiteral("Dentist"), today(10), today(11), 1);
        f.addEvent(QStringLiteral("Daily stand-up"), today(9), today(9, 15), 1, {}, {}, {},
                   schedulertest::dailyRule(today(9), 10));
        f.start();
        f.run();
        QFile file(f.location);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        icalcomponent* root = icalparser_parse_string(bytes.constData());
        QVERIFY(root != nullptr);
        // Frees the parsed tree on every exit, including a failed check inside the loop below.
        const auto free = qScopeGuard([root] { icalcomponent_free(root); });
        QStringList summaries;
        bool recurring = false;
        // Only VEVENT children are walked. Summaries are collected, an RRULE on any of them is
        // noted, and each start must convert to a positive time_t.
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT);
             c != nullptr; c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT)) {
            summaries << QString::fromUtf8(icalcomponent_get_summary(c));
            if (icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY) != nullptr)
                recurring = true;
            QCOMPARE(icaltime_as_timet(icalcomponent_get_dtstart(c)) > 0, true);
        }
        summaries.sort();
        QCOMPARE(summaries,
                 (QStringList{QStringLiteral("Daily stand-up"), QStringLiteral("Dentist")}));
        // The daily series was written with its rule, not as loose occurrences.
        QVERIFY(recurring);
    }

    // A temporary event made from a recurring item carries its series and is never stored.
    void itemToTempEvent() {
        SyncFixture f(db::Provider::SQLite, Store::Memory);
        f.start();
        std::unique_ptr<OutlookSynchronizer> sync = f.begin();
        std::shared_ptr<AppointmentItem> item = f.app->CreateItem(olAppointmentItem);
        item->setSubject(QStringLiteral("Weekly"));
        item->setStart(today(9));
        item->setEnd(today(10));
        item->GetRecurrencePattern();  // weekly on the day of its start
        // The event count before the temporary event is made, to show it adds no row.
        const int before = f.data.storage->eventCount();
        {
            // The TempEvent lives only inside this block, so the count is checked after it is
            // destroyed.
            const TempEvent event = sync->ItemToTempEvent(item.get());
            QCOMPARE(event->caption(), QStringLiteral("Weekly"));
            QCOMPARE(event->eventType(), scheduler::TcxEventType::etPattern);
            // The item's weekly pattern becomes a pattern event with weekly recurrence.
            QCOMPARE(event->recurrenceInfo().recurrence, scheduler::TcxRecurrence::cxreWeekly);
        }
        QCOMPARE(f.data.storage->eventCount(), before);
        f.end(std::move(sync));
        // Even after end finishes the batch, no event row exists.
        QCOMPARE(f.countWhere(QStringLiteral("1 = 1")), 0);
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestOutlookSynchronizer)

#include "tst_outlooksynchronizer.moc"
