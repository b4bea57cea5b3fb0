// How a dataset orders and matches the values it holds, checked without a database.
#include "platform/db/valueorder.h"

#include <QTest>

// Lets QTest carry sort-column lists as a data column.
Q_DECLARE_METATYPE(db::SortColumns)

namespace {

// readOrder is the row's input position, so the sorted result can show that ties keep their input
// order.
struct Row {
    int readOrder;
    std::vector<QVariant> values;
};

const QVariant kNullInt = QVariant(QMetaType::fromType<int>());

}  // namespace

class TestValueOrder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Expected results are exactly -1, 0 or 1, and the test checks each pair in both orders.
    void compareValues_data() {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<int>("order");
        // A typed NULL and an invalid QVariant compare equal, and NULL sorts before any value,
        // even -5.
        QTest::newRow("null and null") << kNullInt << QVariant() << 0;
        QTest::newRow("null first") << kNullInt << QVariant(-5) << -1;
        QTest::newRow("value after null") << QVariant(0) << kNullInt << 1;
        QTest::newRow("integers of two widths") << QVariant(2) << QVariant(qint64(10)) << -1;
        // These are 2^53+1 and 2^53, which would collapse to one double; the result 1 shows
        // integers are compared as integers.
        QTest::newRow("integer beyond double precision")
            << QVariant(qint64(9007199254740993)) << QVariant(qint64(9007199254740992)) << 1;
        QTest::newRow("integer and double") << QVariant(2) << QVariant(2.0) << 0;
        QTest::newRow("double above integer") << QVariant(2.5) << QVariant(2) << 1;
        QTest::newRow("bool as number") << QVariant(true) << QVariant(1) << 0;
        // Case is ignored: "alpha" sorts before "Beta" although 'B' precedes 'a' in code order.
        QTest::newRow("text without case")
            << QVariant(QStringLiteral("alpha")) << QVariant(QStringLiteral("Beta")) << -1;
        QTest::newRow("text equal but for case")
            << QVariant(QStringLiteral("ALPHA")) << QVariant(QStringLiteral("alpha")) << 0;
        // The moments differ by 2 ms across a year boundary.
        QTest::newRow("moments") << QVariant(QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 1)))
                                 << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)))
                                 << 1;
    }
    void compareValues() {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(int, order);
        QCOMPARE(db::compareValues(a, b), order);
        QCOMPARE(db::compareValues(b, a), -order);
    }

    // Each single-column branch (integers, doubles, text, moments, mixed) and several columns.
    void sortRows_data() {
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<db::SortColumns>("columns");
        QTest::addColumn<QList<int>>("readOrders");
        const auto text = [](const char* s) { return QVariant(QString::fromLatin1(s)); };
        const auto at = [](int day, int msec) {
            return QVariant(QDateTime(QDate(2025, 3, day), QTime(0, 0).addMSecs(msec)));
        };
        // Ascending gives NULL(1), 1(2), 1(4), 2(3), 3(0); descending reverses the values but
        // keeps the tied 1s in input order, 2 before 4, with NULL last.
        const QList<QVariantList> numbers{{3}, {kNullInt}, {1}, {2}, {1}};
        QTest::newRow("integers, NULL first, ties in read order")
            << numbers << db::SortColumns{{0, false}} << QList<int>{1, 2, 4, 3, 0};
        QTest::newRow("integers descending, ties in read order")
            << numbers << db::SortColumns{{0, true}} << QList<int>{0, 3, 2, 4, 1};
        QTest::newRow("doubles and integers") << QList<QVariantList>{{2.5}, {2}, {-1.0}}
                                              << db::SortColumns{{0, false}} << QList<int>{2, 1, 0};
        QTest::newRow("text without case")
            << QList<QVariantList>{{text("b")}, {text("A")}, {text("c")}, {text("a")}}
            << db::SortColumns{{0, false}} << QList<int>{1, 3, 0, 2};
        QTest::newRow("text descending")
            << QList<QVariantList>{{text("b")}, {text("A")}, {text("c")}, {text("a")}}
            << db::SortColumns{{0, true}} << QList<int>{2, 0, 1, 3};
        QTest::newRow("moments to the millisecond")
            << QList<QVariantList>{{at(4, 0)}, {at(3, 2)}, {at(3, 1)}}
            << db::SortColumns{{0, false}} << QList<int>{2, 1, 0};
        // The text "30", the integer 2 and a NULL sort as NULL, 2, "30".
        QTest::newRow("mixed types") << QList<QVariantList>{{text("30")}, {2}, {kNullInt}}
                                     << db::SortColumns{{0, false}} << QList<int>{2, 1, 0};
        // "x" and "X" tie without case, so the second column, descending, puts X (2) before x (1).
        QTest::newRow("two columns, the second descending")
            << QList<QVariantList>{{text("x"), 1}, {text("X"), 2}, {text("a"), 5}}
            << db::SortColumns{{0, false}, {1, true}} << QList<int>{2, 1, 0};
    }
    void sortRows() {
        QFETCH(QList<QVariantList>, rows);
        QFETCH(db::SortColumns, columns);
        QFETCH(QList<int>, readOrders);
        std::vector<Row> store;
        for (qsizetype i = 0; i < rows.size(); ++i)
            store.push_back(Row{static_cast<int>(i), {rows[i].begin(), rows[i].end()}});
        // The pointers are taken only after store is complete, so no push_back can invalidate
        // them; sortRows reorders the view and leaves store as read.
        std::vector<Row*> view;
        for (Row& r : store)
            view.push_back(&r);
        db::sortRows(view, columns);
        QList<int> sorted;
        for (const Row* r : view)
            sorted << r->readOrder;
        QCOMPARE(sorted, readOrders);
    }

    void textEquals() {
        QVERIFY(
            db::textEquals(QStringLiteral("Alpha"), QStringLiteral("aLPHA"), Qt::CaseInsensitive));
        QVERIFY(
            !db::textEquals(QStringLiteral("Alpha"), QStringLiteral("aLPHA"), Qt::CaseSensitive));
        // A non-text value is compared by its text, so 12 equals "12".
        QVERIFY(db::textEquals(12, QStringLiteral("12"), Qt::CaseSensitive));
    }
};

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestValueOrder)
#include "tst_valueorder.moc"
