// Which events are loaded: the owners' ranges, their union in the events query, the reload rules
// and the resource filter.
#include "data/schedulerdatamanager.h"

#include "common/raiibeginupdate.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Range = SchedulerDataManager::TDataRange;
using IDs = SchedulerDataManager::ResourceIDSet;

namespace {

// Midnight at the start of the given date.
QDateTime day(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Builds the ID set the manager's methods take from a list literal.
IDs toSet(const QList<int>& list) {
    return IDs(list.begin(), list.end());
}

// The return value and the three inputs; construction throws AgendixError when the events dataset
// lacks them, e.g. with only @StartDate declared.
void declareEventParameters(db::DataSet& events) {
    events.addParameter(QStringLiteral("@RETURN_VALUE"), QMetaType::fromType<int>(), 0, false,
                        db::Parameter::Direction::ReturnValue);
    events.addParameter(QStringLiteral("@StartDate"), QMetaType::fromType<QDateTime>());
    events.addParameter(QStringLiteral("@EndDate"), QMetaType::fromType<QDateTime>());
    events.addParameter(QStringLiteral("@ResourceIDs"), QMetaType::fromType<QString>());
}

// Events for resources 1 to 3 in January and March 2026, and the query standing for the stored
// procedure: overlapping the dates (no restriction when the end lies before the start), of the
// listed resources.
const char* const kEventsSchema =
    "CREATE TABLE \"Events\" (\"ID\" INTEGER PRIMARY KEY, \"ResourceID\" INT, "
    "\"Start\" DATETIME, \"Finish\" DATETIME);"
    "INSERT INTO \"Events\" VALUES "
    "(1, 1, '2026-01-03 09:00:00.000', '2026-01-03 10:00:00.000'),"
    "(2, 2, '2026-01-04 09:00:00.000', '2026-01-04 10:00:00.000'),"
    "(3, 2, '2026-03-10 09:00:00.000', '2026-03-10 10:00:00.000'),"
    "(4, 3, '2026-03-11 09:00:00.000', '2026-03-11 10:00:00.000'),"
    "(5, 1, '2026-06-01 09:00:00.000', '2026-06-01 10:00:00.000');"
    "CREATE TABLE \"Resources\" (\"ID\" INTEGER PRIMARY KEY, \"Name\" TEXT);"
    "INSERT INTO \"Resources\" VALUES (1, 'Ann'), (2, 'Room'), (3, 'Van');";

// Wrapping both the list and the ID in commas matches whole IDs only, e.g. list "1,2" becomes
// ",1,2," and contains ",2," but not ",12,". An event is kept when it starts on or before the end
// and finishes on or after the start; with the end before the start, the date test drops out and
// every date is read.
const char* const kGetSchedulerData =
    "SELECT * FROM \"Events\" WHERE "
    "instr(',' || :ResourceIDs || ',', ',' || \"ResourceID\" || ',') > 0 "
    "AND (:EndDate < :StartDate OR (\"Start\" <= :EndDate AND \"Finish\" >= :StartDate)) "
    "ORDER BY \"ID\"";

// The list "*" returns every resource; any other value matches whole IDs in the same comma-wrapped
// way as the events query.
const char* const kGetResources =
    "SELECT * FROM \"Resources\" WHERE :ResourceIDs = '*' "
    "OR instr(',' || :ResourceIDs || ',', ',' || \"ID\" || ',') > 0";

}  // namespace

class TestSchedulerDataManager : public QObject {
    Q_OBJECT

    std::unique_ptr<db::DataSet> events;
    std::unique_ptr<db::DataSet> resources;
    std::unique_ptr<SchedulerDataManager> manager;
    // Counters for the full-reload callback, the resource-reload callback and the reload-queue
    // callback.
    int reloads = 0;
    int resourceReloads = 0;
    int queuedReloads = 0;
    // Owner keys.
    int scheduler = 0;
    // Only the addresses of scheduler and search are used, as two distinct owner keys; their
    // values are never read.
    int search = 0;

    // Builds the manager over datasets that are not opened: the reload stands for the data
    // module's full reload, which brackets the manager and reopens the events dataset (whose
    // before-open handler applies the parameters).
    void makeManager() {
        events = std::make_unique<db::DataSet>();
        declareEventParameters(*events);
        resources = std::make_unique<db::DataSet>();
        // The resources parameter is declared with size 4000; construction() checks that the
        // manager sets it to "*".
        resources->addParameter(QStringLiteral("@ResourceIDs"), QMetaType::fromType<QString>(),
                                4000);
        // Reset here, so each test counts only what its own manager does.
        reloads = resourceReloads = queuedReloads = 0;
        // The reload callback reads manager, which is assigned only after the constructor returns,
        // so it depends on construction itself not reloading, as construction() checks.
        manager = std::make_unique<SchedulerDataManager>(
            events.get(), resources.get(),
            [this] {
                ++reloads;
                RaiiBeginUpdate<SchedulerDataManager> bracket(manager.get());
                manager->ApplyParameters();
            },
            [this] { ++resourceReloads; }, QStringLiteral("ID"));
        // The queue callback only counts; the tests run a queued reload themselves through
        // ReloadIfPending.
        manager->SetReloadQueue([this] { ++queuedReloads; });
    }

    // The value the manager last applied to a parameter of the events dataset.
    QVariant param(const char* name) const {
        return events->parameter(QString::fromLatin1(name)).value;
    }

    // Owner `scheduler` holds 1 to 31 January 2026 for resources 1 and 2, loaded once.
    void loadJanuary() {
        // The manager starts inside an update bracket, so SetRange only records, and the first
        // EndUpdate loads once.
        makeManager();
        manager->SetRange(&scheduler, false, day(2026, 1, 1), day(2026, 1, 31), {1, 2});
        manager->EndUpdate();
        QCOMPARE(reloads, 1);
        // Cleared, so the tests count only the reloads caused by their own requests.
        reloads = 0;
    }

private Q_SLOTS:
    void construction() {
        makeManager();
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        // The manager is born with one open bracket and no reload pending.
        QCOMPARE(manager->UpdateCount(), 1);
        QVERIFY(!manager->ReloadPending());
        // Before any owner exists, the loaded range is today's midnight to tomorrow's with no
        // resources, and the same dates are already in the event parameters.
        QCOMPARE(manager->LoadedRange(), Range(today, today.addDays(1), {}));
        QCOMPARE(param("@StartDate").toDateTime(), today);
        QCOMPARE(param("@EndDate").toDateTime(), today.addDays(1));
        QCOMPARE(param("@ResourceIDs").toString(), QString());
        QCOMPARE(resources->parameter(QStringLiteral("@ResourceIDs")).value.toString(),
                 QStringLiteral("*"));

        // Requests during start-up only record; the first EndUpdate loads once.
        manager->SetRange(&scheduler, true, day(2026, 1, 1), day(2026, 1, 7), {1});
        // Even the forced request above does not reload while the start-up bracket is open.
        manager->SetResources(&search, false, {2});
        QCOMPARE(reloads, 0);
        QVERIFY(manager->ReloadPending());
        manager->EndUpdate();
        QCOMPARE(reloads, 1);
        QCOMPARE(manager->UpdateCount(), 0);
        QVERIFY(!manager->ReloadPending());
    }

    // The events dataset must declare every parameter, while a resources dataset without
    // @ResourceIDs is accepted.
    void constructionNeedsTheEventParameters() {
        db::DataSet incomplete;
        incomplete.addParameter(QStringLiteral("@StartDate"), QMetaType::fromType<QDateTime>());
        db::DataSet noFilter;  // a resources dataset without the parameter is fine
        QVERIFY_THROWS_EXCEPTION(AgendixError, SchedulerDataManager(&incomplete, &noFilter, {}, {},
                                                                    QStringLiteral("ID")));
        db::DataSet complete;
        declareEventParameters(complete);
        SchedulerDataManager m(&complete, &noFilter, {}, {}, QStringLiteral("ID"));
        QCOMPARE(m.UpdateCount(), 1);
    }

    // January 2026 is loaded for resources 1 and 2, and each row sends a new request from the same
    // owner. A reload is expected only when the dates reach outside what is loaded (one day
    // earlier, or 1 ms later), when resource 3 is added, or when the request is forced; narrower
    // dates, fewer resources, no resources or the empty dates stay within.
    void setRange_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("expectedReloads");

        const QList<int> both{1, 2};
        QTest::newRow("inside") << day(2026, 1, 5) << day(2026, 1, 10) << QList<int>{1} << false
                                << 0;
        QTest::newRow("inside, forced")
            << day(2026, 1, 5) << day(2026, 1, 10) << QList<int>{1} << true << 1;
        QTest::newRow("equal bounds") << day(2026, 1, 1) << day(2026, 1, 31) << both << false << 0;
        QTest::newRow("starts earlier")
            << day(2025, 12, 31) << day(2026, 1, 10) << both << false << 1;
        QTest::newRow("ends later")
            << day(2026, 1, 5) << day(2026, 1, 31).addMSecs(1) << both << false << 1;
        QTest::newRow("a resource added")
            << day(2026, 1, 5) << day(2026, 1, 10) << QList<int>{1, 2, 3} << false << 1;
        QTest::newRow("a resource removed")
            << day(2026, 1, 1) << day(2026, 1, 31) << QList<int>{2} << false << 0;
        QTest::newRow("no resources")
            << day(2026, 1, 5) << day(2026, 1, 10) << QList<int>{} << false << 0;
        // The empty range has its start after its end and counts as covered by what is loaded.
        QTest::newRow("the empty dates")
            << Range::emptyStart() << Range::emptyEnd() << both << false << 0;
    }
    // Each row runs twice: once as a direct request, then inside two nested brackets.
    void setRange() {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QList<int>, ids);
        QFETCH(bool, force);
        QFETCH(int, expectedReloads);

        loadJanuary();
        manager->SetRange(&scheduler, force, start, end, toSet(ids));
        QCOMPARE(reloads, expectedReloads);
        // The owner's resources are replaced by the request even when no reload follows.
        QCOMPARE(manager->GetResources(&scheduler), toSet(ids));

        // Inside a bracket the same request only marks the reload, queued once at the end (a
        // guard's release never reloads itself) and done once when the owner runs it.
        loadJanuary();
        {
            RaiiBeginUpdate<SchedulerDataManager> outer(manager.get());
            RaiiBeginUpdate<SchedulerDataManager> inner(manager.get());
            manager->SetRange(&scheduler, force, start, end, toSet(ids));
            // The second owner asks for the same range, so the union, and with it the need to
            // reload, does not change.
            manager->SetRange(&search, false, start, end, toSet(ids));
            QCOMPARE(reloads, 0);
            QCOMPARE(manager->ReloadPending(), expectedReloads == 1);
        }
        QCOMPARE(reloads, 0);
        // Releasing both guards calls the queue exactly once when a reload is needed, and not at
        // all otherwise.
        QCOMPARE(queuedReloads, expectedReloads);
        manager->ReloadIfPending();
        QCOMPARE(reloads, expectedReloads);
        // Running the queued reload leaves no bracket open.
        QCOMPARE(manager->UpdateCount(), 0);
    }

    // The union takes the earliest start (1 January), the latest end (31 March) and every resource
    // of both owners, written ascending as "1,2,5".
    void unionOfOwners() {
        makeManager();
        manager->SetRange(&scheduler, false, day(2026, 1, 1), day(2026, 1, 7), {1});
        manager->SetRange(&search, false, day(2026, 3, 1), day(2026, 3, 31), {2, 5});
        manager->EndUpdate();
        QCOMPARE(reloads, 1);
        QCOMPARE(param("@StartDate").toDateTime(), day(2026, 1, 1));
        QCOMPARE(param("@EndDate").toDateTime(), day(2026, 3, 31));
        QCOMPARE(param("@ResourceIDs").toString(), QStringLiteral("1,2,5"));
        QCOMPARE(manager->LoadedRange(), Range(day(2026, 1, 1), day(2026, 3, 31), {1, 2, 5}));

        // Removing the widest owner neither reloads nor narrows what is loaded ...
        manager->RemoveRange(&search);
        QVERIFY(!manager->HasRange(&search));
        QCOMPARE(reloads, 1);
        QCOMPARE(manager->LoadedRange(), Range(day(2026, 1, 1), day(2026, 3, 31), {1, 2, 5}));
        // February lies inside the loaded 1 January to 31 March, so no reload is needed.
        manager->SetDates(&scheduler, false, day(2026, 2, 1), day(2026, 2, 28));
        QCOMPARE(reloads, 1);  // still covered
        // ... until the next reload, which loads only what remains.
        manager->SetDates(&scheduler, true, day(2026, 2, 1), day(2026, 2, 28));
        QCOMPARE(reloads, 2);
        // The forced reload recomputes from scheduler alone: February with resource 1.
        QCOMPARE(manager->LoadedRange(), Range(day(2026, 2, 1), day(2026, 2, 28), {1}));
        QCOMPARE(param("@ResourceIDs").toString(), QStringLiteral("1"));
    }

    // With no owners, the start 9999-12-30 lies after the end 1753-01-02, which the events query
    // reads as no date restriction; the list is empty and the loaded range equals a default Range.
    void noOwnersGiveTheEmptyRange() {
        makeManager();
        manager->ApplyParameters();
        QCOMPARE(param("@StartDate").toDateTime(), day(9999, 12, 30));
        QCOMPARE(param("@EndDate").toDateTime(), day(1753, 1, 2));
        QCOMPARE(param("@ResourceIDs").toString(), QString());
        QCOMPARE(manager->LoadedRange(), Range());
    }

    // SetResources and SetDates each create the owner's entry when it is missing, with the other
    // half left empty.
    void newOwnerEntries() {
        makeManager();
        // Resources alone: the dates stay the empty range and add nothing to the union.
        manager->SetResources(&search, false, {9, 4});
        QVERIFY(manager->HasRange(&search));
        manager->ApplyParameters();
        // The owner added {9, 4} and the parameter lists them ascending as "4,9".
        QCOMPARE(manager->LoadedRange(), Range(Range::emptyStart(), Range::emptyEnd(), {4, 9}));
        QCOMPARE(param("@ResourceIDs").toString(), QStringLiteral("4,9"));

        // Dates alone: no resources.
        manager->SetDates(&scheduler, false, day(2026, 5, 1), day(2026, 5, 2));
        QCOMPARE(manager->GetResources(&scheduler), IDs());
        manager->ApplyParameters();
        // The empty dates of search add nothing to the union, so the dates are only 1 to 2 May.
        QCOMPARE(manager->LoadedRange(), Range(day(2026, 5, 1), day(2026, 5, 2), {4, 9}));

        int other = 0;
        // Asking for an unknown owner's resources returns an empty set and registers the owner, as
        // HasRange then shows.
        QCOMPARE(manager->GetResources(&other), IDs());
        QVERIFY(manager->HasRange(&other));
    }

    void endUpdateNeverGoesBelowZero() {
        makeManager();
        // The second EndUpdate finds the count already at 0 and leaves it there.
        manager->EndUpdate();
        manager->EndUpdate();
        QCOMPARE(manager->UpdateCount(), 0);
        QCOMPARE(reloads, 0);  // nothing was requested
        manager->BeginUpdate();
        QCOMPARE(manager->UpdateCount(), 1);
        // After BeginUpdate the request waits, and the matching EndUpdate runs it once.
        manager->SetRange(&scheduler, false, day(2026, 1, 1), day(2026, 1, 2), {1});
        QCOMPARE(reloads, 0);
        manager->EndUpdate();
        QCOMPARE(reloads, 1);
    }

    // ApplyParameters inside a bracket counts as the load: it clears the pending flag, so the
    // bracket's EndUpdate has nothing left to reload.
    void reopenInsideABracketSatisfiesThePendingReload() {
        loadJanuary();
        manager->BeginUpdate();
        manager->SetDates(&scheduler, false, day(2026, 2, 1), day(2026, 2, 28));
        QVERIFY(manager->ReloadPending());
        manager->ApplyParameters();  // the events dataset reopened by a refresh meanwhile
        QVERIFY(!manager->ReloadPending());
        manager->EndUpdate();
        QCOMPARE(reloads, 0);
        QCOMPARE(manager->LoadedRange(), Range(day(2026, 2, 1), day(2026, 2, 28), {1, 2}));
    }

    // The reload throws; EndUpdate passes the error on, but the count still drops to 0 and the
    // pending flag is cleared.
    void failedReloadLeavesTheBracketClosed() {
        db::DataSet ev;
        declareEventParameters(ev);
        db::DataSet res;
        int calls = 0;
        SchedulerDataManager m(
            &ev, &res,
            [&calls] {
                ++calls;
                throw DatabaseError(QStringLiteral("connection lost"));
            },
            {}, QStringLiteral("ID"));
        m.SetRange(&scheduler, false, day(2026, 1, 1), day(2026, 1, 2), {1});
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m.EndUpdate());
        QCOMPARE(calls, 1);
        QCOMPARE(m.UpdateCount(), 0);
        QVERIFY(!m.ReloadPending());
    }

    // A guard's release runs in a destructor: a reload that would fail there is left pending
    // and handed to the owner's queue, and fails where the owner runs it.
    void releasingABracketLeavesTheReloadToTheQueue() {
        db::DataSet ev;
        declareEventParameters(ev);
        db::DataSet res;
        int calls = 0;
        int queued = 0;
        SchedulerDataManager m(
            &ev, &res,
            [&calls] {
                ++calls;
                throw DatabaseError(QStringLiteral("connection lost"));
            },
            {}, QStringLiteral("ID"));
        m.SetReloadQueue([&queued] { ++queued; });
        {
            RaiiBeginUpdate<SchedulerDataManager> bracket(&m);
            // The count goes 1 to 2 with the guard and back to 1 here, so only the guard's bracket
            // remains open.
            m.EndUpdate();  // the start-up bracket; the guard's is still open
            m.SetRange(&scheduler, true, day(2026, 1, 1), day(2026, 1, 2), {1});
            QCOMPARE(calls, 0);
        }
        // The guard's release neither calls the failing reload nor throws; it keeps the reload
        // pending and calls the queue once.
        QCOMPARE(calls, 0);
        QCOMPARE(queued, 1);
        QCOMPARE(m.UpdateCount(), 0);
        QVERIFY(m.ReloadPending());
        // The error comes out of ReloadIfPending, which clears the pending flag even though the
        // reload failed.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m.ReloadIfPending());
        QCOMPARE(calls, 1);
        QVERIFY(!m.ReloadPending());
        m.ReloadIfPending();  // nothing pending any more
        QCOMPARE(calls, 1);
    }

    // IDs come out in numeric order (12 after 7), comma-separated without blanks, and an empty set
    // gives an empty string.
    void formatIDList_data() {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QList<int>{} << QString();
        QTest::newRow("one") << QList<int>{42} << QStringLiteral("42");
        QTest::newRow("ascending, no blanks") << QList<int>{12, 3, 7} << QStringLiteral("3,7,12");
        QTest::newRow("negative and extremes") << QList<int>{2147483647, -1, -2147483647 - 1}
                                               << QStringLiteral("-2147483648,-1,2147483647");
    }
    void formatIDList() {
        QFETCH(QList<int>, ids);
        QFETCH(QString, expected);
        QCOMPARE(SchedulerDataManager::FormatIDList(toSet(ids)), expected);
    }

    void longIDListPassedWhole() {
        // Every resource of a large site: far beyond 4000 characters. The list goes to the query
        // whole (a cut ID would name another resource), and the start does not stop on it.
        IDs ids;
        // 1200 five-digit IDs plus "2" make 6001 digits and 1200 commas: 7201 characters.
        for (int id = 10000; id < 11200; ++id)
            ids.insert(id);
        ids.insert(2);
        const QString list = SchedulerDataManager::FormatIDList(ids);
        QVERIFY(list.size() > 7000);

        QTemporaryDir dir;
        db::Connection connection;
        connection.open(
            {db::Provider::SQLite, {}, dir.filePath(QStringLiteral("e.db")), {}, {}, 5});
        connection.executeBatch(QString::fromLatin1(kEventsSchema));
        connection.registerProcedure(QStringLiteral("SP_GetSchedulerData"),
                                     QString::fromLatin1(kGetSchedulerData));
        makeManager();
        events->setConnection(&connection);
        events->setStoredProcedure(QStringLiteral("SP_GetSchedulerData;1"));
        // Opening the events dataset applies the manager's current union first, as the reload in
        // makeManager does.
        events->beforeOpen.connect([this](db::DataSet&) { manager->ApplyParameters(); });
        // The start-up bracket is never closed here, so SetRange only records, and the explicit
        // open below applies the range.
        manager->SetRange(&scheduler, false, day(2026, 1, 1), day(2026, 2, 1), ids);
        events->open();
        QCOMPARE(param("@ResourceIDs").toString(), list);
        QVERIFY(manager->LoadedRange().ResourceIDs.contains(11199));
        // Resource 2's January event, found through the whole list.
        QCOMPARE(events->recordCount(), 1);
        QCOMPARE(events->fieldByName(QStringLiteral("ID")).asInt(), 2);
    }

    // Every open of the resources dataset hands its rows to CollectResourceIDs, which fills
    // AllResourceIDs.
    void resourceFilter() {
        QTemporaryDir dir;
        db::Connection connection;
        connection.open(
            {db::Provider::SQLite, {}, dir.filePath(QStringLiteral("r.db")), {}, {}, 5});
        connection.executeBatch(QString::fromLatin1(kEventsSchema));
        connection.registerProcedure(QStringLiteral("SP_GetResources"),
                                     QString::fromLatin1(kGetResources));
        db::DataSet ev;
        declareEventParameters(ev);
        db::DataSet res(&connection);
        res.setStoredProcedure(QStringLiteral("SP_GetResources;1"));
        res.addParameter(QStringLiteral("@ResourceIDs"), QMetaType::fromType<QString>(), 4000);
        int resourceLoads = 0;
        SchedulerDataManager m(
            &ev, &res, {},
            [&] {
                ++resourceLoads;
                res.close();
                res.open();
            },
            QStringLiteral("ID"));
        res.afterOpen.connect([&](db::DataSet& ds) { m.CollectResourceIDs(&ds); });
        res.open();
        QCOMPARE(m.AllResourceIDs(), (IDs{1, 2, 3}));
        // After collecting, the cursor stays past the last row and the dataset's controls are
        // enabled again.
        QVERIFY(res.eof());  // left after the last row
        QVERIFY(!res.controlsDisabled());

        // Filtering to {3, 1} reloads the resources once and sets the filter text to the ascending
        // list "1,3", which leaves two rows.
        m.SetResourceFilter({3, 1});
        QCOMPARE(resourceLoads, 1);
        QCOMPARE(res.filterText(), QStringLiteral("1,3"));
        QCOMPARE(res.recordCount(), 2);
        QCOMPARE(m.AllResourceIDs(), (IDs{1, 3}));
        // The query itself still reads every resource; only the client filter narrows them.
        QCOMPARE(res.parameter(QStringLiteral("@ResourceIDs")).value.toString(),
                 QStringLiteral("*"));

        // An empty filter shows no resources at all, rather than every resource.
        m.SetResourceFilter({});
        QCOMPARE(resourceLoads, 2);
        QCOMPARE(res.filterText(), QString());
        QCOMPARE(res.recordCount(), 0);
        QCOMPARE(m.AllResourceIDs(), IDs());

        // Clearing the filter reloads again, removes the filtering, sets the filter text to "*"
        // and brings back all three resources.
        m.ClearResourceFilter();
        QCOMPARE(resourceLoads, 3);
        QVERIFY(!res.isFiltered());
        QCOMPARE(res.filterText(), QStringLiteral("*"));
        QCOMPARE(m.AllResourceIDs(), (IDs{1, 2, 3}));
    }

    void eventsQueryReceivesTheUnion() {
        QTemporaryDir dir;
        db::Connection connection;
        connection.open(
            {db::Provider::SQLite, {}, dir.filePath(QStringLiteral("e.db")), {}, {}, 5});
        connection.executeBatch(QString::fromLatin1(kEventsSchema));
        connection.registerProcedure(QStringLiteral("SP_GetSchedulerData"),
                                     QString::fromLatin1(kGetSchedulerData));
        db::DataSet ev(&connection);
        ev.setObjectName(QStringLiteral("SchedulerDataSet"));
        ev.setStoredProcedure(QStringLiteral("SP_GetSchedulerData;1"));
        declareEventParameters(ev);
        db::DataSet res;
        std::unique_ptr<SchedulerDataManager> m;
        m = std::make_unique<SchedulerDataManager>(
            &ev, &res,
            [&] {
                RaiiBeginUpdate<SchedulerDataManager> bracket(m.get());
                ev.close();
                ev.open();
            },
            [] {}, QStringLiteral("ID"));
        ev.beforeOpen.connect([&](db::DataSet&) { m->ApplyParameters(); });
        int queries = 0;
        // Counts every command the connection runs, so each assertion below shows how many queries
        // a step cost.
        connection.willExecute.connect([&](const db::CommandInfo&) { ++queries; });
        // Walks the open events dataset from its first row to its end and collects the IDs.
        auto loadedIDs = [&] {
            QList<int> ids;
            for (ev.first(); !ev.eof(); ev.next())
                ids << ev.fieldByName(QStringLiteral("ID")).asInt();
            return ids;
        };

        m->SetRange(&scheduler, false, day(2026, 1, 1), day(2026, 1, 7), {1});
        m->SetRange(&search, false, day(2026, 3, 1), day(2026, 3, 31), {2, 3});
        QCOMPARE(queries, 0);
        // Both ranges were recorded in the start-up bracket, so one query loads their union: 1
        // January to 31 March for resources 1 to 3, which gives events 1 to 4; event 5 in June
        // falls outside.
        m->EndUpdate();
        QCOMPARE(queries, 1);
        QCOMPARE(loadedIDs(), (QList<int>{1, 2, 3, 4}));

        // Moving inside what is loaded costs no query.
        m->SetDates(&scheduler, false, day(2026, 1, 2), day(2026, 1, 5));
        // Narrower dates for scheduler and fewer resources for search stay inside what is loaded.
        m->SetResources(&search, false, {3});
        QCOMPARE(queries, 1);

        // The next reload loads only what remains; resources alone mean every date.
        m->RemoveRange(&search);
        // The forced reload uses scheduler alone, with its dates of 2 to 5 January and resource 1,
        // so only event 1 on 3 January is returned.
        m->SetResources(&scheduler, true, {1});
        QCOMPARE(queries, 2);
        QCOMPARE(loadedIDs(), (QList<int>{1}));
        // With scheduler removed, the new entry for search has empty dates, which leave the dates
        // unrestricted, so resource 1's events in January and June are both returned.
        m->RemoveRange(&scheduler);
        m->SetResources(&search, true, {1});
        QCOMPARE(queries, 3);
        QCOMPARE(loadedIDs(), (QList<int>{1, 5}));
    }
};

// Runs the tests without a GUI application, since no widget is used.
QTEST_GUILESS_MAIN(TestSchedulerDataManager)
#include "tst_schedulerdatamanager.moc"
