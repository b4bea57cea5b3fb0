// Opening, sorting, filtering and locating 100,000 rows in a DataSet, beside a bare QSqlQuery
// loop over the same rows. SQLite always; PostgreSQL too when AGENDIX_TEST_PG_ENV names the
// test server (scripts/pgserver start).
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// fill inserts IDs 1 to 100,000, so every full read must return exactly this count; the SQL
// repeats the literal.
constexpr int kRows = 100000;

// Holds a test database and its connection for all registered benchmarks; members are destroyed in
// reverse order, so the connection goes first.
struct Backend {
    std::unique_ptr<testsupport::TestDatabase> database;
    std::unique_ptr<db::Connection> connection;
};

// Keyed by provider name; each benchmark looks up its backend by the name passed at registration.
std::map<std::string, Backend>& backends() {
    static std::map<std::string, Backend> map;
    return map;
}

QString selectText(const db::Connection& c) {
    return QStringLiteral("SELECT * FROM %1").arg(c.dialect().quoteName(QStringLiteral("Rows")));
}

// Both dialects give the same rows. Name is "name " plus (g × 7919) mod 100000, Qty is g mod 97,
// Price is g × 0.25, and Start is g minutes after 2025-01-01. Every third Note is NULL, e.g. g = 3
// gives "name 23757", Qty 3, Price 0.75, Note NULL.
void fill(db::Connection& c) {
    const bool pg = c.provider() == db::Provider::PostgreSQL;
    c.execute(pg ? QStringLiteral("CREATE TABLE \"Rows\" (\"ID\" int PRIMARY KEY, \"Name\" "
                                  "varchar(100), \"Qty\" int, \"Price\" double precision, "
                                  "\"Start\" timestamp, \"Note\" varchar(200))")
                 : QStringLiteral("CREATE TABLE \"Rows\" (\"ID\" INTEGER PRIMARY KEY, \"Name\" "
                                  "VARCHAR(100), \"Qty\" INT, \"Price\" REAL, \"Start\" DATETIME, "
                                  "\"Note\" VARCHAR(200))"));
    // Generated on the server side, so filling takes no time of its own.
    if (pg)
        c.execute(QStringLiteral(
            "INSERT INTO \"Rows\" SELECT g, 'name ' || ((g * 7919) % 100000), g % 97, g * 0.25, "
            "timestamp '2025-01-01' + (g || ' minutes')::interval, CASE WHEN g % 3 = 0 THEN "
            "NULL ELSE 'note ' || g END FROM generate_series(1, 100000) g"));
    else
        c.executeBatch(QStringLiteral(
            "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 100000) "
            "INSERT INTO \"Rows\" SELECT n, 'name ' || ((n * 7919) % 100000), n % 97, n * 0.25, "
            "strftime('%Y-%m-%d %H:%M:%f', '2025-01-01', '+' || n || ' minutes'), CASE WHEN n % "
            "3 = 0 THEN NULL ELSE 'note ' || n END FROM g"));
}

// Baseline: each value is copied into a reused vector, and DoNotOptimize keeps those copies from
// being dropped.
void bareLoop(benchmark::State& state, const std::string& backend) {
    db::Connection& c = *backends().at(backend).connection;
    for (auto _ : state) {
        QSqlQuery q(c.database());
        // Forward-only lets the driver skip keeping rows already read.
        q.setForwardOnly(true);
        q.exec(selectText(c));
        const int columns = q.record().count();
        std::vector<QVariant> values(static_cast<size_t>(columns));
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < columns; ++i)
                values[static_cast<size_t>(i)] = q.value(i);
            ++rows;
        }
        benchmark::DoNotOptimize(values);
        if (rows != kRows)
            state.SkipWithError("wrong row count");
    }
}

// Sort, filter and locate open once outside their loop, so only the operation itself is timed.
std::unique_ptr<db::DataSet> openedDataSet(db::Connection& c) {
    auto ds = std::make_unique<db::DataSet>(&c);
    ds->setTableName(QStringLiteral("Rows"));
    ds->open();
    return ds;
}

void openDataSet(benchmark::State& state, const std::string& backend) {
    db::Connection& c = *backends().at(backend).connection;
    for (auto _ : state) {
        auto ds = openedDataSet(c);
        if (ds->recordCount() != kRows)
            state.SkipWithError("wrong row count");
    }
}

// Alternates between two orders, so no iteration asks for the order already in place.
void sortDataSet(benchmark::State& state, const std::string& backend) {
    auto ds = openedDataSet(*backends().at(backend).connection);
    bool byName = false;
    for (auto _ : state) {
        byName = !byName;
        ds->setSort(byName ? QStringLiteral("Name") : QStringLiteral("Price DESC"));
    }
}

// The filter is given as text and as a record predicate; each iteration times both switching it on
// and off.
void filterDataSet(benchmark::State& state, const std::string& backend) {
    auto ds = openedDataSet(*backends().at(backend).connection);
    ds->setFilter(QStringLiteral("Qty < 10"),
                  [](const db::Record& r) { return r.value(QStringLiteral("Qty")).toInt() < 10; });
    for (auto _ : state) {
        ds->setFiltered(true);
        ds->setFiltered(false);
    }
}

void locateInDataSet(benchmark::State& state, const std::string& backend) {
    auto ds = openedDataSet(*backends().at(backend).connection);
    for (auto _ : state) {
        // The last row's name: a full scan.
        if (!ds->locate(QStringLiteral("Name"), QStringLiteral("NAME 20000"),
                        {.caseInsensitive = true}))
            state.SkipWithError("not found");
    }
}

// Remembers each run's time so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores adjusted real time per benchmark name, in the registered millisecond unit, for main's
    // ratios.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // SQLite always runs; PostgreSQL is added only when its test server answers.
    QList<db::Provider> providers{db::Provider::SQLite};
    if (testsupport::backendAvailable(db::Provider::PostgreSQL))
        providers << db::Provider::PostgreSQL;
    // Each backend is created and filled once, then stored; its five benchmarks share that data
    // and find it by name.
    for (db::Provider p : providers) {
        const std::string name = db::providerName(p).toStdString();
        Backend b;
        b.database = std::make_unique<testsupport::TestDatabase>(p);
        b.connection = b.database->connect();
        fill(*b.connection);
        // Moved into the map so it outlives this loop; registration captures only the name.
        backends().emplace(name, std::move(b));
        benchmark::RegisterBenchmark(("bare_query_loop/" + name).c_str(), bareLoop, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("dataset_open/" + name).c_str(), openDataSet, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("dataset_sort/" + name).c_str(), sortDataSet, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("dataset_filter_on_off/" + name).c_str(), filterDataSet, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("dataset_locate_scan/" + name).c_str(), locateInDataSet, name)
            ->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nopen / bare loop (goal <= 1.5):\n");
    for (db::Provider p : providers) {
        const std::string name = db::providerName(p).toStdString();
        const double bare = reporter.times["bare_query_loop/" + name];
        const double open = reporter.times["dataset_open/" + name];
        // operator[] yields 0 for a missing name, so a backend whose bare loop did not run is
        // skipped; e.g. open 15 ms and bare 10 ms print 1.50.
        if (bare > 0)
            std::printf("  %-10s %.2f  (%.1f ms vs %.1f ms)\n", name.c_str(), open / bare, open,
                        bare);
    }
    // Connections and databases are released while the QApplication still exists.
    backends().clear();
    benchmark::Shutdown();
    return 0;
}
