/*
 * Reads scheduler events and resources from two bound datasets into memory, writes changed events
 * back row by row, and expands recurring patterns into the occurrences of a period. Binding a
 * dataset hooks its open and close so that reloadEvents or reloadResources rebuilds the lists;
 * loadEvents fills eventList_ (which owns stored events) and byId_ (the same pointers sorted by
 * identity for binary search). New events wait in newEvents_ until postEvent appends their row and
 * moves them into both lists. BeginUpdate/EndUpdate brackets, the writing_ flag and the
 * editingEvents_ count defer reloads and change signals until no bracket, post or edit is open.
 */
#include "schedulerstorage.h"

#include "eventlabels.h"
#include "occurrencecalculator.h"
#include "reminderservice.h"

#include "platform/db/field.h"

#include <QScopeGuard>

#include <algorithm>

namespace scheduler {

namespace {

// Keys that are no GUID in any usual form are named inside this space.
constexpr QUuid kForeignKeySpace{0x6f0c2a1e, 0x58b4, 0x4c7e, 0x9d, 0x21, 0x3a,
                                 0x8e,       0x47,   0xb1,   0x0c, 0x55};

// Accepts only ASCII 0-9, a-f and A-F; an empty view also passes, so callers check the length
// first.
bool isHexDigits(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
    });
}

// The identity of a stored event key. Rows written by other programs may hold a GUID without
// dashes, as 16 raw bytes, or any other unique text: each still gets an identity of its own, or
// every such row would stand for the first of them.
QUuid uuidOf(const QVariant& value) {
    // A null value gives a null identity; a null key never matches a created event, since
    // createEvent always makes a fresh GUID.
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QUuid)
        return value.toUuid();
    // Exactly 16 bytes are taken as a binary GUID; any other non-empty byte string is hashed into
    // a name-based GUID, so the same bytes give the same identity on every load.
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        if (bytes.size() == 16)
            return QUuid::fromRfc4122(bytes);
        return bytes.isEmpty() ? QUuid() : QUuid::createUuidV5(kForeignKeySpace, bytes);
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    // Parses the usual dashed forms, with or without braces.
    if (const QUuid id = QUuid::fromString(text); !id.isNull())
        return id;
    // Braces are stripped so that "{" + 32 hex digits + "}" is handled like the bare 32 digits.
    QStringView digits(text);
    if (digits.startsWith(u'{') && digits.endsWith(u'}'))
        digits = digits.mid(1, digits.size() - 2);
    // Dashes go in from the right so earlier offsets stay valid:
    // "0123456789abcdef0123456789abcdef" becomes "01234567-89ab-cdef-0123-456789abcdef" after
    // inserting at 20, 16, 12 and 8.
    if (digits.size() == 32 && isHexDigits(digits)) {
        QString dashed = digits.toString();
        for (const qsizetype at : {20, 16, 12, 8})
            dashed.insert(at, u'-');
        if (const QUuid id = QUuid::fromString(dashed); !id.isNull())
            return id;
    }
    // Any other text is hashed after trimming, so surrounding spaces do not change the identity.
    return QUuid::createUuidV5(kForeignKeySpace, text.toUtf8());
}

// Runs `body`, then `close`, also when the body fails. Closing can fail too (it may reload), so
// it runs here rather than in a destructor; after a failed body the body's error is reported.
template <typename Body, typename Close>
void closingAfter(Body&& body, Close&& close) {
    // If the body succeeds and close throws, close's error propagates; if both throw, close's
    // error is dropped.
    try {
        body();
    } catch (...) {
        try {
            close();
        } catch (...) {
        }
        throw;
    }
    close();
}

// Two digits or more at `at`; -1 when a character is not a digit.
int number(QStringView s, qsizetype at, int count) {
    // The caller must ensure at + count is within s; wallFromText checks the length before each
    // read.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = s[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The stored text form "yyyy-MM-dd[ HH:mm[:ss[.zzz]]]" read straight into wall milliseconds,
// so that no local date-time has to be built for it.
qint64 wallFromText(QStringView s) {
    // Shorter than "yyyy-MM-dd" or without the two dashes: no time.
    if (s.size() < 10 || s[4] != u'-' || s[7] != u'-')
        return kNoWallTime;
    const int year = number(s, 0, 4), month = number(s, 5, 2), day = number(s, 8, 2);
    int hour = 0, minute = 0, second = 0, msec = 0;
    // The time part is read only when at least "yyyy-MM-dd HH:mm" is present with a space or 'T'
    // separator; otherwise the value is midnight. Anything after the milliseconds' three digits is
    // ignored.
    if (s.size() >= 16 && (s[10] == u' ' || s[10] == u'T') && s[13] == u':') {
        hour = number(s, 11, 2);
        minute = number(s, 14, 2);
        if (s.size() >= 19 && s[16] == u':')
            second = number(s, 17, 2);
        if (s.size() >= 23 && s[19] == u'.')
            msec = number(s, 20, 3);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // The year needs its own check: a non-digit year gives -1, which QDate accepts as a valid
    // year, whereas -1 for month, day or any time part already fails validity.
    if (year < 0 || !date.isValid() || !time.isValid())
        return kNoWallTime;
    return wallMsecs(date, time);
}

// Converts a stored value of any supported type to wall milliseconds; numbers go through
// fromDayNumber, and integer or other types give no time.
qint64 wallOf(const QVariant& value) {
    if (value.isNull())
        return kNoWallTime;
    switch (value.typeId()) {
        case QMetaType::QDateTime: {
            const QDateTime dt = value.toDateTime();
            return dt.date().isValid() && dt.time().isValid() ? wallMsecs(dt) : kNoWallTime;
        }
        case QMetaType::QDate:
            return wallMsecs(value.toDate(), QTime(0, 0));
        case QMetaType::QString:
            return wallFromText(value.toString());
        case QMetaType::Double:
        case QMetaType::Float: {
            const QDateTime dt = fromDayNumber(value.toDouble());
            return dt.isValid() ? wallMsecs(dt) : kNoWallTime;
        }
        default:
            return kNoWallTime;
    }
}

QVariant wallValue(qint64 wall) {
    // No time is written as a null of date-time type, so the column becomes NULL.
    if (wall == kNoWallTime)
        return QVariant(QMetaType(QMetaType::QDateTime));
    return localDateTimeFromWall(wall);
}

// What the events table keeps as the series' end: unknown (NULL) for anything but a pattern
// whose series ends.
QVariant recurrenceEndValue(const SchedulerEvent& e) {
    // Ordinary events, occurrences and patterns whose recurrence does not validate all store NULL;
    // so does a pattern for which seriesEnd gives no end.
    if (e.eventType() != TcxEventType::etPattern || !e.hasValidRecurrence())
        return QVariant(QMetaType(QMetaType::QDateTime));
    const std::optional<QDateTime> end = seriesEnd(e.recurrenceInfo(), e.start(), e.finish());
    return end ? QVariant(*end) : QVariant(QMetaType(QMetaType::QDateTime));
}

// Null or unconvertible values (text such as "abc") give the fallback rather than 0.
int intOf(const QVariant& value, int fallback) {
    if (value.isNull())
        return fallback;
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? n : fallback;
}

// Compares numerically when both sides convert, so 5 and "5" match; otherwise as text. A null
// never matches, not even another null.
bool sameId(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return false;
    bool okA = false, okB = false;
    const qint64 x = a.toLongLong(&okA);
    const qint64 y = b.toLongLong(&okB);
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}

// The order byId_ is kept in; findEvent and postEvent's insertion rely on it.
bool idLess(const SchedulerEvent* a, const SchedulerEvent* b) {
    return a->id() < b->id();
}

db::Field* boundField(const db::DataSet& dataSet, const QString& name) {
    // An empty mapped name means the property is not stored: null, so readers and writers skip it.
    return name.isEmpty() ? nullptr : dataSet.findField(name);
}

}  // namespace

QColor SchedulerResource::qcolor() const {
    return colorFromValue(color);
}

QImage SchedulerResource::image() const {
    if (imageData.isEmpty())
        return {};
    return QImage::fromData(imageData);
}

QDateTime SchedulerEventOccurrence::start() const {
    // A missing time gives an invalid QDateTime instead of converting the marker value.
    return startWall == kNoWallTime ? QDateTime() : localDateTimeFromWall(startWall);
}

QDateTime SchedulerEventOccurrence::finish() const {
    return finishWall == kNoWallTime ? QDateTime() : localDateTimeFromWall(finishWall);
}

// The fields of the events dataset behind each property, resolved once per load.
struct SchedulerStorage::EventColumns {
    // Each pointer is null where the mapping is empty or the dataset lacks the column; such
    // properties read as null and take readEvent's defaults.
    db::Field* id = nullptr;
    db::Field* parentId = nullptr;
    db::Field* caption = nullptr;
    db::Field* eventType = nullptr;
    db::Field* start = nullptr;
    db::Field* finish = nullptr;
    db::Field* labelColor = nullptr;
    db::Field* location = nullptr;
    db::Field* message = nullptr;
    db::Field* options = nullptr;
    db::Field* recurrenceIndex = nullptr;
    db::Field* recurrenceInfo = nullptr;
    db::Field* reminderDate = nullptr;
    db::Field* reminderMinutes = nullptr;
    db::Field* resourceId = nullptr;
    db::Field* state = nullptr;
    // One slot per custom field, in customFields_ order, null where the dataset has no such
    // column.
    std::vector<db::Field*> custom;

    EventColumns(const db::DataSet& ds, const SchedulerEventFieldMap& map,
                 const std::vector<CustomField>& customFields)
        : id(boundField(ds, map.id)),
          parentId(boundField(ds, map.parentId)),
          caption(boundField(ds, map.caption)),
          eventType(boundField(ds, map.eventType)),
          start(boundField(ds, map.start)),
          finish(boundField(ds, map.finish)),
          labelColor(boundField(ds, map.labelColor)),
          location(boundField(ds, map.location)),
          message(boundField(ds, map.message)),
          options(boundField(ds, map.options)),
          recurrenceIndex(boundField(ds, map.recurrenceIndex)),
          recurrenceInfo(boundField(ds, map.recurrenceInfo)),
          reminderDate(boundField(ds, map.reminderDate)),
          reminderMinutes(boundField(ds, map.reminderMinutesBeforeStart)),
          resourceId(boundField(ds, map.resourceId)),
          state(boundField(ds, map.state)) {
        // Only the key column is required; without it no event could be identified or located.
        if (id == nullptr)
            throw AgendixError(
                QStringLiteral("%1: Field '%2' not found.").arg(ds.commandName(), map.id));
        custom.reserve(customFields.size());
        for (const CustomField& f : customFields)
            custom.push_back(ds.findField(f.name));
    }
};

SchedulerStorage::SchedulerStorage(QObject* parent)
    : QObject(parent), reminders_(std::make_unique<ReminderService>(this)) {}

SchedulerStorage::~SchedulerStorage() {
    // The reminder service is destroyed before the dataset hooks are removed.
    reminders_.reset();
    detachEvents();
    detachResources();
}

void SchedulerStorage::setEventFieldMap(const SchedulerEventFieldMap& map) {
    // Takes effect at the next load; no reload happens here.
    eventMap_ = map;
}

void SchedulerStorage::setResourceFieldMap(const SchedulerResourceFieldMap& map) {
    resourceMap_ = map;
}

// --- binding ---

void SchedulerStorage::setEventsDataSet(db::DataSet* dataSet) {
    // Rebinding the same dataset neither unhooks nor reloads.
    if (dataSet == events_.data())
        return;
    detachEvents();
    events_ = dataSet;
    attachEvents();
    // Inside a bracket the load waits for EndUpdate; a null dataset loads as empty lists and still
    // notifies.
    if (updateCount_ > 0)
        eventsReloadPending_ = true;
    else
        loadEvents();
}

void SchedulerStorage::attachEvents() {
    if (!events_)
        return;
    // Hook order matters: detachEvents disconnects index 0 from afterOpen and index 1 from
    // afterClose.
    eventHooks_ << events_->afterOpen.connect(this, [this](db::DataSet&) { reloadEvents(); });
    eventHooks_ << events_->afterClose.connect(this, [this](db::DataSet&) { reloadEvents(); });
}

void SchedulerStorage::detachEvents() {
    // Disconnects only the pair attachEvents made; when events_ no longer points at a dataset the
    // stored hooks are just forgotten.
    if (events_ && eventHooks_.size() == 2) {
        events_->afterOpen.disconnect(eventHooks_[0]);
        events_->afterClose.disconnect(eventHooks_[1]);
    }
    eventHooks_.clear();
}

void SchedulerStorage::setResourcesDataSet(db::DataSet* dataSet) {
    if (dataSet == resources_.data())
        return;
    detachResources();
    resources_ = dataSet;
    attachResources();
    if (updateCount_ > 0)
        resourcesReloadPending_ = true;
    else
        loadResources();
}

void SchedulerStorage::attachResources() {
    if (!resources_)
        return;
    resourceHooks_ << resources_->afterOpen.connect(this,
                                                    [this](db::DataSet&) { reloadResources(); });
    resourceHooks_ << resources_->afterClose.connect(this,
                                                     [this](db::DataSet&) { reloadResources(); });
}

void SchedulerStorage::detachResources() {
    // Same pairing as detachEvents: index 0 is afterOpen, index 1 afterClose.
    if (resources_ && resourceHooks_.size() == 2) {
        resources_->afterOpen.disconnect(resourceHooks_[0]);
        resources_->afterClose.disconnect(resourceHooks_[1]);
    }
    resourceHooks_.clear();
}

// --- custom fields ---

int SchedulerStorage::addCustomField(const QString& name, CustomFieldKind kind) {
    // Names match case-insensitively: adding "Note" when "note" exists returns the existing index
    // without reloading.
    const int existing = customFieldIndex(name);
    if (existing >= 0)
        return existing;
    customFields_.push_back({name, kind});
    // The reload gives every stored event a slot read from the new column; the new field is always
    // last.
    reloadEvents();
    return int(customFields_.size()) - 1;
}

void SchedulerStorage::removeCustomField(const QString& name) {
    const int index = customFieldIndex(name);
    if (index < 0)
        return;
    // Later fields shift down by one index; the reload re-reads every event's custom slots to
    // match.
    customFields_.erase(customFields_.begin() + index);
    reloadEvents();
}

void SchedulerStorage::renameCustomField(int index, const QString& name) {
    if (index < 0 || index >= customFieldCount())
        throw AgendixError(QStringLiteral("No custom field %1.").arg(index));
    // The kind is kept; values are re-read from the newly named column.
    customFields_[size_t(index)].name = name;
    reloadEvents();
}

// Out-of-range indices give Value and an empty name rather than throwing.
CustomFieldKind SchedulerStorage::customFieldKind(int index) const {
    if (index < 0 || index >= customFieldCount())
        return CustomFieldKind::Value;
    return customFields_[size_t(index)].kind;
}

QString SchedulerStorage::customFieldName(int index) const {
    if (index < 0 || index >= customFieldCount())
        return {};
    return customFields_[size_t(index)].name;
}

int SchedulerStorage::customFieldIndex(const QString& name) const {
    for (size_t i = 0; i < customFields_.size(); ++i) {
        if (customFields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// --- loading ---

void SchedulerStorage::reloadEvents() {
    // Events being edited or written must stay alive: reload after them.
    if (updateCount_ > 0 || writing_ || editingEvents_ > 0)
        eventsReloadPending_ = true;
    else
        loadEvents();
}

// Resources are deferred only by update brackets, not by event writes or edits.
void SchedulerStorage::reloadResources() {
    if (updateCount_ > 0)
        resourcesReloadPending_ = true;
    else
        loadResources();
}

void SchedulerStorage::clearEvents() {
    byId_.clear();
    eventList_.clear();
}

// The pending flag and the lists are cleared first, so a failed read leaves no events rather than
// a partial set, and notifyEvents still runs through closingAfter.
void SchedulerStorage::loadEvents() {
    eventsReloadPending_ = false;
    clearEvents();
    // The views hold the old events: they hear of the change whether or not the rows read.
    closingAfter(
        [this] {
            // A missing or closed dataset yields empty lists, which are still announced.
            if (!events_ || !events_->isActive())
                return;
            try {
                readEvents();
            } catch (...) {
                clearEvents();
                throw;
            }
        },
        [this] { notifyEvents(); });
}

void SchedulerStorage::readEvents() {
    // Throws before any event is created when the key column is missing.
    const EventColumns columns(*events_, eventMap_, customFields_);
    const int count = events_->recordCount();
    eventList_.reserve(size_t(count));
    byId_.reserve(size_t(count));
    // Each event records its row as a hint for locateEvent and is marked stored, so postEvent
    // edits rather than appends it.
    for (int row = 0; row < count; ++row) {
        auto event = std::unique_ptr<SchedulerEvent>(new SchedulerEvent(this));
        readEvent(*event, columns, row);
        event->rowHint_ = row;
        event->flags_ |= SchedulerEvent::kStored;
        byId_.push_back(event.get());
        eventList_.push_back(std::move(event));
    }
    // Sorted on copies of the keys: dereferencing every event while sorting costs more.
    std::vector<std::pair<QUuid, SchedulerEvent*>> keys;
    keys.reserve(byId_.size());
    for (SchedulerEvent* e : byId_)
        keys.emplace_back(e->id_, e);
    // The sort is not stable: rows sharing an identity end up adjacent in unspecified order, and
    // findEvent returns the first of them.
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < keys.size(); ++i)
        byId_[i] = keys[i].second;
}

void SchedulerStorage::readEvent(SchedulerEvent& e, const EventColumns& c, int row) const {
    const db::DataSet& ds = *events_;
    const auto value = [&](const db::Field* f) {
        return f != nullptr ? ds.valueAt(row, *f) : QVariant();
    };
    e.id_ = uuidOf(value(c.id));
    e.caption_ = value(c.caption).toString();
    // Numbers that name no type or state read as an ordinary event, free.
    const int type = intOf(value(c.eventType), 0);
    // Negative types or types above etCustom read as 0, the ordinary event.
    e.type_ = quint8(type >= 0 && type <= int(TcxEventType::etCustom) ? type : 0);
    // Date-times are parsed from the stored form: no local QDateTime per value.
    const auto raw = [&](const db::Field* f) {
        return f != nullptr ? ds.rawValueAt(row, *f) : QVariant();
    };
    // Start, finish and reminder date use the raw column value, converted by wallOf.
    e.start_ = wallOf(raw(c.start));
    e.finish_ = wallOf(raw(c.finish));
    e.labelColor_ = intOf(value(c.labelColor), kNoLabelColor);
    e.location_ = value(c.location).toString();
    e.message_ = value(c.message).toString();
    e.options_ = intOf(value(c.options), int(EventOption::Enabled));
    e.recurrenceIndex_ = intOf(value(c.recurrenceIndex), -1);
    e.reminderDate_ = wallOf(raw(c.reminderDate));
    e.reminderMinutes_ = intOf(value(c.reminderMinutes), 15);
    const int state = intOf(value(c.state), 0);
    // Same range rule as the type: anything outside 0..OutOfOffice reads as 0.
    e.state_ = quint8(state >= 0 && state <= int(EventState::OutOfOffice) ? state : 0);
    const QVariant resource = value(c.resourceId);
    bool ok = false;
    // A null or non-numeric resource leaves ok false: resourceId_ is 0 and kHasResource is not
    // set, so the event belongs to no resource.
    e.resourceId_ = resource.isNull() ? 0 : resource.toInt(&ok);
    e.flags_ =
        quint8((e.flags_ & SchedulerEvent::kStored) | (ok ? SchedulerEvent::kHasResource : 0));

    const QUuid parent = uuidOf(value(c.parentId));
    const QString recurrence = value(c.recurrenceInfo).toString();
    // Extra data is allocated only for chain members or patterns; it is marked undecoded so any
    // recurrence info decoded earlier is not reused.
    if (!parent.isNull() || !recurrence.isEmpty()) {
        SchedulerEvent::Extra& x = e.extra();
        x.parentId = parent;
        x.recurrenceText = recurrence;
        x.decoded = false;
        x.info.reset();
        x.error.clear();
    } else if (e.extra_) {
        e.extra_->parentId = QUuid();
        e.extra_->recurrenceText.clear();
        e.extra_->info.reset();
        e.extra_->error.clear();
        e.extra_->decoded = true;
    }

    // Custom values are matched by position to customFields_.
    e.resizeCustom(int(c.custom.size()));
    for (size_t i = 0; i < c.custom.size(); ++i)
        e.custom_[i] = value(c.custom[i]);
    // A freshly read event equals its row, so nothing is pending for postEvent.
    e.dirty_ = 0;
}

void SchedulerStorage::loadResources() {
    resourcesReloadPending_ = false;
    // The scheduler's own flags stay with the resource's ID across a reload, also when the
    // dataset was closed in between.
    for (const SchedulerResource& r : std::as_const(resourceList_))
        resourceFlags_.insert(r.id.toString(), {r.visible, r.readOnly});
    const auto& flags = resourceFlags_;
    resourceList_.clear();
    if (resources_ && resources_->isActive()) {
        const db::DataSet& ds = *resources_;
        // With the key column missing, the error propagates with the list already emptied and no
        // resourcesChanged sent.
        const db::Field* id = boundField(ds, resourceMap_.id);
        if (id == nullptr)
            throw AgendixError(
                QStringLiteral("%1: Field '%2' not found.").arg(ds.commandName(), resourceMap_.id));
        const db::Field* name = boundField(ds, resourceMap_.name);
        const db::Field* color = boundField(ds, resourceMap_.color);
        const db::Field* image = boundField(ds, resourceMap_.image);
        const int count = ds.recordCount();
        resourceList_.reserve(count);
        for (int row = 0; row < count; ++row) {
            SchedulerResource r;
            r.id = ds.valueAt(row, *id);
            if (name != nullptr)
                r.name = ds.valueAt(row, *name).toString();
            if (color != nullptr)
                r.color = intOf(ds.valueAt(row, *color), 0);
            if (image != nullptr)
                r.imageData = ds.valueAt(row, *image).toByteArray();
            const auto it = flags.constFind(r.id.toString());
            if (it != flags.constEnd()) {
                r.visible = it->first;
                r.readOnly = it->second;
            }
            resourceList_.append(std::move(r));
        }
    }
    notifyResources();
}

int SchedulerStorage::resourceIndexOf(const QVariant& id) const {
    // Linear search; the first matching ID wins.
    for (int i = 0; i < resourceList_.size(); ++i) {
        if (sameId(resourceList_[i].id, id))
            return i;
    }
    return -1;
}

void SchedulerStorage::setResourceVisible(int index, bool visible) {
    // The index must be a valid position in resourceList_; unchanged values send no signal.
    SchedulerResource& r = resourceList_[index];
    if (r.visible == visible)
        return;
    r.visible = visible;
    notifyResources();
}

void SchedulerStorage::setResourceReadOnly(int index, bool readOnly) {
    SchedulerResource& r = resourceList_[index];
    if (r.readOnly == readOnly)
        return;
    r.readOnly = readOnly;
    notifyResources();
}

void SchedulerStorage::notifyResources() {
    // Inside a bracket, any number of changes produce one resourcesChanged at EndUpdate.
    if (updateCount_ > 0)
        resourcesChangedPending_ = true;
    else
        Q_EMIT resourcesChanged();
}

// --- events ---

SchedulerEvent* SchedulerStorage::findEvent(const QUuid& id) const {
    // Binary search over byId_, which must stay sorted by id_; unposted events are not in byId_
    // and are never found.
    const auto it =
        std::lower_bound(byId_.begin(), byId_.end(), id,
                         [](const SchedulerEvent* e, const QUuid& key) { return e->id_ < key; });
    return it != byId_.end() && (*it)->id_ == id ? *it : nullptr;
}

QList<SchedulerEvent*> SchedulerStorage::chainOf(const SchedulerEvent& pattern) const {
    QList<SchedulerEvent*> chain;
    // A null pattern identity would otherwise match every member whose parent is null.
    if (pattern.id_.isNull())
        return chain;
    for (const auto& e : eventList_) {
        if (e->isChainMember() && e->parentId() == pattern.id_)
            chain << e.get();
    }
    return chain;
}

// The new event is owned by newEvents_, not by eventList_, until postEvent stores it; findEvent
// and eventsInPeriod do not see it.
SchedulerEvent* SchedulerStorage::createEvent() {
    auto event = std::unique_ptr<SchedulerEvent>(new SchedulerEvent(this));
    event->id_ = QUuid::createUuid();
    event->labelColor_ = kNoLabelColor;
    event->resizeCustom(customFieldCount());
    // Every column is dirty, though inserting writes every mapped column regardless.
    event->dirty_ = SchedulerEvent::cAll;
    newEvents_.push_back(std::move(event));
    return newEvents_.back().get();
}

bool SchedulerStorage::locateEvent(const SchedulerEvent& event) {
    // A search reads every row: with many writes in a row (a synchronisation) the row the event
    // was last seen on is nearly always still right, and checking it costs one value.
    db::DataSet& ds = *events_;
    const int hint = event.rowHint_;
    if (hint >= 0 && hint < ds.recordCount() &&
        uuidOf(ds.valueAt(hint, ds.fieldByName(eventMap_.id))) == event.id_) {
        // recNo is 1-based, hence hint + 1; posts and reads convert back with recNo() - 1.
        ds.setRecNo(hint + 1);
        return true;
    }
    return locateEvent(event.id_);
}

bool SchedulerStorage::locateEvent(const QUuid& id) {
    db::DataSet& ds = *events_;
    const db::Field& field = ds.fieldByName(eventMap_.id);
    // The lowercase dashed form is searched case-insensitively, so stored upper-case GUIDs match
    // too.
    if (ds.locate(field.name(), id.toString(QUuid::WithoutBraces), {.caseInsensitive = true}))
        return true;
    // Stored in another text form (with braces, say): compare as GUIDs.
    const int count = ds.recordCount();
    // Keys stored as bytes or hashed from foreign text are found only by this scan.
    for (int row = 0; row < count; ++row) {
        if (uuidOf(ds.valueAt(row, field)) == id) {
            ds.setRecNo(row + 1);
            return true;
        }
    }
    return false;
}

// Writes the event's values into the dataset's current row; the caller has already put it into
// append or edit state and posts afterwards.
void SchedulerStorage::writeEvent(SchedulerEvent& e, bool inserting) const {
    db::DataSet& ds = *events_;
    const auto put = [&](quint32 column, const QString& name, const QVariant& value) {
        // When editing, only columns whose dirty bit is set are written; inserting writes every
        // mapped column.
        if (!inserting && (e.dirty_ & column) == 0)
            return;
        db::Field* f = boundField(ds, name);
        if (f != nullptr)
            f->setValue(value);
    };
    const auto text = [](const QString& s) {
        // A null QString stores NULL, while an empty but non-null string stores empty text.
        return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
    };
    const auto uuid = [](const QUuid& id) {
        return id.isNull() ? QVariant(QMetaType(QMetaType::QString))
                           : QVariant(id.toString(QUuid::WithoutBraces));
    };
    if (inserting) {
        db::Field* id = boundField(ds, eventMap_.id);
        if (id != nullptr)
            id->setValue(uuid(e.id_));
    }
    put(SchedulerEvent::cParentId, eventMap_.parentId, uuid(e.parentId()));
    put(SchedulerEvent::cCaption, eventMap_.caption, text(e.caption_));
    put(SchedulerEvent::cEventType, eventMap_.eventType, int(e.type_));
    put(SchedulerEvent::cStart, eventMap_.start, wallValue(e.start_));
    put(SchedulerEvent::cFinish, eventMap_.finish, wallValue(e.finish_));
    put(SchedulerEvent::cLabelColor, eventMap_.labelColor, e.labelColor_);
    put(SchedulerEvent::cLocation, eventMap_.location, text(e.location_));
    put(SchedulerEvent::cMessage, eventMap_.message, text(e.message_));
    put(SchedulerEvent::cOptions, eventMap_.options, e.options_);
    // A negative index is stored as NULL only on insert; an edit writes the number as it is.
    put(SchedulerEvent::cRecurrenceIndex, eventMap_.recurrenceIndex,
        e.recurrenceIndex_ < 0 && inserting ? QVariant(QMetaType(QMetaType::Int))
                                            : QVariant(e.recurrenceIndex_));
    const QString recurrence = e.recurrenceText();
    put(SchedulerEvent::cRecurrenceInfo, eventMap_.recurrenceInfo,
        recurrence.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(recurrence));
    // The series end is derived: a change to start, finish, recurrence text or type rewrites it,
    // since put tests any of the combined bits. Moving a pattern's start, for example, sets cStart
    // and so recomputes the end.
    put(SchedulerEvent::cStart | SchedulerEvent::cFinish | SchedulerEvent::cRecurrenceInfo |
            SchedulerEvent::cEventType,
        eventMap_.recurrenceEnd, recurrenceEndValue(e));
    put(SchedulerEvent::cReminderDate, eventMap_.reminderDate, wallValue(e.reminderDate_));
    put(SchedulerEvent::cReminderMinutes, eventMap_.reminderMinutesBeforeStart, e.reminderMinutes_);
    put(SchedulerEvent::cResourceId, eventMap_.resourceId,
        e.hasResource() ? QVariant(e.resourceId_) : QVariant(QMetaType(QMetaType::Int)));
    put(SchedulerEvent::cState, eventMap_.state, int(e.state_));
    if (inserting || (e.dirty_ & SchedulerEvent::cCustom) != 0) {
        for (int i = 0; i < customFieldCount(); ++i) {
            db::Field* f = ds.findField(customFields_[size_t(i)].name);
            const QVariant v = e.customValue(i);
            // A new row leaves empty custom values to the table's defaults.
            if (f == nullptr || (inserting && v.isNull()))
                continue;
            // Only changed values, so that columns the database maintains are not rewritten.
            if (!inserting && f->kind() == db::Field::Kind::Data && f->value() == v)
                continue;
            f->setValue(v);
        }
    }
}

// Appends an unstored event as a new row or updates the stored row of a changed one, then reads
// the row back; returns what the dataset's post returned.
bool SchedulerStorage::postEvent(SchedulerEvent* event) {
    if (event == nullptr || event->storage_ != this)
        throw AgendixError(QStringLiteral("The event does not belong to this storage."));
    if (!events_ || !events_->isActive())
        throw AgendixError(QStringLiteral("The scheduler storage has no open events dataset."));
    const bool inserting = !event->isStored();
    // A stored event with nothing changed succeeds without touching the dataset.
    if (!inserting && event->dirty_ == 0)
        return true;
    db::DataSet& ds = *events_;
    // Sent before the row is appended.
    if (inserting)
        Q_EMIT eventInserting(event);

    bool posted = false;
    {
        // While writing_ is set, reloads triggered by dataset hooks during the post only mark a
        // reload pending.
        writing_ = true;
        const auto done = qScopeGuard([this] { writing_ = false; });
        if (inserting) {
            ds.append();
        } else {
            // A stored row that can no longer be found throws before anything is written; the
            // event keeps its changes.
            if (!locateEvent(*event))
                throw AgendixError(QStringLiteral("The event '%1' is no longer in the dataset.")
                                       .arg(event->caption_));
            ds.edit();
        }
        try {
            writeEvent(*event, inserting);
            posted = ds.post();
        } catch (...) {
            // The event keeps the caller's values and stays pending; the row is left as read.
            ds.cancel();
            throw;
        }
        // Read-back is skipped when a reload is pending or the dataset closed, since the reload
        // rebuilds the events from the rows anyway.
        if ((posted || !inserting) && !eventsReloadPending_ && ds.isActive()) {
            // Read back what the post handlers made of the row (or, after an aborted post, the
            // row as the handler refreshed it). A handler may have moved the cursor meanwhile.
            const EventColumns columns(ds, eventMap_, customFields_);
            // The ID is checked against the current row before trusting the cursor position.
            const bool onRow = ds.recNo() > 0 && uuidOf(columns.id->value()) == event->id_;
            if (onRow || locateEvent(*event)) {
                readEvent(*event, columns, ds.recNo() - 1);
                event->rowHint_ = ds.recNo() - 1;
                // A refused change is gone: the event is the stored row again.
                if (!posted)
                    event->dirty_ = 0;
            }
        }
    }

    // A refused insert leaves the event unstored in newEvents_ with its values, so it can be
    // posted again.
    if (inserting && posted) {
        const auto it = std::find_if(newEvents_.begin(), newEvents_.end(),
                                     [event](const auto& e) { return e.get() == event; });
        if (it != newEvents_.end()) {
            event->flags_ |= SchedulerEvent::kStored;
            // upper_bound keeps byId_ sorted, placing the event after any with an equal identity.
            byId_.insert(std::upper_bound(byId_.begin(), byId_.end(), event, idLess), event);
            eventList_.push_back(std::move(*it));
            newEvents_.erase(it);
        }
        event->dirty_ = 0;
        Q_EMIT eventInserted(event);
    }
    // Any reload deferred while writing runs now that writing_ is clear; it announces the change
    // itself.
    if (eventsReloadPending_)
        reloadEvents();
    else
        notifyEvents();
    return posted;
}

void SchedulerStorage::removeFromList(SchedulerEvent* event) {
    // The pointer leaves byId_ before its owning entry in eventList_ is erased, which destroys the
    // event.
    std::erase(byId_, event);
    const auto it = std::find_if(eventList_.begin(), eventList_.end(),
                                 [event](const auto& e) { return e.get() == event; });
    if (it != eventList_.end())
        eventList_.erase(it);
}

void SchedulerStorage::deleteEvent(SchedulerEvent* event) {
    if (event == nullptr || event->storage_ != this)
        throw AgendixError(QStringLiteral("The event does not belong to this storage."));
    // An unposted event is simply destroyed; no dataset is needed.
    if (!event->isStored()) {
        std::erase_if(newEvents_, [event](const auto& e) { return e.get() == event; });
        return;
    }
    if (!events_ || !events_->isActive())
        throw AgendixError(QStringLiteral("The scheduler storage has no open events dataset."));
    // The bracket collects each removal's notification into one eventsChanged and defers reloads;
    // closingAfter closes it even when a delete throws.
    BeginUpdate();
    closingAfter(
        [&] {
            QList<SchedulerEvent*> rows;
            // A pattern's chain members are deleted before the pattern itself.
            if (event->eventType() == TcxEventType::etPattern)
                rows = chainOf(*event);
            rows << event;
            for (SchedulerEvent* row : std::as_const(rows)) {
                writing_ = true;
                const auto done = qScopeGuard([this] { writing_ = false; });
                // A row that cannot be located is still dropped from the lists; after the call the
                // event pointer no longer refers to a live event.
                if (locateEvent(*row))
                    events_->deleteRecord();
                removeFromList(row);
                notifyEvents();
            }
        },
        [this] { EndUpdate(); });
}

// Builds an unposted changed occurrence of the pattern at `index`, starting at that occurrence's
// original times and copying the pattern's other values; throws when the pattern is not a pattern
// or has no such occurrence.
SchedulerEvent* SchedulerStorage::createOccurrence(const SchedulerEvent& pattern, int index) {
    if (pattern.eventType() != TcxEventType::etPattern)
        throw AgendixError(QStringLiteral("'%1' is not a recurring event.").arg(pattern.caption_));
    const OccurrenceCalculator calculator(pattern.recurrenceInfo(), pattern.start(),
                                          pattern.finish());
    const std::optional<Occurrence> occurrence = calculator.occurrence(index);
    if (!occurrence)
        throw AgendixError(
            QStringLiteral("'%1' has no occurrence %2.").arg(pattern.caption_).arg(index));
    SchedulerEvent* e = createEvent();
    e->type_ = quint8(TcxEventType::etCustom);
    e->extra().parentId = pattern.id_;
    e->recurrenceIndex_ = index;
    e->start_ = wallMsecs(occurrence->originalStart);
    e->finish_ = wallMsecs(occurrence->originalFinish);
    e->caption_ = pattern.caption_;
    e->location_ = pattern.location_;
    e->message_ = pattern.message_;
    e->labelColor_ = pattern.labelColor_;
    e->options_ = pattern.options_;
    e->state_ = pattern.state_;
    e->resourceId_ = pattern.resourceId_;
    // Only kHasResource is copied; the new event is not stored until posted.
    e->flags_ = quint8(pattern.flags_ & SchedulerEvent::kHasResource);
    e->reminderMinutes_ = pattern.reminderMinutes_;
    // Custom values are copied up to the shorter of the two custom lists.
    for (int i = 0; i < std::min<int>(e->customCount_, pattern.customCount_); ++i)
        e->custom_[size_t(i)] = pattern.custom_[size_t(i)];
    return e;
}

void SchedulerStorage::deleteOccurrence(SchedulerEvent* pattern, int index) {
    const QList<SchedulerEvent*> chain = chainOf(*pattern);
    const auto member =
        std::find_if(chain.cbegin(), chain.cend(),
                     [index](const SchedulerEvent* m) { return m->recurrenceIndex_ == index; });
    // An existing chain member for that index is turned into an exception through setEventType; no
    // post is made here.
    if (member != chain.cend()) {
        (*member)->setEventType(TcxEventType::etException);
        return;
    }
    // Otherwise a new exception row is created and posted at once, so it becomes a stored chain
    // member.
    SchedulerEvent* e = createOccurrence(*pattern, index);
    e->type_ = quint8(TcxEventType::etException);
    postEvent(e);
}

void SchedulerStorage::moveEvent(SchedulerEvent* event, const QDateTime& newStart,
                                 const QVariant& resourceId) {
    const qint64 start = wallMsecs(newStart);
    // The duration is kept: 09:00-10:30 moved to 14:00 finishes at 15:30. Without a start or
    // finish the duration is 0, so finish equals the new start.
    const qint64 duration = event->start_ == kNoWallTime || event->finish_ == kNoWallTime
                                ? 0
                                : event->finish_ - event->start_;
    // The post at the end can fail (a conflict, a lost connection): not from a destructor.
    event->BeginEditing();
    try {
        event->setStartWall(start);
        event->setFinishWall(start + duration);
        // An invalid resource ID leaves the resource unchanged.
        if (resourceId.isValid())
            event->setResourceId(resourceId);
    } catch (...) {
        event->CancelEditing();
        throw;
    }
    event->EndEditing();
}

void SchedulerStorage::eventEditStarted() {
    // Counts open edit brackets; reloadEvents waits while any is open so the edited events stay
    // alive.
    ++editingEvents_;
}

// Posts the edited event; `before` holds its values from before the edit. eventEditFinished always
// runs through closingAfter, even when the post throws.
bool SchedulerStorage::eventEditEnded(SchedulerEvent* event,
                                      std::unique_ptr<SchedulerEvent> before) {
    bool posted = false;
    closingAfter(
        [&] {
            try {
                posted = postEvent(event);
            } catch (...) {
                // A stored event goes back to the values the database holds, so that the views
                // show what is stored; whoever ended the bracket still has the values it wanted.
                if (before && event->isStored()) {
                    event->copyFrom(*before);
                    event->dirty_ = before->dirty_;
                    notifyEvents();
                }
                throw;
            }
        },
        [this] { eventEditFinished(); });
    return posted;
}

void SchedulerStorage::eventEditCancelled(SchedulerEvent* event, bool wasEditing) {
    // Cancelling an unposted event destroys it.
    if (!event->isStored())
        std::erase_if(newEvents_, [event](const auto& e) { return e.get() == event; });
    // Only brackets counted by eventEditStarted are uncounted here.
    if (wasEditing)
        eventEditFinished();
}

void SchedulerStorage::eventEditFinished() {
    // Never goes below zero, even for an unmatched call.
    if (editingEvents_ > 0)
        --editingEvents_;
    // reloadEvents re-defers while other edits are open, so the reload runs when the last bracket
    // closes.
    if (eventsReloadPending_)
        reloadEvents();
}

// Lists what falls in the half-open period [from, to): ordinary events, each occurrence of a
// pattern (its changed members in place of the computed ones) and changed occurrences whose
// pattern is not loaded, sorted by start.
QList<SchedulerEventOccurrence> SchedulerStorage::eventsInPeriod(
    const QDateTime& from, const QDateTime& to, const QSet<int>& resourceIds) const {
    QList<SchedulerEventOccurrence> result;
    const qint64 lo = wallMsecs(from);
    const qint64 hi = wallMsecs(to);
    const auto wanted = [&](const SchedulerEvent& e) {
        // An empty set selects every event; otherwise events without a resource are left out.
        return resourceIds.isEmpty() || (e.hasResource() && resourceIds.contains(e.resourceId_));
    };
    // Zero-length or unfinished events count when their start lies in [from, to); others must
    // intersect. For 09:00-10:00, an event 08:00-09:00 is excluded (finish not after 09:00), as is
    // a zero-length one at 10:00.
    const auto overlaps = [&](qint64 start, qint64 finish) {
        if (start == kNoWallTime)
            return false;
        if (finish == kNoWallTime || finish <= start)
            return start >= lo && start < hi;
        return start < hi && finish > lo;
    };

    // Chain members by their pattern, in storage order.
    QHash<QUuid, QList<SchedulerEvent*>> chains;
    // Built once for all patterns; member order is storage order, and the chain handed to the
    // calculator keeps that order so chainPosition indexes back into members.
    for (const auto& e : eventList_) {
        if (e->isChainMember() && !e->parentId().isNull())
            chains[e->parentId()] << e.get();
    }

    for (const auto& owned : eventList_) {
        SchedulerEvent& e = *owned;
        if (!wanted(e))
            continue;
        switch (e.eventType()) {
            case TcxEventType::etNone:
                if (overlaps(e.start_, e.finish_))
                    result.append({&e, TcxEventType::etNone, -1, e.start_, e.finish_});
                break;
            case TcxEventType::etPattern: {
                // A pattern without valid recurrence or without a start shows nothing.
                if (!e.hasValidRecurrence() || e.start_ == kNoWallTime)
                    break;
                const QList<SchedulerEvent*> members = chains.value(e.id_);
                std::vector<ChainEntry> chain;
                chain.reserve(size_t(members.size()));
                for (const SchedulerEvent* m : members)
                    chain.push_back({m->eventType(), m->recurrenceIndex_, m->start(), m->finish()});
                try {
                    const OccurrenceCalculator calculator(e.recurrenceInfo(), e.start(), e.finish(),
                                                          chain);
                    calculator.forEachOccurrence(from, to, [&](const Occurrence& o) {
                        // A changed member replaces the computed occurrence, shown at its own
                        // stored times.
                        if (o.type == TcxEventType::etCustom && o.chainPosition >= 0) {
                            SchedulerEvent* m = members[o.chainPosition];
                            result.append(
                                {m, TcxEventType::etCustom, o.index, m->start_, m->finish_});
                        } else {
                            result.append({&e, TcxEventType::etOccurrence, o.index,
                                           wallMsecs(o.start), wallMsecs(o.finish)});
                        }
                        return true;
                    });
                } catch (const RecurrenceError&) {
                    // A pattern that describes no series shows nothing; the event reports why.
                }
                break;
            }
            // A changed occurrence whose pattern is loaded is skipped here, since the pattern's
            // loop above already lists it.
            case TcxEventType::etCustom:
                // A changed occurrence whose pattern is not loaded still shows where it is.
                if (!findEvent(e.parentId()) && overlaps(e.start_, e.finish_))
                    result.append(
                        {&e, TcxEventType::etCustom, e.recurrenceIndex_, e.start_, e.finish_});
                break;
            // Exceptions and any other type show nothing of their own.
            default:
                break;
        }
    }
    // Stable, so events with equal starts keep storage order.
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a.startWall < b.startWall; });
    return result;
}

// --- brackets and notifications ---

void SchedulerStorage::BeginUpdate() {
    // Brackets nest; only the outermost EndUpdate reloads and signals.
    ++updateCount_;
}

void SchedulerStorage::EndUpdate() {
    // An unmatched EndUpdate is ignored.
    if (updateCount_ == 0)
        return;
    if (updateCount_ == 1) {
        // Still inside the bracket, so the reloads' notifications join the pending ones. A
        // reload that fails closes the bracket all the same and tells the views.
        try {
            if (eventsReloadPending_)
                loadEvents();
            if (resourcesReloadPending_)
                loadResources();
        } catch (...) {
            // On failure the pending flags are cleared so the recursive call does not retry the
            // reload; it takes the count to 0 and emits whatever change was announced, including
            // the one the failed loadEvents still sent, before the error is rethrown.
            updateCount_ = 1;
            eventsReloadPending_ = resourcesReloadPending_ = false;
            EndUpdate();
            throw;
        }
    }
    if (--updateCount_ > 0)
        return;
    // Events are announced before resources, each at most once per bracket.
    if (eventsChangedPending_) {
        eventsChangedPending_ = false;
        Q_EMIT eventsChanged();
    }
    if (resourcesChangedPending_) {
        resourcesChangedPending_ = false;
        Q_EMIT resourcesChanged();
    }
}

void SchedulerStorage::notifyEvents() {
    // Same coalescing as notifyResources: inside a bracket the signal is deferred to the outermost
    // EndUpdate.
    if (updateCount_ > 0)
        eventsChangedPending_ = true;
    else
        Q_EMIT eventsChanged();
}

}  // namespace scheduler
