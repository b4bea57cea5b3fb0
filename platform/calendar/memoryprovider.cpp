/*
 * Holds the items in a vector with a hash from entry ID to position, and refuses a store or remove
 * whose change stamp is no longer the item's current one. Each save takes the next number of one
 * counter as stamp; the external helpers set the flag that changedSinceLoad reports, and load
 * clears it.
 */
#include "memoryprovider.h"

namespace calendar {

MemoryProvider::MemoryProvider(QString name) : name_(std::move(name)) {}

std::vector<ItemData> MemoryProvider::load() {
    changedExternally_ = false;
    return items_;
}

// For nextId_ 255 the suffix is 00000000000000FF: sixteen digits, zero-padded, then the whole
// string upper-cased.
QString MemoryProvider::newEntryId() {
    // Long upper-case hexadecimal, like the client's entry IDs.
    return QStringLiteral("00000000A1B2C3D4E5F60718%1")
        .arg(nextId_++, 16, 16, QLatin1Char('0'))
        .toUpper();
}

QString MemoryProvider::newStamp() {
    // One counter serves all items, so no stamp repeats within a provider.
    return QString::number(nextStamp_++);
}

int MemoryProvider::indexOf(const QString& entryId, const QString& changeStamp) const {
    const auto it = index_.constFind(entryId);
    if (it == index_.cend())
        throw CalendarError(
            QStringLiteral("The item %1 is no longer in the calendar.").arg(entryId));
    if (items_[size_t(*it)].changeStamp != changeStamp)
        throw ItemChangedError(
            QStringLiteral("\"%1\" was changed in the calendar after it was read.")
                .arg(items_[size_t(*it)].fields.Subject));
    return *it;
}

ItemData MemoryProvider::store(const ItemData& item) {
    ItemData stored = item;
    stored.LastModificationTime = QDateTime::currentDateTime();
    stored.LastModificationTime.setTime(QTime(stored.LastModificationTime.time().hour(),
                                              stored.LastModificationTime.time().minute(),
                                              stored.LastModificationTime.time().second()));
    stored.changeStamp = newStamp();
    ++writes_;
    if (item.EntryID.isEmpty()) {
        stored.EntryID = newEntryId();
        // A new item goes to the end, so its position is the size before push_back.
        index_.insert(stored.EntryID, int(items_.size()));
        items_.push_back(stored);
        return stored;
    }
    // An update keeps the item's position, so index_ stays valid.
    items_[size_t(indexOf(item.EntryID, item.changeStamp))] = stored;
    return stored;
}

void MemoryProvider::remove(const QString& entryId, const QString& changeStamp) {
    const int i = indexOf(entryId, changeStamp);
    ++writes_;
    items_.erase(items_.begin() + i);
    // Erasing shifts every later item down by one, so all positions are rebuilt.
    index_.clear();
    for (int n = 0; n < int(items_.size()); ++n)
        index_.insert(items_[size_t(n)].EntryID, n);
}

QString MemoryProvider::addExternally(ItemData item) {
    changedExternally_ = true;
    // An item without an ID, or with one already in use, is saved as new from its fields, pattern
    // and exceptions, and counts as a write.
    if (item.EntryID.isEmpty() || index_.contains(item.EntryID))
        return store(ItemData{{}, item.fields, {}, item.pattern, item.exceptions, {}}).EntryID;
    // Otherwise it keeps its own ID; unlike store, the time keeps its milliseconds and writes_ is
    // not counted.
    item.changeStamp = newStamp();
    item.LastModificationTime = QDateTime::currentDateTime();
    index_.insert(item.EntryID, int(items_.size()));
    items_.push_back(item);
    return item.EntryID;
}

void MemoryProvider::changeExternally(const QString& entryId,
                                      const std::function<void(ItemData&)>& change) {
    ItemData& item =
        items_[size_t(indexOf(entryId, find(entryId) ? find(entryId)->changeStamp : QString()))];
    change(item);
    changedExternally_ = true;
    // A new stamp makes any copy read before this change fail in store or remove.
    item.changeStamp = newStamp();
    item.LastModificationTime = QDateTime::currentDateTime();
}

const ItemData* MemoryProvider::find(const QString& entryId) const {
    const auto it = index_.constFind(entryId);
    // The pointer is valid only until the next add or removal moves or reallocates items_.
    return it == index_.cend() ? nullptr : &items_[size_t(*it)];
}

}  // namespace calendar
