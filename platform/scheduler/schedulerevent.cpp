/*
 * Implements one stored event row held in compact fields: times as wall-clock milliseconds with
 * kNoWallTime for "unset", and a lazily allocated Extra for the parent id, recurrence text with
 * its cached decode, and the edit snapshot. Custom values sit in an array that grows to the
 * storage's custom field count when a value is set. Every setter records a column bit in dirty_
 * through changed(), which posts to the storage at once only for a stored event outside an edit
 * bracket. BeginEditing() snapshots the event at the outermost bracket; EndEditing() hands that
 * snapshot to the storage, and CancelEditing() copies it back.
 */
#include "schedulerevent.h"

#include "schedulerstorage.h"

namespace scheduler {

namespace {

QDateTime fromWall(qint64 wall) {
    return wall == kNoWallTime ? QDateTime() : localDateTimeFromWall(wall);
}

// A null QDateTime or one with an invalid date or time becomes kNoWallTime, so setting such a
// value clears the field instead of storing a bogus time.
qint64 toWall(const QDateTime& dateTime) {
    if (!dateTime.date().isValid() || !dateTime.time().isValid())
        return kNoWallTime;
    return wallMsecs(dateTime);
}

}  // namespace

SchedulerEvent::SchedulerEvent(SchedulerStorage* storage) : storage_(storage) {}

SchedulerEvent::~SchedulerEvent() = default;

// Only writers call this; every getter reads extra_ directly and falls back to a default, so
// reading an ordinary event never allocates an Extra.
SchedulerEvent::Extra& SchedulerEvent::extra() {
    if (!extra_)
        extra_ = std::make_unique<Extra>();
    return *extra_;
}

// Reallocates and moves over the first min(old, new) values; growing from 2 to 5 keeps values 0
// and 1 and leaves 2 to 4 null, and a count of 0 leaves custom_ null.
void SchedulerEvent::resizeCustom(int count) {
    if (count == customCount_)
        return;
    std::unique_ptr<QVariant[]> values;
    if (count > 0) {
        values = std::make_unique<QVariant[]>(size_t(count));
        for (int i = 0; i < std::min<int>(count, customCount_); ++i)
            values[size_t(i)] = std::move(custom_[size_t(i)]);
    }
    custom_ = std::move(values);
    customCount_ = quint16(count);
}

QUuid SchedulerEvent::parentId() const {
    return extra_ ? extra_->parentId : QUuid();
}

QDateTime SchedulerEvent::start() const {
    return fromWall(start_);
}

QDateTime SchedulerEvent::finish() const {
    return fromWall(finish_);
}

QDateTime SchedulerEvent::reminderDate() const {
    return fromWall(reminderDate_);
}

QString SchedulerEvent::recurrenceText() const {
    return extra_ ? extra_->recurrenceText : QString();
}

// Runs at most once per text: decoded is set before decoding, so a text that throws
// RecurrenceError is not retried on each call, and its message stays in error. Without an Extra
// nothing is decoded or allocated.
void SchedulerEvent::decodeRecurrence() const {
    if (!extra_ || extra_->decoded)
        return;
    extra_->decoded = true;
    if (extra_->recurrenceText.isEmpty())
        return;
    try {
        extra_->info =
            std::make_unique<RecurrenceInfo>(RecurrenceInfo::decode(extra_->recurrenceText));
    } catch (const RecurrenceError& error) {
        extra_->error = error.message();
    }
}

bool SchedulerEvent::hasValidRecurrence() const {
    decodeRecurrence();
    return extra_ && extra_->info != nullptr;
}

// The stored decode message, when there is one, is preferred over the generic text.
const RecurrenceInfo& SchedulerEvent::recurrenceInfo() const {
    decodeRecurrence();
    if (!extra_ || !extra_->info)
        throw RecurrenceError(extra_ && !extra_->error.isEmpty()
                                  ? extra_->error
                                  : QStringLiteral("The event has no recurrence information."));
    return *extra_->info;
}

QString SchedulerEvent::recurrenceError() const {
    decodeRecurrence();
    return extra_ ? extra_->error : QString();
}

// custom_ may be shorter than the storage's field count until a setter resizes it, so a field not
// yet set reads as null, as does any out-of-range or negative index.
QVariant SchedulerEvent::customValue(int index) const {
    if (index < 0 || index >= customCount_)
        return {};
    return custom_[size_t(index)];
}

QVariant SchedulerEvent::customValue(const QString& name) const {
    return customValue(storage_->customFieldIndex(name));
}

// Checked against the storage's count rather than customCount_, then the array grows to that
// count, so a field this event has never held can still be set.
void SchedulerEvent::setCustomValue(int index, const QVariant& value) {
    if (index < 0 || index >= storage_->customFieldCount())
        throw AgendixError(QStringLiteral("No custom field %1.").arg(index));
    resizeCustom(storage_->customFieldCount());
    custom_[size_t(index)] = value;
    changed(cCustom);
}

void SchedulerEvent::setCustomValue(const QString& name, const QVariant& value) {
    const int index = storage_->customFieldIndex(name);
    if (index < 0)
        throw AgendixError(QStringLiteral("No custom field named '%1'.").arg(name));
    setCustomValue(index, value);
}

void SchedulerEvent::setParentId(const QUuid& id) {
    extra().parentId = id;
    changed(cParentId);
}

void SchedulerEvent::setCaption(const QString& caption) {
    caption_ = caption;
    changed(cCaption);
}

void SchedulerEvent::setEventType(TcxEventType type) {
    type_ = quint8(type);
    changed(cEventType);
}

void SchedulerEvent::setStart(const QDateTime& start) {
    setStartWall(toWall(start));
}

void SchedulerEvent::setFinish(const QDateTime& finish) {
    setFinishWall(toWall(finish));
}

// The reminder has to move before start_ is overwritten, because the shift is measured from the
// old start.
void SchedulerEvent::setStartWall(qint64 wall) {
    moveReminderWithStart(wall);
    start_ = wall;
    changed(cStart);
}

void SchedulerEvent::setFinishWall(qint64 wall) {
    finish_ = wall;
    changed(cFinish);
}

// One changed() call for both columns, so outside a bracket this posts once where setStart()
// followed by setFinish() would post twice.
void SchedulerEvent::setTimes(const QDateTime& start, const QDateTime& finish) {
    const qint64 wall = toWall(start);
    moveReminderWithStart(wall);
    start_ = wall;
    finish_ = toWall(finish);
    changed(cStart | cFinish);
}

// The reminder keeps its lead: start 10:00 with reminder 9:45 moved to 11:00 gives a delta of one
// hour and a reminder at 10:45. Only the dirty bit is set here, with no post; the caller's
// changed(cStart) posts both columns. An unset reminder, old start or new start leaves the
// reminder alone.
void SchedulerEvent::moveReminderWithStart(qint64 newStart) {
    if (reminderDate_ == kNoWallTime || start_ == kNoWallTime || newStart == kNoWallTime ||
        newStart == start_)
        return;
    reminderDate_ += newStart - start_;
    dirty_ |= cReminderDate;
}

void SchedulerEvent::setAllDay(bool allDay) {
    setOptions(options().setFlag(EventOption::AllDay, allDay));
}

void SchedulerEvent::setEnabled(bool enabled) {
    setOptions(options().setFlag(EventOption::Enabled, enabled));
}

void SchedulerEvent::setLabelColor(int color) {
    labelColor_ = color;
    changed(cLabelColor);
}

void SchedulerEvent::setLocation(const QString& location) {
    location_ = location;
    changed(cLocation);
}

void SchedulerEvent::setMessage(const QString& message) {
    message_ = message;
    changed(cMessage);
}

void SchedulerEvent::setOptions(EventOptions options) {
    options_ = options.toInt();
    changed(cOptions);
}

void SchedulerEvent::setRecurrenceIndex(int index) {
    recurrenceIndex_ = index;
    changed(cRecurrenceIndex);
}

// Encoding comes before extra() is touched, so an encode that throws leaves the event unchanged.
// decoded is set so the copied info is used without decoding the new text again.
void SchedulerEvent::setRecurrenceInfo(const RecurrenceInfo& info) {
    const QString text = info.encode();
    Extra& e = extra();
    e.recurrenceText = text;
    e.info = std::make_unique<RecurrenceInfo>(info);
    e.error.clear();
    e.decoded = true;
    changed(cRecurrenceInfo);
}

// Without an Extra there is no recurrence to clear, and no change is posted.
void SchedulerEvent::clearRecurrenceInfo() {
    if (!extra_)
        return;
    extra_->recurrenceText.clear();
    extra_->info.reset();
    extra_->error.clear();
    extra_->decoded = true;
    changed(cRecurrenceInfo);
}

// A null id never calls toInt(), so ok stays false and the resource is cleared; a non-numeric
// value is cleared the same way, while 0 is a real resource with kHasResource set.
void SchedulerEvent::setResourceId(const QVariant& id) {
    bool ok = false;
    const int value = id.isNull() ? 0 : id.toInt(&ok);
    if (ok) {
        resourceId_ = value;
        flags_ |= kHasResource;
    } else {
        resourceId_ = 0;
        flags_ &= quint8(~kHasResource);
    }
    changed(cResourceId);
}

void SchedulerEvent::setState(EventState state) {
    state_ = quint8(state);
    changed(cState);
}

void SchedulerEvent::setReminder(bool on) {
    setOptions(options().setFlag(EventOption::Reminder, on));
}

void SchedulerEvent::setReminderDate(const QDateTime& date) {
    setReminderDateWall(toWall(date));
}

void SchedulerEvent::setReminderDateWall(qint64 wall) {
    reminderDate_ = wall;
    changed(cReminderDate);
}

void SchedulerEvent::setReminderMinutesBeforeStart(int minutes) {
    reminderMinutes_ = minutes;
    changed(cReminderMinutes);
}

// Every setter calls changed(), so outside a bracket each one posts separately. The source's
// customValue() returns null past its own count, so a shorter source clears those fields.
void SchedulerEvent::copyValuesFrom(const SchedulerEvent& source) {
    setCaption(source.caption());
    setLocation(source.location());
    setMessage(source.message());
    setLabelColor(source.labelColor());
    setState(source.state());
    setAllDay(source.isAllDay());
    setResourceId(source.resourceId());
    for (int i = 0; i < storage_->customFieldCount(); ++i) {
        if (storage_->customFieldKind(i) == CustomFieldKind::Value)
            setCustomValue(i, source.customValue(i));
    }
}

// An event not yet stored never posts from here; inside a bracket the bits only accumulate for
// EndEditing().
void SchedulerEvent::changed(quint32 column) {
    dirty_ |= column;
    if (editCount_ == 0 && isStored())
        storage_->postEvent(this);
}

// A raw copy that calls no setter and posts nothing. storage_, dirty_, editCount_, rowHint_ and
// the snapshot stay this event's own, and kStored is kept from this event while kHasResource comes
// from the other. When the other has no Extra, an existing one is emptied with decoded set, so no
// stale decode survives.
void SchedulerEvent::copyFrom(const SchedulerEvent& other) {
    id_ = other.id_;
    start_ = other.start_;
    finish_ = other.finish_;
    reminderDate_ = other.reminderDate_;
    caption_ = other.caption_;
    location_ = other.location_;
    message_ = other.message_;
    if (other.extra_) {
        Extra& e = extra();
        e.parentId = other.extra_->parentId;
        e.recurrenceText = other.extra_->recurrenceText;
        e.decoded = other.extra_->decoded;
        e.info =
            other.extra_->info ? std::make_unique<RecurrenceInfo>(*other.extra_->info) : nullptr;
        e.error = other.extra_->error;
    } else if (extra_) {
        extra_->parentId = QUuid();
        extra_->recurrenceText.clear();
        extra_->info.reset();
        extra_->error.clear();
        extra_->decoded = true;
    }
    resizeCustom(other.customCount_);
    for (int i = 0; i < customCount_; ++i)
        custom_[size_t(i)] = other.custom_[size_t(i)];
    labelColor_ = other.labelColor_;
    options_ = other.options_;
    recurrenceIndex_ = other.recurrenceIndex_;
    resourceId_ = other.resourceId_;
    reminderMinutes_ = other.reminderMinutes_;
    type_ = other.type_;
    state_ = other.state_;
    flags_ = quint8((flags_ & kStored) | (other.flags_ & kHasResource));
}

// Only the outermost call snapshots. The snapshot also keeps dirty_, so a cancel restores the bits
// pending before the bracket.
void SchedulerEvent::BeginEditing() {
    if (editCount_++ == 0) {
        auto snapshot = std::unique_ptr<SchedulerEvent>(new SchedulerEvent(storage_));
        snapshot->copyFrom(*this);
        snapshot->dirty_ = dirty_;
        extra().snapshot = std::move(snapshot);
        storage_->eventEditStarted();
    }
}

// An unmatched call does nothing and reports success, and inner brackets only count down. The
// snapshot is moved out so the storage owns the values from before the bracket.
bool SchedulerEvent::EndEditing() {
    if (editCount_ == 0)
        return true;
    if (--editCount_ > 0)
        return true;
    std::unique_ptr<SchedulerEvent> before = extra_ ? std::move(extra_->snapshot) : nullptr;
    // Last: the storage may reload its events once the edit is written.
    return storage_->eventEditEnded(this, std::move(before));
}

// Closes every nesting level at once. copyFrom() posts nothing, so restoring the snapshot writes
// no row; the storage is told either way, with whether a bracket was open.
void SchedulerEvent::CancelEditing() {
    const bool editing = editCount_ > 0;
    editCount_ = 0;
    if (editing && extra_ && extra_->snapshot) {
        const std::unique_ptr<SchedulerEvent> snapshot = std::move(extra_->snapshot);
        copyFrom(*snapshot);
        dirty_ = snapshot->dirty_;
    }
    // Last: a new event is dropped here.
    storage_->eventEditCancelled(this, editing);
}

}  // namespace scheduler
