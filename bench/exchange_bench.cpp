// The two synchronisation passes between a storage of n events and a calendar of n items, half
// of them paired by entry ID: time of each pass, and the pairing alone (the two sorted entry-ID
// lists and n look-ups), for n = 1,000, 10,000 and 100,000. The calendar is held in memory, or
// in an iCalendar file with "--file" (its whole read, and its one write at the end of the
// storage pass, are then part of the times).
//
// The events table is an SQLite file with synchronous writes off: the figures are the engine's
// and the storage's, not the disk's flushes.
#include "platform/calendar/calendarmodel.h"
#include "platform/calendar/icalendarprovider.h"
#include "platform/calendar/memoryprovider.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "sync/outlookexchange.h"
#include "tests/scheduler/storagefixture.h"
#include "tests/support/testdatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

QString entryId(int n) {
    return QStringLiteral("00000000BENCH%1").arg(n, 12, 10, QLatin1Char('0'));
}

calendar::ItemData itemData(int n) {
    calendar::ItemData d;
    d.fields.Subject = QStringLiteral("Item %1").arg(n);
    d.fields.Start = QDateTime(QDate(2025, 1, 1).addDays(n % 700), QTime(8 + n % 9, 0));
    d.fields.End = d.fields.Start.addSecs(3600);
    d.fields.Location = n % 3 == 0 ? QStringLiteral("Room %1").arg(n % 40) : QString();
    d.fields.ReminderSet = n % 10 == 0;
    return d;
}

// Events 0..n-1: the first half carry the entry IDs of items 0..n/2-1.
void fillEvents(db::Connection& c, int n) {
    c.execute(QStringLiteral("PRAGMA synchronous = OFF"));
    c.execute(
        QStringLiteral(
            "WITH RECURSIVE g(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM g WHERE n < :last) "
            "INSERT INTO \"SchedulerTable\" (\"GUID\", \"Caption\", \"EventType\", \"Start\", "
            "\"Finish\", \"Options\", \"State\", \"LabelColor\", \"ResourceID\", \"OutlookId\") "
            "SELECT lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || "
            "substr(hex(randomblob(2)), 2) || '-a' || substr(hex(randomblob(2)), 2) || '-' || "
            "hex(randomblob(6))), 'Event ' || n, 0, strftime('%Y-%m-%d %H:%M:%f', '2025-01-01 "
            "08:00', '+' || (n * 17) || ' minutes'), strftime('%Y-%m-%d %H:%M:%f', '2025-01-01 "
            "09:00', '+' || (n * 17) || ' minutes'), 2, 2, 0, 1, CASE WHEN n < :half THEN "
            "'00000000BENCH' || substr('000000000000' || n, -12, 12) END FROM g"),
        {{QStringLiteral(":last"), n - 1}, {QStringLiteral(":half"), n / 2}});
}

void run(int n, bool file, bool passes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.ics"));
    testsupport::TestDatabase database(db::Provider::SQLite);
    auto connection = database.connect();
    for (const QString& statement : schedulertest::storageSchema(db::Provider::SQLite))
        connection->execute(statement);
    fillEvents(*connection, n);
    db::DataSet events(connection.get());
    events.setTableName(QStringLiteral("SchedulerTable"));
    events.setKeyFields({QStringLiteral("GUID")});
    events.open();
    scheduler::SchedulerStorage storage;
    storage.addCustomField(QStringLiteral("OutlookId"),
                           scheduler::CustomFieldKind::ExternalIdentity);
    storage.setEventsDataSet(&events);

    std::unique_ptr<calendar::CalendarProvider> provider;
    if (file) {
        // An iCalendar file whose first half of UIDs are the events' entry IDs.
        calendar::ICalendarProvider writer(path);
        writer.load();
        writer.beginBatch();
        for (int i = 0; i < n; ++i)
            writer.store(itemData(i));
        writer.endBatch();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QByteArray data = f.readAll();
        f.close();
        calendar::ICalendarProvider reader(path);
        const std::vector<calendar::ItemData> items = reader.load();
        for (int i = 0; i < n / 2; ++i)
            data.replace("UID:" + items[size_t(i)].EntryID.toUtf8(), "UID:" + entryId(i).toUtf8());
        f.open(QIODevice::WriteOnly);
        f.write(data);
        f.close();
        provider = std::make_unique<calendar::ICalendarProvider>(path);
    } else {
        auto memory = std::make_unique<calendar::MemoryProvider>(QStringLiteral("memory:bench"));
        for (int i = 0; i < n; ++i) {
            calendar::ItemData d = itemData(i);
            if (i < n / 2)
                d.EntryID = entryId(i);
            memory->addExternally(d);
        }
        provider = std::move(memory);
    }
    const QString location = provider->location();
    std::shared_ptr<calendar::Application> app = calendar::Application::Start(std::move(provider));
    QElapsedTimer timer;
    timer.start();
    // Opening reads the calendar.
    exchange::TcxOutlookSynchronize engine(&storage, location, QStringLiteral("OutlookId"));
    const int count = engine.calendarFolder()->items()->Count();
    const double readMs = double(timer.nsecsElapsed()) / 1e6;

    // Pairing alone: both lists and a look-up per event and per item.
    timer.restart();
    int paired = 0;
    {
        exchange::TcxAppointmentEntryIDList itemList(engine.calendarFolder());
        for (int i = 0; i < storage.eventCount(); ++i)
            paired += itemList.extract(engine.entryIdOf(*storage.event(i)).toUpper()) != nullptr;
        exchange::TcxEventEntryIDList eventList(
            &storage, storage.customFieldIndex(QStringLiteral("OutlookId")));
        for (int c = 1; c <= count; ++c)
            paired +=
                eventList.extract(engine.calendarFolder()->items()->Item(c)->EntryID()) != nullptr;
    }
    const double pairingMs = double(timer.nsecsElapsed()) / 1e6;
    if (!passes) {
        std::printf("n = %6d: pairing %.1f ms (%.0f ns per entry), %d pairs\n", n, pairingMs,
                    pairingMs * 1e6 / (2.0 * n), paired);
        return;
    }
    timer.restart();
    engine.SynchronizeWithStorage(false);
    const double storageMs = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    engine.SynchronizeWithOutlook(false);
    const double outlookMs = double(timer.nsecsElapsed()) / 1e6;
    const QStringList errors = engine.takeErrors();
    std::printf(
        "n = %6d, %s calendar: read %.0f ms; pairing %.1f ms (%d pairs); storage pass "
        "%.0f ms; calendar pass %.0f ms; both %.0f ms (goal < 2000 ms at 10,000); "
        "%d events, %d items after, %lld errors\n",
        n, file ? "file" : "memory", readMs, pairingMs, paired, storageMs, outlookMs,
        storageMs + outlookMs, storage.eventCount(), engine.calendarFolder()->items()->Count(),
        qlonglong(errors.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    const bool file = argc > 1 && std::strcmp(argv[1], "--file") == 0;
    for (int n : {1000, 10000, 100000})
        run(n, false, false);
    for (int n : {1000, 10000})
        run(n, file, true);
    return 0;
}
