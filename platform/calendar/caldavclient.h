#pragma once

#include "calendardata.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace calendar {

// An HTTP answer: status, headers (names in lower case) and body.
struct DavReply {
    int status = 0;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;

    QByteArray header(const QByteArray& lowerCaseName) const {
        return headers.value(lowerCaseName);
    }
    bool ok() const { return status >= 200 && status < 300; }
};

// One property of a multistatus answer: its text, the hrefs inside it and its child elements
// ("{namespace}name" with their attributes).
struct DavProperty {
    struct Child {
        QString name;
        QHash<QString, QString> attributes;
    };
    QString text;
    QStringList hrefs;
    QList<Child> children;

    bool hasChild(const QString& clarkName) const;
};

// One <response> of a multistatus answer: the properties found (under "{namespace}name"), the
// status of the response itself (0 when given per property) and of each property not found.
struct DavResource {
    QString href;
    int status = 0;
    QHash<QString, DavProperty> properties;
    QHash<QString, int> missing;

    QString text(const QString& clarkName) const { return properties.value(clarkName).text; }
};

struct DavMultiStatus {
    QList<DavResource> resources;
    QString syncToken;
};

// HTTP for WebDAV and CalDAV over Qt Network, with basic authentication and the system's
// certificates. The network runs on a thread of its own; a call blocks the caller until the
// answer or the time-out without processing the caller's events, so a synchronisation run is
// never re-entered. Transport failures and a refused login throw CalendarUnavailableError; other
// statuses are returned for the caller to judge (throwIfFailed() maps the run-stopping ones).
class CalDavClient {
public:
    CalDavClient(QString userName, QString password);
    ~CalDavClient();
    CalDavClient(const CalDavClient&) = delete;
    CalDavClient& operator=(const CalDavClient&) = delete;

    // How long a request may wait for the server (15 s unless set).
    void setTimeout(int msecs) { timeout_ = msecs; }
    int timeout() const { return timeout_; }
    const QString& userName() const { return userName_; }
    // Requests sent since construction.
    int requestCount() const { return requests_; }

    using Headers = QList<QPair<QByteArray, QByteArray>>;
    DavReply send(const QByteArray& verb, const QUrl& url, const QByteArray& body = {},
                  const Headers& headers = {});

    DavReply propfind(const QUrl& url, int depth, const QByteArray& body);
    DavReply report(const QUrl& url, int depth, const QByteArray& body);
    DavReply get(const QUrl& url);
    // ifMatch empty: a new resource (If-None-Match: *).
    DavReply put(const QUrl& url, const QByteArray& body, const QByteArray& ifMatch);
    DavReply remove(const QUrl& url, const QByteArray& ifMatch);

    // Throws CalendarUnavailableError for a failed status, naming the url.
    static void throwIfFailed(const DavReply& reply, const QUrl& url);
    // The message for a failed status.
    static QString statusMessage(int status, const QUrl& url);
    // A multistatus body; throws CalendarError when it is not one.
    static DavMultiStatus parseMultiStatus(const QByteArray& body, const QUrl& url);

    class Worker;

private:
    QString userName_;
    QByteArray authorization_;
    int timeout_ = 15000;
    int requests_ = 0;
    std::unique_ptr<Worker> worker_;
};

// The text of a URL for messages, without user information.
QString displayUrl(const QUrl& url);

}  // namespace calendar
