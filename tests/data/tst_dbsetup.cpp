// The set-up tool as a user runs it: arguments, exit status and the database it leaves.

#include "schematestutil.h"

#include "data/schemamigration.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace schematest;

class TestDbSetup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void helpExplainsEveryOption();
    void wrongArguments_data();
    void wrongArguments();
    void createsThenRefuses();

private:
    // The default exit code of -1 also stands for a run that timed out or did not end normally.
    struct Result {
        int exitCode = -1;
        QString out;
        QString err;
    };
    static Result run(const QStringList& arguments, const QProcessEnvironment& env = {});
    static QStringList connectionArguments(const db::ConnectionSettings& settings);
};

// Starts the tool at the path given by AGENDIX_DBSETUP_PATH; an empty environment means the system
// environment is used.
TestDbSetup::Result TestDbSetup::run(const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env.isEmpty() ? QProcessEnvironment::systemEnvironment() : env);
    process.start(QStringLiteral(AGENDIX_DBSETUP_PATH), arguments);
    // After 120 seconds without finishing, the default Result is returned: exit code -1 and empty
    // output.
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// SQLite needs only the provider and the database; every other provider also gets --server and
// --user, while the password is never put on the command line.
QStringList TestDbSetup::connectionArguments(const db::ConnectionSettings& settings) {
    QStringList arguments{u"--provider"_s, db::providerName(settings.provider), u"--database"_s,
                          settings.database};
    if (settings.provider != db::Provider::SQLite)
        arguments << u"--server"_s << settings.server << u"--user"_s << settings.user;
    return arguments;
}

void TestDbSetup::helpExplainsEveryOption() {
    const Result r = run({u"--help"_s});
    QCOMPARE(r.exitCode, 0);
    // Each option must appear in the help text, and a failure message names the option that is
    // missing.
    for (const char* option : {"--provider", "--server", "--database", "--user", "--password",
                               "--admin-password", "--sample-data", "--help"})
        QVERIFY2(r.out.contains(QString::fromLatin1(option)), option);
}

// Every row must make the tool exit with status 1 and write something to standard error.
void TestDbSetup::wrongArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no provider") << QStringList{u"--database"_s, u"x.db"_s};
    QTest::newRow("unknown provider")
        << QStringList{u"--provider"_s, u"Oracle"_s, u"--database"_s, u"x"_s};
    QTest::newRow("no database") << QStringList{u"--provider"_s, u"SQLite"_s};
    QTest::newRow("server without host")
        << QStringList{u"--provider"_s, u"PostgreSQL"_s, u"--database"_s, u"x"_s};
    QTest::newRow("unknown option")
        << QStringList{u"--provider"_s, u"SQLite"_s, u"--database"_s, u"x"_s, u"--force"_s};
}

void TestDbSetup::wrongArguments() {
    QFETCH(QStringList, arguments);
    const Result r = run(arguments);
    QCOMPARE(r.exitCode, 1);
    QVERIFY(!r.err.isEmpty());
}

void TestDbSetup::createsThenRefuses() {
    testsupport::TestDatabase database(testsupport::selectedBackends().first());
    // The server password travels in the environment, not on the command line.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"AGENDIX_DB_PASSWORD"_s, database.settings().password);
    const QStringList arguments = connectionArguments(database.settings());

    // The first run creates the database with sample data and sets the administrator password to
    // "first pw".
    const Result created =
        run(arguments + QStringList{u"--sample-data"_s, u"--admin-password"_s, u"first pw"_s}, env);
    QVERIFY2(created.exitCode == 0, qPrintable(created.err));
    // It names the version it created, and nothing the server said in passing reaches the user.
    QVERIFY2(created.out.contains(u"(schema version %1)"_s.arg(SchemaScripts::kCurrentVersion)),
             qPrintable(created.out));
    QCOMPARE(created.err, QString());

    // A fresh connection checks what the tool left: the stored schema version and that the hash
    // stored for login "wexor" verifies against "first pw".
    auto c = connectTo(database);
    QCOMPARE(SchemaMigration::storedVersion(*c), SchemaScripts::kCurrentVersion);
    QCOMPARE(
        security::PasswordHash::verify(
            valueOf(*c, u"PlannerUsers"_s, u"Password"_s, u"LoginName"_s, u"wexor"_s).toString(),
            u"first pw"_s),
        security::PasswordCheck::Match);
    // dayOfWeek runs from 1 (Monday) to 7, so e.g. on a Thursday (4) the date moves back 3 days to
    // that week's Monday.
    const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    const QStringList week = callProcedure(*c, u"SP_GetSchedulerData"_s,
                                           {{u"StartDate"_s, QDateTime(monday, QTime(0, 0))},
                                            {u"EndDate"_s, QDateTime(monday.addDays(7), QTime())},
                                            {u"ResourceIDs"_s, u"*"_s}},
                                           u"Caption"_s);
    // The sample data must put exactly five events into this week, whatever day the test runs on.
    QCOMPARE(week.size(), 5);

    // A second run against the same database, without sample data, must refuse with exit status 3.
    const Result again = run(arguments, env);
    QCOMPARE(again.exitCode, 3);
    QVERIFY(again.err.contains(u"already holds"_s));
    // The scheduler table still holds its five rows, so the refused run left the existing data as
    // it was.
    QCOMPARE(c->scalar(u"SELECT count(*) FROM %1"_s.arg(q(*c, u"SchedulerTable"_s))).toInt(), 5);
}

AGENDIX_BACKEND_TEST_MAIN(TestDbSetup)
#include "tst_dbsetup.moc"
