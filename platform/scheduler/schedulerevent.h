#pragma once

#include "eventtypes.h"
#include "recurrenceinfo.h"
#include "schedulertime.h"

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <limits>
#include <memory>

namespace scheduler {

class SchedulerStorage;

// Wall-clock milliseconds (schedulertime.h) standing for "no time".
constexpr qint64 kNoWallTime = std::numeric_limits<qint64>::min();

// What a custom field holds. An external identity ties the event to an item of another
// calendar (its entry ID, its synchronisation mark): a copy of the event must not carry it, or
// two events would claim one item.
enum class CustomFieldKind { Value, ExternalIdentity };

// One event row of the storage: an ordinary event, the pattern of a series, or a stored member
// of a series' chain (a deleted or changed occurrence). Setters change the event in memory;
// EndEditing() (or a change outside an edit bracket) writes the changed columns to the bound
// dataset's row and posts it.
class SchedulerEvent {
public:
    SchedulerEvent(const SchedulerEvent&) = delete;
    SchedulerEvent& operator=(const SchedulerEvent&) = delete;
    ~SchedulerEvent();

    SchedulerStorage* storage() const { return storage_; }
    // False until the event has been posted for the first time.
    bool isStored() const { return (flags_ & kStored) != 0; }

    QUuid id() const { return id_; }
    QUuid parentId() const;
    QString caption() const { return caption_; }
    TcxEventType eventType() const { return TcxEventType(type_); }
    // A deleted or changed occurrence, tied to its pattern by parentId() and recurrenceIndex().
    bool isChainMember() const {
        return type_ == quint8(TcxEventType::etException) ||
               type_ == quint8(TcxEventType::etCustom);
    }
    QDateTime start() const;
    QDateTime finish() const;
    qint64 startWall() const { return start_; }
    qint64 finishWall() const { return finish_; }
    bool isAllDay() const { return options().testFlag(EventOption::AllDay); }
    bool isEnabled() const { return options().testFlag(EventOption::Enabled); }
    int labelColor() const { return labelColor_; }
    QString location() const { return location_; }
    QString message() const { return message_; }
    EventOptions options() const { return EventOptions::fromInt(options_); }
    int recurrenceIndex() const { return recurrenceIndex_; }
    // ResourceID as stored: null when the event belongs to no resource.
    QVariant resourceId() const { return hasResource() ? QVariant(resourceId_) : QVariant(); }
    bool hasResource() const { return (flags_ & kHasResource) != 0; }
    EventState state() const { return EventState(state_); }
    bool hasReminder() const { return options().testFlag(EventOption::Reminder); }
    QDateTime reminderDate() const;
    qint64 reminderDateWall() const { return reminderDate_; }
    int reminderMinutesBeforeStart() const { return reminderMinutes_; }

    // Recurrence information, decoded from its stored text on first use. A text that cannot be
    // decoded leaves the event without recurrence: hasValidRecurrence() is false and
    // recurrenceError() says why.
    QString recurrenceText() const;
    bool hasRecurrence() const { return extra_ != nullptr && !extra_->recurrenceText.isEmpty(); }
    bool hasValidRecurrence() const;
    // Throws RecurrenceError when the event has no usable recurrence information.
    const RecurrenceInfo& recurrenceInfo() const;
    QString recurrenceError() const;

    // Custom field values, by the name the field was registered under; null when unknown.
    QVariant customValue(const QString& name) const;
    QVariant customValue(int index) const;
    void setCustomValue(const QString& name, const QVariant& value);
    void setCustomValue(int index, const QVariant& value);

    void setParentId(const QUuid& id);
    void setCaption(const QString& caption);
    void setEventType(TcxEventType type);
    void setStart(const QDateTime& start);
    void setFinish(const QDateTime& finish);
    // A new start moves the reminder date by as much as the start moves, whatever moved it (a
    // drag, the editor, a series change, the calendar exchange): a reminder left at the old
    // time would come early or late.
    void setStartWall(qint64 wall);
    void setFinishWall(qint64 wall);
    // Start and finish together, keeping whatever duration the caller chose.
    void setTimes(const QDateTime& start, const QDateTime& finish);
    void setAllDay(bool allDay);
    void setEnabled(bool enabled);
    void setLabelColor(int color);
    void setLocation(const QString& location);
    void setMessage(const QString& message);
    void setOptions(EventOptions options);
    void setRecurrenceIndex(int index);
    // Throws RecurrenceError for invalid information (nothing is changed then).
    void setRecurrenceInfo(const RecurrenceInfo& info);
    void clearRecurrenceInfo();
    void setResourceId(const QVariant& id);
    void setState(EventState state);
    void setReminder(bool on);
    void setReminderDate(const QDateTime& date);
    void setReminderDateWall(qint64 wall);
    void setReminderMinutesBeforeStart(int minutes);

    // Takes the source's caption, location, message, label, state, all-day flag, resource and
    // custom values: not its times, type, recurrence or identity, nor the custom fields that
    // are an external identity. Call it inside an edit bracket, like any batch of changes.
    void copyValuesFrom(const SchedulerEvent& source);

    // Edit bracket: changes inside it are written with one post when the outermost bracket
    // ends. Without a bracket every change posts at once.
    void BeginEditing();
    // Writes the changes; false when the write was refused (the event then holds the stored
    // row). When the write fails, a stored event gets back the values it had before the bracket.
    bool EndEditing();
    // Drops the changes made since the outermost BeginEditing(). A new event that has not been
    // posted is dropped altogether (and destroyed).
    void CancelEditing();
    bool isEditing() const { return editCount_ > 0; }

private:
    friend class SchedulerStorage;

    // Bits of the columns changed since the last post.
    enum Column : quint32 {
        cParentId = 1u << 0,
        cCaption = 1u << 1,
        cEventType = 1u << 2,
        cStart = 1u << 3,
        cFinish = 1u << 4,
        cLabelColor = 1u << 5,
        cLocation = 1u << 6,
        cMessage = 1u << 7,
        cOptions = 1u << 8,
        cRecurrenceIndex = 1u << 9,
        cRecurrenceInfo = 1u << 10,
        cResourceId = 1u << 11,
        cState = 1u << 12,
        cReminderDate = 1u << 13,
        cReminderMinutes = 1u << 14,
        cCustom = 1u << 15,
        cAll = (1u << 16) - 1,
    };
    enum Flag : quint8 { kStored = 1, kHasResource = 2 };

    // What only series members and events being edited need, kept apart so that an ordinary
    // event stays small.
    struct Extra {
        QUuid parentId;
        QString recurrenceText;
        bool decoded = false;
        std::unique_ptr<RecurrenceInfo> info;
        QString error;
        std::unique_ptr<SchedulerEvent> snapshot;  // state at the outermost BeginEditing()
    };

    explicit SchedulerEvent(SchedulerStorage* storage);
    Extra& extra();
    void resizeCustom(int count);
    void decodeRecurrence() const;
    void changed(quint32 column);
    void moveReminderWithStart(qint64 newStart);
    void copyFrom(const SchedulerEvent& other);

    SchedulerStorage* storage_;
    QUuid id_;
    qint64 start_ = kNoWallTime;
    qint64 finish_ = kNoWallTime;
    qint64 reminderDate_ = kNoWallTime;
    QString caption_;
    QString location_;
    QString message_;
    mutable std::unique_ptr<Extra> extra_;
    std::unique_ptr<QVariant[]> custom_;
    int labelColor_ = 0;
    int options_ = int(EventOption::Enabled);
    int recurrenceIndex_ = -1;
    int resourceId_ = 0;
    int reminderMinutes_ = 15;
    int rowHint_ = -1;  // the dataset row it was last read from or written to
    quint32 dirty_ = 0;
    quint16 editCount_ = 0;
    quint16 customCount_ = 0;
    quint8 type_ = 0;
    quint8 state_ = 0;
    quint8 flags_ = 0;
};

}  // namespace scheduler
