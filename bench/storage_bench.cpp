// Loading 100,000 events from an open events dataset into the scheduler storage: time, and the
// memory the storage holds per event. SQLite always; PostgreSQL too when AGENDIX_TEST_PG_ENV
// names the test server (scripts/pgserver start).
//
// "cold" opens the dataset afresh before each load, so the dataset's own conversion of the
// stored date-time texts is part of the time; "warm" loads again from the same rows. Memory is
// the heap growth over a warm load (mallinfo2), which is what the storage itself keeps: the
// texts are shared with the dataset's rows, not copied.
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/scheduler/recurrenceinfo.h"
#include "platform/scheduler/schedulerstorage.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QElapsedTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kEvents = 100000;
constexpr int kRuns = 5;

QString recurrenceText() {
    scheduler::RecurrenceInfo info;
    info.recurrence = scheduler::TcxRecurrence::cxreWeekly;
    info.periodicity = 1;
    info.dayType = scheduler::TcxDayType::cxdtDay;
    info.occurDays = scheduler::WeekDay::Monday | scheduler::WeekDay::Wednesday;
    info.count = -1;
    info.start = QDateTime(QDate(2025, 1, 6), QTime(9, 0));
    return info.encode();
}

// Rows of the events table's shape: one in fifty a weekly pattern, one in a hundred with a
// reminder, texts of typical length.
void fill(db::Connection& c) {
    const bool pg = c.provider() == db::Provider::PostgreSQL;
    if (pg) {
        c.execute(QStringLiteral(
            "CREATE TABLE \"SchedulerTable\" (\"GUID\" uuid PRIMARY KEY, \"ParentGUID\" uuid, "
            "\"Caption\" varchar(200), \"EventType\" int, \"Start\" timestamp, \"Finish\" "
            "timestamp, \"LabelColor\" int, \"Location\" varchar(100), \"Message\" "
            "varchar(400), \"Options\" int, \"RecurrenceIndex\" int, \"RecurrenceInfo\" text, "
            "\"ResourceID\" int, \"State\" int, \"ReminderDate\" timestamp, "
            "\"ReminderMinutesBeforeStart\" int)"));
        c.execute(
            QStringLiteral(
                "INSERT INTO \"SchedulerTable\" SELECT md5(g::text)::uuid, NULL, 'Event ' || g, "
                "CASE WHEN g % 50 = 0 THEN 1 ELSE 0 END, timestamp '2025-01-01 08:00' + "
                "(g * 17 || ' minutes')::interval, timestamp '2025-01-01 09:00' + (g * 17 || ' "
                "minutes')::interval, 536870912, CASE WHEN g % 3 = 0 THEN 'Room ' || (g % 40) "
                "END, CASE WHEN g % 5 = 0 THEN 'Notes for event ' || g END, CASE WHEN g % 100 = "
                "0 THEN 6 ELSE 2 END, NULL, CASE WHEN g % 50 = 0 THEN :rec END, g % 200 + 1, 2, "
                "NULL, 15 FROM generate_series(1, 100000) g"),
            {{QStringLiteral(":rec"), recurrenceText()}});
        return;
    }
    c.execute(QStringLiteral(
        "CREATE TABLE \"SchedulerTable\" (\"GUID\" UNIQUEIDENTIFIER NOT NULL PRIMARY KEY, "
        "\"ParentGUID\" UNIQUEIDENTIFIER NULL, \"Caption\" VARCHAR(200), \"EventType\" INTEGER, "
        "\"Start\" DATETIME, \"Finish\" DATETIME, \"LabelColor\" INTEGER, \"Location\" "
        "VARCHAR(100), \"Message\" VARCHAR(400), \"Options\" INTEGER, \"RecurrenceIndex\" "
        "INTEGER, \"RecurrenceInfo\" TEXT, \"ResourceID\" INTEGER, \"State\" INTEGER, "
        "\"ReminderDate\" DATETIME, \"ReminderMinutesBeforeStart\" INTEGER)"));
    c.execute(
        QStringLiteral(
            "WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < 100000) "
            "INSERT INTO \"SchedulerTable\" SELECT lower(hex(randomblob(4)) || '-' || "
            "hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-a' || "
            "substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6))), NULL, 'Event ' || n, "
            "CASE WHEN n % 50 = 0 THEN 1 ELSE 0 END, strftime('%Y-%m-%d %H:%M:%f', "
            "'2025-01-01 08:00', '+' || (n * 17) || ' minutes'), strftime('%Y-%m-%d "
            "%H:%M:%f', '2025-01-01 09:00', '+' || (n * 17) || ' minutes'), 536870912, CASE "
            "WHEN n % 3 = 0 THEN 'Room ' || (n % 40) END, CASE WHEN n % 5 = 0 THEN 'Notes for "
            "event ' || n END, CASE WHEN n % 100 = 0 THEN 6 ELSE 2 END, NULL, CASE WHEN n % 50 "
            "= 0 THEN :rec END, n % 200 + 1, 2, NULL, 15 FROM g"),
        {{QStringLiteral(":rec"), recurrenceText()}});
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void run(db::Provider provider) {
    testsupport::TestDatabase database(provider);
    auto connection = database.connect();
    fill(*connection);
    db::DataSet events(connection.get());
    events.setTableName(QStringLiteral("SchedulerTable"));
    events.setKeyFields({QStringLiteral("GUID")});
    scheduler::SchedulerStorage storage;

    std::vector<double> cold, warm, conversion;
    double bytesPerEvent = 0;
    for (int i = 0; i < kRuns; ++i) {
        storage.setEventsDataSet(nullptr);
        events.close();
        events.open();
        QElapsedTimer timer;
        timer.start();
        storage.setEventsDataSet(&events);
        cold.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (storage.eventCount() != kEvents) {
            std::fprintf(stderr, "loaded %d events instead of %d\n", storage.eventCount(), kEvents);
            return;
        }

        // What the dataset alone spends on the first read of the two date-time columns.
        storage.setEventsDataSet(nullptr);
        events.close();
        events.open();
        timer.restart();
        const db::Field& start = events.fieldByName(QStringLiteral("Start"));
        const db::Field& finish = events.fieldByName(QStringLiteral("Finish"));
        qint64 sum = 0;
        for (int row = 0; row < events.recordCount(); ++row)
            sum += events.valueAt(row, start).toDateTime().time().hour() +
                   events.valueAt(row, finish).toDateTime().time().hour();
        conversion.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (sum == 0)
            std::fprintf(stderr, "no times read\n");

        malloc_trim(0);
        // Large blocks (the event vectors) are mapped apart from the heap: count both.
        const auto used = [] {
            const struct mallinfo2 m = mallinfo2();
            return double(m.uordblks) + double(m.hblkhd);
        };
        const double before = used();
        timer.restart();
        storage.setEventsDataSet(&events);
        warm.push_back(double(timer.nsecsElapsed()) / 1e6);
        bytesPerEvent = (used() - before) / kEvents;
    }
    std::printf(
        "%-10s load of %d events: cold %.1f ms, warm %.1f ms (median of %d); storage "
        "heap %.0f bytes per event (goal: < 300 ms, < 200 bytes); the dataset's first "
        "read of Start and Finish alone: %.1f ms\n",
        qPrintable(db::providerName(provider)), kEvents, median(cold), median(warm), kRuns,
        bytesPerEvent, median(conversion));
}

}  // namespace

int main(int argc, char** argv) {
    // As the program does: without TZ every local time conversion re-reads the zone file.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    run(db::Provider::SQLite);
    if (testsupport::backendAvailable(db::Provider::PostgreSQL))
        run(db::Provider::PostgreSQL);
    return 0;
}
