#pragma once

#include "calendardata.h"

#include <QHash>

#include <functional>

namespace calendar {

// A calendar held in memory, with the behaviour of a stored one: entry IDs given on the first
// save, a change stamp per item, writes over a change made meanwhile refused. For tests of
// everything above the object model.
class MemoryProvider : public CalendarProvider {
public:
    explicit MemoryProvider(QString name = QStringLiteral("memory:calendar"));

    QString location() const override { return name_; }
    std::vector<ItemData> load() override;
    bool changedSinceLoad() const override { return changedExternally_; }
    ItemData store(const ItemData& item) override;
    void remove(const QString& entryId, const QString& changeStamp) override;

    // As another program would: adds an item (under its own entry ID when it has one not yet
    // used) or changes a stored one (a new stamp either way).
    QString addExternally(ItemData item);
    void changeExternally(const QString& entryId, const std::function<void(ItemData&)>& change);
    const std::vector<ItemData>& items() const { return items_; }
    // The stored item with the ID, or null.
    const ItemData* find(const QString& entryId) const;
    int writes() const { return writes_; }

private:
    QString newEntryId();
    QString newStamp();
    int indexOf(const QString& entryId, const QString& changeStamp) const;

    QString name_;
    std::vector<ItemData> items_;
    QHash<QString, int> index_;
    quint64 nextId_ = 1;
    quint64 nextStamp_ = 1;
    int writes_ = 0;
    bool changedExternally_ = false;
};

}  // namespace calendar
