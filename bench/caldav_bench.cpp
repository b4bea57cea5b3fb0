// Loading the window of a CalDAV calendar on the loopback Radicale of scripts/caldavserver
// (AGENDIX_TEST_CALDAV_ENV): 1,000 and 10,000 items, a first load with no cache, then, after one
// item was changed on the server by another client, the next run's load through the sync token.
// Prints times and request counts; the bare calendar-query REPORT of the window is timed beside
// the first load to show how much of it is the server's.
#include "platform/calendar/caldavclient.h"
#include "platform/calendar/caldavprovider.h"
#include "tests/support/caldavtestserver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <ctime>
#include <utility>

using calendar::CalDavClient;
using calendar::CalDavProvider;

namespace {

const QDateTime kWindowStart(QDate(2026, 11, 2), QTime(0, 0), Qt::UTC);
constexpr int kWindowDays = 84;

QByteArray utc(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

QByteArray event(int i, const QByteArray& summary) {
    const QDateTime start =
        kWindowStart.addDays(i % kWindowDays).addSecs(3600 * (7 + (i / kWindowDays) % 12));
    QByteArray e = "BEGIN:VEVENT\r\nUID:bench-" + QByteArray::number(i) +
                   "\r\nDTSTAMP:20261101T000000Z\r\nLAST-MODIFIED:20261101T000000Z\r\n"
                   "DTSTART:" +
                   utc(start) + "\r\nDTEND:" + utc(start.addSecs(1800)) + "\r\nSUMMARY:" + summary +
                   "\r\nLOCATION:Room " + QByteArray::number(i % 40) +
                   "\r\nDESCRIPTION:Booked for resource " + QByteArray::number(i % 200) + "\r\n";
    // Every hundredth item a weekly series.
    if (i % 100 == 0)
        e += "RRULE:FREQ=WEEKLY;COUNT=10\r\n";
    return e + "END:VEVENT\r\n";
}

QByteArray calendarOf(const QByteArray& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Agendix//caldav_bench//EN\r\n" + events +
           "END:VCALENDAR\r\n";
}

QByteArray windowQuery() {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<C:calendar-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
           "<D:prop><D:getetag/><C:calendar-data/></D:prop><C:filter>"
           "<C:comp-filter name=\"VCALENDAR\"><C:comp-filter name=\"VEVENT\">"
           "<C:time-range start=\"" +
           utc(kWindowStart) + "\" end=\"" + utc(kWindowStart.addDays(kWindowDays)) +
           "\"/></C:comp-filter></C:comp-filter></C:filter></C:calendar-query>";
}

double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

// This process's processor time (every thread), to tell our work from the server's wait.
double cpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// A fresh collection of `count` items, uploaded in one request.
QUrl fill(CalDavClient& client, const testsupport::CalDavTestServer& server, int count) {
    const QUrl url = server.calendar.resolved(
        QUrl(QStringLiteral("../bench-%1/").arg(QUuid::createUuid().toString(QUuid::Id128))));
    QByteArray events;
    for (int i = 0; i < count; ++i)
        events += event(i, "Booking " + QByteArray::number(i));
    const calendar::DavReply reply = client.send(
        "PUT", url, calendarOf(events), {{"Content-Type", "text/calendar; charset=utf-8"}});
    CalDavClient::throwIfFailed(reply, url);
    return url;
}

// One run's load as a new process does it: a new provider over the cache folder.
struct Load {
    double seconds = 0;
    double cpuSeconds = 0;
    int requests = 0;
    size_t items = 0;
    bool incremental = false;
};

Load load(const testsupport::CalDavTestServer& server, const QUrl& url, const QString& cache) {
    CalDavProvider provider(url, server.user, server.password);
    provider.client().setTimeout(600000);
    provider.setCacheFolder(cache);
    provider.setWindow(kWindowStart, kWindowStart.addDays(kWindowDays));
    Load result;
    const double cpu = cpuSeconds();
    QElapsedTimer t;
    t.start();
    result.items = provider.load().size();
    result.seconds = seconds(t);
    result.cpuSeconds = cpuSeconds() - cpu;
    result.requests = provider.client().requestCount();
    result.incremental = provider.lastLoadWasIncremental();
    return result;
}

void run(const testsupport::CalDavTestServer& server, int count) {
    CalDavClient other(server.user, server.password);
    other.setTimeout(600000);
    const QUrl url = fill(other, server, count);
    QTemporaryDir cache;

    QElapsedTimer t;
    t.start();
    const calendar::DavReply bare = other.report(url, 1, windowQuery());
    const double bareSeconds = seconds(t);
    CalDavClient::throwIfFailed(bare, url);

    const Load first = load(server, url, cache.path());
    // Another client changes one item on the server.
    const QUrl changed = url.resolved(QUrl(QStringLiteral("bench-%1.ics").arg(count / 2)));
    CalDavClient::throwIfFailed(
        other.send("PUT", changed, calendarOf(event(count / 2, "Changed elsewhere")),
                   {{"Content-Type", "text/calendar; charset=utf-8"}}),
        changed);
    const Load second = load(server, url, cache.path());

    std::printf("%6d items: bare REPORT of the window %.3f s (%lld bytes)\n", count, bareSeconds,
                static_cast<long long>(bare.body.size()));
    for (const auto& [name, l] :
         {std::pair{"first load ", first}, std::pair{"second load", second}})
        std::printf("        %s %.3f s (our processor time %.3f s), %d requests, %zu items, %s\n",
                    name, l.seconds, l.cpuSeconds, l.requests, l.items,
                    l.incremental ? "through the sync token" : "read in full");
    std::fflush(stdout);
    other.remove(url, {});
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString reason;
    const auto server = testsupport::calDavTestServer("AGENDIX_TEST_CALDAV_ENV", &reason);
    if (!server) {
        std::fprintf(stderr, "caldav_bench: %s\n", qPrintable(reason));
        return 1;
    }
    try {
        for (const int count : {1000, 10000})
            run(*server, count);
    } catch (const calendar::CalendarError& e) {
        std::fprintf(stderr, "caldav_bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
