// Finding an account's calendars on real CalDAV servers (Radicale, and Xandikos where the run
// started one), and the messages when the server cannot be used.
#include "platform/calendar/caldavclient.h"
#include "platform/calendar/caldavdiscovery.h"
#include "tests/support/caldavtestserver.h"

#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <map>

using calendar::CalDavCalendarInfo;
using calendar::CalDavClient;
using calendar::CalDavDiscovery;
using calendar::CalDavDiscoveryResult;
using calendar::CalendarError;
using calendar::CalendarUnavailableError;
using testsupport::CalDavTestServer;

namespace {

// These are the environment variables that testsupport::calDavTestServer reads to find a started
// server; their names are also the keys of servers_ and made_.
const char* const kRadicale = "AGENDIX_TEST_CALDAV_ENV";
const char* const kXandikos = "AGENDIX_TEST_CALDAV_XANDIKOS_ENV";

// Matches by exact QUrl equality, so a missing trailing slash or a differently encoded path counts
// as another calendar. The returned pointer points into the list.
const CalDavCalendarInfo* findCalendar(const QList<CalDavCalendarInfo>& calendars,
                                       const QUrl& url) {
    for (const CalDavCalendarInfo& c : calendars) {
        if (c.url == url)
            return &c;
    }
    return nullptr;
}

// The display name is HTML-escaped, so the '&' in eventsName_ stays valid XML. The component set
// limits the new calendar to VEVENT or VTODO.
QByteArray mkcalendarBody(const QString& displayName, const QByteArray& component) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set>"
           "<d:prop><d:displayname>" +
           displayName.toHtmlEscaped().toUtf8() +
           "</d:displayname><c:supported-calendar-component-set><c:comp name=\"" + component +
           "\"/></c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>";
}

// Two calendars the test makes beside the server's own: one for events with a name that is
// not its path, one for tasks only.
struct MadeCalendars {
    // The events calendar, named eventsName_ and not after its path.
    QUrl events;
    QUrl tasks;
};

// Answers every request with a redirect to `location`, on a thread of its own: the client
// blocks the test's thread while it waits.
class RedirectServer : public QThread {
public:
    // start() followed by acquire(): the constructor returns only after run() has stored the
    // listening port, so address() never sees port 0.
    explicit RedirectServer(QByteArray location) : location_(std::move(location)) {
        start();
        ready_.acquire();
    }
    // run() checks for interruption at least every 20 ms between connections, so wait() returns
    // soon after any connection being served has finished.
    ~RedirectServer() override {
        requestInterruption();
        wait();
    }
    RedirectServer(const RedirectServer&) = delete;
    RedirectServer& operator=(const RedirectServer&) = delete;

    // port_ is written on the server thread before the semaphore release that the constructor
    // waits for.
    QString address() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port_); }

protected:
    void run() override {
        QTcpServer server;
        // The system picks the port, on loopback only.
        server.listen(QHostAddress::LocalHost);
        port_ = server.serverPort();
        ready_.release();
        while (!isInterruptionRequested()) {
            // The short wait keeps the interruption check frequent.
            if (!server.waitForNewConnection(20))
                continue;
            const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray head;
            // Reads until the end of the request headers, or until a second passes with no data.
            // The request itself is never examined.
            while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(1000))
                head += socket->readAll();
            // Every request gets the same 301 response to location_, and the connection is then
            // closed.
            socket->write("HTTP/1.1 301 Moved Permanently\r\nLocation: " + location_ +
                          "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->waitForBytesWritten(1000);
            socket->disconnectFromHost();
        }
    }

private:
    QByteArray location_;
    quint16 port_ = 0;
    QSemaphore ready_;
};

}  // namespace

class TestCalDavDiscovery : public QObject {
    Q_OBJECT

private:
    // Holds only the servers that calDavTestServer found, keyed by variable name.
    std::map<QString, CalDavTestServer> servers_;
    // Calendars made in initTestCase for each server; cleanupTestCase removes them.
    std::map<QString, MadeCalendars> made_;
    // The en dash, the '&' and the umlaut check that the name survives XML escaping and UTF-8 in
    // both directions.
    const QString eventsName_ = QStringLiteral("Agendix – Planung & Räume");

    // The server of the row, or a skip (a failure where the run must have one).
    const CalDavTestServer* server(const char* envVariable) {
        // Returns nullptr when that server was not started for the run.
        const auto it = servers_.find(QString::fromLatin1(envVariable));
        return it == servers_.end() ? nullptr : &it->second;
    }

private Q_SLOTS:
    void initTestCase() {
        QString reason;
        // Without Radicale the whole test case is skipped, or fails when calDavServerRequired()
        // says a server must be present. A missing Xandikos only makes its rows skip in
        // discover().
        for (const char* variable : {kRadicale, kXandikos}) {
            if (auto found = testsupport::calDavTestServer(variable, &reason)) {
                servers_.emplace(QString::fromLatin1(variable), *found);
            } else if (variable == kRadicale) {
                if (testsupport::calDavServerRequired())
                    QFAIL(qPrintable(reason));
                QSKIP(qPrintable(reason));
            }
        }
        // One random stem per run keeps these calendars apart from those of other runs on the same
        // server.
        const QString stem = QUuid::createUuid().toString(QUuid::WithoutBraces);
        for (const auto& [variable, s] : servers_) {
            CalDavClient client(s.user, s.password);
            // Resolving "../<stem>-e/" against the server's own calendar puts the new calendars
            // beside it, in the same calendar home.
            MadeCalendars made{s.calendar.resolved(QUrl(QStringLiteral("../%1-e/").arg(stem))),
                               s.calendar.resolved(QUrl(QStringLiteral("../%1-t/").arg(stem)))};
            const CalDavClient::Headers xml{{"Content-Type", "application/xml; charset=utf-8"}};
            const calendar::DavReply events =
                client.send("MKCALENDAR", made.events, mkcalendarBody(eventsName_, "VEVENT"), xml);
            // On failure, the server's reply body becomes the message.
            QVERIFY2(events.ok(), events.body.constData());
            const calendar::DavReply tasks = client.send(
                "MKCALENDAR", made.tasks, mkcalendarBody(QStringLiteral("Tasks"), "VTODO"), xml);
            QVERIFY2(tasks.ok(), tasks.body.constData());
            // Recorded only after both MKCALENDAR requests succeeded.
            made_.emplace(variable, made);
        }
    }

    // Replies are not checked, so a failed removal does not fail the test case.
    void cleanupTestCase() {
        for (const auto& [variable, made] : made_) {
            const CalDavTestServer& s = servers_.at(variable);
            CalDavClient client(s.user, s.password);
            client.remove(made.events, {});
            client.remove(made.tasks, {});
        }
    }

    // Eight rows: four forms of the address for each of the two servers. Rows for a server that
    // was not started skip in discover().
    void discover_data() {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("form");
        for (const char* variable : {kRadicale, kXandikos}) {
            const QByteArray kind = variable == kRadicale ? "radicale" : "xandikos";
            for (const char* form : {"bare", "bare without slash", "calendar home", "collection"})
                QTest::addRow("%s, %s", kind.constData(), form)
                    << QByteArray(variable) << QString::fromLatin1(form);
        }
    }
    void discover() {
        QFETCH(QByteArray, variable);
        QFETCH(QString, form);
        const CalDavTestServer* s = server(variable.constData());
        if (!s)
            QSKIP("this server was not started for the run");
        // "bare" uses the base URL as given, and "without slash" chops its last character.
        // "calendar home" is the parent of the server's own calendar, and "collection" is the
        // events calendar made by this test.
        QString address = s->base.toString();
        if (form == u"bare without slash")
            address.chop(1);
        else if (form == u"calendar home")
            address = s->calendar.resolved(QUrl(QStringLiteral(".."))).toString();
        else if (form == u"collection")
            address = made_.at(QString::fromLatin1(variable)).events.toString();

        CalDavClient client(s->user, s->password);
        const CalDavDiscoveryResult result = CalDavDiscovery(client).discover(address);

        const MadeCalendars& made = made_.at(QString::fromLatin1(variable));
        const CalDavCalendarInfo* events = findCalendar(result.calendars, made.events);
        QVERIFY(events);
        QCOMPARE(events->displayName, eventsName_);
        QVERIFY(events->supportsEvents);
        if (form == u"collection") {
            // A calendar's own address is taken as it is.
            QCOMPARE(result.calendars.size(), 1);
            return;
        }
        // Every form other than a calendar's own address must lead through a principal and a
        // calendar home.
        QVERIFY(!result.principal.isEmpty());
        QVERIFY(!result.calendarHome.isEmpty());
        const CalDavCalendarInfo* own = findCalendar(result.calendars, s->calendar);
        QVERIFY(own);
        QVERIFY(own->supportsEvents);
        // The tasks-only calendar is listed too; supportsEvents is what tells it apart.
        const CalDavCalendarInfo* tasks = findCalendar(result.calendars, made.tasks);
        QVERIFY(tasks);
        // Xandikos offers every component type in every calendar.
        QCOMPARE(tasks->supportsEvents, s->kind == u"xandikos");
        // The home itself is not one of the calendars.
        QVERIFY(!findCalendar(result.calendars, result.calendarHome));
    }

    // Each row pairs a failure with a fragment that the CalendarUnavailableError message must
    // contain.
    void refused_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << QStringLiteral("wrong password")
                                        << QStringLiteral("refused the user name or password");
        QTest::newRow("nothing listening")
            << QStringLiteral("nothing listening") << QStringLiteral("cannot be reached");
        QTest::newRow("no answer")
            << QStringLiteral("no answer") << QStringLiteral("did not answer within");
        QTest::newRow("self-signed certificate")
            << QStringLiteral("self-signed certificate") << QStringLiteral("secure connection");
    }
    void refused() {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        // Radicale is always present here, since initTestCase skips the whole case without it.
        const CalDavTestServer& s = *server(kRadicale);
        QString address = s.base.toString();
        QString password = s.password;
        // Declared for the whole test so that, in the "no answer" row, the port keeps listening
        // until discover() has timed out.
        QTcpServer silent;
        if (failure == u"wrong password") {
            // Adding one character gives a wrong password that the test still knows, so the
            // message can be checked for it.
            password += u'x';
        } else if (failure == u"nothing listening") {
            // A port just given up by a listener of ours: nothing answers there.
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            address = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
            silent.close();
        } else if (failure == u"no answer") {
            // Accepted by the system, never answered: this thread does not serve it.
            QVERIFY(silent.listen(QHostAddress::LocalHost));
            // The listener is never closed or served before discover(), unlike in the row above.
            address = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
        } else {
            // The remaining row, "self-signed certificate", uses the server's TLS address.
            address = s.tlsBase.toString();
        }
        CalDavClient client(s.user, password);
        // A 300 ms timeout keeps the "no answer" row short.
        client.setTimeout(300);
        try {
            CalDavDiscovery(client).discover(address);
            QFAIL("the server was used");
        } catch (const CalendarUnavailableError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            // Messages never show the password.
            QVERIFY(!e.message().contains(password));
            // The program's texts are in US English.
            QVERIFY2(!e.message().contains(QLatin1String("synchronis")), qPrintable(e.message()));
        }
    }

    // The password goes with every request: a redirect to another server is not followed.
    void redirectToAnotherServerRefused() {
        const CalDavTestServer& s = *server(kRadicale);
        // The redirect points at the real server's base, the same address that discover() succeeds
        // with in other tests. The test can therefore only pass if the client does not follow the
        // redirect.
        const RedirectServer redirecting(s.base.toString().toUtf8());
        CalDavClient client(s.user, s.password);
        try {
            CalDavDiscovery(client).discover(redirecting.address());
            QFAIL("the redirect was followed");
        } catch (const CalendarError& e) {
            // The message must name the redirect's target, here the server's base URL.
            QVERIFY2(
                e.message().contains(QLatin1String("on to another server, ") + s.base.toString()),
                qPrintable(e.message()));
        }
    }

    void notAnAddress_data() {
        QTest::addColumn<QString>("address");
        // Two spaces, which leave nothing after trimming.
        QTest::newRow("blank") << QStringLiteral("  ");
        QTest::newRow("other scheme") << QStringLiteral("ftp://calendar.example.org/");
        // Three slashes leave the host part empty.
        QTest::newRow("no host") << QStringLiteral("http:///dav/");
    }
    void notAnAddress() {
        QFETCH(QString, address);
        try {
            CalDavDiscovery::normalizedAddress(address);
            QFAIL("taken as an address");
        } catch (const CalendarError& e) {
            QVERIFY2(e.message().contains(QLatin1String("is not a server address")),
                     qPrintable(e.message()));
        }
    }

    void addressCompleted_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QUrl>("url");
        // A bare host gains the https scheme and a root path.
        QTest::newRow("host only") << QStringLiteral("dav.example.org")
                                   << QUrl(QStringLiteral("https://dav.example.org/"));
        // Surrounding spaces are trimmed, and a slash is added after the last path segment.
        QTest::newRow("path without slash") << QStringLiteral(" http://h:5232/anna/work ")
                                            << QUrl(QStringLiteral("http://h:5232/anna/work/"));
    }
    void addressCompleted() {
        QFETCH(QString, address);
        QFETCH(QUrl, url);
        QCOMPARE(CalDavDiscovery::normalizedAddress(address), url);
    }
};

// Runs with a core application and no GUI.
QTEST_GUILESS_MAIN(TestCalDavDiscovery)
#include "tst_caldavdiscovery.moc"
