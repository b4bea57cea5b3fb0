// The data-access contract, run against every configured backend.
#include "tests/support/testdatabase.h"

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using db::DataSet;
using db::Provider;

namespace {

// Items: identity key; Docs: GUID key, soft-deleted through a view.
QStringList schema(Provider p) {
    // Each backend gets its own DDL because identity columns, GUID types and INSTEAD OF triggers
    // are written differently; the statements run in list order, so every view exists before its
    // trigger.
    switch (p) {
        case Provider::SQLite:
            // SQLite gets no SP_Items here; storedProcedure registers it on the connection as
            // plain SQL instead.
            return {
                QStringLiteral("CREATE TABLE \"Items\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "\"Name\" VARCHAR(100), \"Qty\" INT, \"Note\" VARCHAR(200), "
                               "\"Stamp\" DATETIME)"),
                QStringLiteral("CREATE TABLE \"Docs\" (\"GUID\" UNIQUEIDENTIFIER PRIMARY KEY, "
                               "\"Title\" VARCHAR(100), \"Body\" VARCHAR(400), \"Deleted\" INT)"),
                QStringLiteral("CREATE VIEW \"VW_Docs\" AS SELECT * FROM \"Docs\" WHERE "
                               "coalesce(\"Deleted\", 0) = 0"),
                QStringLiteral("CREATE TRIGGER \"setDeleteVW_Docs\" INSTEAD OF DELETE ON "
                               "\"VW_Docs\" BEGIN UPDATE \"Docs\" SET \"Deleted\" = 1 WHERE "
                               "\"GUID\" = OLD.\"GUID\"; END"),
                QStringLiteral("CREATE TABLE \"Groups\" (\"GroupName\" VARCHAR(50) PRIMARY KEY)"),
                QStringLiteral("CREATE TABLE \"Members\" (\"ID\" INTEGER PRIMARY KEY "
                               "AUTOINCREMENT, \"GroupName\" VARCHAR(50), \"UserName\" "
                               "VARCHAR(50))"),
            };
        // PostgreSQL needs the trigger function created before the trigger that executes it;
        // SP_Items is a set-returning SQL function that keeps rows with Qty >= MinQty.
        case Provider::PostgreSQL:
            return {
                QStringLiteral("CREATE TABLE \"Items\" (\"ID\" serial PRIMARY KEY, \"Name\" "
                               "varchar(100), \"Qty\" int, \"Note\" varchar(200), \"Stamp\" "
                               "timestamp)"),
                QStringLiteral("CREATE TABLE \"Docs\" (\"GUID\" uuid PRIMARY KEY, \"Title\" "
                               "varchar(100), \"Body\" varchar(400), \"Deleted\" int)"),
                QStringLiteral("CREATE VIEW \"VW_Docs\" AS SELECT * FROM \"Docs\" WHERE "
                               "coalesce(\"Deleted\", 0) = 0"),
                QStringLiteral("CREATE FUNCTION \"setDeleteVW_Docs\"() RETURNS trigger LANGUAGE "
                               "plpgsql AS $$ BEGIN UPDATE \"Docs\" SET \"Deleted\" = 1 WHERE "
                               "\"GUID\" = OLD.\"GUID\"; RETURN OLD; END $$"),
                QStringLiteral("CREATE TRIGGER \"setDeleteVW_Docs\" INSTEAD OF DELETE ON "
                               "\"VW_Docs\" FOR EACH ROW EXECUTE FUNCTION \"setDeleteVW_Docs\"()"),
                QStringLiteral("CREATE TABLE \"Groups\" (\"GroupName\" varchar(50) PRIMARY KEY)"),
                QStringLiteral("CREATE TABLE \"Members\" (\"ID\" serial PRIMARY KEY, "
                               "\"GroupName\" varchar(50), \"UserName\" varchar(50))"),
                QStringLiteral("CREATE FUNCTION \"SP_Items\"(\"MinQty\" int) RETURNS SETOF "
                               "\"Items\" LANGUAGE sql AS $$ SELECT * FROM \"Items\" WHERE "
                               "\"Qty\" >= \"MinQty\" $$"),
            };
        // SQL Server names stay unquoted; the trigger takes the keys from the "deleted"
        // pseudo-table, so one DELETE marks every row it removed.
        case Provider::SQLServer:
            return {
                QStringLiteral("CREATE TABLE Items (ID int IDENTITY PRIMARY KEY, Name "
                               "varchar(100), Qty int, Note varchar(200), Stamp datetime)"),
                QStringLiteral("CREATE TABLE Docs (GUID uniqueidentifier PRIMARY KEY, Title "
                               "varchar(100), Body varchar(400), Deleted int)"),
                QStringLiteral("CREATE VIEW VW_Docs AS SELECT * FROM Docs WHERE isnull(Deleted, "
                               "0) = 0"),
                QStringLiteral("CREATE TRIGGER setDeleteVW_Docs ON VW_Docs INSTEAD OF DELETE AS "
                               "BEGIN SET NOCOUNT ON; UPDATE VW_Docs SET Deleted = 1 WHERE GUID "
                               "IN (SELECT GUID FROM deleted) END"),
                QStringLiteral("CREATE TABLE Groups (GroupName varchar(50) PRIMARY KEY)"),
                QStringLiteral("CREATE TABLE Members (ID int IDENTITY PRIMARY KEY, GroupName "
                               "varchar(50), UserName varchar(50))"),
                QStringLiteral("CREATE PROCEDURE SP_Items @MinQty int AS SELECT * FROM Items "
                               "WHERE Qty >= @MinQty"),
            };
    }
    // Reached only for a provider value outside the three cases; setUpDatabase then runs no DDL at
    // all.
    return {};
}

// Reads Items ordered by ID, so rows come back in insertion order: alpha (1), Beta (2), gamma (3).
// Table and column names are quoted through the connection's dialect, so the same text runs on
// every backend.
std::unique_ptr<DataSet> itemsDataSet(db::Connection& c, db::UpdateMode mode) {
    auto ds = std::make_unique<DataSet>(&c);
    ds->setObjectName(QStringLiteral("Items"));
    ds->setCommandText(QStringLiteral("SELECT * FROM %1 ORDER BY %2")
                           .arg(c.dialect().quoteName(QStringLiteral("Items")),
                                c.dialect().quoteIdentifier(QStringLiteral("ID"))));
    // Writes go to Items, and each row is located by ID. ID is also the identity field, so the
    // value the server generates on insert comes back into the row (identityAndBookmarks expects
    // 4, then 5).
    ds->setUpdateTable(QStringLiteral("Items"));
    ds->setKeyFields({QStringLiteral("ID")});
    ds->setIdentityField(QStringLiteral("ID"));
    // Immediate writes each post at once; Batch keeps changes pending until applyUpdates or
    // cancelUpdates.
    ds->setUpdateMode(mode);
    return ds;
}

// Reads the VW_Docs view keyed by GUID, so a delete runs the view's INSTEAD OF trigger and only
// sets Deleted. On PostgreSQL and SQL Server no separate write table is set, so updates also go
// through the view, whose WHERE hides rows marked deleted.
std::unique_ptr<DataSet> docsDataSet(db::Connection& c) {
    auto ds = std::make_unique<DataSet>(&c);
    ds->setTableName(QStringLiteral("VW_Docs"));
    ds->setKeyFields({QStringLiteral("GUID")});
    if (c.provider() == Provider::SQLite) {
        // SQLite counts a statement that an INSTEAD OF trigger handled as 0 rows: update the
        // table, delete through the view.
        ds->setUpdateTable(QStringLiteral("Docs"));
        // Deletes still go through the view, so the trigger marks the row instead of removing it.
        ds->setDeleteTable(QStringLiteral("VW_Docs"));
        // Updates here go to Docs itself, which also holds rows the view hides; this condition,
        // the same one the view uses, keeps a row marked deleted from counting as live, which
        // deletedRowRefusesUpdate relies on.
        ds->setLiveRowCondition(QStringLiteral("coalesce(\"Deleted\", 0) = 0"));
    }
    return ds;
}

// Inserts one Items row with bound parameters. A missing note is bound as a null typed as a string
// rather than an untyped null. Stamp always gets the same fixed date-time, whose 3 ms part gives
// the stored value a sub-second component.
void insertItem(db::Connection& c, const QString& name, int qty, const QVariant& note = {}) {
    const db::Dialect& d = c.dialect();
    c.execute(
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (:n, :q, :note, :s)")
            .arg(d.quoteName(QStringLiteral("Items")), d.quoteIdentifier(QStringLiteral("Name")),
                 d.quoteIdentifier(QStringLiteral("Qty")),
                 d.quoteIdentifier(QStringLiteral("Note")),
                 d.quoteIdentifier(QStringLiteral("Stamp"))),
        {{QStringLiteral(":n"), name},
         {QStringLiteral(":q"), qty},
         {QStringLiteral(":note"), note.isNull() ? QVariant(QMetaType::fromType<QString>()) : note},
         {QStringLiteral(":s"), QDateTime(QDate(2025, 3, 3), QTime(10, 0, 0, 3))}});
}

}  // namespace

// Each test builds a fresh database, opens two connections to it (a and b, standing for two
// workstations) and seeds three Items rows; cleanup tears all of it down again.
class TestDataSet : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> database;
    // a creates the schema and seeds the rows; b is a separate connection to the same database, so
    // its datasets read the same rows independently of a's.
    std::unique_ptr<db::Connection> a;
    std::unique_ptr<db::Connection> b;

    // The order matters: the schema is created on a before b connects, and the seed rows go in
    // last. On freshly created tables the identity values are 1, 2 and 3, which later tests
    // compare against.
    void setUpDatabase(Provider p) {
        database = std::make_unique<testsupport::TestDatabase>(p);
        a = database->connect();
        for (const QString& statement : schema(p))
            a->execute(statement);
        b = database->connect();
        insertItem(*a, QStringLiteral("alpha"), 1);
        insertItem(*a, QStringLiteral("Beta"), 2);
        insertItem(*a, QStringLiteral("gamma"), 3, QStringLiteral("third"));
    }

private Q_SLOTS:
    // QTest calls this after every test function and every data row. The connections are released
    // before the database they were opened from.
    void cleanup() {
        b.reset();
        a.reset();
        database.reset();
    }

    // Adds one data row per configured backend, so the test below runs once for each; every _data
    // slot in this class works the same way.
    void concurrentEdits_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    // Both datasets read the same three rows, and both start on row ID 1 (alpha). first renames
    // it, while second still holds alpha as its value read.
    void concurrentEdits() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        auto first = itemsDataSet(*a, db::UpdateMode::Immediate);
        auto second = itemsDataSet(*b, db::UpdateMode::Immediate);
        first->open();
        second->open();

        first->edit();
        first->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("first"));
        QVERIFY(first->post());

        // The same column, changed meanwhile: refused with the concurrency error.
        second->edit();
        second->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("second"));
        // No onPostError handler is connected, so the refusal reaches the caller as a thrown
        // DatabaseError instead of a false return.
        try {
            second->post();
            QFAIL("the lost update was not detected");
        } catch (const DatabaseError& e) {
            QVERIFY(e.isConcurrencyViolation());
            QCOMPARE(e.number(), 0x80040E38u);
        }
        // The refusal is also recorded on connection b: exactly one entry, carrying the library's
        // concurrency constant.
        QCOMPARE(b->errors().size(), 1);
        QCOMPARE(b->errors().first().number, DatabaseError::kConcurrencyViolation);
        QCOMPARE(second->state(), db::DataSetState::Edit);  // the user's values stay
        QCOMPARE(second->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("second"));
        // Cancelling leaves Edit without writing the refused value, so the next edit starts from
        // the row as second holds it.
        second->cancel();

        // Another column of the same row: written, and the first change survives.
        second->edit();
        // Only Qty changes, and the write succeeds although Name changed since second read it. So
        // only the columns being written are checked, and the SELECT shows first's Name was not
        // overwritten with second's stale alpha.
        second->fieldByName(QStringLiteral("Qty")).setValue(42);
        QVERIFY(second->post());
        QCOMPARE(a->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = 1")
                               .arg(a->dialect().quoteIdentifier(QStringLiteral("Name")),
                                    a->dialect().quoteName(QStringLiteral("Items")),
                                    a->dialect().quoteIdentifier(QStringLiteral("ID"))))
                     .toString(),
                 QStringLiteral("first"));

        // A date-time read and written back matches its stored value (the conditioned update of
        // a changed date compares with the value read).
        second->edit();
        // Stamp changes now, so the value read with its 3 ms part becomes the condition of the
        // write.
        second->fieldByName(QStringLiteral("Stamp"))
            .setValue(QDateTime(QDate(2026, 1, 1), QTime(9, 30)));
        QVERIFY(second->post());
        // Reopening reads back the 09:30 value the server stored, and the comparison shows it
        // round-trips unchanged.
        second->close();
        second->open();
        QCOMPARE(second->fieldByName(QStringLiteral("Stamp")).asDateTime(),
                 QDateTime(QDate(2026, 1, 1), QTime(9, 30)));
        // This write is conditioned on the value just re-read; its success shows the re-read value
        // still compares equal to the stored one.
        second->edit();
        second->fieldByName(QStringLiteral("Stamp"))
            .setValue(QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
        QVERIFY(second->post());
    }

    void deletedRowRefusesUpdate_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    // The GUID is generated on the client because the key column has no default; WithoutBraces
    // gives the bare form that the uuid and uniqueidentifier columns accept.
    void deletedRowRefusesUpdate() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        auto docsA = docsDataSet(*a);
        docsA->open();
        docsA->append();
        docsA->fieldByName(QStringLiteral("GUID")).setValue(guid);
        docsA->fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("plan"));
        QVERIFY(docsA->post());

        // Opened after docsA posted, so docsB sees the new row.
        auto docsB = docsDataSet(*b);
        docsB->open();
        QCOMPARE(docsB->recordCount(), 1);

        docsA->deleteRecord();  // through the view: only marked deleted
        // The row leaves docsA's rows, but the Docs table still holds it with Deleted set, as the
        // count of 1 below shows.
        QCOMPARE(docsA->recordCount(), 0);
        QCOMPARE(a->scalar(QStringLiteral("SELECT count(*) FROM %1")
                               .arg(a->dialect().quoteName(QStringLiteral("Docs"))))
                     .toInt(),
                 1);

        // docsB still shows the row, but the conditioned write must match no live row: the view's
        // WHERE hides it on two backends, and the live-row condition does on SQLite.
        docsB->edit();
        docsB->fieldByName(QStringLiteral("Title")).setValue(QStringLiteral("late"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, docsB->post());
        docsB->cancel();
        // Deleting it again is refused as well.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, docsB->deleteRecord());
        // Re-reading a row that is gone says so.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, docsB->refreshCurrentRow());
    }

    void writeMustChangeExactlyOneRow_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void writeMustChangeExactlyOneRow() {
        // A key that two rows share: the conditioned write changes both, which is neither a
        // saved row nor a conflict, and must not pass as saved.
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        const db::Dialect& d = a->dialect();
        // Dups has no key constraint, so two identical rows (K = 1, 'same') can exist while the
        // dataset treats K as its key.
        const QString table = d.quoteName(QStringLiteral("Dups"));
        a->execute(QStringLiteral("CREATE TABLE %1 (%2 int, %3 varchar(20))")
                       .arg(table, d.quoteIdentifier(QStringLiteral("K")),
                            d.quoteIdentifier(QStringLiteral("Name"))));
        for (int i = 0; i < 2; ++i)
            a->execute(QStringLiteral("INSERT INTO %1 VALUES (1, 'same')").arg(table));
        // Only a table name is given, so that table serves both for reading and for writing.
        DataSet ds(a.get());
        ds.setObjectName(QStringLiteral("Dups"));
        ds.setTableName(QStringLiteral("Dups"));
        ds.setKeyFields({QStringLiteral("K")});
        ds.open();
        QCOMPARE(ds.recordCount(), 2);

        ds.edit();
        ds.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("changed"));
        // The update matches both rows. The error must not count as a concurrency violation, must
        // start with the affected count "2 rows" and must quote the UPDATE statement.
        try {
            ds.post();
            QFAIL("a write that changed two rows passed as saved");
        } catch (const DatabaseError& e) {
            QVERIFY(!e.isConcurrencyViolation());
            QVERIFY2(e.message().contains(QStringLiteral("UPDATE ")), qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(QStringLiteral("2 rows")), qPrintable(e.message()));
        }
        // The failure is logged once on connection a, and the dataset stays in Edit with the
        // user's change.
        QCOMPARE(a->errors().size(), 1);
        QCOMPARE(ds.state(), db::DataSetState::Edit);
        ds.cancel();

        // The delete, conditioned on K = 1, also matches both rows and is refused the same way,
        // this time quoting the DELETE statement.
        try {
            ds.deleteRecord();
            QFAIL("a delete that removed two rows passed as done");
        } catch (const DatabaseError& e) {
            QVERIFY(!e.isConcurrencyViolation());
            QVERIFY2(e.message().contains(QStringLiteral("DELETE FROM ")), qPrintable(e.message()));
        }
    }

    void postErrorHandler_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    // first overwrites Name with "theirs", so second's later write of the same column conflicts.
    void postErrorHandler() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        auto first = itemsDataSet(*a, db::UpdateMode::Immediate);
        auto second = itemsDataSet(*b, db::UpdateMode::Immediate);
        first->open();
        second->open();
        first->edit();
        first->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("theirs"));
        first->post();

        int calls = 0;
        // The handler gets the dataset, the error and the action by reference. It re-reads the
        // current row, picking up "theirs", and chooses Abort, so post returns false instead of
        // throwing.
        second->onPostError.connect(
            [&](DataSet& ds, const DatabaseError& e, db::PostErrorAction& action) {
                ++calls;
                QVERIFY(e.isConcurrencyViolation());
                ds.refreshCurrentRow();
                action = db::PostErrorAction::Abort;
            });
        second->edit();
        second->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("mine"));
        QVERIFY(!second->post());
        QCOMPARE(calls, 1);
        // After an Abort the dataset is back in Browse and shows the re-read values, not the
        // user's "mine".
        QCOMPARE(second->state(), db::DataSetState::Browse);
        QCOMPARE(second->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("theirs"));
        // After the re-read the next change is written.
        second->edit();
        second->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("mine"));
        QVERIFY(second->post());
        QCOMPARE(calls, 1);
    }

    void batchMode_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    // other writes immediately through b; batch holds its changes on a until applyUpdates.
    void batchMode() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        auto other = itemsDataSet(*b, db::UpdateMode::Immediate);
        other->open();
        auto batch = itemsDataSet(*a, db::UpdateMode::Batch);
        batch->open();
        QCOMPARE(batch->recordCount(), 3);

        // Row 1 renamed, row 2 deleted, row 3 renamed (and changed meanwhile), one new row.
        batch->first();
        batch->edit();
        batch->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("one"));
        batch->post();
        QCOMPARE(batch->updateStatus(), db::UpdateStatus::Modified);
        batch->next();
        batch->deleteRecord();
        batch->last();
        batch->edit();
        batch->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("three"));
        batch->post();
        batch->append();
        batch->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("four"));
        batch->fieldByName(QStringLiteral("Qty")).setValue(4);
        batch->post();
        QCOMPARE(batch->updateStatus(), db::UpdateStatus::Inserted);
        QVERIFY(batch->hasPendingUpdates());
        // Nothing reached the database yet.
        QCOMPARE(a->scalar(QStringLiteral("SELECT count(*) FROM %1")
                               .arg(a->dialect().quoteName(QStringLiteral("Items"))))
                     .toInt(),
                 3);

        // Pending rows: the deleted one included.
        batch->setFilterGroup(db::FilterGroup::PendingRecords);
        QCOMPARE(batch->recordCount(), 4);
        batch->setFilterGroup(db::FilterGroup::None);
        QCOMPARE(batch->recordCount(), 3);

        // other renames row 3, so batch's value read for it (gamma) no longer matches the server.
        other->last();
        other->edit();
        other->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("changed elsewhere"));
        other->post();

        // applyUpdates returns 1, matching the single row refused (row 3). The other three changes
        // are written and leave the pending set, which now holds only row 3, still carrying
        // "three" with gamma as its old value.
        QCOMPARE(batch->applyUpdates(), 1);
        batch->setFilterGroup(db::FilterGroup::PendingRecords);
        QCOMPARE(batch->recordCount(), 1);
        QCOMPARE(batch->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("three"));
        QCOMPARE(batch->fieldByName(QStringLiteral("Name")).oldValue().toString(),
                 QStringLiteral("gamma"));
        // Writing that row alone reports the concurrency error and keeps the change.
        try {
            // Retrying only the current row is refused again; the change stays pending with status
            // Modified.
            batch->applyCurrent();
            QFAIL("refused row was written");
        } catch (const DatabaseError& e) {
            QVERIFY(e.isConcurrencyViolation());
        }
        QCOMPARE(batch->updateStatus(), db::UpdateStatus::Modified);
        batch->setFilterGroup(db::FilterGroup::None);

        // Reopened, other reads, in ID order: row 1 renamed, row 2 gone, row 3 as other wrote it,
        // and the inserted row.
        other->close();
        other->open();
        QStringList names;
        for (other->first(); !other->eof(); other->next())
            names << other->fieldByName(QStringLiteral("Name")).asString();
        QCOMPARE(names, (QStringList{QStringLiteral("one"), QStringLiteral("changed elsewhere"),
                                     QStringLiteral("four")}));

        // Cancel throws the rest away.
        batch->cancelUpdates();
        QVERIFY(!batch->hasPendingUpdates());
        QVERIFY(batch->locate(QStringLiteral("Name"), QStringLiteral("gamma")));
    }

    // A pending deletion taken back: an untouched row is as read again, a row changed before
    // its deletion keeps its change pending.
    void undoDeletion_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    // Trace: row 1 is renamed "one" and then deleted. first() then lands on Beta, the first row
    // still visible, and that row is deleted too, leaving only gamma visible (count 1) and two
    // rows pending.
    void undoDeletion() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        auto batch = itemsDataSet(*a, db::UpdateMode::Batch);
        batch->open();
        batch->first();
        batch->edit();
        batch->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("one"));
        batch->post();
        batch->deleteRecord();
        batch->first();
        batch->deleteRecord();
        QCOMPARE(batch->recordCount(), 1);

        batch->setFilterGroup(db::FilterGroup::PendingRecords);
        QCOMPARE(batch->recordCount(), 2);
        QVERIFY(batch->locate(QStringLiteral("Name"), QStringLiteral("Beta")));
        // Beta had no change before its deletion, so undoing the deletion leaves it as read, and
        // the pending set drops to row 1 alone.
        batch->undoDeletion();
        QCOMPARE(batch->recordCount(), 1);  // as read: no longer pending
        batch->first();
        QCOMPARE(batch->updateStatus(), db::UpdateStatus::Deleted);
        // Row 1 keeps the rename it had before its deletion, so it goes back to Modified with
        // "one".
        batch->undoDeletion();
        QCOMPARE(batch->updateStatus(), db::UpdateStatus::Modified);
        QCOMPARE(batch->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("one"));
        batch->setFilterGroup(db::FilterGroup::None);
        QCOMPARE(batch->recordCount(), 3);

        // Only the rename is written and nothing is refused, so the return is 0 and the table
        // still holds 3 rows.
        QCOMPARE(batch->applyUpdates(), 0);
        QCOMPARE(a->scalar(QStringLiteral("SELECT count(*) FROM %1")
                               .arg(a->dialect().quoteName(QStringLiteral("Items"))))
                     .toInt(),
                 3);
        QVERIFY(!batch->hasPendingUpdates());
        QVERIFY(batch->locate(QStringLiteral("Name"), QStringLiteral("one")));
    }

    void identityAndBookmarks_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    // The seed rows took IDs 1 to 3, so the two appended rows get identity values 4 and 5.
    void identityAndBookmarks() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        auto ds = itemsDataSet(*a, db::UpdateMode::Immediate);
        ds->open();
        ds->append();
        ds->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("delta"));
        ds->post();
        QCOMPARE(ds->fieldByName(QStringLiteral("ID")).asInt(), 4);
        ds->append();
        ds->fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("epsilon"));
        ds->post();
        QCOMPARE(ds->fieldByName(QStringLiteral("ID")).asInt(), 5);
        // The new row can be edited at once (its key came back).
        ds->edit();
        ds->fieldByName(QStringLiteral("Qty")).setValue(5);
        QVERIFY(ds->post());

        ds->first();
        // In ID order, firstRow marks alpha and secondRow marks Beta; Beta is then deleted
        // immediately.
        const db::Bookmark firstRow = ds->bookmark();
        ds->next();
        const db::Bookmark secondRow = ds->bookmark();
        QVERIFY(ds->bookmarkValid(firstRow));
        ds->deleteRecord();
        // Deleting a row makes only its own bookmark invalid. Going to that bookmark throws, while
        // the bookmark to alpha still works.
        QVERIFY(!ds->bookmarkValid(secondRow));
        QVERIFY(ds->bookmarkValid(firstRow));
        ds->gotoBookmark(firstRow);
        QCOMPARE(ds->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("alpha"));
        QVERIFY_THROWS_EXCEPTION(AgendixError, ds->gotoBookmark(secondRow));
    }

    void nullSafeConditionsAndText_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void nullSafeConditionsAndText() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        auto first = itemsDataSet(*a, db::UpdateMode::Immediate);
        auto second = itemsDataSet(*b, db::UpdateMode::Immediate);
        first->open();
        second->open();
        // Only gamma was seeded with a note, so row 1's Note is NULL.
        QVERIFY(first->fieldByName(QStringLiteral("Note")).isNull());

        // NULL to a value: the condition "still NULL" matches.
        const QString hostile = QStringLiteral("it's; \"quoted\" -- ); DROP TABLE x; }{");
        first->edit();
        first->fieldByName(QStringLiteral("Note")).setValue(hostile);
        // In SQL, Note = NULL is never true, so this conditioned write succeeds only if the "still
        // NULL" condition is phrased to match a NULL read.
        QVERIFY(first->post());

        // The second workstation still read NULL: its change of the same column is refused.
        second->edit();
        second->fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("other"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, second->post());
        second->cancel();

        // A value back to NULL, conditioned on the text read.
        second->close();
        second->open();
        QCOMPARE(second->fieldByName(QStringLiteral("Note")).asString(), hostile);
        second->edit();
        second->fieldByName(QStringLiteral("Note")).clear();
        QVERIFY(second->post());
        first->close();
        first->open();
        QVERIFY(first->fieldByName(QStringLiteral("Note")).isNull());
    }

    void navigationSortFilter_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void navigationSortFilter() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        auto ds = itemsDataSet(*a, db::UpdateMode::Immediate);
        ds->open();
        QCOMPARE(ds->recordCount(), 3);
        // Both the field name ("name") and the value ("BETA") match regardless of case, landing on
        // Beta; recNo counts from 1, so 2.
        QVERIFY(
            ds->locate(QStringLiteral("name"), QStringLiteral("BETA"), {.caseInsensitive = true}));
        QCOMPARE(ds->recNo(), 2);
        // Without caseInsensitive the value has to match exactly, so "BETA" finds nothing.
        QVERIFY(!ds->locate(QStringLiteral("Name"), QStringLiteral("BETA")));
        // With partialKey the value only has to be a prefix of the field: "gam" finds gamma.
        QVERIFY(ds->locate(QStringLiteral("Name"), QStringLiteral("gam"), {.partialKey = true}));
        QCOMPARE(ds->lookup(QStringLiteral("Name"), QStringLiteral("Beta"), QStringLiteral("Qty"))
                     .toInt(),
                 2);

        // In code-point order "Beta" comes before lowercase names (B < a < g), so descending would
        // give gamma, alpha, Beta. The expected gamma, Beta, alpha shows the sort ignores case.
        ds->setSort(QStringLiteral("Name DESC"));
        QStringList names;
        for (ds->first(); !ds->eof(); ds->next())
            names << ds->fieldByName(QStringLiteral("Name")).asString();
        QCOMPARE(names, (QStringList{QStringLiteral("gamma"), QStringLiteral("Beta"),
                                     QStringLiteral("alpha")}));

        // setFilter stores the text and the predicate, but rows stay unfiltered until
        // setFiltered(true). Then only Beta (2) and gamma (3) pass Qty >= 2.
        ds->setFilter(QStringLiteral("Qty >= 2"), [](const db::Record& r) {
            return r.value(QStringLiteral("Qty")).toInt() >= 2;
        });
        QCOMPARE(ds->recordCount(), 3);  // not switched on yet
        ds->setFiltered(true);
        QCOMPARE(ds->recordCount(), 2);
        // An unknown field name throws, and so does assigning an int to the text field Name.
        QVERIFY_THROWS_EXCEPTION(AgendixError, ds->fieldByName(QStringLiteral("Missing")));
        QVERIFY_THROWS_EXCEPTION(AgendixError, ds->fieldByName(QStringLiteral("Name")).setValue(1));
    }

    void fieldNamesIgnoreCase_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void fieldNamesIgnoreCase() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        DataSet ds(a.get());
        // A bare SELECT with no table, so the fields come only from the result's column names.
        ds.setCommandText(QStringLiteral("SELECT 1 AS \"Qty\", 'x' AS \"Note\""));
        ds.open();
        for (const QString& name :
             {QStringLiteral("Qty"), QStringLiteral("qty"), QStringLiteral("QTY")})
            QCOMPARE(ds.fieldByName(name).asInt(), 1);
        // The filter text here is only a label; the predicate decides, and it reads the column as
        // NOTE.
        ds.setFilter(QStringLiteral("note"), [](const db::Record& r) {
            return r.value(QStringLiteral("NOTE")) == QStringLiteral("x");
        });
        ds.setFiltered(true);
        QCOMPARE(ds.recordCount(), 1);
        ds.setFiltered(false);

        // A field kept across a reopen under another spelling is found by both.
        db::Field* kept = ds.findField(QStringLiteral("Qty"));
        ds.close();
        ds.setCommandText(QStringLiteral("SELECT 3 AS \"QTY\""));
        ds.open();
        for (const QString& name : {QStringLiteral("QTY"), QStringLiteral("Qty")})
            QCOMPARE(ds.findField(name), kept);
        QCOMPARE(kept->asInt(), 3);
        // Note is gone from the new result, so findField returns null rather than throwing.
        QVERIFY(ds.findField(QStringLiteral("Note")) == nullptr);

        // Columns differing only in case: every spelling finds the last, as it always did.
        ds.close();
        // Two columns whose names differ only in case, with the values 1 and 2; every spelling
        // returns the second one, 2.
        ds.setCommandText(QStringLiteral("SELECT 1 AS \"Qty\", 2 AS \"qty\""));
        ds.open();
        for (const QString& name : {QStringLiteral("Qty"), QStringLiteral("qty")})
            QCOMPARE(ds.fieldByName(name).asInt(), 2);
    }

    void storedProcedure_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void storedProcedure() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        // SQLite has no stored procedures, so SP_Items is registered on the connection as SQL text
        // with a :MinQty parameter.
        if (provider == Provider::SQLite)
            a->registerProcedure(
                QStringLiteral("SP_Items"),
                QStringLiteral("SELECT * FROM \"Items\" WHERE \"Qty\" >= :MinQty"));
        DataSet ds(a.get());
        ds.setStoredProcedure(QStringLiteral("SP_Items;1"));
        // The return-value parameter is declared first, ahead of the input parameter.
        ds.addParameter(QStringLiteral("@RETURN_VALUE"), QMetaType::fromType<int>(), 0, false,
                        db::Parameter::Direction::ReturnValue);
        ds.addParameter(QStringLiteral("@MinQty"), QMetaType::fromType<int>());
        // Set as "minqty", the value still reaches the parameter declared as "@MinQty". With
        // MinQty 2, Beta and gamma qualify, which gives the 2 rows checked below.
        ds.setParameterValue(QStringLiteral("minqty"), 2);
        QStringList commands;
        // Connected before open, this records each command the connection is about to run; opening
        // runs exactly one, reported under the dataset's object name.
        a->willExecute.connect([&](const db::CommandInfo& info) { commands << info.name; });
        ds.setObjectName(QStringLiteral("ItemsDataSet"));
        ds.open();
        QCOMPARE(ds.recordCount(), 2);
        QCOMPARE(commands, QStringList{QStringLiteral("ItemsDataSet")});
    }

    // What every connection sets up for itself, read back from the server.
    void sessionSettings_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void sessionSettings() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        // Reads back one setting per backend: no parallel workers per gather on PostgreSQL,
        // foreign keys on for SQLite; SQL Server is skipped.
        if (provider == Provider::PostgreSQL)
            QCOMPARE(a->scalar(QStringLiteral("SHOW max_parallel_workers_per_gather")).toString(),
                     QStringLiteral("0"));
        else if (provider == Provider::SQLite)
            QCOMPARE(a->scalar(QStringLiteral("PRAGMA foreign_keys")).toInt(), 1);
        else
            QSKIP("Nothing to read back on this backend.");
    }

    void masterDetailAndLookup_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void masterDetailAndLookup() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        const db::Dialect& d = a->dialect();
        for (const QString& g : {QStringLiteral("Admins"), QStringLiteral("Users")})
            a->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (:g)")
                           .arg(d.quoteName(QStringLiteral("Groups")),
                                d.quoteIdentifier(QStringLiteral("GroupName"))),
                       {{QStringLiteral(":g"), g}});
        // "admins" is stored in lower case while Groups holds "Admins"; Users gets bob and cy.
        const QList<QPair<QString, QString>> members{
            {QStringLiteral("admins"), QStringLiteral("ann")},
            {QStringLiteral("Users"), QStringLiteral("bob")},
            {QStringLiteral("Users"), QStringLiteral("cy")}};
        for (const auto& [g, u] : members)
            a->execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:g, :u)")
                           .arg(d.quoteName(QStringLiteral("Members")),
                                d.quoteIdentifier(QStringLiteral("GroupName")),
                                d.quoteIdentifier(QStringLiteral("UserName"))),
                       {{QStringLiteral(":g"), g}, {QStringLiteral(":u"), u}});
        DataSet groups(a.get());
        groups.setTableName(QStringLiteral("Groups"));
        groups.setKeyFields({QStringLiteral("GroupName")});
        DataSet detail(a.get());
        detail.setTableName(QStringLiteral("Members"));
        detail.setKeyFields({QStringLiteral("ID")});
        detail.setIdentityField(QStringLiteral("ID"));
        detail.setSort(QStringLiteral("UserName"));
        // groups is sorted by GroupName after opening, so its first row is Admins and its second
        // is Users.
        groups.open();
        groups.setSort(QStringLiteral("GroupName"));
        detail.open();
        // The link is made after both datasets are open. Admins matches "admins" without regard to
        // case, giving 1 row; moving to Users gives bob and cy.
        detail.setMasterSource(&groups, QStringLiteral("GroupName"), QStringLiteral("GroupName"));
        QCOMPARE(detail.recordCount(), 1);  // "admins" follows "Admins" without regard to case
        groups.next();
        QCOMPARE(detail.recordCount(), 2);
        // The appended member takes its GroupName from the master's current row, Users.
        detail.append();
        detail.fieldByName(QStringLiteral("UserName")).setValue(QStringLiteral("dee"));
        detail.post();
        QCOMPARE(detail.fieldByName(QStringLiteral("GroupName")).asString(),
                 QStringLiteral("Users"));

        // A lookup field: each member's group name looked up in the groups dataset.
        DataSet all(a.get());
        all.setTableName(QStringLiteral("Members"));
        all.setSort(QStringLiteral("UserName"));
        // The lookup takes each row's UserName, finds that name among detail's rows and returns
        // the matching GroupName. detail is still filtered to Users, so bob resolves and ann does
        // not.
        db::Field* upper =
            all.addLookupField(QStringLiteral("Known"), QStringLiteral("UserName"), &detail,
                               QStringLiteral("UserName"), QStringLiteral("GroupName"));
        all.open();
        all.setSort(QStringLiteral("UserName"));
        QVERIFY(all.locate(QStringLiteral("UserName"), QStringLiteral("bob")));
        QCOMPARE(upper->value().toString(), QStringLiteral("Users"));
        QVERIFY(all.locate(QStringLiteral("UserName"), QStringLiteral("ann")));
        QVERIFY(upper->isNull());  // not among the detail rows shown
        int changes = 0;
        // Setting the lookup field during an edit fires onChange once and holds the value until
        // cancel; after cancel ann's lookup is null again.
        upper->onChange.connect([&](db::Field&) { ++changes; });
        all.edit();
        upper->setValue(QStringLiteral("set"));
        QCOMPARE(changes, 1);
        QCOMPARE(upper->value().toString(), QStringLiteral("set"));
        all.cancel();
        QVERIFY(upper->isNull());
    }

    void detailFollowsItsLatestMaster() {
        // A replaced master is unlinked: destroying it later leaves the new link in place.
        setUpDatabase(Provider::SQLite);
        for (const auto& [g, u] : {std::pair(QStringLiteral("A"), QStringLiteral("ann")),
                                   std::pair(QStringLiteral("b"), QStringLiteral("bob")),
                                   std::pair(QStringLiteral("B"), QStringLiteral("cy"))})
            a->execute(QStringLiteral("INSERT INTO \"Members\" (\"GroupName\", \"UserName\") "
                                      "VALUES (:g, :u)"),
                       {{QStringLiteral(":g"), g}, {QStringLiteral(":u"), u}});
        auto first = std::make_unique<DataSet>(a.get());
        first->setCommandText(QStringLiteral("SELECT 'A' AS \"Name\""));
        DataSet second(a.get());
        second.setCommandText(QStringLiteral("SELECT 'B' AS \"Name\""));
        DataSet detail(a.get());
        detail.setTableName(QStringLiteral("Members"));
        first->open();
        second.open();
        detail.open();
        // Linked to first ("A"): only ann. Relinking to second ("B") gives 2 rows.
        detail.setMasterSource(first.get(), QStringLiteral("Name"), QStringLiteral("GroupName"));
        QCOMPARE(detail.recordCount(), 1);
        detail.setMasterSource(&second, QStringLiteral("Name"), QStringLiteral("GroupName"));
        QCOMPARE(detail.recordCount(), 2);
        // Destroying the replaced master leaves the detail linked to second.
        first.reset();
        QCOMPARE(detail.masterSource(), &second);
        // With its master closed, the detail shows no rows.
        second.close();
        QCOMPARE(detail.recordCount(), 0);
    }

    void modelFollowsDataSet() {
        setUpDatabase(Provider::SQLite);
        auto ds = itemsDataSet(*a, db::UpdateMode::Immediate);
        db::DataSetModel model(ds.get());
        // The tester checks the model's consistency through every change made below.
        QAbstractItemModelTester tester(&model);
        ds->open();
        QCOMPARE(model.rowCount(), 3);
        // Column 0 is ID, so column 1 is headed Name.
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Name"));
        // Row 1 is Beta. setData goes through the dataset, whose current Name then reads
        // "renamed".
        QVERIFY(model.setData(model.index(1, 1), QStringLiteral("renamed")));
        QCOMPARE(ds->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("renamed"));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // While controls are disabled, sorting and filtering emit no reset; enableControls emits
        // exactly one.
        ds->disableControls();
        ds->setSort(QStringLiteral("Name"));
        ds->setFilter(
            {}, [](const db::Record& r) { return r.value(QStringLiteral("Qty")).toInt() > 1; });
        ds->setFiltered(true);
        QCOMPARE(resets.count(), 0);
        ds->enableControls();
        QCOMPARE(resets.count(), 1);
        // Qty > 1 leaves "renamed" (Qty 2) and gamma (3). Sorted by Name, "gamma" comes before
        // "renamed", so row 0 is gamma.
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("gamma"));
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
