#pragma once

#include "calendardata.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace calendar {

// iCalendar text (RFC 5545) parsed through libical, as the providers that keep their items in
// it see it: an item is a VEVENT with its UID as entry ID; a series carries its RRULE, its
// deleted occurrences as EXDATE and its changed ones as components with a RECURRENCE-ID.
// Writing an item back keeps everything the model does not know (other components, attendees,
// categories, alarms other than a display reminder) as it was.
class ICalendarDocument {
public:
    // An empty calendar.
    ICalendarDocument();
    // Empty text is an empty calendar. Text that is no iCalendar data is refused with a
    // CalendarError naming `source` and the line; a single unusable event is skipped and
    // reported in warnings().
    ICalendarDocument(const QString& source, const QByteArray& data);
    ~ICalendarDocument();
    ICalendarDocument(ICalendarDocument&&) noexcept;
    ICalendarDocument& operator=(ICalendarDocument&&) noexcept;

    // The items read, UID as entry ID, the hash of their components as change stamp.
    std::vector<ItemData>& items();
    const QStringList& warnings() const;
    // Per UID, a hash of the text of its components (changes whenever one of them does).
    const QHash<QString, QByteArray>& hashes() const;
    // Puts the item in place of the components of the UID, keeping what the model does not know
    // of the master; none removes them.
    void apply(const QString& uid, const std::optional<ItemData>& item);
    QByteArray toText() const;

    struct Data;

private:
    std::unique_ptr<Data> d_;
};

}  // namespace calendar
