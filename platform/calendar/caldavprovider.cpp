/*
 * Presents one CalDAV calendar collection as a list of items and writes item changes back, keeping
 * an on-disk cache of each member's href, ETag and body. load() reads the cache once, then either
 * applies only the changes since the stored sync token, when the cached date window covers the one
 * asked, or reads the whole window again; both paths store each member through keep(), which
 * parses it into one ItemData. store() and remove() send writes conditional on the ETag carried in
 * changeStamp and turn a 412 into ItemChangedError after rereading the member. entries_,
 * syncToken_ and the cached window are the shared state; dirty_ tells writeCache() when they
 * differ from the file.
 */
#include "caldavprovider.h"

#include "icalendardocument.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

namespace calendar {

namespace {

// Keys as produced by parseMultiStatus, matched against each response's properties.
const QString kEtag = QStringLiteral("{DAV:}getetag");
const QString kCalendarData = QStringLiteral("{urn:ietf:params:xml:ns:caldav}calendar-data");
const QString kSyncToken = QStringLiteral("{DAV:}sync-token");
const QString kDisplayName = QStringLiteral("{DAV:}displayname");

constexpr quint32 kCacheMagic = 0x41434456;  // "ACDV"
// Checked in readCache(): a file of another version is ignored and everything is read from the
// server.
constexpr quint32 kCacheVersion = 2;

// Tokens and hrefs go into XML bodies as text, so characters such as & and < must be escaped.
QByteArray escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// time-range wants UTC in basic format: a local 09:00 in a zone one hour ahead of UTC is written
// with T080000Z.
QByteArray utcText(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// Limits the answer to VEVENT components inside VCALENDAR and asks for ETag and data; an empty
// filter returns every event.
QByteArray calendarQuery(const QByteArray& eventFilter) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<C:calendar-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
           "<D:prop><D:getetag/><C:calendar-data/></D:prop>"
           "<C:filter><C:comp-filter name=\"VCALENDAR\"><C:comp-filter name=\"VEVENT\">" +
           eventFilter + "</C:comp-filter></C:comp-filter></C:filter></C:calendar-query>";
}

bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

// Statuses after which nothing more can be done with the calendar.
bool stopsTheRun(int status) {
    // 404 and 410 mean the collection itself is gone and 5xx a server fault; other refusals
    // concern one item and are reported by the caller as CalendarError.
    return status == 404 || status == 410 || status >= 500;
}

// Why the server refused a write: its own description where it gives one.
QString refusal(const DavReply& reply, const QUrl& url) {
    // A 207 answer to a single write carries the real status per response; the first nonzero one
    // is described.
    if (reply.status == 207) {
        try {
            for (const DavResource& r : CalDavClient::parseMultiStatus(reply.body, url).resources) {
                if (r.status != 0)
                    return CalDavClient::statusMessage(r.status, url);
            }
        } catch (const CalendarError&) {
            // an unreadable description: the status says enough
        }
    }
    return CalDavClient::statusMessage(reply.status, url);
}

}  // namespace

CalDavProvider::CalDavProvider(QUrl collection, QString userName, QString password)
    : collection_(std::move(collection)), client_(std::move(userName), std::move(password)) {
    // Member names resolve against the collection only when its path ends with a slash.
    if (!collection_.path().endsWith(QLatin1Char('/')))
        collection_.setPath(collection_.path() + QLatin1Char('/'));
    // Empty when the platform gives no cache location; cacheFileName() is then empty and the cache
    // is neither read nor written.
    cacheFolder_ =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/caldav");
}

CalDavProvider::~CalDavProvider() {
    try {
        writeCache();
    } catch (...) {
        // Only the next load's cost depends on the cache.
    }
}

QString CalDavProvider::location() const {
    return displayUrl(collection_);
}

QString CalDavProvider::name() const {
    if (!displayName_.isEmpty())
        return displayName_;
    const QString segment =
        collection_.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts).value(-1);
    return segment.isEmpty() ? location() : segment;
}

// Only records the range; the next load() decides from it whether the cache suffices.
void CalDavProvider::setWindow(const QDateTime& start, const QDateTime& end) {
    windowStart_ = start;
    windowEnd_ = end;
}

// hrefs are held percent-encoded, hence fromEncoded; an absolute href such as /cal/a.ics replaces
// the collection path, a relative one is appended to it.
QUrl CalDavProvider::urlOf(const QString& href) const {
    return collection_.resolved(QUrl::fromEncoded(href.toUtf8()));
}

// The key of entries_: the encoded path alone, so a full URL and a path-only href for one member
// give the same key.
QString CalDavProvider::hrefOf(const QString& href) const {
    return urlOf(href).path(QUrl::FullyEncoded);
}

// Series (pattern set) are always kept, and so is every item when no full window is set. An item
// with a duration counts if it starts before the window end and ends after its start; a
// zero-length item counts only if its start lies in [windowStart_, windowEnd_), so one starting
// exactly at windowEnd_ is left out.
bool CalDavProvider::inWindow(const ItemData& item) const {
    if (!windowStart_.isValid() || !windowEnd_.isValid() || item.pattern)
        return true;
    const QDateTime& start = item.fields.Start;
    const QDateTime& end = item.fields.End;
    if (end > start)
        return start < windowEnd_ && end > windowStart_;
    return start >= windowStart_ && start < windowEnd_;
}

// With no window the cache counts only if it was filled without one too; with a window the cached
// range must contain it, e.g. cached days 1 to 90 cover days 30 to 60 but not 60 to 120.
bool CalDavProvider::windowCovered() const {
    if (!windowStart_.isValid() || !windowEnd_.isValid())
        return !cachedStart_.isValid();
    return cachedStart_.isValid() && cachedStart_ <= windowStart_ && cachedEnd_ >= windowEnd_;
}

std::vector<ItemData> CalDavProvider::load() {
    changedElsewhere_ = false;
    incremental_ = false;
    readCache();
    // Changes are applied only on top of a cache that holds at least the window asked; anything
    // else is a full read.
    if (!syncToken_.isEmpty() && windowCovered())
        incremental_ = loadChanges();
    if (!incremental_)
        loadAll();
    writeCache();

    std::vector<ItemData> items;
    warnings_.clear();
    // Sorted by href so items and warnings come in the same order from run to run.
    QStringList hrefs = entries_.keys();
    std::sort(hrefs.begin(), hrefs.end());
    for (const QString& href : std::as_const(hrefs)) {
        const Entry& e = entries_[href];
        // Warnings are gathered from every entry, including those outside the window.
        warnings_ << e.warnings;
        if (e.item && inWindow(*e.item))
            items.push_back(*e.item);
    }
    return items;
}

// Also refreshes displayName_ from the same answer. With no token in the answer, writeCache()
// never writes and every load is a full read.
QString CalDavProvider::readSyncToken() {
    const DavReply reply = client_.propfind(
        collection_, 0,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:sync-token/><D:displayname/></D:prop>"
        "</D:propfind>");
    CalDavClient::throwIfFailed(reply, collection_);
    const DavMultiStatus ms = CalDavClient::parseMultiStatus(reply.body, collection_);
    QString token;
    for (const DavResource& r : ms.resources) {
        if (r.properties.contains(kDisplayName))
            displayName_ = r.text(kDisplayName).trimmed();
        if (r.properties.contains(kSyncToken))
            token = r.text(kSyncToken);
    }
    return token;
}

QList<DavResource> CalDavProvider::query(const QByteArray& filter) {
    // Depth 1 applies the query to the collection's members.
    const DavReply reply = client_.report(collection_, 1, calendarQuery(filter));
    CalDavClient::throwIfFailed(reply, collection_);
    return CalDavClient::parseMultiStatus(reply.body, collection_).resources;
}

void CalDavProvider::loadAll() {
    // The token is taken first: a change made while the items are read is then read again by
    // the next run rather than missed.
    const QString token = readSyncToken();
    QList<DavResource> found;
    if (windowStart_.isValid() && windowEnd_.isValid()) {
        // Floating times and dates are compared in the server's zone, not ours: a day more on
        // each side, and the items are then chosen here by their local times.
        found = query("<C:time-range start=\"" + utcText(windowStart_.addDays(-1)) + "\" end=\"" +
                      utcText(windowEnd_.addDays(1)) + "\"/>");
        // Series always take part, whatever their dates; the engine expands them.
        found += query("<C:prop-filter name=\"RRULE\"/>");
    } else {
        // No window: every event in the collection.
        found = query({});
    }
    entries_.clear();
    // The two windowed queries overlap for series inside the window; the first response for an
    // href wins.
    for (const DavResource& r : std::as_const(found)) {
        // A response with status 0 gave its statuses per property and is read; a failed response
        // status drops it.
        if (r.status != 0 && !isSuccess(r.status))
            continue;
        const QString href = hrefOf(r.href);
        if (href == collection_.path(QUrl::FullyEncoded) || entries_.contains(href))
            continue;
        // The entry keeps its ETag but no item, so loadChanges() will not fetch it again until its
        // ETag changes.
        if (!r.properties.contains(kCalendarData)) {
            entries_.insert(href, Entry{r.text(kEtag).toUtf8(),
                                        {},
                                        {},
                                        std::nullopt,
                                        {QStringLiteral("%1: the server sent no calendar data; "
                                                        "the item is skipped.")
                                             .arg(href)}});
            continue;
        }
        keep(href, r.text(kEtag).toUtf8(), r.text(kCalendarData).toUtf8());
    }
    // Reached only after every query succeeded, since query() throws; the stored token and window
    // then describe what entries_ holds.
    syncToken_ = token;
    cachedStart_ = windowStart_;
    cachedEnd_ = windowEnd_;
    dirty_ = true;
}

// Returns false to ask for a full read, true when entries_ now reflects the server's changes.
bool CalDavProvider::loadChanges() {
    const DavReply reply = client_.report(collection_, 0,
                                          "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                          "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>" +
                                              escaped(syncToken_) +
                                              "</D:sync-token><D:sync-level>1</D:sync-level>"
                                              "<D:prop><D:getetag/></D:prop></D:sync-collection>");
    // The collection is gone or the server has no storage left: the run stops rather than retrying
    // with a full read.
    if (reply.status == 404 || reply.status == 410 || reply.status == 507)
        CalDavClient::throwIfFailed(reply, collection_);
    // A token the server no longer knows (403/409 valid-sync-token; Xandikos answers 500) or no
    // support at all: the whole window is read again, which fails clearly if the server does.
    if (!reply.ok())
        return false;
    const DavMultiStatus ms = CalDavClient::parseMultiStatus(reply.body, collection_);
    QStringList changed;
    for (const DavResource& r : ms.resources) {
        const QString href = hrefOf(r.href);
        if (href == collection_.path(QUrl::FullyEncoded))
            continue;
        // A per-response 404 or 410 means the member was deleted.
        if (r.status == 404 || r.status == 410) {
            entries_.remove(href);
            continue;
        }
        const auto it = entries_.constFind(href);
        // Our own writes come back as changes with the ETag we already hold.
        if (it != entries_.cend() && !it->etag.isEmpty() && it->etag == r.text(kEtag).toUtf8())
            continue;
        // New and changed members are fetched afterwards in batches.
        changed << href;
    }
    multiget(changed);
    // Kept when the answer carries no new token, so the same changes are asked for again next
    // time.
    if (!ms.syncToken.isEmpty())
        syncToken_ = ms.syncToken;
    // Set even when nothing changed, since the token may have moved.
    dirty_ = true;
    return true;
}

// 450 hrefs go out as three requests of 200, 200 and 50; an empty list sends none.
void CalDavProvider::multiget(const QStringList& hrefs) {
    constexpr qsizetype kChunk = 200;
    for (qsizetype from = 0; from < hrefs.size(); from += kChunk) {
        QByteArray body =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<C:calendar-multiget xmlns:D=\"DAV:\" "
            "xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
            "<D:prop><D:getetag/><C:calendar-data/></D:prop>";
        const QStringList part = hrefs.mid(from, kChunk);
        for (const QString& href : part)
            body += "<D:href>" + escaped(href) + "</D:href>";
        body += "</C:calendar-multiget>";
        const DavReply reply = client_.report(collection_, 1, body);
        CalDavClient::throwIfFailed(reply, collection_);
        const DavMultiStatus ms = CalDavClient::parseMultiStatus(reply.body, collection_);
        for (const DavResource& r : ms.resources) {
            const QString href = hrefOf(r.href);
            // A member missing or sent without data is dropped, so one deleted between the sync
            // report and this request disappears instead of keeping old data.
            if (r.status == 404 || r.status == 410 || !r.properties.contains(kCalendarData)) {
                entries_.remove(href);
                continue;
            }
            keep(href, r.text(kEtag).toUtf8(), r.text(kCalendarData).toUtf8());
        }
    }
}

// Always stores an entry, even when parsing fails, so body and ETag survive for the cache and a
// later store(). The first parsed item's EntryID is kept as uid, which store() reuses; the item
// itself takes the href as EntryID and the ETag as changeStamp.
void CalDavProvider::keep(const QString& href, const QByteArray& etag, const QByteArray& body) {
    Entry e{etag, body, {}, std::nullopt, {}};
    try {
        ICalendarDocument doc(href, body);
        e.warnings = doc.warnings();
        std::vector<ItemData>& items = doc.items();
        if (!items.empty()) {
            e.uid = items.front().EntryID;
            e.item = std::move(items.front());
            e.item->EntryID = href;
            e.item->changeStamp = QString::fromUtf8(etag);
            if (items.size() > 1)
                e.warnings << QStringLiteral(
                                  "%1: the resource holds more than one event; only "
                                  "the first is used.")
                                  .arg(href);
        }
    } catch (const CalendarError& error) {
        e.warnings << QStringLiteral("%1: the item is skipped: %2").arg(href, error.message());
    }
    entries_.insert(href, std::move(e));
    dirty_ = true;
}

// Returns false, after dropping the entry, when the member is gone; other failures throw;
// otherwise the entry is replaced by what the server holds, with the ETag from the header.
bool CalDavProvider::reread(const QString& href) {
    const QUrl url = urlOf(href);
    const DavReply reply = client_.get(url);
    if (reply.status == 404 || reply.status == 410) {
        entries_.remove(href);
        dirty_ = true;
        return false;
    }
    CalDavClient::throwIfFailed(reply, url);
    keep(href, reply.header("etag"), reply.body);
    return true;
}

ItemData CalDavProvider::store(const ItemData& item) {
    ItemData stored = item;
    QString href;
    QString uid;
    QByteArray ifMatch;
    ICalendarDocument doc;
    // A new item gets a fresh upper-case UUID as both UID and file name, and no If-Match, so put()
    // asks for If-None-Match: *.
    if (item.EntryID.isEmpty()) {
        uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        href = collection_.path(QUrl::FullyEncoded) + uid + QStringLiteral(".ics");
    } else {
        href = item.EntryID;
        ifMatch = item.changeStamp.toUtf8();
        // The body as read keeps what the model does not know; the UID must not change.
        if (!entries_.contains(href) && !reread(href))
            throw CalendarError(QStringLiteral("\"%1\" is no longer on the calendar server.")
                                    .arg(item.fields.Subject));
        const Entry& e = entries_[href];
        uid = e.uid;
        // Starting from the stored body keeps the properties the item fields do not cover.
        try {
            doc = ICalendarDocument(href, e.body);
        } catch (const CalendarError&) {
            doc = ICalendarDocument();  // an unreadable body is replaced
        }
        // Only a body without a UID gets a new one; the href stays the same.
        if (uid.isEmpty())
            uid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    }
    doc.apply(uid, stored);
    const QByteArray body = doc.toText();
    const QUrl url = urlOf(href);
    const DavReply reply = client_.put(url, body, ifMatch);
    // 412: the ETag sent no longer matches, or a new item's name is taken. For an existing item
    // the fresh copy replaces the entry so the caller can try again; a vanished one becomes
    // CalendarError.
    if (reply.status == 412) {
        changedElsewhere_ = true;
        if (!ifMatch.isEmpty() && !reread(href))
            throw CalendarError(QStringLiteral("\"%1\" was deleted on the calendar server after it "
                                               "was read; your change to it was not written.")
                                    .arg(item.fields.Subject));
        throw ItemChangedError(QStringLiteral("\"%1\" was changed on the calendar server after it "
                                              "was read; your change to it was not written.")
                                   .arg(item.fields.Subject));
    }
    // Collection gone or server fault: throwIfFailed() ends the run.
    if (stopsTheRun(reply.status))
        CalDavClient::throwIfFailed(reply, url);
    // Xandikos refuses a write with a multistatus that carries the failure.
    if (!reply.ok() || reply.status == 207)
        throw CalendarError(QStringLiteral("The calendar server refused \"%1\" (%2).")
                                .arg(item.fields.Subject, refusal(reply, url)));
    // A weak ETag (W/ prefix) does not promise the stored bytes equal the body sent, so it is
    // treated as no ETag and the member is read back.
    const QByteArray etag = reply.header("etag");
    // Without an ETag the server may have changed what was sent: read what it keeps.
    if (etag.isEmpty() || etag.startsWith("W/"))
        reread(href);
    else
        keep(href, etag, body);
    const Entry& e = entries_[href];
    // The returned item carries the server's ETag, so the next write of it is conditional on that.
    stored.EntryID = href;
    stored.changeStamp = QString::fromUtf8(e.etag);
    const QDateTime now = QDateTime::currentDateTime();
    // The server's modification time when the parsed body gives one, otherwise the current local
    // time to whole seconds.
    stored.LastModificationTime =
        e.item && e.item->LastModificationTime.isValid()
            ? e.item->LastModificationTime
            : QDateTime(now.date(),
                        QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return stored;
}

void CalDavProvider::remove(const QString& entryId, const QString& changeStamp) {
    const QUrl url = urlOf(entryId);
    const DavReply reply = client_.remove(url, changeStamp.toUtf8());
    const QString subject = entries_.contains(entryId) && entries_[entryId].item
                                ? entries_[entryId].item->fields.Subject
                                : entryId;
    // 412 on delete: if the member is gone already the delete counts as done; otherwise it
    // changed, the entry is refreshed and the caller gets ItemChangedError.
    if (reply.status == 412) {
        if (!reread(entryId))
            return;  // gone already
        changedElsewhere_ = true;
        throw ItemChangedError(QStringLiteral("\"%1\" was changed on the calendar server after it "
                                              "was read; it was not deleted.")
                                   .arg(subject));
    }
    // Success other than 207, or already gone, drops the entry; a 207 may carry a per-response
    // failure and goes on to refusal().
    if ((reply.ok() && reply.status != 207) || reply.status == 404 || reply.status == 410) {
        entries_.remove(entryId);
        dirty_ = true;
        return;
    }
    if (stopsTheRun(reply.status))
        CalDavClient::throwIfFailed(reply, url);
    throw CalendarError(QStringLiteral("The calendar server refused to delete \"%1\" (%2).")
                            .arg(subject, refusal(reply, url)));
}

// Persists what writes changed since load(); nothing is reported back.
QStringList CalDavProvider::endBatch() {
    writeCache();
    return {};
}

// --- the cache file ---

QString CalDavProvider::cacheFileName() const {
    if (cacheFolder_.isEmpty())
        return {};
    // One file per collection URL and user name, named by the hex SHA-1 of both, so two accounts
    // on one collection keep separate caches.
    const QByteArray key = (collection_.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded) +
                            QLatin1Char('\n') + client_.userName())
                               .toUtf8();
    return cacheFolder_ + QStringLiteral("/caldav-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".cache");
}

// Runs once per provider; later loads build on the entries_ already in memory.
void CalDavProvider::readCache() {
    if (cacheRead_)
        return;
    cacheRead_ = true;
    QFile f(cacheFileName());
    if (cacheFileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&f);
    // Must match the stream version in writeCache(), or the streamed strings and date-times could
    // be read differently.
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    QString url;
    QString user;
    QString token;
    QString name;
    QDateTime start;
    QDateTime end;
    qint64 count = 0;
    in >> magic >> version >> url >> user >> token >> name >> start >> end >> count;
    // The header must name this collection and user exactly; a file of another format or account
    // is ignored and the server is read in full.
    if (in.status() != QDataStream::Ok || magic != kCacheMagic || version != kCacheVersion ||
        url != collection_.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded) ||
        user != client_.userName() || count < 0)
        return;
    entries_.clear();
    // Each stored body is parsed again through keep(), so items and warnings come from the current
    // parser.
    for (qint64 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString href;
        QByteArray etag;
        QByteArray body;
        in >> href >> etag >> body;
        keep(href, etag, body);
    }
    if (in.status() != QDataStream::Ok) {
        entries_.clear();  // a damaged cache is read again from the server
        return;
    }
    syncToken_ = token;
    displayName_ = name;
    cachedStart_ = start;
    cachedEnd_ = end;
    // keep() set dirty_, but what was just read equals the file, so nothing needs writing.
    dirty_ = false;
}

void CalDavProvider::writeCache() {
    const QString fileName = cacheFileName();
    // Without a sync token the cache could never serve an incremental load, so it is not written.
    if (!dirty_ || fileName.isEmpty() || syncToken_.isEmpty())
        return;
    // The cache is an optimisation: a failure to write it only costs a full read next time.
    if (!QDir().mkpath(cacheFolder_))
        return;
    // QSaveFile writes to a temporary file and replaces the cache only on commit, so a failed
    // write leaves the old file.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return;
    // Owner-only access, since the file holds the calendar's contents.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QDataStream out(&f);
    out.setVersion(QDataStream::Qt_6_4);
    out << kCacheMagic << kCacheVersion
        << collection_.toString(QUrl::RemoveUserInfo | QUrl::FullyEncoded) << client_.userName()
        << syncToken_ << displayName_ << cachedStart_ << cachedEnd_ << qint64(entries_.size());
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        out << it.key() << it->etag << it->body;
    // dirty_ stays set on failure, so a later call tries again.
    if (out.status() == QDataStream::Ok && f.commit())
        dirty_ = false;
}

}  // namespace calendar
