#pragma once

#include "caldavclient.h"
#include "calendardata.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace calendar {

// A calendar collection on a CalDAV server (RFC 4791). An item is one calendar resource: its
// href is the entry ID, its ETag the change stamp, its LAST-MODIFIED the modification time; the
// body is iCalendar text written back with what the model does not know kept. Writes are
// conditional on the ETag read, so a change made on the server meanwhile is never overwritten:
// it is read again and the write refused with ItemChangedError.
//
// load() asks for the items of the window and every series whatever its dates. Where the server
// supports sync-collection (RFC 6578) the items, their ETags and the sync token are kept in a
// cache file of the user's, and the next load() asks only for what changed since.
class CalDavProvider : public CalendarProvider {
public:
    CalDavProvider(QUrl collection, QString userName, QString password);
    ~CalDavProvider() override;

    QString location() const override;
    // The collection's display name as the server gave it at the last full read (kept in the
    // cache); without one, the last segment of its path.
    QString name() const override;
    std::vector<ItemData> load() override;
    ItemData store(const ItemData& item) override;
    void remove(const QString& entryId, const QString& changeStamp) override;
    QStringList endBatch() override;
    bool changedSinceLoad() const override { return changedElsewhere_; }
    QStringList loadWarnings() const override { return warnings_; }

    // The items taking part: those that overlap [start, end) and every series. Without a window
    // every item of the collection is read.
    void setWindow(const QDateTime& start, const QDateTime& end);
    // Where the cache file is kept (the user's cache folder unless set; empty: no cache).
    void setCacheFolder(const QString& folder) { cacheFolder_ = folder; }
    QString cacheFileName() const;
    // Whether the last load() asked only for the changes since the stored sync token.
    bool lastLoadWasIncremental() const { return incremental_; }

    CalDavClient& client() { return client_; }
    const QUrl& collection() const { return collection_; }

private:
    struct Entry {
        QByteArray etag;
        QByteArray body;
        QString uid;
        std::optional<ItemData> item;  // none: the body holds no usable event
        QStringList warnings;
    };

    bool loadChanges();
    void loadAll();
    // The collection's sync token; its display name is kept on the way.
    QString readSyncToken();
    QList<DavResource> query(const QByteArray& filter);
    void multiget(const QStringList& hrefs);
    void keep(const QString& href, const QByteArray& etag, const QByteArray& body);
    bool inWindow(const ItemData& item) const;
    bool windowCovered() const;
    QUrl urlOf(const QString& href) const;
    QString hrefOf(const QString& href) const;
    // Reads the resource again after a refused write; false when it is gone.
    bool reread(const QString& href);
    void readCache();
    void writeCache();

    QUrl collection_;
    CalDavClient client_;
    QDateTime windowStart_;
    QDateTime windowEnd_;
    QString cacheFolder_;
    QHash<QString, Entry> entries_;  // href -> resource as last read or written
    QString syncToken_;
    QString displayName_;
    QDateTime cachedStart_;  // the window the entries were read for
    QDateTime cachedEnd_;
    bool cacheRead_ = false;
    bool dirty_ = false;
    bool incremental_ = false;
    bool changedElsewhere_ = false;
    QStringList warnings_;
};

}  // namespace calendar
