// The batch runner: where scripts split, and that a failing batch does not stop the rest.
#include "common/executescript.h"
#include "platform/db/connection.h"

#include <QTemporaryDir>
#include <QTest>

class TestExecuteScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A line splits batches only when it holds nothing but GO, in any case and with blanks around
    // it; GO with a count and longer words stay text.
    void splitting_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("batches");
        const QString a = QStringLiteral("select 1");
        const QString b = QStringLiteral("select 2");
        QTest::newRow("no GO: one batch") << QStringList{a, b} << QStringList{a + u'\n' + b};
        QTest::newRow("GO separates")
            << QStringList{a, QStringLiteral("GO"), b} << QStringList{a, b};
        // Separators with nothing between them, or at the start or end, produce no empty batch.
        QTest::newRow("two GO in a row")
            << QStringList{a, QStringLiteral("GO"), QStringLiteral("GO"), b} << QStringList{a, b};
        QTest::newRow("lower case, blanks")
            << QStringList{a, QStringLiteral("  go\t"), b} << QStringList{a, b};
        QTest::newRow("GO with a count is text") << QStringList{a, QStringLiteral("GO 2"), b}
                                                 << QStringList{a + QStringLiteral("\nGO 2\n") + b};
        QTest::newRow("longer word is text") << QStringList{a, QStringLiteral("GOTO"), b}
                                             << QStringList{a + QStringLiteral("\nGOTO\n") + b};
        QTest::newRow("leading and trailing GO")
            << QStringList{QStringLiteral("GO"), a, QStringLiteral("GO")} << QStringList{a};
        // An empty line still counts as content: {"", GO, a} gives the batches "" and a.
        QTest::newRow("empty lines form a batch")
            << QStringList{QString(), QStringLiteral("GO"), a} << QStringList{QString(), a};
        // Lines are joined with a newline as they stand, without trimming.
        QTest::newRow("lines kept untrimmed") << QStringList{QStringLiteral("  select 1  ")}
                                              << QStringList{QStringLiteral("  select 1  ")};
        QTest::newRow("nothing") << QStringList{} << QStringList{};
    }
    void splitting() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, batches);
        QCOMPARE(SplitScriptBatches(lines), batches);
    }

    // Three batches, and the middle one fails on a missing table; ExecuteScript must go on to the
    // third.
    void failingBatchIsSkipped() {
        QTemporaryDir dir;
        db::Connection c;
        c.open({db::Provider::SQLite, {}, dir.filePath(QStringLiteral("s.db")), {}, {}, 5});
        int commands = 0;
        // Counts the commands sent to the database; 3 means one command per batch, the failing one
        // included.
        c.willExecute.connect([&](const db::CommandInfo&) { ++commands; });
        ExecuteScript(c, {QStringLiteral("CREATE TABLE t (x INT);"),
                          QStringLiteral("INSERT INTO t VALUES (1);"), QStringLiteral("GO"),
                          QStringLiteral("INSERT INTO missing VALUES (1);"), QStringLiteral("GO"),
                          QStringLiteral("INSERT INTO t VALUES (2); INSERT INTO t VALUES (3);")});
        QCOMPARE(commands, 3);
        // The first batch ran both of its statements; the last one too, after the failure.
        QCOMPARE(c.scalar(QStringLiteral("SELECT sum(x) FROM t")).toInt(), 6);
    }
};

QTEST_GUILESS_MAIN(TestExecuteScript)
#include "tst_executescript.moc"
