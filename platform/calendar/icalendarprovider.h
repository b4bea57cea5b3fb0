#pragma once

#include "calendardata.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace calendar {

class ICalendarDocument;

// A calendar kept in one iCalendar file (RFC 5545) that any calendar program can open or
// subscribe to. An item is a VEVENT with its UID as entry ID; a series carries its RRULE, its
// deleted occurrences as EXDATE and its changed ones as components with a RECURRENCE-ID.
// Everything the model does not know (other components, attendees, categories, alarms other
// than a display reminder) is kept as it was.
//
// Writes replace the file atomically under a lock file. When another program changed the file
// since it was read, it is read again first and the writes are applied to what it holds now; a
// write to an item that the other program changed too is refused (ItemChangedError), so
// neither change is lost silently.
class ICalendarProvider : public CalendarProvider {
public:
    explicit ICalendarProvider(QString fileName);
    ~ICalendarProvider() override;

    QString location() const override { return fileName_; }
    // A missing or empty file is an empty calendar. A file that is no iCalendar data is refused
    // with a CalendarError naming the line; a single unusable event is skipped and reported in
    // loadWarnings().
    std::vector<ItemData> load() override;
    ItemData store(const ItemData& item) override;
    void remove(const QString& entryId, const QString& changeStamp) override;
    void beginBatch() override;
    QStringList endBatch() override;
    QStringList loadWarnings() const override { return warnings_; }
    bool changedSinceLoad() const override;
    // How long a write waits for another program's lock (10 s unless set).
    void setLockTimeout(int msecs) { lockTimeout_ = msecs; }

private:
    struct Pending {
        std::optional<ItemData> item;  // none: remove
    };

    void ensureLoaded();
    void checkToken(const QString& uid, const QString& token) const;
    QStringList flush();

    QString fileName_;
    std::unique_ptr<ICalendarDocument> tree_;  // the file as last read or written
    QByteArray fileHash_;
    QHash<QString, QString> tokens_;  // UID -> change stamp handed out
    QHash<QString, Pending> pending_;
    QStringList order_;  // UIDs of pending writes, in the order made
    QStringList warnings_;
    int batch_ = 0;
    int lockTimeout_ = 10000;
    quint64 nextToken_ = 1;
};

}  // namespace calendar
