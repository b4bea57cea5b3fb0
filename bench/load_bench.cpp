// Loading a week of events: fills a database with 1,000,000 events over 200 resources and ten
// years, then times SP_GetSchedulerData for one week and 20 resources (and for "*") through our
// DataSet, beside the same query run by the backend's own command-line client (sqlite3, psql),
// and prints the query plans. Measured twice: with every past reminder still switched on, and
// with past reminders dismissed (switched off), as in real use.
//
//   load_bench [--events N] [--runs N] [--backend sqlite|postgresql] [--sqlite-cache-mb N]
//
// --sqlite-cache-mb sets SQLite's page cache for both our connection and sqlite3 (the default
// cache of 2 MB cannot hold the pages a week touches in a table of this size).
//
// PostgreSQL runs when AGENDIX_TEST_PG_ENV names the test server (scripts/pgserver start).

#include "benchevents.h"

#include "data/schemacreator.h"
#include "data/schemascripts.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "tests/support/testdatabase.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using namespace benchevents;

constexpr int kListed = 20;

// Sorts a copy and takes the element at size/2, so an even count gives the upper of the two middle
// values: for 4 times it is the third smallest. An empty list gives 0, for instance when --runs is
// 0 or the client printed no timing lines.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One timed request. `ids` is either a comma-separated list of resource IDs, such as "1,2,...,20",
// or "*" for every resource.
struct Query {
    QString label;
    QDateTime start;
    QDateTime end;
    QString ids;
};

// Our path: the events dataset opened on the procedure, every row and column read.
double timeDataSet(db::Connection& c, const Query& query, int runs, int* rows) {
    std::vector<double> times;
    // Runs `runs + 1` times. Run 0 is opened but not recorded, so --runs 20 opens the dataset 21
    // times and yields 20 samples.
    for (int run = 0; run <= runs; ++run) {
        // A new DataSet is built each run, so every sample goes through parameter setup and open
        // from scratch.
        db::DataSet ds(&c);
        ds.setStoredProcedure(QStringLiteral("SP_GetSchedulerData"));
        ds.addParameter(QStringLiteral("@StartDate"), QMetaType(QMetaType::QDateTime));
        ds.addParameter(QStringLiteral("@EndDate"), QMetaType(QMetaType::QDateTime));
        ds.addParameter(QStringLiteral("@ResourceIDs"), QMetaType(QMetaType::QString), 4000);
        ds.setParameterValue(QStringLiteral("@StartDate"), query.start);
        ds.setParameterValue(QStringLiteral("@EndDate"), query.end);
        ds.setParameterValue(QStringLiteral("@ResourceIDs"), query.ids);
        // The timer starts only after the parameters are set, so each sample covers open() plus
        // recordCount().
        QElapsedTimer timer;
        timer.start();
        ds.open();
        *rows = ds.recordCount();
        if (run > 0)  // the first run warms the caches
            times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    // `*rows` keeps the count from the last run; each run of the same query should return the same
    // count.
    return median(times);
}

// Set once by main before any backend runs; 0 leaves SQLite's page cache as it is.
int sqliteCacheMb = 0;

QString sqliteCachePragma() {
    return sqliteCacheMb > 0 ? QStringLiteral("PRAGMA cache_size = -%1").arg(sqliteCacheMb * 1024)
                             : QString();
}

// Builds one script that the backend's client runs in a single process. The query runs once before
// timing is switched on, as the warm-up, then `runs` more times with timing on. The per-run times
// are then parsed from the client's output and their median is returned in milliseconds.
double timeClient(db::Connection& c, const db::ConnectionSettings& s, const Query& query,
                  int runs) {
    QString script;
    QStringList arguments;
    QString program;
    QRegularExpression timeLine;
    if (c.provider() == db::Provider::SQLite) {
        program = QStringLiteral("sqlite3");
        arguments << s.database;
        // The values are bound by name with `.parameter set`. The inner single quotes make sqlite3
        // bind them as text, in the same stamp format the DataSet path uses. Query results are
        // sent to /dev/null so that only the timer lines reach the output.
        script = QStringLiteral(
                     ".parameter set :StartDate \"'%1'\"\n"
                     ".parameter set :EndDate \"'%2'\"\n"
                     ".parameter set :ResourceIDs \"'%3'\"\n"
                     ".output /dev/null\n")
                     .arg(stamp(query.start), stamp(query.end), query.ids);
        // The SQL text registered under this name in runBackend, so sqlite3 runs exactly what the
        // DataSet runs.
        const QString text = c.registeredProcedures().value(QStringLiteral("SP_GetSchedulerData"));
        script += text + QStringLiteral(";\n.timer on\n");
        for (int run = 0; run < runs; ++run)
            script += text + QStringLiteral(";\n");
        timeLine.setPattern(QStringLiteral("^Run Time: real ([0-9.]+)"));
    } else {
        program = QStringLiteral("psql");
        // -X skips the user's psqlrc and -q suppresses informational messages, so the output holds
        // little besides the timing lines.
        arguments << QStringLiteral("-X") << QStringLiteral("-q");
        const QString text =
            QStringLiteral("SELECT * FROM \"SP_GetSchedulerData\"('%1', '%2', '%3');\n")
                .arg(stamp(query.start), stamp(query.end), query.ids);
        script = QStringLiteral("\\o /dev/null\n") + text + QStringLiteral("\\timing on\n");
        for (int run = 0; run < runs; ++run)
            script += text;
        timeLine.setPattern(QStringLiteral("^Time: ([0-9.]+) ms"));
    }
    // Lets ^ match at the start of every line, so each run's timing line is found, not only the
    // first.
    timeLine.setPatternOptions(QRegularExpression::MultilineOption);
    // psql gets its connection from psqlEnvironment(s). sqlite3 only needs the database file
    // passed as its argument.
    const QString output = runClient(program, arguments, script,
                                     c.provider() == db::Provider::PostgreSQL
                                         ? psqlEnvironment(s)
                                         : QProcessEnvironment::systemEnvironment());
    std::vector<double> times;
    auto it = timeLine.globalMatch(output);
    while (it.hasNext()) {
        const double value = it.next().captured(1).toDouble();
        // sqlite3 reports seconds and psql reports milliseconds. For example, "Run Time: real
        // 0.012" becomes 12 ms.
        times.push_back(c.provider() == db::Provider::SQLite ? value * 1000 : value);
    }
    return median(times);
}

void printPlan(db::Connection& c, const db::ConnectionSettings& s, const Query& query) {
    out() << "  plan (" << query.label << "):\n";
    QString plan;
    // SQLite plans the procedure text itself, with the same bound parameters the timed runs use.
    if (c.provider() == db::Provider::SQLite) {
        plan = runClient(
            QStringLiteral("sqlite3"), {s.database},
            QStringLiteral(".parameter set :StartDate \"'%1'\"\n.parameter set :EndDate \"'%2'\"\n"
                           ".parameter set :ResourceIDs \"'%3'\"\nEXPLAIN QUERY PLAN %4;\n")
                .arg(stamp(query.start), stamp(query.end), query.ids,
                     c.registeredProcedures().value(QStringLiteral("SP_GetSchedulerData"))));
    } else {
        // The function's branch for this case, prepared with its variables as parameters.
        const QString body =
            c.scalar(
                 QStringLiteral("SELECT pg_get_functiondef('\"SP_GetSchedulerData\"'::regproc)"))
                .toString();
        // The function definition holds one RETURN QUERY for a resource list and a second one for
        // "*". The loop searches onward from each previous hit, so branch 1 lands on the second
        // occurrence.
        const qsizetype branch = query.ids == u"*" ? 1 : 0;
        qsizetype at = -1;
        for (qsizetype i = 0; i <= branch; ++i)
            at = body.indexOf(QStringLiteral("RETURN QUERY"), at + 1);
        // Takes the text after "RETURN QUERY" (12 characters) up to the next ';'. For example,
        // with `at` = 100 the statement starts at 112.
        QString sql = body.mid(at + 12, body.indexOf(u';', at) - at - 12);
        // The function's variables become positional parameters matching the PREPARE types: $1 and
        // $2 timestamps, $3 an integer array, $4 a timestamp. The \b word boundaries leave longer
        // identifiers that contain "ids" or "dueBy" untouched.
        sql.replace(QStringLiteral("\"StartDate\""), QStringLiteral("$1"))
            .replace(QStringLiteral("\"EndDate\""), QStringLiteral("$2"))
            .replace(QRegularExpression(QStringLiteral("\\bids\\b")), QStringLiteral("$3"))
            .replace(QRegularExpression(QStringLiteral("\\bdueBy\\b")), QStringLiteral("$4"));
        QStringList list;
        for (const QString& id : query.ids.split(u','))
            list << id;
        // The IDs are passed as an array literal, such as '{1,2,3}', or '{}' for "*". dueBy is set
        // to one day after the current local time. EXPLAIN ANALYZE executes the statement, so the
        // plan shows actual row counts.
        plan = runClient(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q")},
                         QStringLiteral("PREPARE week(timestamp, timestamp, integer[], timestamp) "
                                        "AS %1;\nEXPLAIN (ANALYZE, COSTS OFF, TIMING OFF) EXECUTE "
                                        "week('%2', '%3', '{%4}', localtimestamp + interval '1 "
                                        "day');\n")
                             .arg(sql, stamp(query.start), stamp(query.end),
                                  query.ids == u"*" ? QString() : list.join(u',')),
                         psqlEnvironment(s));
    }
    // Each non-empty plan line is indented under its label.
    for (const QString& line : plan.split(u'\n', Qt::SkipEmptyParts))
        out() << "    " << line << "\n";
}

// Statistics, and on PostgreSQL the removal of dead rows that autovacuum would do in use.
void runBackend(db::Provider provider, int events, int runs) {
    out() << "== " << db::providerName(provider) << ": " << events << " events, " << kResources
          << " resources ==\n";
    out().flush();
    testsupport::TestDatabase database(provider);
    auto c = database.connect();
    const auto texts = SchemaScripts::procedureTexts(provider);
    // The procedure texts are registered on the connection, where timeClient and printPlan read
    // them back.
    for (auto it = texts.begin(); it != texts.end(); ++it)
        c->registerProcedure(it.key(), it.value());
    SchemaCreator::Options options;
    options.hashLimits = security::PasswordHashLimits::minimum();
    SchemaCreator::create(*c, options);
    fillResources(*c);
    // Applied to this connection only, after the schema exists and before the fill, so the fill
    // and the DataSet timings both use the larger cache.
    if (provider == db::Provider::SQLite && sqliteCacheMb > 0)
        c->executeBatch(sqliteCachePragma());

    QElapsedTimer fillTimer;
    fillTimer.start();
    // Passed to the PostgreSQL fill. The directory is removed when runBackend returns.
    QTemporaryDir folder;
    if (provider == db::Provider::SQLite)
        fillSqlite(*c, events);
    else
        fillPostgresql(*c, database.settings(), events, folder.path());
    tidy(*c);
    // Integer division: a fill of 59,999 ms is printed as 59 s.
    out() << "filled in " << fillTimer.elapsed() / 1000 << " s\n";

    const QDate today = QDate::currentDate();
    // dayOfWeek() is 1 for Monday through 7 for Sunday. On a Thursday (4) this subtracts 3 days,
    // and on a Sunday it subtracts 6.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    QStringList ids;
    for (int i = 1; i <= kListed; ++i)
        ids << QString::number(i);
    // Both queries cover Monday 00:00 to Sunday 23:59:59 of the current week and differ only in
    // the resource selection.
    const QList<Query> queries{
        {QStringLiteral("week, 20 resources"), QDateTime(monday, QTime(0, 0)),
         QDateTime(monday.addDays(6), QTime(23, 59, 59)), ids.join(u',')},
        {QStringLiteral("week, all resources"), QDateTime(monday, QTime(0, 0)),
         QDateTime(monday.addDays(6), QTime(23, 59, 59)), QStringLiteral("*")}};

    // The first pass measures the data as filled. The second pass measures after the update below,
    // and only that pass prints the query plans.
    for (const bool dismissed : {false, true}) {
        if (dismissed) {
            // In use, a reminder that went off is dismissed, which switches it off.
            c->execute(QStringLiteral("UPDATE \"SchedulerTable\" SET \"Options\" = 0 WHERE "
                                      "(\"Options\" & 4) > 0 AND \"ReminderDate\" < :now"),
                       {{QStringLiteral(":now"), QDateTime::currentDateTime()}});
            tidy(*c);
        }
        out() << "-- " << (dismissed ? "past reminders dismissed" : "past reminders still on")
              << " --\n";
        for (const Query& query : queries) {
            int rows = 0;
            // The client is timed right after the DataSet on the same data, so both paths see
            // caches warmed by the same query.
            const double ours = timeDataSet(*c, query, runs, &rows);
            const double client = timeClient(*c, database.settings(), query, runs);
            out() << QStringLiteral("%1: %2 rows, DataSet %3 ms, %4 %5 ms, ratio %6\n")
                         .arg(query.label)
                         .arg(rows)
                         .arg(ours, 0, 'f', 1)
                         .arg(provider == db::Provider::SQLite ? QStringLiteral("sqlite3")
                                                               : QStringLiteral("psql"))
                         .arg(client, 0, 'f', 1)
                         .arg(client > 0 ? ours / client : 0, 0, 'f', 2);
            out().flush();
        }
        if (dismissed)
            for (const Query& query : queries)
                printPlan(*c, database.settings(), query);
    }
    out().flush();
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does: without TZ every local time conversion re-reads the zone file.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption eventsOption(QStringLiteral("events"),
                                          QStringLiteral("Number of events."), QStringLiteral("N"),
                                          QStringLiteral("1000000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"),
                                        QStringLiteral("Timed runs per query (median)."),
                                        QStringLiteral("N"), QStringLiteral("20"));
    const QCommandLineOption backendOption(QStringLiteral("backend"),
                                           QStringLiteral("sqlite or postgresql (default both)."),
                                           QStringLiteral("NAME"));
    const QCommandLineOption cacheOption(
        QStringLiteral("sqlite-cache-mb"),
        QStringLiteral("SQLite page cache in MB (default: as is)."), QStringLiteral("N"),
        QStringLiteral("0"));
    parser.addOptions({eventsOption, runsOption, backendOption, cacheOption});
    parser.process(app);
    // toInt() returns 0 for text that is not a number, so a mistyped --runs gives no timed samples
    // and medians of 0.
    const int events = parser.value(eventsOption).toInt();
    const int runs = parser.value(runsOption).toInt();
    sqliteCacheMb = parser.value(cacheOption).toInt();

    QList<db::Provider> providers{db::Provider::SQLite, db::Provider::PostgreSQL};
    // Any value other than exactly "postgresql" selects SQLite, including "PostgreSQL" and typing
    // mistakes.
    if (parser.isSet(backendOption))
        providers = {parser.value(backendOption) == u"postgresql" ? db::Provider::PostgreSQL
                                                                  : db::Provider::SQLite};
    try {
        for (db::Provider provider : providers) {
            QString reason;
            // An unavailable backend is reported with its reason and skipped without failing the
            // program.
            if (!testsupport::backendAvailable(provider, &reason)) {
                out() << db::providerName(provider) << " skipped: " << reason << "\n";
                continue;
            }
            runBackend(provider, events, runs);
        }
    } catch (const AgendixError& e) {
        std::fprintf(stderr, "load_bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
