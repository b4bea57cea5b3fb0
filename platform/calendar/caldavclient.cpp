/*
 * Sends WebDAV and CalDAV requests synchronously from the caller's thread while the network work
 * runs on a dedicated thread. send fills a shared Job, hands it to the Worker, and waits on the
 * Job's condition variable until the reply handler publishes the result or the wait runs out.
 * Timeouts, certificate problems, refused logins and missing answers become
 * CalendarUnavailableError. Other HTTP statuses return to the caller, and throwIfFailed and
 * statusMessage turn them into messages. A pull parser reads multistatus bodies into resources,
 * separating the properties found from those reported with a failing status.
 */
#include "caldavclient.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>

#include <condition_variable>
#include <mutex>

namespace calendar {

namespace {

// One request handed to the network thread; the caller waits on it.
struct Job {
    // The caller writes the request fields before handing the job over. The fields from the mutex
    // down are written by the network thread and read by the caller, always under the mutex.
    QByteArray verb;
    QNetworkRequest request;
    QByteArray body;
    int timeout = 0;

    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    DavReply reply;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QStringList sslErrors;
    bool timedOut = false;
};

}  // namespace

// Owns the thread and its network access manager, which lives and dies on that thread.
class CalDavClient::Worker {
public:
    // The context object is moved to the thread, so every lambda invoked on it runs there.
    Worker() {
        thread_.setObjectName(QStringLiteral("CalDAV network"));
        context_.moveToThread(&thread_);
        thread_.start();
    }

    // The manager is destroyed on its own thread. The blocking call waits for that to finish
    // before the thread is stopped and joined.
    ~Worker() {
        QMetaObject::invokeMethod(
            &context_, [this] { manager_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    // Returns at once, and the job runs later on the network thread. The lambda holds a shared_ptr
    // copy, so the job stays alive even after the waiting caller has given up.
    void start(const std::shared_ptr<Job>& job) {
        QMetaObject::invokeMethod(
            &context_, [this, job] { run(job); }, Qt::QueuedConnection);
    }

private:
    void run(const std::shared_ptr<Job>& job) {
        // The manager is created on first use inside the network thread, so it belongs to that
        // thread.
        if (!manager_) {
            manager_ = std::make_unique<QNetworkAccessManager>();
            // The manager does not delete replies; the finished handler schedules each reply for
            // deletion after reading it.
            manager_->setAutoDeleteReplies(false);
        }
        QNetworkReply* reply = manager_->sendCustomRequest(job->request, job->verb, job->body);
        // The timer is a child of the reply and is destroyed with it. When the timer fires first,
        // the timeout flag is set before abort, which then ends the reply as finished with an
        // error.
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [job, reply] {
            {
                const std::lock_guard lock(job->mutex);
                job->timedOut = true;
            }
            reply->abort();
        });
        timer->start(job->timeout);
        // The messages collected here take precedence over the reply's own error text in the
        // message send throws.
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                         [job](const QList<QSslError>& errors) {
                             // Never ignored: the reply fails with the handshake.
                             const std::lock_guard lock(job->mutex);
                             for (const QSslError& e : errors)
                                 job->sslErrors << e.errorString();
                         });
        QObject::connect(reply, &QNetworkReply::finished, reply, [job, reply] {
            reply->deleteLater();
            DavReply r;
            // A reply without an HTTP answer has no status attribute and gives 0, which send
            // treats as an unreachable server.
            r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Header names are stored in lower case, so lookups must use lower-case names such as
            // "etag".
            for (const QNetworkReply::RawHeaderPair& h : reply->rawHeaderPairs())
                r.headers.insert(h.first.toLower(), h.second);
            // The body is read only while the reply is still open, which an aborted reply may not
            // be.
            if (reply->isOpen())
                r.body = reply->readAll();
            const std::lock_guard lock(job->mutex);
            job->reply = std::move(r);
            job->error = reply->error();
            job->errorText = reply->errorString();
            // finished is set under the lock together with the results, so the waiting predicate
            // never sees it true before the reply is complete.
            job->finished = true;
            job->done.notify_all();
        });
    }

    QThread thread_;
    QObject context_;
    std::unique_ptr<QNetworkAccessManager> manager_;
};

// The Basic authorization value, the base64 of "user:password", is computed once here and sent
// with every request. The Worker and its thread start together with the client.
CalDavClient::CalDavClient(QString userName, QString password)
    : userName_(std::move(userName)), worker_(std::make_unique<Worker>()) {
    authorization_ = "Basic " + (userName_ + QLatin1Char(':') + password).toUtf8().toBase64();
}

CalDavClient::~CalDavClient() = default;

// The URL without user name and password, for use in messages.
QString displayUrl(const QUrl& url) {
    return url.toDisplayString(QUrl::RemoveUserInfo);
}

DavReply CalDavClient::send(const QByteArray& verb, const QUrl& url, const QByteArray& body,
                            const Headers& headers) {
    // The job is shared with the network thread, which may still complete it after this call has
    // returned on a timeout.
    auto job = std::make_shared<Job>();
    job->verb = verb;
    job->body = body;
    job->timeout = timeout_;
    job->request.setUrl(url);
    job->request.setRawHeader("Authorization", authorization_);
    job->request.setRawHeader("User-Agent", "Agendix");
    // AlwaysNetwork bypasses any cache, so every answer comes from the server.
    job->request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                              QNetworkRequest::AlwaysNetwork);
    // The credentials go with every request: a redirect must not carry them to another server.
    job->request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::SameOriginRedirectPolicy);
    // Extra headers are set last and replace any default of the same name.
    for (const auto& [name, value] : headers)
        job->request.setRawHeader(name, value);
    // requests_ counts every request started, including those that fail.
    ++requests_;
    worker_->start(job);
    DavReply reply;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    QStringList sslErrors;
    bool timedOut = false;
    {
        std::unique_lock lock(job->mutex);
        // The worker's timer aborts the request; the margin covers a worker that cannot run.
        const bool finished = job->done.wait_for(lock, std::chrono::milliseconds(timeout_ + 5000),
                                                 [&job] { return job->finished; });
        // Example with timeout_ 30000: the worker aborts after 30 s and the wait gives up after 35
        // s, and either path counts as a timeout.
        timedOut = !finished || job->timedOut;
        // The results are moved out under the lock, and the job is not read again.
        reply = std::move(job->reply);
        error = job->error;
        errorText = job->errorText;
        sslErrors = job->sslErrors;
    }
    const QString where = displayUrl(url);
    // The checks run from the most basic failure upward: timeout, certificate problems, refused
    // login, then no HTTP answer at all. Other statuses, such as 403 or 404, return to the caller.
    if (timedOut)
        throw CalendarUnavailableError(
            QStringLiteral("The calendar server did not answer within %1 seconds (%2). Check the "
                           "address and the network connection, then synchronize again.")
                .arg(timeout_ / 1000.0)
                .arg(where));
    if (!sslErrors.isEmpty() || error == QNetworkReply::SslHandshakeFailedError)
        throw CalendarUnavailableError(
            QStringLiteral("The secure connection to %1 was refused: %2. The server's "
                           "certificate is not trusted by this system.")
                .arg(where,
                     sslErrors.isEmpty() ? errorText : sslErrors.join(QStringLiteral("; "))));
    // A 401 always throws, so callers never receive one.
    if (reply.status == 401)
        throw CalendarUnavailableError(statusMessage(401, url));
    if (reply.status == 0)
        throw CalendarUnavailableError(
            QStringLiteral("The calendar server at %1 cannot be reached: %2.")
                .arg(where, errorText));
    return reply;
}

DavReply CalDavClient::propfind(const QUrl& url, int depth, const QByteArray& body) {
    return send(
        "PROPFIND", url, body,
        {{"Depth", QByteArray::number(depth)}, {"Content-Type", "application/xml; charset=utf-8"}});
}

DavReply CalDavClient::report(const QUrl& url, int depth, const QByteArray& body) {
    return send(
        "REPORT", url, body,
        {{"Depth", QByteArray::number(depth)}, {"Content-Type", "application/xml; charset=utf-8"}});
}

DavReply CalDavClient::get(const QUrl& url) {
    return send("GET", url);
}

DavReply CalDavClient::put(const QUrl& url, const QByteArray& body, const QByteArray& ifMatch) {
    Headers headers{{"Content-Type", "text/calendar; charset=utf-8"}};
    // Without an entity tag, If-None-Match "*" lets the server create the resource only if none
    // exists at the URL. With a tag, If-Match applies the write only while the stored version
    // still carries that tag.
    if (ifMatch.isEmpty())
        headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    else
        headers.append(qMakePair(QByteArray("If-Match"), ifMatch));
    return send("PUT", url, body, headers);
}

DavReply CalDavClient::remove(const QUrl& url, const QByteArray& ifMatch) {
    Headers headers;
    // Without an entity tag, the delete is unconditional.
    if (!ifMatch.isEmpty())
        headers.append(qMakePair(QByteArray("If-Match"), ifMatch));
    return send("DELETE", url, {}, headers);
}

QString CalDavClient::statusMessage(int status, const QUrl& url) {
    const QString where = displayUrl(url);
    // 404 and 410 share one message. Any status not listed gets the generic text with its number.
    switch (status) {
        case 401:
            return QStringLiteral(
                       "The calendar server refused the user name or password (%1). "
                       "Check them in the synchronization settings.")
                .arg(where);
        case 403:
            return QStringLiteral(
                       "The calendar server does not allow this user to use %1 "
                       "(access forbidden).")
                .arg(where);
        case 404:
        case 410:
            return QStringLiteral(
                       "The calendar %1 was not found on the server: it may have "
                       "been deleted or moved. Check the calendar in the "
                       "synchronization settings.")
                .arg(where);
        case 507:
            return QStringLiteral(
                       "The calendar server has no room left for %1 (storage quota "
                       "reached). Free some space on the server, then synchronize "
                       "again.")
                .arg(where);
        default:
            return QStringLiteral("The calendar server answered %1 to a request for %2.")
                .arg(status)
                .arg(where);
    }
}

void CalDavClient::throwIfFailed(const DavReply& reply, const QUrl& url) {
    if (!reply.ok())
        throw CalendarUnavailableError(statusMessage(reply.status, url));
}

// A linear search of the direct children by Clark name.
bool DavProperty::hasChild(const QString& clarkName) const {
    for (const Child& c : children) {
        if (c.name == clarkName)
            return true;
    }
    return false;
}

namespace {

// Clark notation: "{DAV:}href" for href in the DAV: namespace.
QString clarkName(const QXmlStreamReader& xml) {
    return QLatin1Char('{') + xml.namespaceUri().toString() + QLatin1Char('}') +
           xml.name().toString();
}

int statusCode(const QString& line) {
    // "HTTP/1.1 200 OK"
    const QStringList parts = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.size() >= 2 ? parts[1].toInt() : 0;
}

const QString kDav = QStringLiteral("{DAV:}");

// Reads one property element (the reader is on its start) to its end.
DavProperty readProperty(QXmlStreamReader& xml) {
    DavProperty p;
    // depth counts open elements, including the property's own start element, so the loop stops on
    // the property's end element.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: {
                ++depth;
                const QString name = clarkName(xml);
                // readElementText consumes the href's end element, so the depth added for its
                // start is given back here.
                if (name == kDav + QLatin1String("href")) {
                    p.hrefs
                        << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                    --depth;
                } else if (depth == 2) {
                    DavProperty::Child child{name, {}};
                    for (const QXmlStreamAttribute& a : xml.attributes())
                        child.attributes.insert(a.name().toString(), a.value().toString());
                    p.children.append(child);
                }
                break;
            }
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::Characters:
                // Text at any depth is appended.
                p.text += xml.text();
                break;
            default:
                break;
        }
    }
    // Text is trimmed only for a plain-text property. With children or hrefs it is kept as read.
    if (p.children.isEmpty() && p.hrefs.isEmpty())
        p.text = p.text.trimmed();
    return p;
}

void readPropstat(QXmlStreamReader& xml, DavResource& resource) {
    // The properties are collected first because the status may come after the prop element. They
    // are sorted only once the whole propstat has been read.
    QHash<QString, DavProperty> props;
    int status = 0;
    while (xml.readNextStartElement()) {
        const QString name = clarkName(xml);
        if (name == kDav + QLatin1String("prop")) {
            while (xml.readNextStartElement()) {
                const QString propName = clarkName(xml);
                props.insert(propName, readProperty(xml));
            }
        } else if (name == kDav + QLatin1String("status")) {
            status = statusCode(xml.readElementText());
        } else {
            xml.skipCurrentElement();
        }
    }
    for (auto it = props.begin(); it != props.end(); ++it) {
        // A 2xx status puts each property among the found ones. Any other status, including 0 when
        // no status element was read, records the property as missing with that status.
        if (status >= 200 && status < 300)
            resource.properties.insert(it.key(), it.value());
        else
            resource.missing.insert(it.key(), status);
    }
}

DavResource readResponse(QXmlStreamReader& xml) {
    DavResource r;
    // A response may carry several propstats, and each call adds its properties to the same
    // resource.
    while (xml.readNextStartElement()) {
        const QString name = clarkName(xml);
        if (name == kDav + QLatin1String("href"))
            r.href = xml.readElementText().trimmed();
        else if (name == kDav + QLatin1String("status"))
            r.status = statusCode(xml.readElementText());
        else if (name == kDav + QLatin1String("propstat"))
            readPropstat(xml, r);
        else
            xml.skipCurrentElement();
    }
    return r;
}

}  // namespace

DavMultiStatus CalDavClient::parseMultiStatus(const QByteArray& body, const QUrl& url) {
    DavMultiStatus result;
    QXmlStreamReader xml(body);
    // The root must be the DAV: multistatus element. Anything else, including an empty body,
    // throws before any response is read.
    if (!xml.readNextStartElement() || clarkName(xml) != kDav + QLatin1String("multistatus"))
        throw CalendarError(
            QStringLiteral("The calendar server's answer for %1 is not a WebDAV multistatus.")
                .arg(displayUrl(url)));
    while (xml.readNextStartElement()) {
        const QString name = clarkName(xml);
        if (name == kDav + QLatin1String("response"))
            result.resources.append(readResponse(xml));
        else if (name == kDav + QLatin1String("sync-token"))
            result.syncToken = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    // A parse error ends the loop early, so the check comes after the loop, and the throw discards
    // the responses read so far.
    if (xml.hasError())
        throw CalendarError(
            QStringLiteral("The calendar server's answer for %1 cannot be read: %2 (line %3).")
                .arg(displayUrl(url), xml.errorString())
                .arg(xml.lineNumber()));
    return result;
}

}  // namespace calendar
