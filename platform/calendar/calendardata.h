#pragma once

#include "platform/db/errors.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <vector>

namespace calendar {

// A calendar could not be read or written: the file does not parse, a lock is held, the
// folder is not writable. The message names the calendar and says what to do.
class CalendarError : public AgendixError {
public:
    using AgendixError::AgendixError;
};

// A write was refused because the item changed in the calendar after it was read.
class ItemChangedError : public CalendarError {
public:
    using CalendarError::CalendarError;
};

// The calendar cannot be used at all (a server that does not answer, a refused login, no
// access, the calendar deleted, no room left, an untrusted certificate): the run must stop,
// unlike a failure of a single item.
class CalendarUnavailableError : public CalendarError {
public:
    using CalendarError::CalendarError;
};

// The numbers the desktop calendar clients use in their automation.
enum OlItemType { olAppointmentItem = 1 };
enum OlDefaultFolders { olFolderCalendar = 9 };
enum OlRecurrenceType {
    olRecursDaily = 0,
    olRecursWeekly = 1,
    olRecursMonthly = 2,
    olRecursMonthNth = 3,
    olRecursYearly = 5,
    olRecursYearNth = 6,
};
enum OlBusyStatus { olFree = 0, olTentative = 1, olBusy = 2, olOutOfOffice = 3 };
enum OlSensitivity { olNormal = 0, olPersonal = 1, olPrivate = 2, olConfidential = 3 };

// Day-of-week bits of a pattern's mask, Sunday first.
constexpr int olSunday = 1;
constexpr int olMonday = 2;
constexpr int olTuesday = 4;
constexpr int olWednesday = 8;
constexpr int olThursday = 16;
constexpr int olFriday = 32;
constexpr int olSaturday = 64;

// How an item recurs, as the automation's recurrence pattern describes it. Interval counts
// days, weeks or months; for the yearly types it counts years. Instance 5 is the last.
struct PatternData {
    int RecurrenceType = olRecursWeekly;
    int Interval = 1;
    int DayOfWeekMask = 0;
    int DayOfMonth = 0;
    int MonthOfYear = 0;
    int Instance = 0;
    QDate PatternStartDate;
    QDate PatternEndDate;
    QTime StartTime;
    QTime EndTime;
    bool NoEndDate = true;
    int Occurrences = 0;

    bool operator==(const PatternData&) const = default;
};

// The fields an item and a changed occurrence have in common. Times are local wall-clock times;
// an all-day item runs from midnight to midnight.
struct ItemFields {
    QString Subject;
    QString Body;
    QString Location;
    QDateTime Start;
    QDateTime End;
    bool AllDayEvent = false;
    int BusyStatus = olBusy;
    bool ReminderSet = false;
    int ReminderMinutesBeforeStart = 15;
    int Sensitivity = olNormal;

    bool operator==(const ItemFields&) const = default;
};

// One entry of a series' exceptions: a deleted occurrence, or a changed one with its fields.
struct ExceptionData {
    QDateTime OriginalDate;  // the occurrence's start as the pattern puts it
    bool Deleted = false;
    ItemFields fields;

    bool operator==(const ExceptionData&) const = default;
};

// An item as a provider stores it. The entry ID is opaque and empty for an item never saved;
// the change stamp is the provider's version of what was read (a hash, an ETag), handed back
// with a write so that the provider can refuse to overwrite a change made meanwhile.
struct ItemData {
    QString EntryID;
    ItemFields fields;
    QDateTime LastModificationTime;
    std::optional<PatternData> pattern;
    QList<ExceptionData> exceptions;
    QString changeStamp;
};

// Where the items of a calendar live. The object model on top is the same for every provider.
class CalendarProvider {
public:
    virtual ~CalendarProvider() = default;

    // Where the calendar is, for messages.
    virtual QString location() const = 0;
    // What the user calls the calendar (in the conflicts window, the summary and the log): by
    // default the file's name of the location, or the location itself.
    virtual QString name() const;
    // Every item, in the calendar's order. Throws CalendarError when the calendar cannot be read.
    virtual std::vector<ItemData> load() = 0;
    // Stores an item: a new one (with a new entry ID) when its entry ID is empty, otherwise in
    // place of the stored one with that ID, provided that one still has the change stamp the
    // item was read with (ItemChangedError otherwise). Returns the item as stored, with its
    // entry ID, modification time and new change stamp.
    virtual ItemData store(const ItemData& item) = 0;
    // Removes an item, on the same condition.
    virtual void remove(const QString& entryId, const QString& changeStamp) = 0;
    // Between these, writes may be held back and written together at the end (a file is then
    // written once). endBatch() returns what could not be written, one message per item.
    virtual void beginBatch() {}
    virtual QStringList endBatch() { return {}; }
    // Whether another program changed the calendar since the last load() or write.
    virtual bool changedSinceLoad() const { return false; }
    // What the last load() skipped, one message per component.
    virtual QStringList loadWarnings() const { return {}; }
};

}  // namespace calendar
