// The log file writer and the per-command query log, with the clock fixed.
#include "data/logging/errorlogging.h"
#include "data/logging/querylogger.h"

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/ui/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixed reading with 45 milliseconds, which the entry header prints as three digits, "045",
// after the seconds.
const QDateTime kNow(QDate(2026, 3, 4), QTime(23, 5, 9, 45));

// The separator line that opens every entry.
const QByteArray kHyphens(94, '-');

// An unreadable file gives empty bytes, so the comparison fails instead of the test aborting.
QByteArray readAll(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A clock that moves on by one second at every reading.
TErrorLogging::Clock tickingClock() {
    // The counter is captured by value and mutable, so each returned clock counts on its own: the
    // first reading is kNow, the second kNow plus one second.
    return [n = 0]() mutable { return kNow.addSecs(n++); };
}

}  // namespace

class TestErrorLogging : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // A fresh SQLite connection for each test, opened in init and released in cleanup.
    std::unique_ptr<db::Connection> connection;

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Both keys go into the QUERYLOGGING section of Settings.ini in the temporary folder.
    void writeSettings(const QString& enabled, const QString& logPath) {
        ui::IniFile ini(path("Settings.ini"));
        ini.writeString(QStringLiteral("QUERYLOGGING"), QStringLiteral("LogQueryPerformance"),
                        enabled);
        ini.writeString(QStringLiteral("QUERYLOGGING"), QStringLiteral("QueryLogPath"), logPath);
    }

    // With ResourceIDs "1,2" the procedure looks for ",2," and ",7," inside ",1,2,"; only the
    // event on resource 2 matches, hence one record. The data set's object name becomes the logged
    // CommandName.
    void runOneCommand() {
        db::DataSet ds(connection.get());
        ds.setObjectName(QStringLiteral("SchedulerDataSet"));
        ds.setStoredProcedure(QStringLiteral("SP_GetSchedulerData;1"));
        ds.addParameter(QStringLiteral("@ResourceIDs"), QMetaType::fromType<QString>(), 4000);
        ds.setParameterValue(QStringLiteral("@ResourceIDs"), QStringLiteral("1,2"));
        ds.open();
        QCOMPARE(ds.recordCount(), 1);
    }

private Q_SLOTS:
    // The temporary folder lives as long as the test object, so its contents are removed before
    // each test to keep earlier log files out of the checks.
    void init() {
        QVERIFY(dir.isValid());
        const QDir d(dir.path());
        for (const QString& entry : d.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY(QFileInfo(d.filePath(entry)).isDir()
                        ? QDir(d.filePath(entry)).removeRecursively()
                        : QFile::remove(d.filePath(entry)));
        connection = std::make_unique<db::Connection>();
        connection->open({db::Provider::SQLite, {}, path("q.db"), {}, {}, 5});
        connection->executeBatch(
            QStringLiteral("DROP TABLE IF EXISTS \"Events\"; CREATE TABLE \"Events\" "
                           "(\"ID\" INTEGER PRIMARY KEY, \"ResourceID\" INT);"
                           "INSERT INTO \"Events\" VALUES (1, 2), (2, 7);"));
        connection->registerProcedure(
            QStringLiteral("SP_GetSchedulerData"),
            QStringLiteral("SELECT * FROM \"Events\" WHERE instr(',' || :ResourceIDs || ',', "
                           "',' || \"ResourceID\" || ',') > 0"));
    }
    void cleanup() { connection.reset(); }

    // The cases show that a bare line feed in the message becomes CR LF, that CR LF is not
    // doubled, that a trailing break adds one more line, and that text is written as UTF-8.
    void entryBytes_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("function");
        QTest::addColumn<QByteArray>("expectedEnd");

        QTest::newRow("one line") << QStringLiteral("disk full") << QStringLiteral("SaveEvent")
                                  << QByteArray(
                                         "\tFunction: SaveEvent\r\n"
                                         "\tErrorMsg: disk full\r\n\r\n");
        QTest::newRow("line breaks continue the message")
            << QStringLiteral("first\nsecond") << QStringLiteral("F")
            << QByteArray("\tFunction: F\r\n\tErrorMsg: first\r\nsecond\r\n\r\n");
        QTest::newRow("CR LF in the message stays one break")
            << QStringLiteral("first\r\nsecond") << QStringLiteral("F")
            << QByteArray("\tFunction: F\r\n\tErrorMsg: first\r\nsecond\r\n\r\n");
        QTest::newRow("ending with a line break")
            << QStringLiteral("text\n") << QStringLiteral("F")
            << QByteArray("\tFunction: F\r\n\tErrorMsg: text\r\n\r\n\r\n");
        QTest::newRow("empty") << QString() << QString()
                               << QByteArray("\tFunction: \r\n\tErrorMsg: \r\n\r\n");
        QTest::newRow("not ASCII")
            << QStringLiteral("Caf\u00e9") << QStringLiteral("F")
            << QByteArray("\tFunction: F\r\n\tErrorMsg: Caf\xc3\xa9\r\n\r\n");
    }
    void entryBytes() {
        QFETCH(QString, message);
        QFETCH(QString, function);
        QFETCH(QByteArray, expectedEnd);
        // With a constant clock the header time is always kNow.
        const TErrorLogging log([] { return kNow; });
        log.WriteLog(path("error.log"), message, function);
        QCOMPARE(readAll(path("error.log")),
                 kHyphens + "\r\nNew Log at 04-03-2026 23:05:09 045\r\n" + expectedEnd);
    }

    // Existing content stays in front, and the second entry's header is one second later because
    // the ticking clock was read again.
    void entriesAreAppended() {
        QFile existing(path("error.log"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept\r\n");
        existing.close();
        const TErrorLogging log(tickingClock());
        log.WriteLog(path("error.log"), QStringLiteral("a"), QStringLiteral("F"));
        log.WriteLog(path("error.log"), QStringLiteral("b"), QStringLiteral("G"));
        QCOMPARE(readAll(path("error.log")),
                 "kept\r\n" + kHyphens + "\r\nNew Log at 04-03-2026 23:05:09 045\r\n" +
                     "\tFunction: F\r\n\tErrorMsg: a\r\n\r\n" + kHyphens +
                     "\r\nNew Log at 04-03-2026 23:05:10 045\r\n" +
                     "\tFunction: G\r\n\tErrorMsg: b\r\n\r\n");
    }

    // An empty path, a path into a missing folder and a folder path each write nothing and raise
    // nothing, and no folder is created.
    void unwritableTargetsAreSilent() {
        const TErrorLogging log;
        log.WriteLog(QString(), QStringLiteral("lost"), QStringLiteral("F"));
        log.WriteLog(path("missing/error.log"), QStringLiteral("lost"), QStringLiteral("F"));
        log.WriteLog(dir.path(), QStringLiteral("lost"), QStringLiteral("F"));  // a folder
        QVERIFY(!QFileInfo::exists(path("missing")));
    }

    // The ticking clock is read three times: 23:05:09 at the start, 23:05:10 at the end, and
    // 23:05:11 for the header, so the header is stamped after the command has finished. The logged
    // command text equals what executeComplete reported, and queryLog() is empty after the entry
    // is written.
    void queryEntry() {
        writeSettings(QStringLiteral("1"), path("query.log"));
        QueryLogger logger(path("Settings.ini"), tickingClock());
        logger.attach(*connection);
        db::CommandInfo seen;
        connection->executeComplete.connect([&](const db::CommandInfo& c) { seen = c; });
        runOneCommand();
        QVERIFY(seen.text.contains(QStringLiteral("FROM \"Events\"")));
        QCOMPARE(readAll(path("query.log")),
                 kHyphens + "\r\nNew Log at 04-03-2026 23:05:11 045\r\n" +
                     "\tFunction: UNKNOWN\r\n" + "\tErrorMsg: \r\n" +
                     "\tStarting at: 23:05:09\r\n" + "\tEnd at     : 23:05:10\r\n" +
                     "\tCommandtext: " + seen.text.toUtf8() + "\r\n" +
                     "\tCommandName: SchedulerDataSet\r\n" + "\r\n\r\n");
        QVERIFY(logger.queryLog().isEmpty());
    }

    // The settings are missing, switched off, not a number, or switched on with an empty path or a
    // path into a missing folder; in each case the folder listing must stay the same.
    void nothingWrittenWhenOff_data() {
        QTest::addColumn<bool>("writeKeys");
        QTest::addColumn<QString>("enabled");
        QTest::addColumn<QString>("logName");
        QTest::newRow("no settings") << false << QString() << QString();
        QTest::newRow("switched off") << true << QStringLiteral("0") << QStringLiteral("query.log");
        QTest::newRow("not a number")
            << true << QStringLiteral("yes") << QStringLiteral("query.log");
        QTest::newRow("on, empty path") << true << QStringLiteral("1") << QString();
        QTest::newRow("on, missing folder")
            << true << QStringLiteral("1") << QStringLiteral("missing/query.log");
    }
    void nothingWrittenWhenOff() {
        QFETCH(bool, writeKeys);
        QFETCH(QString, enabled);
        QFETCH(QString, logName);
        const QString logPath = logName.isEmpty() ? QString() : dir.filePath(logName);
        if (writeKeys)
            writeSettings(enabled, logPath);
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QueryLogger logger(path("Settings.ini"));
        logger.attach(*connection);
        runOneCommand();
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

        // The settings are read at every command: switching on takes effect at the next one.
        writeSettings(QStringLiteral("1"), path("query.log"));
        runOneCommand();
        QVERIFY(readAll(path("query.log")).startsWith(kHyphens + "\r\nNew Log at "));
    }
};

QTEST_GUILESS_MAIN(TestErrorLogging)
#include "tst_errorlogging.moc"
