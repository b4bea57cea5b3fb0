#pragma once

#include "calendardata.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

// The object model of a personal calendar, shaped like the automation of a desktop calendar
// client: an application with a default calendar folder, the folder's items, appointment items
// and their recurrence patterns. What lies under it is a CalendarProvider.
namespace calendar {

class AppointmentItem;
class Application;
struct Session;

// An entry of a series' exceptions.
class Exception {
public:
    Exception(std::shared_ptr<calendar::AppointmentItem> master, ExceptionData data)
        : master_(std::move(master)), data_(std::move(data)) {}
    QDateTime OriginalDate() const { return data_.OriginalDate; }
    bool Deleted() const { return data_.Deleted; }
    // The changed occurrence; throws CalendarError for a deleted one.
    std::shared_ptr<calendar::AppointmentItem> AppointmentItem() const;

private:
    std::shared_ptr<calendar::AppointmentItem> master_;
    ExceptionData data_;
};

// The recurrence pattern of an item. Changes take effect when the item is saved.
class RecurrencePattern {
public:
    explicit RecurrencePattern(AppointmentItem* item) : item_(item) {}

    int RecurrenceType() const { return data().RecurrenceType; }
    int Interval() const { return data().Interval; }
    int DayOfWeekMask() const { return data().DayOfWeekMask; }
    int DayOfMonth() const { return data().DayOfMonth; }
    int MonthOfYear() const { return data().MonthOfYear; }
    int Instance() const { return data().Instance; }
    QDate PatternStartDate() const { return data().PatternStartDate; }
    QDate PatternEndDate() const { return data().PatternEndDate; }
    QTime StartTime() const { return data().StartTime; }
    QTime EndTime() const { return data().EndTime; }
    bool NoEndDate() const { return data().NoEndDate; }
    int Occurrences() const { return data().Occurrences; }

    // Setting the type resets the fields it does not use, as the client does.
    void setRecurrenceType(int type);
    void setInterval(int interval) { edit().Interval = interval; }
    void setDayOfWeekMask(int mask) { edit().DayOfWeekMask = mask; }
    void setDayOfMonth(int day) { edit().DayOfMonth = day; }
    void setMonthOfYear(int month) { edit().MonthOfYear = month; }
    void setInstance(int instance) { edit().Instance = instance; }
    void setPatternStartDate(QDate date) { edit().PatternStartDate = date; }
    // Ends the series on that date.
    void setPatternEndDate(QDate date);
    void setStartTime(QTime time) { edit().StartTime = time; }
    void setEndTime(QTime time) { edit().EndTime = time; }
    void setNoEndDate(bool noEnd);
    // Ends the series after that many occurrences.
    void setOccurrences(int count);
    // Sets every field at once.
    void assign(const PatternData& pattern) { edit() = pattern; }

    QList<Exception> Exceptions() const;
    // The occurrence whose original start falls on the date (the time is not compared): an item
    // whose Save() stores it as a changed occurrence and whose Delete() deletes it. Throws
    // CalendarError when the series has no occurrence that day.
    std::shared_ptr<AppointmentItem> GetOccurrence(const QDateTime& date);

    const PatternData& data() const;

private:
    PatternData& edit();
    AppointmentItem* item_;
};

// An appointment: an item of the folder, or an occurrence of one (then it has no entry ID of
// its own and saving or deleting it changes its series).
class AppointmentItem : public std::enable_shared_from_this<AppointmentItem> {
public:
    AppointmentItem(std::weak_ptr<Session> session, ItemData data);
    ~AppointmentItem();
    AppointmentItem(const AppointmentItem&) = delete;
    AppointmentItem& operator=(const AppointmentItem&) = delete;

    // An occurrence answers its series' entry ID.
    QString EntryID() const { return master_ ? master_->data_.EntryID : data_.EntryID; }
    QString Subject() const { return data_.fields.Subject; }
    QString Body() const { return data_.fields.Body; }
    QDateTime Start() const { return data_.fields.Start; }
    QDateTime End() const { return data_.fields.End; }
    bool AllDayEvent() const { return data_.fields.AllDayEvent; }
    int BusyStatus() const { return data_.fields.BusyStatus; }
    QString Location() const { return data_.fields.Location; }
    bool ReminderSet() const { return data_.fields.ReminderSet; }
    int ReminderMinutesBeforeStart() const { return data_.fields.ReminderMinutesBeforeStart; }
    int Sensitivity() const { return data_.fields.Sensitivity; }
    QDateTime LastModificationTime() const { return data_.LastModificationTime; }
    bool IsRecurring() const { return data_.pattern.has_value(); }

    void setSubject(const QString& subject) { data_.fields.Subject = subject; }
    void setBody(const QString& body) { data_.fields.Body = body; }
    void setStart(const QDateTime& start);
    void setEnd(const QDateTime& end) { data_.fields.End = end; }
    void setAllDayEvent(bool allDay) { data_.fields.AllDayEvent = allDay; }
    void setBusyStatus(int status) { data_.fields.BusyStatus = status; }
    void setLocation(const QString& location) { data_.fields.Location = location; }
    void setReminderSet(bool on) { data_.fields.ReminderSet = on; }
    void setReminderMinutesBeforeStart(int minutes) {
        data_.fields.ReminderMinutesBeforeStart = minutes;
    }
    void setSensitivity(int sensitivity) { data_.fields.Sensitivity = sensitivity; }

    // The item's pattern; an item without one gets a weekly pattern on the day of its start and
    // becomes recurring when saved.
    RecurrencePattern* GetRecurrencePattern();
    // Makes the item a single appointment again (exceptions go with the pattern).
    void ClearRecurrencePattern();

    // Writes the item to the calendar. Throws ItemChangedError when the calendar's copy changed
    // since it was read, CalendarError when it cannot be written.
    void Save();
    void Delete();

    bool isOccurrence() const { return master_ != nullptr; }
    const ItemData& data() const { return data_; }

private:
    friend class RecurrencePattern;
    friend class Exception;

    static std::shared_ptr<AppointmentItem> makeOccurrence(
        const std::shared_ptr<AppointmentItem>& master, const QDateTime& originalDate,
        const ItemFields& fields);

    std::shared_ptr<Session> session() const;

    std::weak_ptr<Session> session_;
    ItemData data_;
    std::unique_ptr<RecurrencePattern> pattern_;
    // Set for an occurrence: its series and where the pattern puts it.
    std::shared_ptr<AppointmentItem> master_;
    QDateTime originalDate_;
};

// The items of a folder, counted and addressed from 1.
class Items {
public:
    explicit Items(std::shared_ptr<Session> session) : session_(std::move(session)) {}
    int Count() const;
    // Throws CalendarError for a position outside 1..Count().
    std::shared_ptr<AppointmentItem> Item(int index) const;
    std::shared_ptr<AppointmentItem> Add();
    // Reads the items again when another program changed the calendar since they were read.
    // Items handed out before keep what they hold.
    void Refresh();

private:
    std::shared_ptr<Session> session_;
};

class MAPIFolder {
public:
    explicit MAPIFolder(std::shared_ptr<Session> session) : items_(std::move(session)) {}
    Items* items() { return &items_; }

private:
    Items items_;
};

class NameSpace {
public:
    explicit NameSpace(std::shared_ptr<Session> session) : calendar_(std::move(session)) {}
    // Throws CalendarError for any folder but the calendar.
    MAPIFolder* GetDefaultFolder(int folder);

private:
    MAPIFolder calendar_;
};

// The calendar client: one per calendar location while anyone holds it. The items are read
// from the provider on first use and kept; a new Application reads them afresh.
class Application {
public:
    explicit Application(std::unique_ptr<CalendarProvider> provider);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application already running for the location, or null.
    static std::shared_ptr<Application> GetActiveObject(const QString& location);
    // Starts one over the provider and registers it under the provider's location.
    static std::shared_ptr<Application> Start(std::unique_ptr<CalendarProvider> provider);

    // Only "MAPI" exists; throws CalendarError for anything else.
    NameSpace* GetNamespace(const QString& type);
    // Throws CalendarError for any class but olAppointmentItem.
    std::shared_ptr<AppointmentItem> CreateItem(int itemClass);

    // A bracket around many writes: the provider may write them together at the end.
    // endBatch() returns what could not be written.
    void beginBatch();
    QStringList endBatch();

    CalendarProvider& provider();
    QString location() const;

private:
    std::shared_ptr<Session> session_;
    NameSpace namespace_;
};

// The pattern the client gives an item made recurring: weekly on the day of the start.
PatternData defaultPattern(const QDateTime& start, const QDateTime& end);

}  // namespace calendar
