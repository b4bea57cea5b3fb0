/*
 * Keeps one iCalendar file in step with the model: load parses it into an ICalendarDocument and
 * records its SHA-1, and each item's change stamp as the token a later write must present. store
 * and remove check that token, queue the write under its UID and hand out a new token; outside a
 * batch, or when the outermost batch ends, flush writes the queue. flush takes a lock file and
 * rereads the file; when its hash differs from the recorded one, the queue is applied to the fresh
 * text instead, refusing items changed on both sides, and the file is replaced atomically.
 */
#include "icalendarprovider.h"

#include "icalendardocument.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>

namespace calendar {

ICalendarProvider::ICalendarProvider(QString fileName) : fileName_(std::move(fileName)) {}

ICalendarProvider::~ICalendarProvider() = default;

namespace {

struct ReadFile {
    QByteArray data;
    QByteArray hash;
};

// A missing file yields empty data and an empty hash, while an existing empty file yields the
// SHA-1 of no bytes, so creating or deleting the file counts as a change.
ReadFile readFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        throw CalendarError(QStringLiteral("The calendar file \"%1\" cannot be opened: %2.")
                                .arg(QDir::toNativeSeparators(fileName), f.errorString()));
    ReadFile r;
    r.data = f.readAll();
    r.hash = QCryptographicHash::hash(r.data, QCryptographicHash::Sha1);
    return r;
}

}  // namespace

void ICalendarProvider::ensureLoaded() {
    if (!tree_)
        load();
}

std::vector<ItemData> ICalendarProvider::load() {
    // The document is built before any member changes, so a file that cannot be read or parsed
    // throws and leaves the previous tree, hash and tokens in place.
    const ReadFile file = readFile(fileName_);
    auto tree = std::make_unique<ICalendarDocument>(fileName_, file.data);
    tree_ = std::move(tree);
    fileHash_ = file.hash;
    warnings_ = tree_->warnings();
    tokens_.clear();
    // Tokens are taken before the items are moved out of the document below.
    for (const ItemData& item : tree_->items())
        tokens_.insert(item.EntryID, item.changeStamp);
    return std::move(tree_->items());
}

bool ICalendarProvider::changedSinceLoad() const {
    // False until a first load; readFile can throw when the file exists but cannot be opened.
    return tree_ != nullptr && readFile(fileName_).hash != fileHash_;
}

void ICalendarProvider::checkToken(const QString& uid, const QString& token) const {
    const auto it = tokens_.constFind(uid);
    if (it == tokens_.cend())
        throw CalendarError(QStringLiteral("The item %1 is no longer in the calendar.").arg(uid));
    if (*it != token)
        throw ItemChangedError(QStringLiteral("The item %1 was changed in the calendar after it "
                                              "was read.")
                                   .arg(uid));
}

ItemData ICalendarProvider::store(const ItemData& item) {
    ensureLoaded();
    ItemData stored = item;
    if (item.EntryID.isEmpty()) {
        stored.EntryID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        tokens_.insert(stored.EntryID, QString());
    } else {
        checkToken(item.EntryID, item.changeStamp);
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Whole seconds only; milliseconds are dropped.
    stored.LastModificationTime =
        QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // Stamps w1, w2 and so on count up across all items, so each write gets a token no earlier
    // write in this provider had.
    stored.changeStamp = QStringLiteral("w%1").arg(nextToken_++);
    // A UID stays once in order_ however often it is written in a batch; its last pending write
    // replaces the earlier ones.
    if (!pending_.contains(stored.EntryID))
        order_ << stored.EntryID;
    pending_.insert(stored.EntryID, Pending{stored});
    // The token moves on now, so a second write to the item in the same batch must present the
    // stamp returned here.
    tokens_.insert(stored.EntryID, stored.changeStamp);
    if (batch_ == 0) {
        const QStringList failures = flush();
        if (!failures.isEmpty())
            throw ItemChangedError(failures.first());
    }
    return stored;
}

void ICalendarProvider::remove(const QString& entryId, const QString& changeStamp) {
    ensureLoaded();
    checkToken(entryId, changeStamp);
    if (!pending_.contains(entryId))
        order_ << entryId;
    pending_.insert(entryId, Pending{std::nullopt});
    // Without a token, any later store or remove of this UID fails with CalendarError until the
    // next load.
    tokens_.remove(entryId);
    if (batch_ == 0) {
        const QStringList failures = flush();
        if (!failures.isEmpty())
            throw ItemChangedError(failures.first());
    }
}

void ICalendarProvider::beginBatch() {
    ++batch_;
}

QStringList ICalendarProvider::endBatch() {
    // Nested batches flush only when the outermost one ends, and an endBatch without a matching
    // beginBatch does nothing. Refusals are returned here rather than thrown.
    if (batch_ == 0 || --batch_ > 0)
        return {};
    return flush();
}

QStringList ICalendarProvider::flush() {
    if (pending_.isEmpty())
        return {};
    // The queue is emptied on every exit, a throw included, so writes that fail are not retried by
    // a later flush.
    const auto clear = qScopeGuard([this] {
        pending_.clear();
        order_.clear();
    });
    // The directory must exist before the lock file and the save file can be created in it.
    QDir().mkpath(QFileInfo(fileName_).absolutePath());
    // The lock is held until lock goes out of scope, after the file has been replaced.
    QLockFile lock(fileName_ + QStringLiteral(".lock"));
    if (!lock.tryLock(lockTimeout_))
        throw CalendarError(
            QStringLiteral("The calendar file \"%1\" is locked by another program (lock file "
                           "\"%2\"). Nothing was written.")
                .arg(QDir::toNativeSeparators(fileName_),
                     QDir::toNativeSeparators(fileName_ + QStringLiteral(".lock"))));
    QStringList failures;
    const ReadFile current = readFile(fileName_);
    if (current.hash != fileHash_) {
        // Another program wrote the file: apply our writes to what it holds now, except where
        // it changed the same item.
        auto fresh = std::make_unique<ICalendarDocument>(fileName_, current.data);
        for (const QString& uid : std::as_const(order_)) {
            // A UID absent from both documents, such as one created in this batch, gives two empty
            // hashes and so no conflict.
            if (fresh->hashes().value(uid) != tree_->hashes().value(uid)) {
                failures << QStringLiteral(
                                "\"%1\" was changed by another program; your change "
                                "to it was not written.")
                                .arg(pending_[uid].item ? pending_[uid].item->fields.Subject : uid);
                pending_.remove(uid);
            }
        }
        // What the other program changed can no longer be written over from an old read.
        QSet<QString> uids(fresh->hashes().keyBegin(), fresh->hashes().keyEnd());
        uids.unite(QSet<QString>(tree_->hashes().keyBegin(), tree_->hashes().keyEnd()));
        for (const QString& uid : std::as_const(uids)) {
            // Refused UIDs were taken out of pending_ above, so they get this token too, as do
            // items the other program deleted: writes with their old stamps then fail with
            // ItemChangedError until the next load.
            if (fresh->hashes().value(uid) != tree_->hashes().value(uid) && !pending_.contains(uid))
                tokens_.insert(uid, QStringLiteral("changed elsewhere"));
        }
        tree_ = std::move(fresh);
    }
    // Writes are applied in the order they were made.
    for (const QString& uid : std::as_const(order_)) {
        const auto it = pending_.constFind(uid);
        if (it != pending_.cend())
            tree_->apply(uid, it->item);
    }
    const QByteArray data = tree_->toText();
    QSaveFile out(fileName_);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        throw CalendarError(QStringLiteral("The calendar file \"%1\" cannot be written: %2.")
                                .arg(QDir::toNativeSeparators(fileName_), out.errorString()));
    // Hashing what was written keeps this provider's own write from counting as an outside change
    // in changedSinceLoad or the next flush.
    fileHash_ = QCryptographicHash::hash(data, QCryptographicHash::Sha1);
    return failures;
}

}  // namespace calendar
