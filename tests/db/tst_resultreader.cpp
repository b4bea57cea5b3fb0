// Reading a result as a dataset holds it: column types, values as returned, conversion on read
// and value equality, on a real SQLite database.
#include "platform/db/resultreader.h"
#include "platform/db/sqlitedialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

class TestResultReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameValue_data() {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<bool>("withDialect");
        QTest::addColumn<bool>("same");
        const QDateTime stamp(QDate(2024, 2, 29), QTime(8, 0));
        // The two values differ in type but not in value, so they count as the same. The next row
        // differs in value (3 against 4), not just in type.
        QTest::newRow("int and double") << QVariant(3) << QVariant(3.0) << false << true;
        QTest::newRow("int and long long") << QVariant(3) << QVariant(4LL) << false << false;
        QTest::newRow("typed and untyped null")
            << QVariant() << QVariant(QMetaType(QMetaType::Int)) << false << true;
        QTest::newRow("null and empty text") << QVariant() << QVariant(QString()) << false << false;
        QTest::newRow("null and text")
            << QVariant() << QVariant(QStringLiteral("x")) << false << false;
        // Text is compared case by case, so "A" and "a" differ.
        QTest::newRow("text by case")
            << QVariant(QStringLiteral("A")) << QVariant(QStringLiteral("a")) << false << false;
        // With the SQLite dialect, stored text is parsed as a date-time before comparing. The row
        // a minute later shows that the time part still counts.
        QTest::newRow("date-time and stored text")
            << QVariant(stamp) << QVariant(QStringLiteral("2024-02-29 08:00:00.000")) << true
            << true;
        QTest::newRow("date-time and a minute later")
            << QVariant(stamp) << QVariant(QStringLiteral("2024-02-29 08:01")) << true << false;
    }
    void sameValue() {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(bool, withDialect);
        QFETCH(bool, same);
        const db::SqliteDialect dialect;
        const db::Dialect* d = withDialect ? &dialect : nullptr;
        QCOMPARE(db::ResultReader::sameValue(a, b, d), same);
        // Each pair is checked in both orders, so sameValue must not depend on which side is the
        // converted one.
        QCOMPARE(db::ResultReader::sameValue(b, a, d), same);
    }

    void looseColumnsConvertOnRead() {
        const QString name = QStringLiteral("resultreader");
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            database.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(database.open());
            QSqlQuery q(database);
            QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (Stamp DATETIME, Note VARCHAR(20))")));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO T VALUES ('2024-02-29 08:00:00', 'n')")));
            QVERIFY(q.exec(QStringLiteral("SELECT Stamp, Note FROM T")));
            const db::SqliteDialect dialect;
            db::ResultReader reader;
            reader.readColumns(q, dialect);
            QCOMPARE(reader.columnCount(), 2);
            QCOMPARE(reader.column(0).name, QStringLiteral("Stamp"));
            // A column declared DATETIME is typed QDateTime but marked lazy: its values stay as
            // SQLite's text until read through a dialect. VARCHAR needs no conversion.
            QCOMPARE(reader.column(0).type, QMetaType(QMetaType::QDateTime));
            QVERIFY(reader.column(0).lazy);
            QVERIFY(!reader.column(1).lazy);
            // nullRow yields one null per column, each carrying that column's type rather than
            // being untyped.
            const std::vector<QVariant> nulls = reader.nullRow();
            QVERIFY(nulls[0].isNull());
            QCOMPARE(nulls[0].metaType(), QMetaType(QMetaType::QDateTime));

            QVERIFY(q.next());
            std::vector<QVariant> values = reader.rowValues(q);
            QCOMPARE(values[0].typeId(), QMetaType::QString);  // as SQLite returned it
            const QDateTime stamp(QDate(2024, 2, 29), QTime(8, 0));
            // Without a dialect (no open connection) the value stays as read.
            QCOMPARE(reader.converted(values[0], 0, nullptr), values[0]);
            QCOMPARE(reader.converted(values[0], 0, &dialect), QVariant(stamp));
            QCOMPARE(reader.cached(values[0], 0, &dialect), QVariant(stamp));
            QCOMPARE(values[0], QVariant(stamp));  // converted once, in place
            // A non-lazy column is returned exactly as read.
            QCOMPARE(reader.cached(values[1], 1, &dialect), QVariant(QStringLiteral("n")));
        }
        QSqlDatabase::removeDatabase(name);
    }
};

QTEST_GUILESS_MAIN(TestResultReader)
#include "tst_resultreader.moc"
