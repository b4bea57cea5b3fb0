// The scope guards and the variant conversions.
#include "common/datasetguards.h"
#include "common/raiibeginupdate.h"
#include "common/variants.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Counts the BeginUpdate and EndUpdate calls that RaiiBeginUpdate makes on its target.
struct Counter {
    int begun = 0;
    int ended = 0;
    void BeginUpdate() { ++begun; }
    void EndUpdate() { ++ended; }
};

}  // namespace

// Each test function gets a new connection and dataset from init, all on one database file in a
// directory that lives as long as the test object.
class TestGuards : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<db::DataSet> ds;

private Q_SLOTS:
    void init() {
        connection = std::make_unique<db::Connection>();
        connection->open(
            {db::Provider::SQLite, {}, dir.filePath(QStringLiteral("g.db")), {}, {}, 5});
        // The same g.db file stays from one test function to the next, so the table is dropped and
        // created again to give every test the same three rows.
        connection->executeBatch(QStringLiteral(
            "DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT);"
            "INSERT INTO t VALUES (1, 'a'), (2, 'b'), (3, 'c');"));
        ds = std::make_unique<db::DataSet>(connection.get());
        ds->setTableName(QStringLiteral("t"));
        ds->setKeyFields({QStringLiteral("id")});
        ds->open();
    }
    void cleanup() {
        // The dataset holds the connection's raw pointer, so it is destroyed before the
        // connection.
        ds.reset();
        connection.reset();
    }

    void beginUpdate() {
        Counter c;
        {
            RaiiBeginUpdate<Counter> guard(&c);
            QCOMPARE(c.begun, 1);
            QCOMPARE(c.ended, 0);
        }
        QCOMPARE(c.ended, 1);
        {
            // Reset(&c) begins c; Release ends it at once; and the destructor then does not end it
            // a second time.
            RaiiBeginUpdate<Counter> guard(nullptr);  // nothing to do, nothing fails
            guard.Reset(&c);
            QCOMPARE(c.begun, 2);
            guard.Release();
            QCOMPARE(c.ended, 2);
        }
        QCOMPARE(c.ended, 2);  // Release then destructor: ended once
        Counter other;
        {
            // Reset to another target first ends c, then begins the other one.
            RaiiBeginUpdate<Counter> guard(&c);
            guard.Reset(&other);
            QCOMPARE(c.ended, 3);
            QCOMPARE(other.begun, 1);
        }
        QCOMPARE(other.ended, 1);
        QCOMPARE(c.begun, 3);
        QCOMPARE(c.ended, 3);
    }

    // Unwinding from the throw runs the guard's destructor, so EndUpdate is still called once.
    void beginUpdateEndsOnException() {
        Counter c;
        try {
            RaiiBeginUpdate<Counter> guard(&c);
            throw AgendixError(QStringLiteral("boom"));
        } catch (const AgendixError&) {
        }
        QCOMPARE(c.ended, 1);
    }

    // The guards nest: ending the inner one leaves the controls disabled, and only ending the
    // outer one enables them and emits one dataReset for the sort made inside.
    void disableControls() {
        QSignalSpy resets(ds.get(), &db::DataSet::dataReset);
        {
            RaiiDisableControls outer(ds.get());
            {
                RaiiDisableControls inner(ds.get());
                ds->setSort(QStringLiteral("name DESC"));
            }
            QVERIFY(ds->controlsDisabled());
            QCOMPARE(resets.count(), 0);
        }
        QVERIFY(!ds->controlsDisabled());
        QCOMPARE(resets.count(), 1);
    }

    void clearFilter() {
        {
            // A guard on an unfiltered dataset leaves it unfiltered, with all 3 rows.
            RaiiClearFilter guard(ds.get());  // unfiltered stays unfiltered
        }
        QVERIFY(!ds->isFiltered());
        QCOMPARE(ds->recordCount(), 3);

        ds->setFilter(QStringLiteral("name <> 'b'"), [](const db::Record& r) {
            return r.value(QStringLiteral("name")) != u"b"_qs;
        });
        ds->setFiltered(true);
        QCOMPARE(ds->recordCount(), 2);
        {
            // Inside the guard the filter is off and all 3 rows show; at the end the text and the
            // filtered state come back, the filter group is back to None, and 2 rows show.
            RaiiClearFilter guard(ds.get());
            QVERIFY(!ds->isFiltered());
            QCOMPARE(ds->recordCount(), 3);
            ds->setFilterGroup(db::FilterGroup::PendingRecords);
        }
        QVERIFY(ds->isFiltered());
        QCOMPARE(ds->filterText(), QStringLiteral("name <> 'b'"));
        QCOMPARE(ds->filterGroup(), db::FilterGroup::None);
        QCOMPARE(ds->recordCount(), 2);
    }

    void bookmark() {
        // Record number 2 is the row with id 2, so numbers here start at 1.
        ds->setRecNo(2);
        {
            RaiiGetBookmark guard(ds.get());
            // Leaving the block moves the cursor back to the remembered row, id 2.
            ds->last();
        }
        QCOMPARE(ds->fieldByName(QStringLiteral("id")).asInt(), 2);
        {
            RaiiGetBookmark guard(ds.get());
            // When the remembered row is gone, the guard does not throw, and the cursor stays
            // where the block left it, on id 1.
            ds->deleteRecord();  // the remembered row goes away
            ds->first();
        }
        QCOMPARE(ds->fieldByName(QStringLiteral("id")).asInt(), 1);
    }

    // A null value, typed or not, gives 0; numeric text is parsed; a double rounds, so 2.6 gives
    // 3; text that is no number, and 2^40, which is beyond int, throw ConversionError.
    void variantToInt_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("fails");
        QTest::newRow("null") << QVariant() << 0 << false;
        QTest::newRow("typed null") << QVariant(QMetaType::fromType<int>()) << 0 << false;
        QTest::newRow("text 12") << QVariant(QStringLiteral("12")) << 12 << false;
        QTest::newRow("int") << QVariant(-7) << -7 << false;
        QTest::newRow("double") << QVariant(2.6) << 3 << false;
        QTest::newRow("text") << QVariant(QStringLiteral("abc")) << 0 << true;
        QTest::newRow("too big") << QVariant(qlonglong(1) << 40) << 0 << true;
    }
    void variantToInt() {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        QFETCH(bool, fails);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(ConversionError, VariantToInt(value));
        else
            QCOMPARE(VariantToInt(value), expected);
    }

    // Text "-1" and "True" read as true, while "yes" throws ConversionError; a null value gives
    // false.
    void variantToBool_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("fails");
        QTest::newRow("null") << QVariant() << false << false;
        QTest::newRow("1") << QVariant(1) << true << false;
        QTest::newRow("0") << QVariant(0) << false << false;
        QTest::newRow("-1 text") << QVariant(QStringLiteral("-1")) << true << false;
        QTest::newRow("True") << QVariant(QStringLiteral("True")) << true << false;
        QTest::newRow("bool") << QVariant(false) << false << false;
        QTest::newRow("yes") << QVariant(QStringLiteral("yes")) << false << true;
    }
    void variantToBool() {
        QFETCH(QVariant, value);
        QFETCH(bool, expected);
        QFETCH(bool, fails);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(ConversionError, VariantToBool(value));
        else
            QCOMPARE(VariantToBool(value), expected);
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestGuards)
#include "tst_guards.moc"
