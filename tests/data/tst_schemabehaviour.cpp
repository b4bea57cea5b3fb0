// The behaviour the database itself keeps at the current schema version, on every backend:
// audit stamps, soft deletes through the views, the synchronisation flag, the reading
// procedures and the cascading permission grants.

#include "schematestutil.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using namespace schematest;

namespace {

// The week the procedure tests load, far from today so that only the reminders depend on now.
const QDateTime kWeekStart(QDate(2031, 3, 3), QTime(0, 0));
const QDateTime kWeekEnd(QDate(2031, 3, 9), QTime(23, 59, 59));

}  // namespace

// Test fixture for the schema's triggers, views and procedures. One database is created in
// initTestCase and shared by every slot, so rows that earlier slots add stay visible to later
// ones. For that reason the procedure tests filter out those rows by caption or name.
class TestSchemaBehaviour : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void insertStampsCreationOnly_data();
    void insertStampsCreationOnly();
    void deleteThroughViewOnlyMarksRow_data();
    void deleteThroughViewOnlyMarksRow();
    void updateStampsAndResetsIsSynced_data();
    void updateStampsAndResetsIsSynced();
    void updateClearsDeletionStamp();
    void seriesEndClearedByChangesOfTheSeries_data();
    void seriesEndClearedByChangesOfTheSeries();
    void schedulerData_data();
    void schedulerData();
    void resources_data();
    void resources();
    void customValues_data();
    void customValues();
    void permissionRenameAndDeleteCascade_data();
    void permissionRenameAndDeleteCascade();

private:
    // Inserts one scheduler row and returns its GUID; see the definition for how the arguments map
    // to columns.
    QUuid addEvent(const QString& caption, const QVariant& resource, const QDateTime& start,
                   const QDateTime& finish, int eventType = 0, int options = 0,
                   const QDateTime& reminder = {});
    // A recurrence pattern with its series end as the program stores it.
    QUuid addPattern(const QString& caption, int resource, const QDateTime& start,
                     const QDateTime& seriesEnd, int options = 0, const QDateTime& reminder = {});
    // Inserts a resource and returns the ID the database assigned to it.
    int addResource(const QString& name);
    // Goes through the shared q helper, so table names come out quoted for the connected backend
    // in the same way everywhere in this class.
    QString tableName(const QString& table) { return q(*c_, table); }
    // Quotes with the connection's own dialect, so the same statement text runs on every backend
    // the suite selects.
    QString col(const QString& column) { return c_->dialect().quoteIdentifier(column); }

    // Owns the test database; cleanupTestCase resets it only after c_, because the connection
    // points into it.
    std::unique_ptr<testsupport::TestDatabase> database_;
    std::unique_ptr<db::Connection> c_;
    // Maps the names R1, R2 and R3 to whatever IDs the database generated, so tests never
    // hard-code IDs.
    QHash<QString, int> resources_;
    // GUID of the event that initTestCase soft-deletes. customValues attaches a value to it to
    // check how values of deleted events are returned.
    QUuid deletedEvent_;
};

// The GUID is made on the client, so the caller can find the row without reading it back. IsSynced
// is written as 1 so that tests can see whether a later trigger reset it. resource is a QVariant
// so that noResource can pass a typed null int, and an invalid reminder becomes a typed null
// QDateTime rather than an invalid value.
QUuid TestSchemaBehaviour::addEvent(const QString& caption, const QVariant& resource,
                                    const QDateTime& start, const QDateTime& finish, int eventType,
                                    int options, const QDateTime& reminder) {
    const QUuid guid = QUuid::createUuid();
    c_->execute(
        u"INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10) VALUES (:GUID, :Caption, "
        ":ResourceID, :Start, :Finish, :EventType, :Options, :ReminderDate, 1)"_s.arg(
            tableName(u"SchedulerTable"_s), col(u"GUID"_s), col(u"Caption"_s), col(u"ResourceID"_s),
            col(u"Start"_s), col(u"Finish"_s), col(u"EventType"_s), col(u"Options"_s),
            col(u"ReminderDate"_s), col(u"IsSynced"_s)),
        {{u":GUID"_s, guid},
         {u":Caption"_s, caption},
         {u":ResourceID"_s, resource},
         {u":Start"_s, start},
         {u":Finish"_s, finish},
         {u":EventType"_s, eventType},
         {u":Options"_s, options},
         {u":ReminderDate"_s,
          reminder.isValid() ? QVariant(reminder) : QVariant(QMetaType(QMetaType::QDateTime))}});
    return guid;
}

// Builds a series with event type 1 lasting one hour. The rule and the end are written in two
// separate statements in this order, because changing RecurrenceInfo clears RecurrenceEnd (see the
// "rule changed" row), while writing the end alone keeps it and leaves IsSynced untouched.
QUuid TestSchemaBehaviour::addPattern(const QString& caption, int resource, const QDateTime& start,
                                      const QDateTime& seriesEnd, int options,
                                      const QDateTime& reminder) {
    const QUuid guid =
        addEvent(caption, resource, start, start.addSecs(3600), 1, options, reminder);
    // Assigns IsSynced = 1 in the same statement, because an update that leaves IsSynced out
    // resets it to 0, as updateStampsAndResetsIsSynced checks.
    c_->execute(u"UPDATE %1 SET %2 = :i, %3 = 1 WHERE %4 = :g"_s.arg(
                    tableName(u"SchedulerTable"_s), col(u"RecurrenceInfo"_s), col(u"IsSynced"_s),
                    col(u"GUID"_s)),
                {{u":i"_s, u"rule"_s}, {u":g"_s, guid}});
    c_->execute(u"UPDATE %1 SET %2 = :e WHERE %3 = :g"_s.arg(
                    tableName(u"SchedulerTable"_s), col(u"RecurrenceEnd"_s), col(u"GUID"_s)),
                {{u":e"_s, seriesEnd}, {u":g"_s, guid}});
    return guid;
}

int TestSchemaBehaviour::addResource(const QString& name) {
    c_->execute(
        u"INSERT INTO %1 (%2) VALUES (:Name)"_s.arg(tableName(u"ResourcesTable"_s), col(u"Name"_s)),
        {{u":Name"_s, name}});
    // The ID is found again by name, so this relies on each resource name being unique in the
    // table.
    return valueOf(*c_, u"ResourcesTable"_s, u"ID"_s, u"Name"_s, name).toInt();
}

void TestSchemaBehaviour::initTestCase() {
    // Only the first selected backend is used by this test object.
    database_ =
        std::make_unique<testsupport::TestDatabase>(testsupport::selectedBackends().first());
    c_ = connectTo(*database_);
    SchemaCreator::create(*c_, fastOptions());

    // Resources R1 and R2 are live, R3 is deleted.
    for (const QString& name : {u"R1"_s, u"R2"_s, u"R3"_s})
        resources_.insert(name, addResource(name));
    // Deleting through the view only marks R3 as deleted; the row keeps its ID, so the events
    // below can still point at it.
    c_->execute(
        u"DELETE FROM %1 WHERE %2 = :id"_s.arg(tableName(u"VW_ResourcesTable"_s), col(u"ID"_s)),
        {{u":id"_s, resources_[u"R3"_s]}});

    // Only the reminder times depend on now; every event date is placed relative to the fixed
    // week.
    const QDateTime now = QDateTime::currentDateTime();
    // Worked example: two days after the week's first midnight plus 9 × 3600 seconds gives 09:00
    // on the week's third day.
    const QDateTime day = kWeekStart.addDays(2).addSecs(9 * 3600);
    const int r1 = resources_[u"R1"_s], r2 = resources_[u"R2"_s], r3 = resources_[u"R3"_s];
    addEvent(u"inWeek1"_s, r1, day, day.addSecs(3600));
    addEvent(u"outWeek1"_s, r1, day.addDays(30), day.addDays(30).addSecs(3600));
    // Starts an hour before the week and ends an hour into it, so it overlaps only the week's
    // start and is expected in the week.
    addEvent(u"spanStart1"_s, r1, kWeekStart.addSecs(-3600), kWeekStart.addSecs(3600));
    // Spans 60 days on each side, so neither end lies inside the week, yet it is still expected
    // there.
    addEvent(u"long1"_s, r1, kWeekStart.addDays(-60), kWeekEnd.addDays(60));
    addEvent(u"multiDay1"_s, r1, kWeekStart.addDays(-3), kWeekStart.addSecs(3600));
    // Finishes exactly at kWeekStart and is still loaded for the week, so a finish equal to the
    // start bound counts as overlapping.
    addEvent(u"allDayBefore1"_s, r1, kWeekStart.addDays(-1), kWeekStart);
    // Finishes one second before the week; it appears only in the lists built without dates.
    addEvent(u"multiDayBefore1"_s, r1, kWeekStart.addDays(-20), kWeekStart.addSecs(-1));
    // Type 1 five years back and type 3 (exception1) three years ahead are both in the week list.
    // Rows of these types are therefore returned whatever their own dates, unless a series end
    // excludes them.
    addEvent(u"pattern1"_s, r1, day.addYears(-5), day.addYears(-5).addSecs(3600), 1);
    addEvent(u"exception1"_s, r1, day.addYears(3), day.addYears(3).addSecs(3600), 3);
    // Series ends: before the week (skipped while dates restrict), exactly at its start (loaded),
    // and an ended series whose reminder is still switched on (returned as due, once).
    addPattern(u"ended1"_s, r1, day.addYears(-2), kWeekStart.addSecs(-60));
    addPattern(u"endsAtStart1"_s, r1, day.addYears(-2), kWeekStart);
    // Options 4 together with a past reminder makes this ended series due. reminderOff2 has a past
    // reminder but options 0 and is never listed as due.
    addPattern(u"endedDue1"_s, r1, day.addYears(-2), kWeekStart.addDays(-7), 4, now.addSecs(-7200));
    addEvent(u"inWeek2"_s, r2, day, day.addSecs(1800));
    addEvent(u"dueInWeek2"_s, r2, day, day.addSecs(1800), 0, 4, now.addSecs(-3600));
    // A reminder 12 hours ahead is already listed as due, while notDueYet2 three days ahead is
    // not, so the procedure looks some way past now.
    addEvent(u"dueTomorrow2"_s, r2, day.addDays(90), day.addDays(90).addSecs(60), 0, 4,
             now.addSecs(12 * 3600));
    addEvent(u"notDueYet2"_s, r2, day.addDays(90), day.addDays(90).addSecs(60), 0, 4,
             now.addDays(3));
    addEvent(u"reminderOff2"_s, r2, day.addDays(90), day.addDays(90).addSecs(60), 0, 0,
             now.addSecs(-60));
    // Events of the deleted R3: inWeek3 is returned only when R3's ID is passed explicitly, and
    // due3 never appears among the due reminders.
    addEvent(u"inWeek3"_s, r3, day, day.addSecs(3600));
    addEvent(u"due3"_s, r3, day.addDays(90), day.addDays(90).addSecs(60), 0, 4, now);
    // A typed null resource with a reminder due now; it appears in none of the expected lists.
    addEvent(u"noResource"_s, QVariant(QMetaType(QMetaType::Int)), day, day.addSecs(60), 0, 4, now);
    deletedEvent_ = addEvent(u"deleted1"_s, r1, day, day.addSecs(3600), 0, 4, now);
    // After this soft delete, deleted1 is absent from every scheduler list, but its custom value
    // still comes back from the unrestricted custom value call.
    c_->execute(
        u"DELETE FROM %1 WHERE %2 = :g"_s.arg(tableName(u"VW_SchedulerTable"_s), col(u"GUID"_s)),
        {{u":g"_s, deletedEvent_}});
}

void TestSchemaBehaviour::cleanupTestCase() {
    // The connection is released before the database it is connected to.
    c_.reset();
    database_.reset();
}

void TestSchemaBehaviour::insertStampsCreationOnly_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::newRow("event") << u"SchedulerTable"_s << u"GUID"_s;
    QTest::newRow("resource") << u"ResourcesTable"_s << u"ID"_s;
    // The user row is not inserted here; it is the account the schema creator made, found by its
    // login name.
    QTest::newRow("user") << u"PlannerUsers"_s << u"UserID"_s;
}

void TestSchemaBehaviour::insertStampsCreationOnly() {
    QFETCH(QString, table);
    QFETCH(QString, key);
    QVariant id;
    if (table == u"SchedulerTable")
        id = addEvent(u"stamped"_s, resources_[u"R1"_s], kWeekStart, kWeekStart.addSecs(60));
    else if (table == u"ResourcesTable")
        id = addResource(u"Stamped"_s);
    else
        id = valueOf(*c_, table, key, u"LoginName"_s, u"wexor"_s);
    const QVariantMap row = rowOf(*c_, table, key, id);
    QVERIFY(!row.isEmpty());
    QVERIFY(row.value(u"CreationDate"_s).toDateTime().isValid());
    // The creation stamps must be filled in by the database, because none of the inserts in this
    // file supply them.
    QVERIFY(!row.value(u"CreationBy"_s).toString().isEmpty());
    QVERIFY(row.value(u"UpdateDate"_s).isNull());
    QVERIFY(row.value(u"UpdateBy"_s).isNull());
    const QDateTime stamp = row.value(u"CreationDate"_s).toDateTime();
    // Allows up to an hour either way between the database's stamp and the test's clock.
    QVERIFY(qAbs(stamp.secsTo(QDateTime::currentDateTime())) < 3600);
}

void TestSchemaBehaviour::deleteThroughViewOnlyMarksRow_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("event") << u"SchedulerTable"_s << u"GUID"_s << u"Caption"_s
                           << QVariant(u"to delete"_s);
    QTest::newRow("resource") << u"ResourcesTable"_s << u"ID"_s << u"Name"_s
                              << QVariant(u"Gone soon"_s);
    // Each row names a table, its key, one column to fill on insert and a value for it. The test
    // later checks that a delete through the view leaves that column unchanged.
    QTest::newRow("custom field") << u"CustomFields"_s << u"ID"_s << u"Name"_s
                                  << QVariant(u"Field"_s);
    QTest::newRow("custom value") << u"CustomValues"_s << u"ID"_s << u"Value"_s << QVariant(u"v"_s);
    // The value contains a line break, so it is compared across a multi-line text value.
    QTest::newRow("location list")
        << u"LocationMRU"_s << u"ID"_s << u"Location"_s << QVariant(u"Here\nThere"_s);
    QTest::newRow("label") << u"LabelColor"_s << u"LabelColorId"_s << u"Color"_s << QVariant(255);
}

void TestSchemaBehaviour::deleteThroughViewOnlyMarksRow() {
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QVariant id;
    if (table == u"SchedulerTable") {
        id = addEvent(value.toString(), resources_[u"R1"_s], kWeekStart, kWeekStart.addSecs(60));
    } else {
        c_->execute(u"INSERT INTO %1 (%2) VALUES (:v)"_s.arg(tableName(table), col(column)),
                    {{u":v"_s, value}});
        // Finds the new row as the largest key, which assumes keys grow with each insert and that
        // nothing else writes to the table meanwhile.
        id = c_->scalar(u"SELECT max(%1) FROM %2"_s.arg(col(key), tableName(table)));
    }
    const QVariantMap before = rowOf(*c_, table, key, id);

    // The data layer must see the row as written (its count includes what triggers did).
    const qint64 changed = c_->executeChanging(
        u"DELETE FROM %1 WHERE %2 = :id"_s.arg(tableName(u"VW_"_s + table), col(key)),
        {{u":id"_s, id}});
    QVERIFY(changed >= 1);

    const QVariantMap after = rowOf(*c_, table, key, id);
    QVERIFY2(!after.isEmpty(), "the row must stay in the table");
    // A delete through the view must only set the deletion flag and stamps, leaving the update
    // stamp and the filled column as they were.
    QCOMPARE(after.value(u"Deleted"_s).toInt(), 1);
    QVERIFY(after.value(u"DeletionDate"_s).toDateTime().isValid());
    QVERIFY(!after.value(u"DeletionBy"_s).toString().isEmpty());
    QCOMPARE(after.value(u"UpdateDate"_s), before.value(u"UpdateDate"_s));
    QCOMPARE(after.value(column), before.value(column));
    // Only SchedulerTable has IsSynced; marking a row deleted must not clear its synchronisation
    // mark.
    if (table == u"SchedulerTable")
        QCOMPARE(after.value(u"IsSynced"_s).toInt(), 1);
    // The view no longer shows the marked row, even though it is still in the table.
    QCOMPARE(c_->scalar(u"SELECT count(*) FROM %1 WHERE %2 = :id"_s.arg(tableName(u"VW_"_s + table),
                                                                        col(key)),
                        {{u":id"_s, id}})
                 .toInt(),
             0);
}

void TestSchemaBehaviour::updateStampsAndResetsIsSynced_data() {
    // Each row lists the columns to assign, separated by commas, and the IsSynced value expected
    // afterwards. IsSynced stays 1 only when the statement assigns it explicitly; any other change
    // resets it to 0.
    QTest::addColumn<QString>("assignments");
    QTest::addColumn<int>("isSynced");
    QTest::newRow("caption only") << u"Caption"_s << 0;
    QTest::newRow("IsSynced only") << u"IsSynced"_s << 1;
    QTest::newRow("caption and IsSynced") << u"Caption,IsSynced"_s << 1;
    QTest::newRow("reminder columns") << u"ReminderMinutesBeforeStart"_s << 0;
}

void TestSchemaBehaviour::updateStampsAndResetsIsSynced() {
    QFETCH(QString, assignments);
    QFETCH(int, isSynced);
    const QUuid guid =
        addEvent(u"synced"_s, resources_[u"R1"_s], kWeekStart, kWeekStart.addSecs(60));
    // Confirms the precondition, so that a 0 afterwards can only come from the update.
    QCOMPARE(valueOf(*c_, u"SchedulerTable"_s, u"IsSynced"_s, u"GUID"_s, guid).toInt(), 1);

    QStringList sets;
    QVariantMap bindings{{u":g"_s, guid}};
    // Builds the SET list and its bindings. Caption is bound to "changed", IsSynced to 1 and any
    // other column to 15. Example: "Caption,IsSynced" gives the quoted Caption = :Caption, the
    // quoted IsSynced = :IsSynced, with :Caption set to "changed" and :IsSynced set to 1.
    for (const QString& column : assignments.split(u',')) {
        sets << col(column) + u" = :"_s + column;
        bindings.insert(u':' + column, column == u"Caption"
                                           ? QVariant(u"changed"_s)
                                           : QVariant(column == u"IsSynced" ? 1 : 15));
    }
    // The program writes to the view on the servers and to the table on SQLite.
    const QString target =
        c_->provider() == db::Provider::SQLite ? u"SchedulerTable"_s : u"VW_SchedulerTable"_s;
    QVERIFY(c_->executeChanging(u"UPDATE %1 SET %2 WHERE %3 = :g"_s.arg(
                                    tableName(target), sets.join(u", "), col(u"GUID"_s)),
                                bindings) >= 1);
    const QVariantMap row = rowOf(*c_, u"SchedulerTable"_s, u"GUID"_s, guid);
    QCOMPARE(row.value(u"IsSynced"_s).toInt(), isSynced);
    QVERIFY(row.value(u"UpdateDate"_s).toDateTime().isValid());
    QVERIFY(!row.value(u"UpdateBy"_s).toString().isEmpty());
    // An ordinary update of a live row leaves DeletionDate null.
    QVERIFY(row.value(u"DeletionDate"_s).isNull());
}

void TestSchemaBehaviour::updateClearsDeletionStamp() {
    // An update that does not assign Deleted (here one that revives the row) clears the stamp.
    const QUuid guid =
        addEvent(u"revived"_s, resources_[u"R1"_s], kWeekStart, kWeekStart.addSecs(60));
    c_->execute(
        u"DELETE FROM %1 WHERE %2 = :g"_s.arg(tableName(u"VW_SchedulerTable"_s), col(u"GUID"_s)),
        {{u":g"_s, guid}});
    QVERIFY(!valueOf(*c_, u"SchedulerTable"_s, u"DeletionDate"_s, u"GUID"_s, guid).isNull());
    // Goes to the table, not the view, because the view no longer shows the deleted row, as
    // deleteThroughViewOnlyMarksRow checks.
    c_->execute(u"UPDATE %1 SET %2 = :c WHERE %3 = :g"_s.arg(tableName(u"SchedulerTable"_s),
                                                             col(u"Caption"_s), col(u"GUID"_s)),
                {{u":c"_s, u"again"_s}, {u":g"_s, guid}});
    const QVariantMap row = rowOf(*c_, u"SchedulerTable"_s, u"GUID"_s, guid);
    QVERIFY(row.value(u"DeletionDate"_s).isNull());
    QVERIFY(row.value(u"DeletionBy"_s).isNull());
    // Only the stamps are cleared; the Deleted flag itself stays as the delete left it.
    QCOMPARE(row.value(u"Deleted"_s).toInt(), 1);
}

void TestSchemaBehaviour::seriesEndClearedByChangesOfTheSeries_data() {
    // Assignments as "column=value" (value "same": the column's own value); whether the end
    // stays, and the end then expected ("new" when the statement sets one).
    QTest::addColumn<QString>("assignments");
    // True when the series end must survive the statement; false when it must be null afterwards.
    QTest::addColumn<bool>("kept");
    QTest::newRow("start changed") << u"Start=later"_s << false;
    QTest::newRow("finish changed") << u"Finish=later"_s << false;
    QTest::newRow("rule changed") << u"RecurrenceInfo=other"_s << false;
    QTest::newRow("type changed") << u"EventType=0"_s << false;
    // Assigning a new end in the same statement as a changed start keeps that new end, not null.
    QTest::newRow("start and end set together") << u"Start=later,RecurrenceEnd=new"_s << true;
    // Assigning a column its current value counts as no change, so the end stays; the trigger
    // compares values rather than reacting to the column being named.
    QTest::newRow("start assigned its own value") << u"Start=same"_s << true;
    QTest::newRow("caption changed") << u"Caption=changed"_s << true;
    QTest::newRow("end alone") << u"RecurrenceEnd=new"_s << true;
}

void TestSchemaBehaviour::seriesEndClearedByChangesOfTheSeries() {
    // A client that does not know the end (an older program) changes a series: the end must not
    // survive, or the loading procedure could hide the series.
    QFETCH(QString, assignments);
    QFETCH(bool, kept);
    // The start is three years before the week, the old end one year before and the new end two
    // years before. Because the two ends differ, the final comparison shows which one survived.
    const QDateTime start = kWeekStart.addYears(-3);
    const QDateTime oldEnd = kWeekStart.addYears(-1);
    const QDateTime newEnd = kWeekStart.addYears(-2);
    const QUuid guid = addPattern(u"series"_s, resources_[u"R1"_s], start, oldEnd);
    const QVariantMap before = rowOf(*c_, u"SchedulerTable"_s, u"GUID"_s, guid);
    QCOMPARE(before.value(u"IsSynced"_s).toInt(), 1);

    QStringList sets;
    QVariantMap bindings{{u":g"_s, guid}};
    bool setsEnd = false;
    // Splits each assignment at its first '='. Example: "Start=later" gives column Start, bound to
    // the row's current Start plus one day. "RecurrenceEnd=new" is bound to newEnd.
    for (const QString& assignment : assignments.split(u',')) {
        const QString column = assignment.section(u'=', 0, 0);
        const QString value = assignment.section(u'=', 1);
        sets << col(column) + u" = :"_s + column;
        QVariant bound;
        if (value == u"same")
            bound = before.value(column);
        else if (value == u"later")
            bound = before.value(column).toDateTime().addDays(1);
        else if (value == u"new")
            bound = newEnd;
        else if (column == u"EventType")
            bound = value.toInt();
        else
            bound = value;
        // Records whether the statement itself writes an end, which decides which end a kept row
        // must show.
        setsEnd = setsEnd || column == u"RecurrenceEnd";
        bindings.insert(u':' + column, bound);
    }
    const QString target =
        c_->provider() == db::Provider::SQLite ? u"SchedulerTable"_s : u"VW_SchedulerTable"_s;
    // Exactly one row must change: the pattern made above.
    QCOMPARE(c_->executeChanging(u"UPDATE %1 SET %2 WHERE %3 = :g"_s.arg(
                                     tableName(target), sets.join(u", "), col(u"GUID"_s)),
                                 bindings),
             1);
    const QVariantMap row = rowOf(*c_, u"SchedulerTable"_s, u"GUID"_s, guid);
    const QVariant end = row.value(u"RecurrenceEnd"_s);
    if (!kept) {
        QVERIFY2(end.isNull(), qPrintable(end.toString()));
    } else {
        QCOMPARE(end.toDateTime(), setsEnd ? newEnd : oldEnd);
    }
    // Writing the end alone is bookkeeping: no stamp, the synchronisation mark stays.
    if (assignments == u"RecurrenceEnd=new") {
        QCOMPARE(row.value(u"IsSynced"_s).toInt(), 1);
        QCOMPARE(row.value(u"UpdateDate"_s), before.value(u"UpdateDate"_s));
    }
}

// Each row gives whether the week bounds apply, the resource list in the test's own format
// (R-numbers, "*", empty or null) and the captions expected back.
void TestSchemaBehaviour::schedulerData_data() {
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QStringList>("expected");
    const QStringList r1Week{u"inWeek1"_s,    u"spanStart1"_s,    u"long1"_s,
                             u"multiDay1"_s,  u"allDayBefore1"_s, u"pattern1"_s,
                             u"exception1"_s, u"endsAtStart1"_s};
    const QStringList r1All =
        r1Week + QStringList{u"outWeek1"_s, u"multiDayBefore1"_s, u"ended1"_s, u"endedDue1"_s};
    // Due reminders come back whatever the resource list holds, as long as their resource is live;
    // endedDue1 belongs to R1 but appears even for R2 alone.
    const QStringList due{u"dueInWeek2"_s, u"dueTomorrow2"_s, u"endedDue1"_s};
    // Without dates, endedDue1 is already in r1All, so it is left out here; each event must come
    // back only once.
    const QStringList dueElsewhere{u"dueInWeek2"_s, u"dueTomorrow2"_s};
    QTest::newRow("week, one resource: its week, patterns and due reminders of live resources")
        << true << u"1"_s << sorted(r1Week + due);
    QTest::newRow("week, resource with due reminder in week: returned once")
        << true << u"2"_s
        << sorted({u"inWeek2"_s, u"dueInWeek2"_s, u"dueTomorrow2"_s, u"endedDue1"_s});
    QTest::newRow("week, deleted resource in list")
        << true << u"1,3"_s << sorted(r1Week + due + QStringList{u"inWeek3"_s});
    QTest::newRow("week, all resources")
        << true << u"*"_s << sorted(r1Week + due + QStringList{u"inWeek2"_s});
    // Both an empty text and a null text return only the due reminders.
    QTest::newRow("week, empty list: due reminders only") << true << u""_s << sorted(due);
    QTest::newRow("week, no list: due reminders only") << true << QString() << sorted(due);
    QTest::newRow("no dates, one resource") << false << u"1"_s << sorted(r1All + dueElsewhere);
    QTest::newRow("no dates, all resources")
        << false << u"*"_s
        << sorted(r1All + dueElsewhere +
                  QStringList{u"inWeek2"_s, u"notDueYet2"_s, u"reminderOff2"_s});
}

void TestSchemaBehaviour::schedulerData() {
    QFETCH(bool, restricted);
    QFETCH(QString, ids);
    QFETCH(QStringList, expected);
    // The test's own list format: R-names mapped to this database's IDs.
    QVariant list = ids;  // a null text stays null
    // Only explicit lists are translated. Example: "1,3" becomes the IDs the database gave R1 and
    // R3, joined by a comma; "*", empty and null are passed as they are.
    if (!ids.isEmpty() && ids != u"*") {
        QStringList numbers;
        for (const QString& n : ids.split(u','))
            numbers << QString::number(resources_[u'R' + n]);
        list = numbers.join(u',');
    }
    const QList<std::pair<QString, QVariant>> args{
        {u"StartDate"_s, kWeekStart},
        {u"EndDate"_s, restricted ? kWeekEnd : kWeekStart.addDays(-1)},
        {u"ResourceIDs"_s, list}};
    QStringList rows = callProcedure(*c_, u"SP_GetSchedulerData"_s, args, u"Caption"_s);
    // Rows other tests add carry other captions.
    rows.removeIf([](const QString& s) {
        return s == u"stamped" || s == u"to delete" || s == u"synced" || s == u"changed" ||
               s == u"revived" || s == u"again" || s == u"series";
    });
    QCOMPARE(rows, expected);
}

void TestSchemaBehaviour::resources_data() {
    // An empty list returns no resources, the deleted R3 is dropped, spaces around the IDs are
    // tolerated, and "*" returns every live resource.
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty list") << QString() << QStringList();
    QTest::newRow("list with deleted") << u"1,3"_s << QStringList{u"R1"_s};
    QTest::newRow("list with blanks") << u" 2 , 1"_s << QStringList{u"R1"_s, u"R2"_s};
    QTest::newRow("all") << u"*"_s << QStringList{u"R1"_s, u"R2"_s};
}

void TestSchemaBehaviour::resources() {
    QFETCH(QString, ids);
    QFETCH(QStringList, expected);
    QString list = ids;
    // Replaces the digits 1 to 3 in the text with the IDs of R1 to R3, so that " 2 , 1" keeps its
    // spaces around the real IDs.
    for (const QString& n : {u"1"_s, u"2"_s, u"3"_s})
        list.replace(n, QString::number(resources_[u'R' + n]));
    QStringList rows =
        callProcedure(*c_, u"SP_GetResources"_s, {{u"ResourceIDs"_s, list}}, u"Name"_s);
    // Keeps only names starting with R, dropping resources that other slots add to the shared
    // database.
    rows.removeIf([](const QString& s) { return !s.startsWith(u'R'); });
    QCOMPARE(rows, expected);
}

void TestSchemaBehaviour::customValues_data() {
    QTest::addColumn<bool>("restricted");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QStringList>("expected");
    // Within the week, only inWeek1's value and the pattern's value come back, and a value marked
    // deleted never does. Without dates and with "*", even the value of the soft-deleted event is
    // returned.
    QTest::newRow("week, all") << true << u"*"_s << QStringList{u"in week"_s, u"pattern"_s};
    QTest::newRow("week, other resource") << true << u"2"_s << QStringList();
    QTest::newRow("no dates, list")
        << false << u"1"_s << QStringList{u"in week"_s, u"later"_s, u"pattern"_s};
    QTest::newRow("no dates, all: every live value")
        << false << u"*"_s
        << QStringList{u"deleted event"_s, u"in week"_s, u"later"_s, u"pattern"_s};
}

void TestSchemaBehaviour::customValues() {
    QFETCH(bool, restricted);
    QFETCH(QString, ids);
    QFETCH(QStringList, expected);
    // Uses a separate field for each data row, because the database persists across rows and
    // earlier values would otherwise show up again.
    const QString field = u"Field %1"_s.arg(QString::fromUtf8(QTest::currentDataTag()));
    c_->execute(u"INSERT INTO %1 (%2, %3) VALUES (:n, 0)"_s.arg(tableName(u"CustomFields"_s),
                                                                col(u"Name"_s), col(u"Type"_s)),
                {{u":n"_s, field}});
    const int fieldId = valueOf(*c_, u"CustomFields"_s, u"ID"_s, u"Name"_s, field).toInt();
    const auto eventOf = [this](const QString& caption) {
        return valueOf(*c_, u"SchedulerTable"_s, u"GUID"_s, u"Caption"_s, caption);
    };
    // Each text is attached to an event; the last one is stored with Deleted = 1.
    const std::pair<const char*, QVariant> values[] = {{"in week", eventOf(u"inWeek1"_s)},
                                                       {"later", eventOf(u"outWeek1"_s)},
                                                       {"pattern", eventOf(u"pattern1"_s)},
                                                       {"deleted event", QVariant(deletedEvent_)},
                                                       {"deleted value", eventOf(u"inWeek1"_s)}};
    for (const auto& [text, event] : values)
        c_->execute(u"INSERT INTO %1 (%2, %3, %4, %5) VALUES (:g, :f, :v, :d)"_s.arg(
                        tableName(u"CustomValues"_s), col(u"SchedulerGUID"_s),
                        col(u"CustomFieldsID"_s), col(u"Value"_s), col(u"Deleted"_s)),
                    {{u":g"_s, QUuid::fromString(event.toString())},
                     {u":f"_s, fieldId},
                     {u":v"_s, QString::fromLatin1(text)},
                     {u":d"_s, qstrcmp(text, "deleted value") == 0 ? 1 : 0}});
    // ids is either "*" or a single R-number, which is mapped to that resource's ID.
    const QString list = ids == u"*" ? ids : QString::number(resources_[u'R' + ids]);
    const QStringList rows =
        callProcedure(*c_, u"SP_GetCustomValues"_s,
                      {{u"StartDate"_s, kWeekStart},
                       {u"EndDate"_s, restricted ? kWeekEnd : kWeekStart.addDays(-1)},
                       {u"ResourceIDs"_s, list},
                       {u"CustomFieldsID"_s, fieldId}},
                      u"Value"_s);
    QCOMPARE(rows, expected);
}

void TestSchemaBehaviour::permissionRenameAndDeleteCascade_data() {
    QTest::addColumn<QString>("newName");
    QTest::newRow("renamed") << u"View Room 2"_s;
    QTest::newRow("case only") << u"VIEW ROOM 1"_s;
}

// Grants one permission to a user and to a group by name, renames the permission, then deletes it.
// Both grants must follow the rename and disappear with the delete.
void TestSchemaBehaviour::permissionRenameAndDeleteCascade() {
    QFETCH(QString, newName);
    const QString oldName = u"View Room 1"_s;
    c_->execute(u"INSERT INTO %1 (%2, %3, %4) VALUES (:p, 2, 'ResourcesSchedulerForm')"_s.arg(
                    tableName(u"PlannerPermissions"_s), col(u"Permission"_s), col(u"Action"_s),
                    col(u"FormName"_s)),
                {{u":p"_s, oldName}});
    c_->execute(u"INSERT INTO %1 (%2, %3) VALUES ('wexor', :p)"_s.arg(
                    tableName(u"PlannerUserAccess"_s), col(u"UserName"_s), col(u"Permission"_s)),
                {{u":p"_s, oldName}});
    c_->execute(u"INSERT INTO %1 (%2, %3) VALUES ('Staff', :p)"_s.arg(
                    tableName(u"PlannerGroupAccess"_s), col(u"GroupName"_s), col(u"Permission"_s)),
                {{u":p"_s, oldName}});

    // Only the permission table is updated; the grant tables change through the cascade.
    c_->execute(u"UPDATE %1 SET %2 = :n WHERE %2 = :o"_s.arg(tableName(u"PlannerPermissions"_s),
                                                             col(u"Permission"_s)),
                {{u":n"_s, newName}, {u":o"_s, oldName}});
    // Names compare without regard to case; after a rename that changes only the case, a backend
    // may keep the grant's old spelling.
    const QStringList expected{u"Staff:"_s + newName, u"wexor:"_s + newName,
                               u"wexor:Manage custom fields"_s, u"wexor:Manage resources"_s,
                               u"wexor:Manage users"_s};
    // Both sides are lowercased before comparing, so a grant that kept its old case-only spelling
    // still matches.
    QCOMPARE(sorted(grants(*c_).join(u'|').toLower().split(u'|')),
             sorted(expected.join(u'|').toLower().split(u'|')));

    c_->execute(u"DELETE FROM %1 WHERE %2 = :n"_s.arg(tableName(u"PlannerPermissions"_s),
                                                      col(u"Permission"_s)),
                {{u":n"_s, newName}});
    // Only the three grants the schema creator makes remain, so the delete removed both the user
    // grant and the group grant.
    QCOMPARE(grants(*c_), sorted({u"wexor:Manage custom fields"_s, u"wexor:Manage resources"_s,
                                  u"wexor:Manage users"_s}));
}

AGENDIX_BACKEND_TEST_MAIN(TestSchemaBehaviour)
#include "tst_schemabehaviour.moc"
