// A connection's locks on an SQLite database while the process opens and closes the database's
// files beside SQLite, as a file dialog guessing their types does: the locks last, so another
// copy of the program that writes and ends leaves the log alone, and what this one writes
// afterwards reaches the file.
#include "tests/support/sqlitecopies.h"

#include "platform/db/connection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QString kInsert = u"INSERT INTO \"Items\" (\"Name\") VALUES (:v1)"_s;
const QString kNames = u"SELECT \"Name\" FROM \"Items\" ORDER BY \"Name\""_s;

}  // namespace

class TestSqliteFileLocks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filesClosedBeside_data() {
        QTest::addColumn<QStringList>("suffixes");
        QTest::newRow("database file") << QStringList{QString()};
        QTest::newRow("shared memory file") << QStringList{u"-shm"_s};
        QTest::newRow("every file") << QStringList{QString(), u"-wal"_s, u"-shm"_s};
    }
    void filesClosedBeside() {
        QFETCH(QStringList, suffixes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(u"Agendix.db"_s);
        db::Connection connection;
        db::ConnectionSettings settings;
        settings.database = file;
        connection.open(settings);
        connection.execute(u"CREATE TABLE \"Items\" (\"Name\" VARCHAR(100))"_s);
        connection.execute(kInsert, {{u":v1"_s, u"first"_s}});
        QVERIFY(testsupport::holdsSqliteLocks(file));

        for (const QString& suffix : suffixes) {
            QFile other(file + suffix);
            QVERIFY2(other.open(QIODevice::ReadOnly), qPrintable(other.fileName()));
            QVERIFY(!other.read(16).isEmpty());
        }
        QVERIFY(testsupport::holdsSqliteLocks(file));

        const testsupport::CopyRun added = testsupport::runSqliteCopy(file, kInsert, {u"second"_s});
        QVERIFY2(added.exitCode == 0, qPrintable(added.errors));
        connection.execute(kInsert, {{u":v1"_s, u"third"_s}});
        const testsupport::CopyRun read = testsupport::runSqliteCopy(file, kNames);
        QVERIFY2(read.exitCode == 0, qPrintable(read.errors));
        QCOMPARE(read.lines, (QStringList{u"first"_s, u"second"_s, u"third"_s}));
    }
};

QTEST_GUILESS_MAIN(TestSqliteFileLocks)
#include "tst_sqlitefilelocks.moc"
