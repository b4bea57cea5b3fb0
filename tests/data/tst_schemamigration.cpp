// The schema version check and migration on every backend: which scripts run for which stored
// version, what a migrated database holds afterwards, and that it equals a new one.

#include "schematestutil.h"

#include "common/executescript.h"
#include "data/recurrenceendupdate.h"
#include "data/schemamigration.h"
#include "platform/scheduler/recurrenceinfo.h"

#include <QApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace schematest;

namespace {

// Fixed GUID of one seeded event, so later checks can look that row up and two SyncIds rows can
// point at it; the other seeded event gets a random GUID.
const QUuid kLinkedEvent = QUuid::fromString(u"{6f9619ff-8b86-d011-b42d-00c04fc964ff}"_s);

}  // namespace

// Each private slot with a _data twin receives that twin's rows through QFETCH and runs once per
// row.
class TestSchemaMigration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scriptsForVersion_data();
    void scriptsForVersion();
    void currentDatabaseIsLeftAlone_data();
    void currentDatabaseIsLeftAlone();
    void migrateFrom_data();
    void migrateFrom();
    void migrationGivesSeriesTheirEnd();
    void migratedSchemaEqualsNewSchema();
    void lastScriptTwiceKeepsOneSet();
    void scriptBatchesSplitAtGoLines();

private:
    // A version-1 database with an old permission catalogue, grants and events.
    std::unique_ptr<db::Connection> oldDatabase(const testsupport::TestDatabase& database);
    // Static because it needs only the connection it reads from; used by migrateFrom and
    // lastScriptTwiceKeepsOneSet to compare catalogues as sorted text.
    static QStringList catalogue(db::Connection& c);
};

// Identifiers go through the connection's dialect and values are bound as parameters, so the same
// statements seed every backend.
std::unique_ptr<db::Connection> TestSchemaMigration::oldDatabase(
    const testsupport::TestDatabase& database) {
    auto c = connectTo(database);
    // The baseline script is split into batches and each batch is executed in order on the fresh
    // database.
    for (const QString& batch : SplitScriptBatches(SchemaScripts::baseline(c->provider())))
        c->executeBatch(batch);
    // Bindings default to empty so statements without parameters can be passed alone.
    const auto exec = [&c](const QString& sql, const QVariantMap& bindings = {}) {
        c->execute(sql, bindings);
    };
    const db::Dialect& d = c->dialect();
    const auto n = [&d](const char* name) { return d.quoteIdentifier(QString::fromLatin1(name)); };
    // The third resource exists only to be removed at once, which leaves catalogue rows and a
    // grant naming a resource that is no longer live.
    for (const char* resource : {"Room 1", "Room 2", "Gone"})
        exec(u"INSERT INTO %1 (%2) VALUES (:n)"_s.arg(n("ResourcesTable"), n("Name")),
             {{u":n"_s, QString::fromLatin1(resource)}});
    // The row is removed through the VW_ResourcesTable view. The expectations in migrateFrom hold
    // no entry for 'Gone' afterwards.
    exec(u"DELETE FROM %1 WHERE %2 = 'Gone'"_s.arg(n("VW_ResourcesTable"), n("Name")));
    // A live resource without a name must not keep stale permissions alive.
    exec(u"INSERT INTO %1 (%2) VALUES (NULL)"_s.arg(n("ResourcesTable"), n("Name")));
    // Each row is permission, Items and Action as text. A null Items marks a per-resource entry.
    // Room 2 has no entries here, yet after migration it has View, Edit and Reminders entries like
    // Room 1.
    const char* rows[][3] = {{"Edit custom fields", "bbEditCustomFields", "1"},
                             {"Edit resources", "bbEditResources", "1"},
                             {"User management", "bbUserManagement", "1"},
                             {"View Room 1", nullptr, "2"},
                             {"Edit Room 1", nullptr, "2"},
                             {"View Gone", nullptr, "2"},
                             {"Reminders of Gone", nullptr, "2"},
                             {"Edit mode", "bbEditMode", "0"}};
    // A null Items is bound as a NULL typed as a string, not as an untyped QVariant.
    for (const auto& row : rows)
        exec(u"INSERT INTO %1 (%2, %3, %4, %5) VALUES (:p, :i, :a, 'ResourcesSchedulerForm')"_s.arg(
                 n("PlannerPermissions"), n("Permission"), n("Items"), n("Action"), n("FormName")),
             {{u":p"_s, QString::fromLatin1(row[0])},
              {u":i"_s, row[1] != nullptr ? QVariant(QString::fromLatin1(row[1]))
                                          : QVariant(QMetaType(QMetaType::QString))},
              {u":a"_s, QString::fromLatin1(row[2]).toInt()}});
    // The test user holds one entry that will be renamed, one for a live room and one for the
    // removed resource; migrateFrom expects only the first two to survive.
    for (const char* permission : {"User management", "View Room 1", "View Gone"})
        exec(u"INSERT INTO %1 (%2, %3) VALUES ('wexor', :p)"_s.arg(n("PlannerUserAccess"),
                                                                   n("UserName"), n("Permission")),
             {{u":p"_s, QString::fromLatin1(permission)}});
    // A group grant checks that renaming covers group access as well as user access.
    exec(u"INSERT INTO %1 (%2, %3) VALUES ('Admins', 'User management')"_s.arg(
        n("PlannerGroupAccess"), n("GroupName"), n("Permission")));
    const QDateTime start(QDate(2020, 5, 4), QTime(9, 0));
    // Both events share the same one-hour slot on resource 1 with EventType 0, so later queries on
    // EventType 1 ignore them.
    for (const QUuid& guid : {kLinkedEvent, QUuid::createUuid()})
        exec(u"INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (:g, 'old', 0, :s, :f, 1)"_s.arg(
                 n("SchedulerTable"), n("GUID"), n("Caption"), n("EventType"), n("Start"),
                 n("Finish"), n("ResourceID")),
             {{u":g"_s, guid}, {u":s"_s, start}, {u":f"_s, start.addSecs(3600)}});
    // Two sync links for one event, inserted in this order; the migration must keep the later one
    // ("newest link") in the event's OutlookId column.
    for (const char* outlookId : {"older link", "newest link"})
        exec(u"INSERT INTO %1 (%2, %3) VALUES (:g, :o)"_s.arg(n("SyncIds"), n("SchedulerID"),
                                                              n("OutlookID")),
             {{u":g"_s, kLinkedEvent}, {u":o"_s, QString::fromLatin1(outlookId)}});
    return c;
}

// The table name goes through quoteName and the columns through quoteIdentifier. A NULL Items
// reads as an empty string, so a per-resource row comes out as "View Room
// 1||2|ResourcesSchedulerForm".
QStringList TestSchemaMigration::catalogue(db::Connection& c) {
    const db::Dialect& d = c.dialect();
    QSqlQuery query = c.execute(u"SELECT %1, %2, %3, %4 FROM %5"_s.arg(
        d.quoteIdentifier(u"Permission"_s), d.quoteIdentifier(u"Items"_s),
        d.quoteIdentifier(u"Action"_s), d.quoteIdentifier(u"FormName"_s),
        d.quoteName(u"PlannerPermissions"_s)));
    QStringList rows;
    while (query.next())
        rows << u"%1|%2|%3|%4"_s.arg(query.value(0).toString(), query.value(1).toString(),
                                     query.value(2).toString(), query.value(3).toString());
    // Sorting makes the comparison independent of the order the backend returns rows in.
    return sorted(rows);
}

// Version 0 stands for a database without a version row and gets the same scripts as version 1. A
// stored version v gets scripts v up to 4, for example 3 gives {3, 4}. From 5 up the list is
// empty.
void TestSchemaMigration::scriptsForVersion_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QList<int>>("scripts");
    QTest::newRow("no row") << 0 << QList<int>{1, 2, 3, 4};
    QTest::newRow("1") << 1 << QList<int>{1, 2, 3, 4};
    QTest::newRow("2") << 2 << QList<int>{2, 3, 4};
    QTest::newRow("3") << 3 << QList<int>{3, 4};
    QTest::newRow("4") << 4 << QList<int>{4};
    QTest::newRow("5") << 5 << QList<int>{};
    QTest::newRow("higher") << 9 << QList<int>{};
}

void TestSchemaMigration::scriptsForVersion() {
    QFETCH(int, version);
    QFETCH(QList<int>, scripts);
    // QList comparison checks the order of the scripts as well as their numbers.
    QCOMPARE(SchemaMigration::scriptsFor(version), scripts);
}

void TestSchemaMigration::currentDatabaseIsLeftAlone_data() {
    QTest::addColumn<int>("version");
    QTest::newRow("5") << 5;
    QTest::newRow("higher") << 7;
}

// A schema created new, then stamped with a version of 5 or more, must come through run untouched.
// run returns false, and the command names recorded from willExecute show that no script ran and
// the version row was not rewritten, so a higher stored version is not lowered.
void TestSchemaMigration::currentDatabaseIsLeftAlone() {
    QFETCH(int, version);
    // Only the first selected backend is used for this case.
    testsupport::TestDatabase database(testsupport::selectedBackends().first());
    auto c = connectTo(database);
    SchemaCreator::create(*c, fastOptions());
    SchemaMigration::setDbVersion(*c, version);
    QStringList commands;
    c->willExecute.connect([&commands](const db::CommandInfo& info) { commands << info.name; });
    QVERIFY(!SchemaMigration::run(*c, {}));
    QCOMPARE(SchemaMigration::storedVersion(*c), version);
    QVERIFY2(!commands.contains(u"ExecuteScript"_s), "no script may run");
    QVERIFY2(!commands.contains(u"SetDbVersion"_s), "the version must not be written");
}

// state describes the version table before migrating, probed is what storedVersion reads from it,
// and versionRows is the row count afterwards. A missing table reads as 1 and an empty one as 0;
// both run every script.
void TestSchemaMigration::migrateFrom_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("probed");
    QTest::addColumn<int>("versionRows");
    QTest::newRow("no version table") << u"missing"_s << 1 << 1;
    QTest::newRow("empty version table") << u"empty"_s << 0 << 1;
    // Script 1 adds its row beside the one there; every row is set.
    QTest::newRow("version 1 in the table") << u"1"_s << 1 << 2;
    QTest::newRow("version 2") << u"2"_s << 2 << 1;
    QTest::newRow("version 3") << u"3"_s << 3 << 1;
    QTest::newRow("version 4") << u"4"_s << 4 << 1;
}

void TestSchemaMigration::migrateFrom() {
    QFETCH(QString, state);
    QFETCH(int, probed);
    QFETCH(int, versionRows);
    testsupport::TestDatabase database(testsupport::selectedBackends().first());
    auto c = oldDatabase(database);
    const db::Dialect& d = c->dialect();
    // On SQL Server the version table is addressed with its dbo schema.
    const QString versionTable = c->provider() == db::Provider::SQLServer
                                     ? d.quoteName(u"dbo.DBVERSION"_s)
                                     : d.quoteName(u"DBVERSION"_s);
    // For "empty" and "1" the table is created by hand. Only "1" gets a row, which script 1 does
    // not replace, hence two rows afterwards.
    if (state == u"empty" || state == u"1") {
        c->execute(u"CREATE TABLE %1 (%2 INTEGER NOT NULL)"_s.arg(versionTable,
                                                                  d.quoteIdentifier(u"Version"_s)));
        if (state == u"1")
            c->execute(u"INSERT INTO %1 VALUES (1)"_s.arg(versionTable));
    } else if (state != u"missing") {
        // An older program brought the database this far.
        for (int script = 1; script < state.toInt(); ++script)
            ExecuteScript(*c, SchemaScripts::migration(c->provider(), script));
        SchemaMigration::setDbVersion(*c, state.toInt());
    }
    // The probe is checked before migrating, so a wrong reading fails here rather than in the
    // later comparisons.
    QCOMPARE(SchemaMigration::storedVersion(*c), probed);

    // run returns true when it migrated something.
    QVERIFY(SchemaMigration::run(*c, {}));

    QCOMPARE(c->scalar(u"SELECT count(*) FROM %1"_s.arg(versionTable)).toInt(), versionRows);
    // Counting only rows holding kCurrentVersion and expecting the full count proves that every
    // row was updated, including the second row in the "1" case.
    QCOMPARE(c->scalar(u"SELECT count(*) FROM %1 WHERE %2 = :v"_s.arg(
                           versionTable, d.quoteIdentifier(u"Version"_s)),
                       {{u":v"_s, SchemaScripts::kCurrentVersion}})
                 .toInt(),
             versionRows);
    // The three admin entries come out renamed to "Manage …" and "Edit mode" is unchanged. Each of
    // the two live, named rooms gets three entries with empty Items and Action 2, making ten rows.
    // Nothing is left for the removed or the nameless resource.
    const QString form = u"ResourcesSchedulerForm"_s;
    QStringList expected{u"Edit mode|bbEditMode|0|"_s + form,
                         u"Manage custom fields|bbEditCustomFields|1|"_s + form,
                         u"Manage resources|bbEditResources|1|"_s + form,
                         u"Manage users|bbUserManagement|1|"_s + form};
    for (const QString& resource : {u"Room 1"_s, u"Room 2"_s})
        for (const QString& prefix : {u"View "_s, u"Edit "_s, u"Reminders of "_s})
            expected << prefix + resource + u"||2|"_s + form;
    QCOMPARE(catalogue(*c), sorted(expected));
    // The grant on the removed resource is gone, and "User management" became "Manage users" for
    // both the user and the group.
    QCOMPARE(grants(*c),
             sorted({u"Admins:Manage users"_s, u"wexor:Manage users"_s, u"wexor:View Room 1"_s}));
    QCOMPARE(valueOf(*c, u"SchedulerTable"_s, u"OutlookId"_s, u"GUID"_s, kLinkedEvent).toString(),
             u"newest link"_s);

    // The final triggers and procedures work on the migrated database.
    const QDateTime now = QDateTime::currentDateTime();
    const db::Dialect& dd = c->dialect();
    const auto n = [&dd](const char* name) {
        return dd.quoteIdentifier(QString::fromLatin1(name));
    };
    // The update sets IsSynced itself, and the check below shows that the migrated triggers leave
    // it at 1.
    c->execute(u"UPDATE %1 SET %2 = 1, %3 = 4, %4 = :r WHERE %5 = :g"_s.arg(
                   n("SchedulerTable"), n("IsSynced"), n("Options"), n("ReminderDate"), n("GUID")),
               {{u":r"_s, now}, {u":g"_s, kLinkedEvent}});
    QCOMPARE(valueOf(*c, u"SchedulerTable"_s, u"IsSynced"_s, u"GUID"_s, kLinkedEvent).toInt(), 1);
    // The event started long before this one-day window, yet after the update the procedure
    // returns it and no other event. It reports the OutlookId the migration filled in.
    const QStringList due = callProcedure(
        *c, u"SP_GetSchedulerData"_s,
        {{u"StartDate"_s, now}, {u"EndDate"_s, now.addDays(1)}, {u"ResourceIDs"_s, QString()}},
        u"OutlookId"_s);
    QCOMPARE(due, QStringList{u"newest link"_s});
    // Inserting into LabelColor and counting through VW_LabelColor shows that the view exists and
    // sees the new row.
    c->execute(u"INSERT INTO %1 (%2) VALUES (255)"_s.arg(n("LabelColor"), n("Color")));
    QCOMPARE(c->scalar(u"SELECT count(*) FROM %1"_s.arg(n("VW_LabelColor"))).toInt(), 1);
}

void TestSchemaMigration::migrationGivesSeriesTheirEnd() {
    // A version-4 database with recurring series of every kind; the migration computes each
    // series' end, and the week after the ended ones loads only the live ones.
    testsupport::TestDatabase database(testsupport::selectedBackends().first());
    auto c = oldDatabase(database);
    // Scripts before kSeriesEndScript are applied by hand and the version is set to that script's
    // number, so run starts exactly at the script that computes series ends.
    for (int script = 1; script < SchemaMigration::kSeriesEndScript; ++script)
        ExecuteScript(*c, SchemaScripts::migration(c->provider(), script));
    SchemaMigration::setDbVersion(*c, SchemaMigration::kSeriesEndScript);
    const db::Dialect& d = c->dialect();
    const auto n = [&d](const char* name) { return d.quoteIdentifier(QString::fromLatin1(name)); };
    // Every series goes on Room 1, whose ID is read back, because the IDs depend on the backend.
    const int room = valueOf(*c, u"ResourcesTable"_s, u"ID"_s, u"Name"_s, u"Room 1"_s).toInt();
    const QDateTime start(QDate(2020, 5, 4), QTime(9, 0));
    // The rule is daily on every day. With an until date it repeats every second day and finishes
    // at midnight of that date; without one it repeats daily and its finish equals the start.
    // count is 5, 0 or -1 in the calls below.
    const auto rule = [&start](int count, QDate until) {
        scheduler::RecurrenceInfo info;
        info.recurrence = scheduler::TcxRecurrence::cxreDaily;
        info.dayType = scheduler::TcxDayType::cxdtEveryDay;
        info.periodicity = until.isValid() ? 2 : 1;
        info.count = count;
        info.start = start;
        info.finish = until.isValid() ? QDateTime(until, QTime(0, 0)) : start;
        return info.encode();
    };
    // Five series cover a counted end, an until date, no end, text that is not a rule, and a NULL
    // rule.
    const QList<std::pair<QString, QString>> series{
        {u"five days"_s, rule(5, {})},
        {u"every other day until June"_s, rule(0, QDate(2020, 6, 1))},
        {u"endless"_s, rule(-1, {})},
        {u"unreadable"_s, u"not a rule"_s},
        {u"no rule"_s, QString()}};
    // Several batches, with series left without an end between those given one.
    for (int copy = 0; copy < 3; ++copy) {
        // The series are inserted with EventType 1 and IsSynced 1. A null rule is bound as a
        // string-typed NULL.
        for (const auto& entry : series) {
            c->execute(
                u"INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9) "
                "VALUES (:g, :c, 1, :s, :f, :r, :i, 1)"_s.arg(
                    n("SchedulerTable"), n("GUID"), n("Caption"), n("EventType"), n("Start"),
                    n("Finish"), n("ResourceID"), n("RecurrenceInfo"), n("IsSynced")),
                {{u":g"_s, QUuid::createUuid()},
                 {u":c"_s, entry.first},
                 {u":s"_s, start},
                 {u":f"_s, start.addSecs(3600)},
                 {u":r"_s, room},
                 {u":i"_s, entry.second.isNull() ? QVariant(QMetaType(QMetaType::QString))
                                                 : QVariant(entry.second)}});
        }
    }
    // After migrating, the stored version must be the current one.
    QVERIFY(SchemaMigration::run(*c, {}));
    QCOMPARE(SchemaMigration::storedVersion(*c), SchemaScripts::kCurrentVersion);

    // Only series rows (EventType 1) are read. RecurrenceEnd arrives as a QDateTime on some
    // backends and as text on others, so text is parsed with millisecond precision. A NULL end
    // prints as "none".
    const auto ends = [&]() {
        QSqlQuery query = c->execute(u"SELECT %1, %2, %3 FROM %4 WHERE %5 = 1"_s.arg(
            n("Caption"), n("RecurrenceEnd"), n("IsSynced"), n("SchedulerTable"), n("EventType")));
        QStringList rows;
        while (query.next()) {
            const QVariant end = query.value(1);
            const QDateTime at =
                end.typeId() == QMetaType::QDateTime
                    ? end.toDateTime()
                    : QDateTime::fromString(end.toString(), u"yyyy-MM-dd HH:mm:ss.zzz"_s);
            rows << u"%1|%2|%3"_s.arg(query.value(0).toString(),
                                      end.isNull() ? u"none"_s : at.toString(u"yyyy-MM-dd HH:mm"_s),
                                      query.value(2).toString());
        }
        return sorted(rows);
    };
    // Five daily one-hour occurrences from 9:00 give an end four days after the start at 10:00.
    // The every-other-day series ends with its last occurrence at 10:00 on its until date. The
    // other three kinds have no end, and each row keeps IsSynced 1, giving 15 rows.
    QStringList expected;
    for (int copy = 0; copy < 3; ++copy)
        expected << u"five days|2020-05-08 10:00|1"_s
                 << u"every other day until June|2020-06-01 10:00|1"_s << u"endless|none|1"_s
                 << u"unreadable|none|1"_s << u"no rule|none|1"_s;
    // Writing the end is no change of the event: the synchronisation mark stays.
    QCOMPARE(ends(), sorted(expected));

    // In batches of one and two the same ends come out.
    for (int batch : {1, 2}) {
        // The ends are cleared and recomputed with batches of 1 and 2. Six rows get an end: two
        // kinds in each of three copies.
        c->execute(u"UPDATE %1 SET %2 = NULL"_s.arg(n("SchedulerTable"), n("RecurrenceEnd")));
        QCOMPARE(RecurrenceEndUpdate::run(*c, batch), 6);
        QCOMPARE(ends(), sorted(expected));
    }

    // The window starts at midnight of the every-other-day series' until date and lasts seven
    // days. That series' last occurrence, 9:00 to 10:00 that day, is inside it, while the five-day
    // series has already ended.
    const QDateTime week(QDate(2020, 6, 1), QTime(0, 0));
    const auto loaded = [&](const QDateTime& from) {
        QStringList rows = callProcedure(*c, u"SP_GetSchedulerData"_s,
                                         {{u"StartDate"_s, from},
                                          {u"EndDate"_s, from.addDays(7)},
                                          {u"ResourceIDs"_s, QString::number(room)}},
                                         u"Caption"_s);
        // The seeded events from oldDatabase also sit on Room 1 and are dropped by caption;
        // duplicates come from the three copies of each series.
        rows.removeAll(u"old"_s);
        rows.removeDuplicates();
        return rows;
    };
    QCOMPARE(loaded(week), sorted({u"every other day until June"_s, u"endless"_s, u"unreadable"_s,
                                   u"no rule"_s}));
    // Starting the window at 11:00 puts it after the 10:00 end, so the until-date series drops out
    // and only series without an end remain.
    QCOMPARE(loaded(week.addSecs(11 * 3600)),
             sorted({u"endless"_s, u"unreadable"_s, u"no rule"_s}));
}

void TestSchemaMigration::migratedSchemaEqualsNewSchema() {
    const db::Provider provider = testsupport::selectedBackends().first();
    if (provider == db::Provider::SQLServer)
        QSKIP("compared on the backends whose catalogue this test reads");
    testsupport::TestDatabase migrated(provider);
    testsupport::TestDatabase created(provider);
    auto m = oldDatabase(migrated);
    SchemaMigration::run(*m, {});
    auto n = connectTo(created);
    SchemaCreator::create(*n, fastOptions());

    // Columns with types and collations, triggers, views, indexes and routines, without the
    // older objects that only a migrated database keeps.
    const QStringList probes =
        provider == db::Provider::SQLite
            ? QStringList{
                  u"SELECT m.name || '.' || p.name || ' ' || p.type || ' ' || p.\"notnull\" || ' ' "
                  "|| p.pk FROM sqlite_master m, pragma_table_info(m.name) p "
                  "WHERE m.type IN ('table', 'view') AND m.name NOT IN ('SyncIds', 'vw_syncids')"_s,
                  u"SELECT type || ' ' || name || ' ' || coalesce(sql, '') FROM sqlite_master "
                  "WHERE type IN ('trigger', 'index', 'view') AND name <> 'vw_syncids'"_s,
                  u"SELECT m.name || ' ' || f.\"table\" || ' ' || f.on_update || ' ' || "
                  "f.on_delete FROM sqlite_master m, pragma_foreign_key_list(m.name) f"_s}
            : QStringList{
                  u"SELECT table_name || '.' || column_name || ' ' || data_type || ' ' || "
                  "coalesce(character_maximum_length, 0) || ' ' || coalesce(collation_name, '') "
                  "|| ' ' || is_nullable FROM information_schema.columns WHERE table_schema = "
                  "current_schema() AND table_name NOT IN ('SyncIds', 'vw_syncids')"_s,
                  u"SELECT tgname || ' ' || pg_get_triggerdef(oid) FROM pg_trigger "
                  "WHERE NOT tgisinternal"_s,
                  u"SELECT indexname || ' ' || indexdef FROM pg_indexes WHERE schemaname = "
                  "current_schema() AND tablename <> 'SyncIds'"_s,
                  u"SELECT viewname || ' ' || definition FROM pg_views WHERE schemaname = "
                  "current_schema() AND viewname <> 'vw_syncids'"_s,
                  u"SELECT p.proname || ' ' || pg_get_functiondef(p.oid) FROM pg_proc p "
                  "WHERE p.pronamespace = current_schema()::regnamespace"_s,
                  u"SELECT conname || ' ' || pg_get_constraintdef(oid) FROM pg_constraint "
                  "WHERE connamespace = current_schema()::regnamespace AND conname <> "
                  "'PK_SyncIds'"_s,
                  u"SELECT stxname FROM pg_statistic_ext"_s};
    // Each probe runs on both databases, and its rows are sorted before comparing, so catalogue
    // order does not matter.
    for (const QString& probe : probes) {
        const auto read = [&probe](db::Connection& c) {
            QSqlQuery query = c.execute(probe);
            QStringList rows;
            while (query.next())
                rows << query.value(0).toString();
            return sorted(rows);
        };
        QCOMPARE(read(*m), read(*n));
    }
}

// Running the last migration script again on a migrated database must change neither the catalogue
// nor the grants. The filter keeps the trailing "|" so that only the exact name "View Room 1" is
// counted, and it must appear once.
void TestSchemaMigration::lastScriptTwiceKeepsOneSet() {
    testsupport::TestDatabase database(testsupport::selectedBackends().first());
    auto c = oldDatabase(database);
    SchemaMigration::run(*c, {});
    const QStringList once = catalogue(*c);
    const QStringList grantsOnce = grants(*c);
    ExecuteScript(*c, SchemaScripts::migration(c->provider(), SchemaScripts::kCurrentVersion - 1));
    QCOMPARE(catalogue(*c), once);
    QCOMPARE(grants(*c), grantsOnce);
    QCOMPARE(catalogue(*c).filter(u"View Room 1|"_s).size(), 1);
}

void TestSchemaMigration::scriptBatchesSplitAtGoLines() {
    // What the migration relies on, against a real database: separators in any case and with
    // blanks around them; "GO" with more text on the line belongs to the batch (which then fails
    // and is skipped without stopping the script).
    testsupport::TestDatabase database(testsupport::selectedBackends().first());
    auto c = connectTo(database);
    const QString t = c->dialect().quoteIdentifier(u"GoTest"_s);
    // Traced through, "  go  ", "Go" and "GO" on their own lines separate batches, an empty batch
    // between two of them included. "INSERT … (2)" and "GO 2" form one batch, as do "INSERT … (3)"
    // and "GOTO". Both fail and are skipped, so only 1 and 4 are stored.
    ExecuteScript(*c, {u"CREATE TABLE %1 (x INTEGER)"_s.arg(t), u"  go  "_s,
                       u"INSERT INTO %1 VALUES (1)"_s.arg(t), u"Go"_s, u"GO"_s,
                       u"INSERT INTO %1 VALUES (2)"_s.arg(t), u"GO 2"_s, u"GO"_s,
                       u"INSERT INTO %1 VALUES (3)"_s.arg(t), u"GOTO"_s, u"go"_s,
                       u"INSERT INTO %1 VALUES (4)"_s.arg(t)});
    QSqlQuery query = c->execute(u"SELECT x FROM %1 ORDER BY x"_s.arg(t));
    QList<int> values;
    while (query.next())
        values << query.value(0).toInt();
    // The values are read in ascending order, so exactly {1, 4} shows that both failing batches
    // were skipped and that the batches after them still ran.
    QCOMPARE(values, (QList<int>{1, 4}));
}

AGENDIX_BACKEND_TEST_MAIN(TestSchemaMigration)
#include "tst_schemamigration.moc"
