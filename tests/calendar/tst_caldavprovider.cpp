// The CalDAV calendar under the object model and the exchange engine, against the real servers
// the run started (Radicale, and Xandikos where there is one): round trips, the window, writes
// refused over a change made on the server, the errors that stop a run, sync-token loads and
// a thousand items.
#include "platform/calendar/caldavclient.h"
#include "platform/calendar/caldavprovider.h"
#include "platform/calendar/calendarmodel.h"
#include "sync/outlookexchange.h"
#include "tests/calendar/patternrows.h"
#include "tests/scheduler/fixedzone.h"
#include "tests/scheduler/storagefixture.h"
#include "tests/support/caldavtestserver.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace calendar;
using calendartest::sampleItem;
using schedulertest::at;
using testsupport::CalDavTestServer;

namespace {

// The same variables that main() loops over, in the same order.
const char* const kRadicale = "AGENDIX_TEST_CALDAV_ENV";
const char* const kXandikos = "AGENDIX_TEST_CALDAV_XANDIKOS_ENV";

// An event as another calendar program writes it, UTC times.
QByteArray foreignEvent(const QString& uid, const QString& subject, const QDateTime& start,
                        const QDateTime& end, const QByteArray& extra = {}) {
    // Times are written in UTC as yyyyMMddTHHmmssZ, whatever zone the QDateTime was made in.
    const auto utc = [](const QDateTime& t) {
        return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
    };
    // DTSTAMP is fixed. extra goes in unchanged before END:VEVENT, so each of its lines must end
    // in CRLF, as every caller's RRULE and CATEGORIES lines do.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Other//EN\r\nBEGIN:VEVENT\r\nUID:" +
           uid.toUtf8() + "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:" + utc(start) +
           "\r\nDTEND:" + utc(end) + "\r\nSUMMARY:" + subject.toUtf8() + "\r\n" + extra +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Returns the first item with that subject, or nullptr. The pointer points into items.
const ItemData* bySubject(const std::vector<ItemData>& items, const QString& subject) {
    for (const ItemData& i : items) {
        if (i.fields.Subject == subject)
            return &i;
    }
    return nullptr;
}

// The SUMMARY lines of every event in the collection, read with a plain REPORT.
QStringList summariesOnServer(CalDavClient& client, const QUrl& collection) {
    // A depth-1 calendar-query with only a VEVENT filter and no time range, so every event in the
    // collection is listed, whatever a provider's window is.
    const DavReply reply = client.report(
        collection, 1,
        "<C:calendar-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
        "<D:prop><C:calendar-data/></D:prop><C:filter><C:comp-filter name=\"VCALENDAR\">"
        "<C:comp-filter name=\"VEVENT\"/></C:comp-filter></C:filter></C:calendar-query>");
    // A status other than 207 becomes a one-element list naming it, so a comparison against this
    // result fails while showing the status.
    if (reply.status != 207)
        return {QStringLiteral("REPORT answered %1").arg(reply.status)};
    QStringList result;
    for (const DavResource& r : CalDavClient::parseMultiStatus(reply.body, collection).resources) {
        const QString data = r.text(QStringLiteral("{urn:ietf:params:xml:ns:caldav}calendar-data"));
        // Splitting on LF and trimming drops the CR of each CRLF line; mid(8) then removes
        // "SUMMARY:".
        for (QString line : data.split(u'\n')) {
            line = line.trimmed();
            if (line.startsWith(QLatin1String("SUMMARY:")))
                result << line.mid(8);
        }
    }
    // Sorted so that comparisons do not depend on the order in which the server lists resources.
    result.sort();
    return result;
}

// A free loopback port of the range this test may use for a server of its own.
quint16 freePort() {
    // Only ports 52335 to 52339 are tried. The probe's listener closes at the end of each
    // iteration, so a returned port is free again for the caller; 0 means all five were busy.
    for (quint16 port = 52335; port < 52340; ++port) {
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

}  // namespace

class TestCalDavProvider : public QObject {
    Q_OBJECT

public:
    explicit TestCalDavProvider(CalDavTestServer server) : server_(std::move(server)) {}

private:
    CalDavTestServer server_;
    // Made in initTestCase; it sets up and inspects the server without going through any provider.
    std::unique_ptr<CalDavClient> raw_;
    // The cache folder that all providers made with withCache share for the whole run.
    QTemporaryDir cache_;

    // A calendar of its own for each test, beside the one the server was started with; with a
    // display name when one is given.
    QUrl newCalendar(const QString& displayName = {}) {
        // A random path beside the server's own calendar gives each test an empty calendar of its
        // own.
        const QUrl url = server_.calendar.resolved(
            QUrl(QStringLiteral("../%1/").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))));
        const DavReply reply =
            displayName.isEmpty()
                ? raw_->send("MKCALENDAR", url)
                : raw_->send("MKCALENDAR", url,
                             "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<C:mkcalendar xmlns:D=\"DAV:\" "
                             "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop>"
                             "<D:displayname>" +
                                 displayName.toHtmlEscaped().toUtf8() +
                                 "</D:displayname></D:prop></D:set></C:mkcalendar>",
                             {{"Content-Type", "application/xml; charset=utf-8"}});
        // Any status other than 201 stops the whole program, since no test can go on without its
        // calendar.
        if (reply.status != 201)
            qFatal("MKCALENDAR %s answered %d", qPrintable(url.toString()), reply.status);
        return url;
    }

    // Only withCache points at cache_; the tests that expect a later provider to carry on from a
    // token (calendarName, syncTokenLoads, refusedTokenReadsAll) pass true.
    std::unique_ptr<CalDavProvider> provider(const QUrl& calendar, bool withCache = false) {
        auto p = std::make_unique<CalDavProvider>(calendar, server_.user, server_.password);
        p->setCacheFolder(withCache ? cache_.path() : QString());
        return p;
    }

    // Writes an event into the calendar as another program would; returns its href.
    QString putForeign(const QUrl& calendar, const QString& subject, const QDateTime& start,
                       const QDateTime& end, const QByteArray& extra = {}) {
        const QString uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The href is "<uid>.ics" inside the calendar, so each call adds a new item.
        const QUrl url = calendar.resolved(QUrl(uid + QStringLiteral(".ics")));
        const DavReply reply = raw_->send("PUT", url, foreignEvent(uid, subject, start, end, extra),
                                          {{"Content-Type", "text/calendar; charset=utf-8"}});
        if (!reply.ok())
            qFatal("PUT answered %d", reply.status);
        // Returns only the fully encoded absolute path, so resolving it against any URL on the
        // same server gives the item back.
        return url.path(QUrl::FullyEncoded);
    }

    // Replaces an item's SUMMARY on the server, keeping its UID.
    void changeOnServer(const QString& href, const QString& subject) {
        // href is an absolute path, so resolving it against the server's own calendar keeps the
        // host and takes the path from href.
        const QUrl url = server_.calendar.resolved(QUrl(href));
        QByteArray body = raw_->get(url).body;
        // Only the first SUMMARY line is replaced. The replaced span runs up to the LF and so
        // includes the old CR, which the new text puts back.
        const qsizetype at = body.indexOf("SUMMARY:");
        const qsizetype end = body.indexOf('\n', at);
        body.replace(at, end - at, "SUMMARY:" + subject.toUtf8() + '\r');
        const DavReply reply =
            raw_->send("PUT", url, body, {{"Content-Type", "text/calendar; charset=utf-8"}});
        if (!reply.ok())
            qFatal("PUT answered %d", reply.status);
    }

private Q_SLOTS:
    void initTestCase() {
        schedulertest::useFixedTimeZone();
        qInfo("CalDAV server: %s at %s", qPrintable(server_.kind),
              qPrintable(server_.calendar.toString()));
        raw_ = std::make_unique<CalDavClient>(server_.user, server_.password);
        QVERIFY(cache_.isValid());
    }

    void fieldsRoundTrip_data() { calendartest::addFieldRows(); }
    void fieldsRoundTrip() {
        ItemData item = calendartest::fieldRowItem();
        // Read before the round trip, because the comparison below needs to know whether the
        // reminder minutes count.
        const bool reminder = item.fields.ReminderSet;
        const QUrl calendar = newCalendar();
        auto writer = provider(calendar);
        writer->setWindow(at(2025, 3, 1), at(2025, 4, 1));
        // A freshly made calendar loads with no items.
        QVERIFY(writer->load().empty());
        const ItemData stored = writer->store(item);
        // EntryID is the item's href: a path inside the calendar that ends in .ics.
        QVERIFY(stored.EntryID.startsWith(calendar.path()));
        QVERIFY(stored.EntryID.endsWith(QLatin1String(".ics")));
        QVERIFY(!stored.changeStamp.isEmpty());
        QVERIFY(stored.LastModificationTime.isValid());

        // A second provider reads back without anything the writer holds in memory.
        auto reader = provider(calendar);
        reader->setWindow(at(2025, 3, 1), at(2025, 4, 1));
        const std::vector<ItemData> items = reader->load();
        QVERIFY2(reader->loadWarnings().isEmpty(), qPrintable(reader->loadWarnings().join(u'\n')));
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].EntryID, stored.EntryID);
        QCOMPARE(items[0].changeStamp, stored.changeStamp);
        QCOMPARE(items[0].LastModificationTime, stored.LastModificationTime);
        // Without a reminder the minutes are not compared: the value the reader returned is copied
        // into the expected item.
        if (!reminder)
            item.fields.ReminderMinutesBeforeStart = items[0].fields.ReminderMinutesBeforeStart;
        QCOMPARE(items[0].fields, item.fields);

        // Written again in place: same href, a new ETag.
        ItemData changed = items[0];
        // The second store goes through the reader, which has only loaded the item and never
        // written it.
        changed.fields.Subject = QStringLiteral("Renamed");
        const ItemData again = reader->store(changed);
        QCOMPARE(again.EntryID, stored.EntryID);
        QVERIFY(again.changeStamp != stored.changeStamp);
        // Checked on the server with a plain REPORT, not through a provider.
        QCOMPARE(summariesOnServer(*raw_, calendar), QStringList{QStringLiteral("Renamed")});
    }

    // Every pattern type and end with a changed and a deleted occurrence; read back with a window
    // far from the series' dates, since a series always takes part.
    void recurrenceRoundTrip_data() { calendartest::addRecurrenceRows(); }
    void recurrenceRoundTrip() {
        const calendartest::SeriesRow row = calendartest::seriesRow();
        // Each row is written three times, each time into a new calendar: never ending, 12
        // occurrences, then an end date.
        for (int end = 0; end < 3; ++end) {
            const QUrl calendar = newCalendar();
            auto app = std::make_shared<Application>(provider(calendar));
            const PatternData expected = calendartest::writeSeries(*app, row, end);

            auto reader = provider(calendar);
            // A 2035 window is after every date the rows use, including the 30 June 2028 end date,
            // so the series comes back only because series are always included.
            reader->setWindow(at(2035, 1, 1), at(2035, 2, 1));
            const std::vector<ItemData> items = reader->load();
            QVERIFY2(reader->loadWarnings().isEmpty(),
                     qPrintable(reader->loadWarnings().join(u'\n')));
            calendartest::checkSeries(items, expected, row);
            // Stops at the first end kind that fails, so its messages are not buried under those
            // of the later ones.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The window takes the items overlapping it and every series; what another program wrote
    // beside the model's fields is kept when the item is written back.
    void windowAndForeignItems() {
        const QUrl calendar = newCalendar();
        putForeign(calendar, QStringLiteral("Inside"), at(2025, 6, 10, 9), at(2025, 6, 10, 10));
        putForeign(calendar, QStringLiteral("Across the start"), at(2025, 5, 31, 22),
                   at(2025, 6, 1, 8));
        putForeign(calendar, QStringLiteral("Before"), at(2025, 5, 20, 9), at(2025, 5, 20, 10));
        putForeign(calendar, QStringLiteral("After"), at(2025, 7, 2, 9), at(2025, 7, 2, 10));
        // COUNT=2 from 2020 ends in 2021, long before the window, so the series is expected only
        // because series are always included. CATEGORIES is the foreign line that must survive a
        // write.
        putForeign(calendar, QStringLiteral("Old series"), at(2020, 1, 6, 9), at(2020, 1, 6, 10),
                   "RRULE:FREQ=YEARLY;COUNT=2\r\nCATEGORIES:Kept\r\n");
        // Written with floating local times, which the server compares as UTC ones.
        ItemData late;
        // At 23:00 to 23:30 on the window's last day, the item is in the window only if its local
        // times are compared correctly.
        late.fields.Subject = QStringLiteral("Late on the last day");
        late.fields.Start = at(2025, 6, 30, 23);
        late.fields.End = at(2025, 6, 30, 23, 30);
        // Stored by a throwaway provider, so the reading provider below starts with nothing in
        // memory.
        provider(calendar)->store(late);
        auto p = provider(calendar);
        // The window is 1 June to 1 July. "Before" (20 May) and "After" (2 July) fall outside it,
        // while "Across the start" (31 May 22:00 to 1 June 8:00) overlaps it and is read.
        p->setWindow(at(2025, 6, 1), at(2025, 7, 1));
        const std::vector<ItemData> items = p->load();
        QStringList subjects;
        for (const ItemData& i : items)
            subjects << i.fields.Subject;
        subjects.sort();
        QCOMPARE(
            subjects,
            (QStringList{QStringLiteral("Across the start"), QStringLiteral("Inside"),
                         QStringLiteral("Late on the last day"), QStringLiteral("Old series")}));

        // Written back with only Location changed; the raw body must then hold both the foreign
        // CATEGORIES line and the new LOCATION.
        ItemData series = *bySubject(items, QStringLiteral("Old series"));
        series.fields.Location = QStringLiteral("Hall");
        p->store(series);
        // EntryID is a path, resolved against the server's calendar URL for a raw GET.
        const QByteArray body = raw_->get(server_.calendar.resolved(QUrl(series.EntryID))).body;
        QVERIFY(body.contains("CATEGORIES:Kept"));
        QVERIFY(body.contains("LOCATION:Hall"));
    }

    // An item the model cannot use is skipped with a warning naming it; the others are read.
    void unusableItemSkipped() {
        const QUrl calendar = newCalendar();
        putForeign(calendar, QStringLiteral("Good"), at(2025, 6, 10, 9), at(2025, 6, 10, 10));
        // FREQ=HOURLY is the rule the model cannot use here; the href is kept to check that the
        // warning names it.
        const QString bad = putForeign(calendar, QStringLiteral("Hourly"), at(2025, 6, 10, 9),
                                       at(2025, 6, 10, 10), "RRULE:FREQ=HOURLY\r\n");
        auto p = provider(calendar);
        // No window is set; the one good item is still found.
        const std::vector<ItemData> items = p->load();
        QCOMPARE(items.size(), size_t(1));
        QCOMPARE(items[0].fields.Subject, QStringLiteral("Good"));
        QCOMPARE(p->loadWarnings().size(), 1);
        QVERIFY2(p->loadWarnings().first().contains(bad), qPrintable(p->loadWarnings().first()));
        QVERIFY(p->loadWarnings().first().contains(QLatin1String("\"Hourly\" is skipped")));
    }

    // A write or delete over a change made on the server is refused and the change kept; the
    // item is read again so that the next load sees it.
    void changedOnServer() {
        const QUrl calendar = newCalendar();
        const QString href = putForeign(calendar, QStringLiteral("Original"), at(2025, 6, 10, 9),
                                        at(2025, 6, 10, 10));
        auto p = provider(calendar);
        const std::vector<ItemData> items = p->load();
        QCOMPARE(items.size(), size_t(1));
        // Freshly loaded, so no change made since the load is known yet.
        QVERIFY(!p->changedSinceLoad());
        // Changes the server's copy behind the provider, which still holds the old changeStamp.
        changeOnServer(href, QStringLiteral("Theirs"));

        ItemData ours = items[0];
        ours.fields.Subject = QStringLiteral("Ours");
        try {
            p->store(ours);
            QFAIL("the write over the server's change was not refused");
        } catch (const ItemChangedError& e) {
            QVERIFY2(e.message().contains(QLatin1String("changed on the calendar server")),
                     qPrintable(e.message()));
        }
        // The refused write is what tells the provider that the calendar changed since its load.
        QVERIFY(p->changedSinceLoad());
        // The delete carries the old changeStamp as well and is refused in the same way.
        QVERIFY_THROWS_EXCEPTION(ItemChangedError,
                                 p->remove(items[0].EntryID, items[0].changeStamp));
        // Neither the write nor the delete touched the server's version.
        QCOMPARE(summariesOnServer(*raw_, calendar), QStringList{QStringLiteral("Theirs")});

        // The reload brings in the server's change with a new changeStamp, and the delete that
        // uses it then succeeds.
        const std::vector<ItemData> again = p->load();
        QCOMPARE(again.size(), size_t(1));
        QCOMPARE(again[0].fields.Subject, QStringLiteral("Theirs"));
        QVERIFY(again[0].changeStamp != items[0].changeStamp);
        p->remove(again[0].EntryID, again[0].changeStamp);
        QVERIFY(summariesOnServer(*raw_, calendar).isEmpty());
    }

    // An item deleted on the server: a write to it is refused as a single item's failure, a
    // delete has nothing left to do, and the next load no longer has it.
    void deletedOnServer() {
        const QUrl calendar = newCalendar();
        const QString href =
            putForeign(calendar, QStringLiteral("Gone"), at(2025, 6, 10, 9), at(2025, 6, 10, 10));
        putForeign(calendar, QStringLiteral("Stays"), at(2025, 6, 11, 9), at(2025, 6, 11, 10));
        auto p = provider(calendar);
        const std::vector<ItemData> items = p->load();
        QCOMPARE(items.size(), size_t(2));
        // Deleted through raw_, so the provider still thinks the item exists.
        QVERIFY(raw_->remove(server_.calendar.resolved(QUrl(href)), {}).ok());
        const ItemData gone = *bySubject(items, QStringLiteral("Gone"));
        // A CalendarUnavailableError fails the test, because it stops a whole run. Any other
        // CalendarError whose message mentions "deleted" is the expected outcome.
        try {
            p->store(gone);
            QFAIL("a write to a deleted item was not refused");
        } catch (const CalendarUnavailableError& e) {
            QFAIL(qPrintable(QStringLiteral("a single item stopped the run: ") + e.message()));
        } catch (const CalendarError& e) {
            QVERIFY2(e.message().contains(QLatin1String("deleted")), qPrintable(e.message()));
        }
        // Removing the item that is already gone must not throw.
        p->remove(gone.EntryID, gone.changeStamp);
        const std::vector<ItemData> again = p->load();
        QCOMPARE(again.size(), size_t(1));
        QCOMPARE(again[0].fields.Subject, QStringLiteral("Stays"));
        QCOMPARE(summariesOnServer(*raw_, calendar), QStringList{QStringLiteral("Stays")});
    }

    // The failures that stop a run, each with its message.
    void unavailable_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong password")
            << QStringLiteral("password") << QStringLiteral("refused the user name or password");
        // Each kind selects one setup in unavailable(); expected is a fragment of the error
        // message.
        QTest::newRow("calendar deleted")
            << QStringLiteral("deleted") << QStringLiteral("was not found on the server");
        QTest::newRow("nothing listening")
            << QStringLiteral("refused") << QStringLiteral("cannot be reached");
        // 0.5 seconds matches the setTimeout(500) below.
        QTest::newRow("no answer")
            << QStringLiteral("silent") << QStringLiteral("did not answer within 0.5 seconds");
        QTest::newRow("untrusted certificate")
            << QStringLiteral("tls") << QStringLiteral("certificate is not trusted");
    }
    void unavailable() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // Each row starts from a new calendar, which the setup below may then break.
        QUrl calendar = newCalendar();
        QString password = server_.password;
        QTcpServer silent;
        if (kind == QLatin1String("password")) {
            // A server that accepts any password has no refusal to test.
            if (!server_.checksPassword)
                QSKIP("this server asks for no password");
            password += QStringLiteral("-wrong");
        } else if (kind == QLatin1String("deleted")) {
            // The calendar is removed on the server before any provider loads it.
            QVERIFY(raw_->remove(calendar, {}).ok());
        } else if (kind == QLatin1String("refused")) {
            const quint16 port = freePort();
            QVERIFY(port != 0);
            // Same host and path, but on a free port where nothing listens.
            calendar.setPort(port);
        } else if (kind == QLatin1String("silent")) {
            // Connections are accepted by the system but never answered.
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            calendar.setPort(silent.serverPort());
        } else if (kind == QLatin1String("tls")) {
            // Keeps the calendar's path but takes the scheme and port of the server's TLS address.
            if (!server_.tlsBase.isValid() || server_.tlsBase.isEmpty())
                QSKIP("this server has no TLS address");
            calendar.setScheme(server_.tlsBase.scheme());
            calendar.setPort(server_.tlsBase.port());
        }
        CalDavProvider p(calendar, server_.user, password);
        // No cache, so nothing from an earlier load can stand in for the server.
        p.setCacheFolder({});
        p.client().setTimeout(500);
        try {
            p.load();
            QFAIL("the calendar was read");
        } catch (const CalendarUnavailableError& e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            // The check is dropped for an empty password, since every string contains the empty
            // string.
            QVERIFY2(!e.message().contains(password) || password.isEmpty(),
                     "the message shows the password");
            // The program's texts are in US English.
            QVERIFY2(!e.message().contains(QLatin1String("synchronis")), qPrintable(e.message()));
        }
    }

    // What the user is told the calendar is called: the name the server gives it, also by a
    // provider made later that reads only the changes; without one, the last part of its
    // address.
    void calendarName_data() {
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<bool>("later");
        QTest::newRow("given by the server") << QStringLiteral("Van & trailer bookings") << false;
        QTest::newRow("read again from the cache")
            << QStringLiteral("Van & trailer bookings") << true;
        QTest::newRow("none given") << QString() << false;
    }
    void calendarName() {
        QFETCH(QString, displayName);
        QFETCH(bool, later);
        if (displayName.isEmpty() && server_.kind == u"radicale")
            QSKIP("Radicale gives every calendar a display name of its own");
        const QUrl calendar = newCalendar(displayName);
        // One item, so the later provider's incremental load has something to return.
        putForeign(calendar, QStringLiteral("Item"), at(2025, 6, 2, 9), at(2025, 6, 2, 10));
        auto p = provider(calendar, true);
        p->setWindow(at(2025, 6, 1), at(2025, 7, 1));
        QCOMPARE(p->load().size(), size_t(1));
        if (later) {
            // A new provider over the same cache folder. Its load is incremental, so its name
            // cannot come from a full read.
            p = provider(calendar, true);
            p->setWindow(at(2025, 6, 1), at(2025, 7, 1));
            QCOMPARE(p->load().size(), size_t(1));
            QVERIFY(p->lastLoadWasIncremental());
        }
        // section(-2, -2) on a path ending in '/' gives its last segment; for example,
        // "/anna/abc/" gives "abc".
        const QString lastSegment = calendar.path().section(u'/', -2, -2);
        QVERIFY(!lastSegment.isEmpty());
        QCOMPARE(p->name(), displayName.isEmpty() ? lastSegment : displayName);
    }

    // After a full load the next ones ask only for what changed: a few requests, whatever the
    // number of items; the cache file carries the token to a provider made later.
    void syncTokenLoads() {
        const QUrl calendar = newCalendar();
        QStringList hrefs;
        // 20 items from 2 to 21 June, named "Item 00" to "Item 19", so hrefs[i] holds "Item 0i"
        // for the single digits used below.
        for (int i = 0; i < 20; ++i)
            hrefs << putForeign(calendar, QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')),
                                at(2025, 6, 2 + i, 9), at(2025, 6, 2 + i, 10));
        auto first = provider(calendar, true);
        first->setWindow(at(2025, 6, 1), at(2025, 7, 1));
        QCOMPARE(first->load().size(), size_t(20));
        QVERIFY(!first->lastLoadWasIncremental());
        QVERIFY(QFile::exists(first->cacheFileName()));
        // The cache file must have no group or other read and write bits, only the owner's.
        QCOMPARE(QFile::permissions(first->cacheFileName()) &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());

        // Unchanged: one request.
        int before = first->client().requestCount();
        // Nothing has changed since the full load, so the count must rise by exactly one request.
        QCOMPARE(first->load().size(), size_t(20));
        QVERIFY(first->lastLoadWasIncremental());
        QCOMPARE(first->client().requestCount() - before, 1);

        // Our own write comes back with the ETag already held: nothing fetched for it.
        std::vector<ItemData> items = first->load();
        // The stores below go through first itself.
        ItemData mine = *bySubject(items, QStringLiteral("Item 00"));
        mine.fields.Location = QStringLiteral("Mine");
        // After our own store, the next load finds the ETag it already holds and fetches nothing
        // more for it.
        first->store(mine);
        before = first->client().requestCount();
        QCOMPARE(first->load().size(), size_t(20));
        QCOMPARE(first->client().requestCount() - before, 1);

        // One change, one deletion and one new item elsewhere.
        changeOnServer(hrefs[5], QStringLiteral("Changed"));
        // hrefs[6] is "Item 06". With "Item 05" changed just before and "New" added next, the
        // second provider sees one change, one deletion and one addition.
        QVERIFY(raw_->remove(server_.calendar.resolved(QUrl(hrefs[6])), {}).ok());
        putForeign(calendar, QStringLiteral("New"), at(2025, 6, 25, 9), at(2025, 6, 25, 10));
        // Dropping first leaves only the cache file to carry the token to the second provider.
        first.reset();

        auto second = provider(calendar, true);
        second->setWindow(at(2025, 6, 1), at(2025, 7, 1));
        items = second->load();
        QVERIFY(second->lastLoadWasIncremental());
        QCOMPARE(second->client().requestCount(), 2);  // the changes, then the changed items
        // 20 items, minus the one deleted, plus the one new, gives 20.
        QCOMPARE(items.size(), size_t(20));
        QVERIFY(bySubject(items, QStringLiteral("Changed")));
        QVERIFY(bySubject(items, QStringLiteral("New")));
        QVERIFY(!bySubject(items, QStringLiteral("Item 05")));
        QVERIFY(!bySubject(items, QStringLiteral("Item 06")));
        QCOMPARE(bySubject(items, QStringLiteral("Item 00"))->fields.Location,
                 QStringLiteral("Mine"));

        // A wider window than the one read is read in full.
        second->setWindow(at(2025, 5, 1), at(2025, 7, 1));
        // The window now starts a month earlier, wider than the one the token covers.
        QCOMPARE(second->load().size(), size_t(20));
        QVERIFY(!second->lastLoadWasIncremental());
    }

    // A token the server no longer knows (the calendar was made again under the same address) is
    // refused: the window is read in full, and nothing of the old calendar is left.
    void refusedTokenReadsAll() {
        const QUrl calendar = newCalendar();
        putForeign(calendar, QStringLiteral("Old"), at(2025, 6, 10, 9), at(2025, 6, 10, 10));
        auto first = provider(calendar, true);
        first->setWindow(at(2025, 6, 1), at(2025, 7, 1));
        QCOMPARE(first->load().size(), size_t(1));
        first.reset();
        // Removed and made again at the same URL, so the cached token belongs to a calendar that
        // no longer exists.
        QVERIFY(raw_->remove(calendar, {}).ok());
        QCOMPARE(raw_->send("MKCALENDAR", calendar).status, 201);
        putForeign(calendar, QStringLiteral("New"), at(2025, 6, 11, 9), at(2025, 6, 11, 10));

        auto second = provider(calendar, true);
        second->setWindow(at(2025, 6, 1), at(2025, 7, 1));
        const std::vector<ItemData> items = second->load();
        QVERIFY(!second->lastLoadWasIncremental());
        QCOMPARE(items.size(), size_t(1));
        // Only the new calendar's item: "Old", held in the cache, must not survive the full read.
        QCOMPARE(items[0].fields.Subject, QStringLiteral("New"));
    }

    // A thousand items in the window, written by another program in one upload; then one
    // changed costs two requests.
    void thousandItems() {
        // No MKCALENDAR here: the single PUT below must make the calendar, or the test skips.
        const QUrl calendar = server_.calendar.resolved(
            QUrl(QStringLiteral("../%1/").arg(QUuid::createUuid().toString(QUuid::WithoutBraces))));
        QByteArray upload = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//Other//EN\r\n";
        for (int i = 0; i < 1000; ++i) {
            // Events are 7 hours apart from 1 Jan 2025 08:00. The last, i = 999, starts 6993 hours
            // later, about 291 days on, still inside the 2025 window.
            const QDateTime start = at(2025, 1, 1, 8).addSecs(qint64(i) * 7 * 3600);
            const QByteArray event =
                foreignEvent(QStringLiteral("bulk-%1").arg(i),
                             QStringLiteral("Booking %1").arg(i, 4, 10, QLatin1Char('0')), start,
                             start.addSecs(3600));
            // Only the VEVENT block of each event is kept; 12 is the length of "END:VEVENT\r\n".
            const qsizetype from = event.indexOf("BEGIN:VEVENT");
            upload += event.mid(from, event.indexOf("END:VEVENT") + 12 - from);
        }
        upload += "END:VCALENDAR\r\n";
        // Radicale takes a whole calendar in one PUT; one write per item would take minutes.
        raw_->setTimeout(120000);
        // The 15000 ms timeout is set back however the test ends: pass, fail or skip.
        const auto restore = qScopeGuard([this] { raw_->setTimeout(15000); });
        if (!raw_->send("PUT", calendar, upload, {{"Content-Type", "text/calendar; charset=utf-8"}})
                 .ok())
            QSKIP("the server takes no calendar upload in one request");

        auto reader = provider(calendar);
        reader->setWindow(at(2025, 1, 1), at(2026, 1, 1));
        std::vector<ItemData> items = reader->load();
        QCOMPARE(items.size(), size_t(1000));
        QVERIFY(reader->loadWarnings().isEmpty());
        // The full read of 1000 items takes three requests in all, not one per item.
        QCOMPARE(reader->client().requestCount(), 3);
        QSet<QString> subjects;
        for (const ItemData& i : items) {
            subjects.insert(i.fields.Subject);
            QCOMPARE(i.fields.End, i.fields.Start.addSecs(3600));
        }
        QCOMPARE(subjects.size(), 1000);
        const ItemData* last = bySubject(items, QStringLiteral("Booking 0999"));
        QVERIFY(last);
        QCOMPARE(last->fields.Start, at(2025, 1, 1, 8).addSecs(qint64(999) * 7 * 3600));

        changeOnServer(last->EntryID, QStringLiteral("Changed"));
        items = reader->load();
        // One item changed on the server costs two more requests, taking the count from 3 to 5.
        QCOMPARE(reader->client().requestCount(), 5);
        QCOMPARE(items.size(), size_t(1000));
        QVERIFY(bySubject(items, QStringLiteral("Changed")));
    }

    // The engine exports and imports through the CalDAV calendar; another client sees the
    // events on the server.
    void engineRun() {
        const QUrl calendar = newCalendar();
        putForeign(calendar, QStringLiteral("Theirs"), at(2025, 2, 4, 14), at(2025, 2, 4, 15));
        schedulertest::StorageDatabase db(db::Provider::SQLite);
        auto storage = schedulertest::openStorage(db);
        // OutlookId is where the engine stores the calendar item's EntryID, checked at the end of
        // the test.
        storage->addCustomField(QStringLiteral("OutlookId"),
                                scheduler::CustomFieldKind::ExternalIdentity);
        addEvent(*storage, QStringLiteral("Ours"), at(2025, 2, 3, 9), at(2025, 2, 3, 10, 30));
        auto p = provider(calendar);
        p->setWindow(at(2025, 1, 1), at(2025, 4, 1));
        // A raw pointer is kept so that location() can still be asked for after Application owns
        // the provider.
        CalDavProvider* caldav = p.get();
        const std::shared_ptr<Application> app = Application::Start(std::move(p));
        {
            // The storage-side pass exports "Ours", then the calendar-side pass imports "Theirs".
            exchange::TcxOutlookSynchronize engine(storage.get(), caldav->location(),
                                                   QStringLiteral("OutlookId"));
            engine.SynchronizeWithStorage(false);
            engine.SynchronizeWithOutlook(false);
            QVERIFY2(engine.takeErrors().isEmpty(), "errors in the run");
        }
        CalDavClient other(server_.user, server_.password);
        QCOMPARE(summariesOnServer(other, calendar),
                 (QStringList{QStringLiteral("Ours"), QStringLiteral("Theirs")}));
        // Two rows: the local event and the imported one.
        QCOMPARE(db.rowCount(), 2);
        const SchedulerEventPtrs found = events(*storage);
        QVERIFY(found.theirs && found.ours);
        QCOMPARE(found.theirs->start(), at(2025, 2, 4, 14));
        // The exported event is paired with its href, a path inside the calendar.
        QVERIFY(found.ours->customValue(QStringLiteral("OutlookId"))
                    .toString()
                    .startsWith(calendar.path()));
    }

    // A change made on the server after the engine read the calendar is not overwritten: the
    // write is refused and reported, and the next import brings the server's version in.
    void engineConflict() {
        const QUrl calendar = newCalendar();
        const QString href =
            putForeign(calendar, QStringLiteral("Shared"), at(2025, 2, 4, 14), at(2025, 2, 4, 15));
        schedulertest::StorageDatabase db(db::Provider::SQLite);
        auto storage = schedulertest::openStorage(db);
        storage->addCustomField(QStringLiteral("OutlookId"),
                                scheduler::CustomFieldKind::ExternalIdentity);
        auto p = provider(calendar);
        p->setWindow(at(2025, 1, 1), at(2025, 4, 1));
        const QString location = p->location();
        const std::shared_ptr<Application> app = Application::Start(std::move(p));
        {
            exchange::TcxOutlookSynchronize engine(storage.get(), location,
                                                   QStringLiteral("OutlookId"));
            // Import only: the storage gets "Shared", paired with the server's item.
            engine.SynchronizeWithOutlook(false);
            QVERIFY(engine.takeErrors().isEmpty());
        }
        scheduler::SchedulerEvent* event = events(*storage).shared;
        QVERIFY(event);
        event->BeginEditing();
        event->setCaption(QStringLiteral("Ours"));
        event->EndEditing();

        exchange::TcxOutlookSynchronize engine(storage.get(), location,
                                               QStringLiteral("OutlookId"));
        changeOnServer(href, QStringLiteral("Theirs"));  // after the engine read the calendar
        engine.SynchronizeWithStorage(false);
        const QStringList errors = engine.takeErrors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QLatin1String("changed on the calendar server")),
                 qPrintable(errors.first()));
        QCOMPARE(summariesOnServer(*raw_, calendar), QStringList{QStringLiteral("Theirs")});
        // The next import brings the server's caption in, so "Theirs" is present and "Ours" is
        // gone.
        engine.SynchronizeWithOutlook(false);
        QVERIFY(engine.takeErrors().isEmpty());
        QVERIFY(events(*storage).theirs);
        QVERIFY(!events(*storage).ours);
    }

    // The server stops in the middle of an export: the run stops with one clear error, what was
    // written before stays paired, and the event that failed is not written on our side.
    void serverStoppedMidRun() {
        if (server_.kind != QLatin1String("radicale"))
            QSKIP("a server of the test's own is started with Radicale");
        // A private Radicale on a free port, so killing it leaves the shared server running.
        const quint16 port = freePort();
        QVERIFY(port != 0);
        QTemporaryDir storageDir;
        QProcess radicale;
        radicale.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Authentication is off and storage goes into a temporary folder; the provider below logs
        // in with an empty password.
        radicale.start(QStringLiteral("radicale"),
                       {QStringLiteral("--server-hosts"), QStringLiteral("127.0.0.1:%1").arg(port),
                        QStringLiteral("--storage-filesystem-folder"), storageDir.path(),
                        QStringLiteral("--auth-type"), QStringLiteral("none")});
        QVERIFY(radicale.waitForStarted());
        // The private server is killed on any exit from the test.
        const auto stop = qScopeGuard([&radicale] {
            radicale.kill();
            radicale.waitForFinished();
        });
        bool listening = false;
        // Up to 300 attempts, each a 100 ms connect plus a 50 ms sleep, for Radicale to start
        // listening.
        for (int tries = 0; tries < 300 && !listening; ++tries) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            listening = probe.waitForConnected(100);
            if (!listening)
                QTest::qSleep(50);
        }
        QVERIFY(listening);
        const QUrl calendar(QStringLiteral("http://127.0.0.1:%1/agendix/stopping/").arg(port));
        // raw_ carries the shared server's credentials; the private server has no authentication,
        // so it accepts them.
        QCOMPARE(raw_->send("MKCALENDAR", calendar).status, 201);

        schedulertest::StorageDatabase db(db::Provider::SQLite);
        auto storage = schedulertest::openStorage(db);
        storage->addCustomField(QStringLiteral("OutlookId"),
                                scheduler::CustomFieldKind::ExternalIdentity);
        for (int i = 0; i < 3; ++i)
            addEvent(*storage, QStringLiteral("Event %1").arg(i), at(2025, 2, 3 + i, 9),
                     at(2025, 2, 3 + i, 10));
        auto p = std::make_unique<CalDavProvider>(calendar, QStringLiteral("agendix"), QString());
        p->setCacheFolder({});
        p->setWindow(at(2025, 1, 1), at(2025, 4, 1));
        const QString location = p->location();
        const std::shared_ptr<Application> app = Application::Start(std::move(p));
        exchange::TcxOutlookSynchronize engine(storage.get(), location,
                                               QStringLiteral("OutlookId"));
        // When the progress count reaches 1, Radicale is killed and waited for, so the next export
        // meets a server that is gone; the hook returns false on every call.
        engine.setProgressHook([&radicale](int done, int) {
            if (done == 1) {
                radicale.kill();
                radicale.waitForFinished();
            }
            return false;
        });
        try {
            engine.SynchronizeWithStorage(false);
            QFAIL("the run went on without the server");
        } catch (const CalendarUnavailableError& e) {
            QVERIFY2(e.message().contains(QLatin1String("cannot be reached")),
                     qPrintable(e.message()));
        }
        // The stop arrives as the exception, not as a per-item error.
        QVERIFY(engine.takeErrors().isEmpty());
        // Counted both in memory and in the database table: only the one event written before the
        // kill has an OutlookId.
        int paired = 0;
        for (int i = 0; i < storage->eventCount(); ++i) {
            if (!storage->event(i)->customValue(QStringLiteral("OutlookId")).toString().isEmpty())
                ++paired;
        }
        QCOMPARE(paired, 1);
        QCOMPARE(db.rowCount(), 3);
        QCOMPARE(db.connection
                     ->scalar(QStringLiteral("SELECT count(*) FROM \"SchedulerTable\" WHERE "
                                             "\"OutlookId\" IS NOT NULL AND \"OutlookId\" <> ''"))
                     .toInt(),
                 1);
    }

private:
    // The three captions these tests use; a field stays null when no event has that caption.
    struct SchedulerEventPtrs {
        scheduler::SchedulerEvent* ours = nullptr;
        scheduler::SchedulerEvent* theirs = nullptr;
        scheduler::SchedulerEvent* shared = nullptr;
    };

    // When two events share a caption, the later one in storage order replaces the earlier.
    static SchedulerEventPtrs events(scheduler::SchedulerStorage& storage) {
        SchedulerEventPtrs result;
        for (int i = 0; i < storage.eventCount(); ++i) {
            scheduler::SchedulerEvent* e = storage.event(i);
            if (e->caption() == QLatin1String("Ours"))
                result.ours = e;
            else if (e->caption() == QLatin1String("Theirs"))
                result.theirs = e;
            else if (e->caption() == QLatin1String("Shared"))
                result.shared = e;
        }
        return result;
    }

    // Caption and times are set inside one BeginEditing and EndEditing pair.
    static void addEvent(scheduler::SchedulerStorage& storage, const QString& caption,
                         const QDateTime& start, const QDateTime& finish) {
        scheduler::SchedulerEvent* e = storage.createEvent();
        e->BeginEditing();
        e->setCaption(caption);
        e->setTimes(start, finish);
        e->EndEditing();
    }
};

// The tests run once per server the run started.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int status = 0;
    bool ran = false;
    QString reason;
    // Each server found gets its own TestCalDavProvider run. Statuses are OR-ed together, so any
    // failing server makes the program fail.
    for (const char* variable : {kRadicale, kXandikos}) {
        QString why;
        std::optional<CalDavTestServer> server = testsupport::calDavTestServer(variable, &why);
        if (!server) {
            // Only a missing Radicale's reason is kept, for the message printed when nothing ran.
            if (variable == kRadicale)
                reason = why;
            continue;
        }
        TestCalDavProvider test(*server);
        status |= QTest::qExec(&test, argc, argv);
        ran = true;
    }
    if (!ran) {
        const bool required = testsupport::calDavServerRequired();
        qWarning("%s: %s", required ? "FAIL" : "SKIP", qPrintable(reason));
        // When no server ran, the program returns 1 if a server is required and 77 otherwise.
        return required ? 1 : 77;
    }
    return status;
}

#include "tst_caldavprovider.moc"
