/*
 * Turns iCalendar text into the model's ItemData and writes model items back into the same parsed
 * libical tree. Reading first scans the raw lines: broken structure throws CalendarError with a
 * line number, while a bare line inside an event only marks that event bad. libical then parses
 * the text, and Data::read groups top-level VEVENTs by UID, reads each master with its
 * RECURRENCE-ID overrides, and turns skipped events into warnings. Each UID's components are
 * hashed with SHA-1, and the hex becomes the item's changeStamp. apply() replaces a UID's
 * components and recomputes its hash, and toText serialises the whole tree.
 */
#include "icalendardocument.h"

#include "recurrencerule.h"

#include <libical/ical.h>

#include <QCryptographicHash>
#include <QDir>
#include <QTimeZone>

#include <cstdlib>

namespace calendar {

namespace {

// X-property for the Personal level, which CLASS cannot express; it is written beside
// CLASS:PRIVATE.
constexpr const char* kSensitivityProperty = "X-AGENDIX-SENSITIVITY";
// Carries all four busy states exactly; TRANSP and STATUS are written as well, but they are read
// only when this property is absent.
constexpr const char* kBusyProperty = "X-MICROSOFT-CDO-BUSYSTATUS";

// Lets a unique_ptr free a libical tree with icalcomponent_free, which also frees its child
// components.
struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

// Maps a null pointer from a libical getter (absent property) to a null QString.
QString text(const char* s) {
    return s == nullptr ? QString() : QString::fromUtf8(s);
}

// The whole text of a component as written.
QByteArray componentText(icalcomponent* c) {
    // The _r variant returns a heap buffer the caller owns, hence the free after copying.
    char* s = icalcomponent_as_ical_string_r(c);
    QByteArray result(s);
    std::free(s);
    return result;
}

QString uidOf(icalcomponent* c) {
    return text(icalcomponent_get_uid(c));
}

// An override is told apart from a master only by having a RECURRENCE-ID.
bool isOverride(icalcomponent* c) {
    return icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY) != nullptr;
}

QString lineError(const QString& file, int line, const QString& why) {
    return QStringLiteral("The calendar file \"%1\" cannot be read: line %2 %3.")
        .arg(QDir::toNativeSeparators(file))
        .arg(line)
        .arg(why);
}

// What a look at the lines finds before libical parses them: libical accepts almost anything,
// so the structure is checked here, with line numbers for the messages.
struct LineScan {
    QList<int> eventLines;          // first line of each top-level VEVENT, in file order
    QHash<int, QString> badEvents;  // VEVENT position -> why it cannot be used
};

// Unfolds continuation lines, then checks each logical line. The first must be BEGIN:VCALENDAR,
// every END must close the innermost open BEGIN, and nothing may stay open. Positions count
// depth-2 VEVENTs, and read() matches them against libical's order of top-level events.
LineScan scanLines(const QByteArray& data, const QString& file) {
    LineScan scan;
    // Names of open components, outermost first; index 0 is VCALENDAR, so a VEVENT at index 1 is a
    // top-level event.
    QStringList stack;
    const QList<QByteArray> lines = data.split('\n');
    int logicalStart = 0;
    QByteArray logical;
    // Position of the latest top-level VEVENT; after its END the stack[1] test fails, so a later
    // bare line throws instead of marking it.
    int eventIndex = -1;
    const auto finishLine = [&](int lineNo, const QByteArray& raw) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            return;
        const int colon = line.indexOf(':');
        const QByteArray name = (colon < 0 ? line : line.left(colon)).toUpper();
        // With nothing open, only BEGIN:VCALENDAR is accepted, so stray text after the final
        // END:VCALENDAR throws. A second BEGIN:VCALENDAR passes.
        if (stack.isEmpty() && (colon < 0 || name != "BEGIN" ||
                                line.mid(colon + 1).trimmed().toUpper() != "VCALENDAR"))
            throw CalendarError(lineError(file, lineNo,
                                          QStringLiteral("does not begin a calendar ("
                                                         "BEGIN:VCALENDAR)")));
        if (colon < 0) {
            // The reason repeats the line number because it ends up in a warning that cites the
            // event's first line instead.
            const QString why = QStringLiteral("line %1 is not a property (\"%2\")")
                                    .arg(lineNo)
                                    .arg(QString::fromUtf8(line.left(40)));
            if (eventIndex >= 0 && stack.size() >= 2 && stack[1] == QLatin1String("VEVENT"))
                scan.badEvents.insert(eventIndex, why);
            else
                throw CalendarError(lineError(file, lineNo, QStringLiteral("is not a property")));
            return;
        }
        // Name and value are both uppercased, so "end:vevent" closes "BEGIN:VEVENT".
        const QString value = QString::fromUtf8(line.mid(colon + 1).trimmed()).toUpper();
        if (name == "BEGIN") {
            stack.append(value);
            // Only depth-2 VEVENTs get a position; a VEVENT nested deeper is not a top-level
            // event.
            if (stack.size() == 2 && value == QLatin1String("VEVENT")) {
                ++eventIndex;
                scan.eventLines.append(lineNo);
            }
        } else if (name == "END") {
            if (stack.isEmpty() || stack.last() != value)
                throw CalendarError(lineError(
                    file, lineNo,
                    QStringLiteral("ends %1 where %2 is open")
                        .arg(value, stack.isEmpty() ? QStringLiteral("nothing") : stack.last())));
            stack.removeLast();
        }
    };
    // A fold line is added to the logical line being built; any other line first finishes the
    // previous logical line, then starts a new one under its 1-based number.
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
            logical += line.mid(1);  // a folded line continues the previous one
            continue;
        }
        // On the first pass logical is empty, and finishLine ignores empty lines.
        finishLine(logicalStart, logical);
        logical = line;
        logicalStart = i + 1;
    }
    // The last logical line has no following line to finish it.
    finishLine(logicalStart, logical);
    if (!stack.isEmpty())
        throw CalendarError(
            lineError(file, int(lines.size()), QStringLiteral("ends inside %1").arg(stack.last())));
    return scan;
}

// --- times ---

icaltimezone* zoneOf(icalcomponent* root, const char* tzid) {
    // Without TZID the value is floating or UTC, so there is no zone to look up.
    if (tzid == nullptr)
        return nullptr;
    // A VTIMEZONE defined in the file takes precedence over libical's built-in zone of the same
    // name.
    if (icaltimezone* z = icalcomponent_get_timezone(root, tzid))
        return z;
    return icaltimezone_get_builtin_timezone(tzid);
}

// A property's time as local time: zoned and UTC times are converted, floating ones taken as
// they are written, dates are midnight.
QDateTime localTime(icalcomponent* root, icalproperty* prop, icaltimetype t) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return {};
    const QDate date(t.year, t.month, t.day);
    if (!date.isValid())
        return {};
    // Dates become midnight with no zone conversion.
    if (t.is_date)
        return QDateTime(date, QTime(0, 0));
    const QTime time(t.hour, t.minute, t.second);
    if (icaltime_is_utc(t))
        return QDateTime(date, time, QTimeZone::utc()).toLocalTime();
    icalparameter* param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
    if (param == nullptr)
        return QDateTime(date, time);
    const char* tzid = icalparameter_get_tzid(param);
    if (icaltimezone* zone = zoneOf(root, tzid)) {
        t.zone = nullptr;
        // The wall time is converted through the found zone to seconds since the epoch and shown
        // in local time.
        return QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone));
    }
    // When libical knows no such zone, Qt tries the TZID as an IANA id, then as a Windows zone id
    // mapped to its default IANA id.
    QTimeZone qzone{QByteArray(tzid)};
    if (!qzone.isValid())
        qzone = QTimeZone(QTimeZone::windowsIdToDefaultIanaId(QByteArray(tzid)));
    if (qzone.isValid())
        return QDateTime(date, time, qzone).toLocalTime();
    return QDateTime(date, time);  // an unknown zone: the time as written
}

// Copies only the wall-clock fields and sets no zone, so times are written floating, as the local
// times read in were.
icaltimetype icalTime(const QDateTime& dt, bool asDate) {
    icaltimetype t = icaltime_null_time();
    t.year = dt.date().year();
    t.month = dt.date().month();
    t.day = dt.date().day();
    if (asDate) {
        t.is_date = 1;
        return t;
    }
    t.hour = dt.time().hour();
    t.minute = dt.time().minute();
    t.second = dt.time().second();
    return t;
}

// Used for DTSTAMP and LAST-MODIFIED, which are written in UTC.
icaltimetype utcNow() {
    return icaltime_current_time_with_zone(icaltimezone_get_utc_timezone());
}

// --- reading a component ---

int busyFromText(const QString& v) {
    // Any other text, whether empty or unknown, reads as busy; the caller trims and uppercases
    // first.
    if (v == QLatin1String("FREE"))
        return olFree;
    if (v == QLatin1String("TENTATIVE"))
        return olTentative;
    if (v == QLatin1String("OOF"))
        return olOutOfOffice;
    return olBusy;
}

// Inverse of busyFromText; any status except the three named ones is written as BUSY.
const char* busyText(int status) {
    switch (status) {
        case olFree:
            return "FREE";
        case olTentative:
            return "TENTATIVE";
        case olOutOfOffice:
            return "OOF";
        default:
            return "BUSY";
    }
}

// Case-insensitive search for an X-property by name; null when absent.
icalproperty* findX(icalcomponent* c, const char* name) {
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
        if (qstricmp(icalproperty_get_x_name(p), name) == 0)
            return p;
    }
    return nullptr;
}

// Only DISPLAY or AUDIO alarms with a relative trigger (null absolute time) count as the item's
// reminder; writeFields leaves other alarms in place.
bool isReminderAlarm(icalcomponent* alarm) {
    icalproperty* action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
    if (action == nullptr)
        return false;
    const icalproperty_action a = icalproperty_get_action(action);
    if (a != ICAL_ACTION_DISPLAY && a != ICAL_ACTION_AUDIO)
        return false;
    icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (trigger == nullptr)
        return false;
    const icaltriggertype t = icalproperty_get_trigger(trigger);
    return icaltime_is_null_time(t.time);
}

ItemFields readFields(icalcomponent* root, icalcomponent* c) {
    // Errors are bare reason phrases, with no file or line; read() wraps them into a warning with
    // both.
    ItemFields f;
    f.Subject = text(icalcomponent_get_summary(c));
    f.Body = text(icalcomponent_get_description(c));
    f.Location = text(icalcomponent_get_location(c));

    icalproperty* start = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
    if (start == nullptr)
        throw CalendarError(QStringLiteral("it has no start (DTSTART)"));
    const icaltimetype st = icalproperty_get_dtstart(start);
    f.Start = localTime(root, start, st);
    if (!f.Start.isValid())
        throw CalendarError(QStringLiteral("its start is not a valid time"));
    // A DATE-valued DTSTART makes the item all-day.
    f.AllDayEvent = st.is_date != 0;
    // End comes from DTEND, else start plus DURATION, else one day for all-day items and zero
    // length otherwise. An invalid end, or one before the start, falls back the same way: a 10:00
    // start with a 09:00 end ends at 10:00.
    if (icalproperty* end = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY)) {
        f.End = localTime(root, end, icalproperty_get_dtend(end));
    } else if (icalproperty* dur = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY)) {
        f.End = f.Start.addSecs(icaldurationtype_as_int(icalproperty_get_duration(dur)));
    } else {
        f.End = f.AllDayEvent ? f.Start.addDays(1) : f.Start;
    }
    if (!f.End.isValid() || f.End < f.Start)
        f.End = f.AllDayEvent ? f.Start.addDays(1) : f.Start;

    // Any class other than private or confidential gives olNormal; without CLASS the ItemFields
    // default stays.
    if (icalproperty* cls = icalcomponent_get_first_property(c, ICAL_CLASS_PROPERTY)) {
        switch (icalproperty_get_class(cls)) {
            case ICAL_CLASS_PRIVATE:
                f.Sensitivity = olPrivate;
                break;
            case ICAL_CLASS_CONFIDENTIAL:
                f.Sensitivity = olConfidential;
                break;
            default:
                f.Sensitivity = olNormal;
        }
    }
    // Personal is taken only when CLASS also said private, so the X-property on a public item is
    // ignored.
    if (icalproperty* personal = findX(c, kSensitivityProperty)) {
        if (qstricmp(icalproperty_get_x(personal), "PERSONAL") == 0 && f.Sensitivity == olPrivate)
            f.Sensitivity = olPersonal;
    }

    // The busy X-property wins. Otherwise TRANSP:TRANSPARENT means free, STATUS:TENTATIVE means
    // tentative, and anything else means busy.
    if (icalproperty* busy = findX(c, kBusyProperty)) {
        f.BusyStatus = busyFromText(text(icalproperty_get_x(busy)).trimmed().toUpper());
    } else {
        icalproperty* transp = icalcomponent_get_first_property(c, ICAL_TRANSP_PROPERTY);
        const bool transparent =
            transp != nullptr && icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT;
        if (transparent)
            f.BusyStatus = olFree;
        else if (icalcomponent_get_status(c) == ICAL_STATUS_TENTATIVE)
            f.BusyStatus = olTentative;
        else
            f.BusyStatus = olBusy;
    }

    // The first reminder alarm sets the reminder; later ones are ignored.
    for (icalcomponent* alarm = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT);
         alarm != nullptr; alarm = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        if (!isReminderAlarm(alarm))
            continue;
        const icaltriggertype t = icalproperty_get_trigger(
            icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
        f.ReminderSet = true;
        // A trigger before the start is negative: -PT15M is -900 seconds, giving 15 minutes.
        // Triggers after the start clamp to 0.
        f.ReminderMinutesBeforeStart = std::max(0, -icaldurationtype_as_int(t.duration) / 60);
        break;
    }
    return f;
}

// The RRULE is serialised back to text so patternFromRule can build the model's pattern from it.
QString ruleText(icalproperty* rrule) {
    icalrecurrencetype r = icalproperty_get_rrule(rrule);
    char* s = icalrecurrencetype_as_string_r(&r);
    const QString result = text(s);
    std::free(s);
    return result;
}

// LAST-MODIFIED is tried first, then DTSTAMP; the result is null when neither gives a valid time.
QDateTime modificationTime(icalcomponent* root, icalcomponent* c) {
    for (icalproperty_kind kind : {ICAL_LASTMODIFIED_PROPERTY, ICAL_DTSTAMP_PROPERTY}) {
        if (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
            const QDateTime t = localTime(root, p,
                                          icalproperty_get_value(p) != nullptr
                                              ? icalvalue_get_datetime(icalproperty_get_value(p))
                                              : icaltime_null_time());
            if (t.isValid())
                return t;
        }
    }
    return {};
}

// The item of a series master (or single event) and its overrides.
ItemData readItem(icalcomponent* root, icalcomponent* master,
                  const QList<icalcomponent*>& overrides) {
    // Without an RRULE the item is single, and any overrides passed in are not read.
    ItemData item;
    item.EntryID = uidOf(master);
    item.fields = readFields(root, master);
    item.LastModificationTime = modificationTime(root, master);
    if (icalproperty* rrule = icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY)) {
        item.pattern = patternFromRule(ruleText(rrule), item.fields.Start, item.fields.End);
        for (icalproperty* ex = icalcomponent_get_first_property(master, ICAL_EXDATE_PROPERTY);
             ex != nullptr; ex = icalcomponent_get_next_property(master, ICAL_EXDATE_PROPERTY)) {
            const icaltimetype t = icalproperty_get_exdate(ex);
            QDateTime original = localTime(root, ex, t);
            if (!original.isValid())
                continue;
            // A date-only EXDATE on a timed series gets the series' start time so it matches an
            // occurrence: on a 09:30 series it becomes 09:30 that day.
            if (t.is_date && !item.fields.AllDayEvent)
                original.setTime(item.fields.Start.time());
            item.exceptions.append(ExceptionData{original, true, {}});
        }
        // Each override becomes a changed exception with its own fields; if readFields throws
        // here, the whole item is skipped by read().
        for (icalcomponent* o : overrides) {
            icalproperty* rid = icalcomponent_get_first_property(o, ICAL_RECURRENCEID_PROPERTY);
            QDateTime original = localTime(root, rid, icalproperty_get_recurrenceid(rid));
            if (!original.isValid())
                continue;
            if (icalproperty_get_recurrenceid(rid).is_date && !item.fields.AllDayEvent)
                original.setTime(item.fields.Start.time());
            item.exceptions.append(ExceptionData{original, false, readFields(root, o)});
        }
    }
    return item;
}

// --- writing a component ---

void removeAll(icalcomponent* c, icalproperty_kind kind) {
    // Taking the first property each time repeats until none of that kind is left.
    while (icalproperty* p = icalcomponent_get_first_property(c, kind)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

void removeX(icalcomponent* c, const char* name) {
    while (icalproperty* p = findX(c, name)) {
        icalcomponent_remove_property(c, p);
        icalproperty_free(p);
    }
}

void setText(icalcomponent* c, icalproperty_kind kind, const QString& value) {
    removeAll(c, kind);
    // An empty value leaves the property absent instead of writing an empty one.
    if (value.isEmpty())
        return;
    const QByteArray v = value.toUtf8();
    icalproperty* p = icalproperty_new(kind);
    icalproperty_set_value(p, icalvalue_new_text(v.constData()));
    icalcomponent_add_property(c, p);
}

void setX(icalcomponent* c, const char* name, const char* value) {
    // Replaces any existing X-property of that name, so repeated writes never duplicate it.
    removeX(c, name);
    icalproperty* p = icalproperty_new_x(value);
    icalproperty_set_x_name(p, name);
    icalcomponent_add_property(c, p);
}

// Both stamps get the current UTC time on every write.
void setStamps(icalcomponent* c) {
    removeAll(c, ICAL_DTSTAMP_PROPERTY);
    removeAll(c, ICAL_LASTMODIFIED_PROPERTY);
    icalcomponent_add_property(c, icalproperty_new_dtstamp(utcNow()));
    icalcomponent_add_property(c, icalproperty_new_lastmodified(utcNow()));
}

// Replaces every property the model owns; other properties and non-reminder alarms of the
// component are left as they were.
void writeFields(icalcomponent* c, const ItemFields& f) {
    setText(c, ICAL_SUMMARY_PROPERTY, f.Subject);
    setText(c, ICAL_DESCRIPTION_PROPERTY, f.Body);
    setText(c, ICAL_LOCATION_PROPERTY, f.Location);
    removeAll(c, ICAL_DTSTART_PROPERTY);
    removeAll(c, ICAL_DTEND_PROPERTY);
    removeAll(c, ICAL_DURATION_PROPERTY);
    icalproperty* start = icalproperty_new_dtstart(icalTime(f.Start, f.AllDayEvent));
    // All-day DTEND is exclusive, so an all-day end on or before the start's date becomes the next
    // day; a one-day event on day D ends on D+1.
    icalproperty* end = icalproperty_new_dtend(
        icalTime(f.AllDayEvent && f.End.date() <= f.Start.date() ? f.Start.addDays(1) : f.End,
                 f.AllDayEvent));
    // VALUE=DATE marks both times as dates.
    if (f.AllDayEvent) {
        icalproperty_add_parameter(start, icalparameter_new_value(ICAL_VALUE_DATE));
        icalproperty_add_parameter(end, icalparameter_new_value(ICAL_VALUE_DATE));
    }
    icalcomponent_add_property(c, start);
    icalcomponent_add_property(c, end);

    removeAll(c, ICAL_CLASS_PROPERTY);
    removeX(c, kSensitivityProperty);
    // Personal is written as CLASS:PRIVATE plus the X-property, so readFields can restore it from
    // the pair.
    icalcomponent_add_property(
        c, icalproperty_new_class(f.Sensitivity == olConfidential ? ICAL_CLASS_CONFIDENTIAL
                                  : f.Sensitivity == olPrivate || f.Sensitivity == olPersonal
                                      ? ICAL_CLASS_PRIVATE
                                      : ICAL_CLASS_PUBLIC));
    if (f.Sensitivity == olPersonal)
        setX(c, kSensitivityProperty, "PERSONAL");

    setX(c, kBusyProperty, busyText(f.BusyStatus));
    removeAll(c, ICAL_TRANSP_PROPERTY);
    icalcomponent_add_property(
        c, icalproperty_new_transp(f.BusyStatus == olFree ? ICAL_TRANSP_TRANSPARENT
                                                          : ICAL_TRANSP_OPAQUE));
    // A status other than tentative, such as CONFIRMED, is kept; a tentative status is removed
    // once the item is no longer tentative.
    const icalproperty_status status = icalcomponent_get_status(c);
    if (f.BusyStatus == olTentative) {
        removeAll(c, ICAL_STATUS_PROPERTY);
        icalcomponent_add_property(c, icalproperty_new_status(ICAL_STATUS_TENTATIVE));
    } else if (status == ICAL_STATUS_TENTATIVE) {
        removeAll(c, ICAL_STATUS_PROPERTY);
    }

    // Alarms are collected first and removed afterwards, so removal does not happen during
    // libical's iteration over the same component.
    QList<icalcomponent*> alarms;
    for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT);
         a != nullptr; a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
        if (isReminderAlarm(a))
            alarms.append(a);
    }
    for (icalcomponent* a : std::as_const(alarms)) {
        icalcomponent_remove_component(c, a);
        icalcomponent_free(a);
    }
    if (f.ReminderSet) {
        icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
        icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
        icaltriggertype trigger;
        trigger.time = icaltime_null_time();
        // The minutes are clamped to 0 and negated: 15 minutes gives -900 seconds, a trigger 15
        // minutes before the start.
        trigger.duration =
            icaldurationtype_from_int(-60 * std::max(0, f.ReminderMinutesBeforeStart));
        icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
        icalcomponent_add_property(alarm, icalproperty_new_description("Reminder"));
        icalcomponent_add_component(c, alarm);
    }
    // Stamps are renewed last, so every write changes the component text and thus the UID's hash.
    setStamps(c);
}

icalproperty* originalProperty(icalproperty* p, bool allDay) {
    // For all-day series, RECURRENCE-ID and EXDATE are marked as dates, as DTSTART is.
    if (allDay)
        icalproperty_add_parameter(p, icalparameter_new_value(ICAL_VALUE_DATE));
    return p;
}

void bumpSequence(icalcomponent* c) {
    const int sequence = icalcomponent_get_sequence(c);
    // A negative value counts as none and becomes 1; otherwise the value goes up by one, so 3
    // becomes 4.
    icalcomponent_set_sequence(c, sequence < 0 ? 1 : sequence + 1);
}

}  // namespace

// The parsed text: the calendar component and, per UID, its components and their hash.
struct ICalendarDocument::Data {
    // Owns the whole tree; index holds pointers into it without owning them.
    ComponentPtr root;
    QHash<QString, QList<icalcomponent*>> index;  // UID -> its events
    // SHA-1 over the text of a UID's components in index order; ICalendarDocument::apply keeps it
    // current.
    QHash<QString, QByteArray> hashes;
    // Filled only by read(); apply() changes the tree and hashes but not this list.
    std::vector<ItemData> items;
    QStringList warnings;

    // A calendar with VERSION and PRODID and no events, used for a new document and for blank
    // text.
    static std::unique_ptr<Data> empty() {
        auto t = std::make_unique<Data>();
        t->root.reset(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
        icalcomponent_add_property(t->root.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(t->root.get(),
                                   icalproperty_new_prodid("-//Agendix//Agendix//EN"));
        return t;
    }

    QList<icalcomponent*> componentsOf(const QString& uid) const { return index.value(uid); }

    // Order matters: the same components in another order give another hash.
    static QByteArray hashOf(const QList<icalcomponent*>& components) {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (icalcomponent* c : components)
            h.addData(componentText(c));
        return h.result();
    }

    // Reads the items (when `file` is given, problems name it) and the hash of every UID.
    void read(const QString& file, const LineScan& scan) {
        QHash<QString, QList<icalcomponent*>>& byUid = index;
        QHash<QString, int> lines;
        QStringList uids;
        QList<icalcomponent*> bad;
        // Counts every top-level VEVENT, including skipped ones, so it stays aligned with the
        // scan's positions.
        int position = 0;
        for (icalcomponent* c =
                 icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
             c != nullptr;
             c = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT), ++position) {
            // Zero when the scan found fewer events than libical returns.
            const int line = scan.eventLines.value(position, 0);
            const QString uid = uidOf(c);
            if (scan.badEvents.contains(position) || uid.isEmpty()) {
                warnings << QStringLiteral("%1, line %2: the event is skipped: %3.")
                                .arg(QDir::toNativeSeparators(file))
                                .arg(line)
                                .arg(uid.isEmpty() ? QStringLiteral("it has no UID")
                                                   : scan.badEvents.value(position));
                continue;
            }
            // A UID's first component gives its line and its place; items come out in order of
            // first appearance.
            if (!byUid.contains(uid)) {
                uids << uid;
                lines.insert(uid, line);
            }
            byUid[uid].append(c);
        }
        for (const QString& uid : std::as_const(uids)) {
            const QList<icalcomponent*>& comps = byUid[uid];
            // Hashes are stored for every UID, including those skipped below, so changes to them
            // are noticed as well.
            hashes.insert(uid, hashOf(comps));
            icalcomponent* master = nullptr;
            QList<icalcomponent*> overrides;
            // The first non-override is the master; a second one with the same UID counts in the
            // hash but is not read.
            for (icalcomponent* c : comps) {
                if (isOverride(c))
                    overrides.append(c);
                else if (master == nullptr)
                    master = c;
            }
            // The subject used in messages; when only overrides exist, it is the first one's.
            const QString subject =
                text(icalcomponent_get_summary(master != nullptr ? master : comps.first()));
            if (master == nullptr) {
                warnings << QStringLiteral(
                                "%1, line %2: \"%3\" is skipped: it changes an "
                                "occurrence of a series that is not in the file.")
                                .arg(QDir::toNativeSeparators(file))
                                .arg(lines.value(uid))
                                .arg(subject);
                continue;
            }
            try {
                items.push_back(readItem(root.get(), master, overrides));
                // The hex of the SHA-1 is 40 characters and changes whenever any component of the
                // UID changes.
                items.back().changeStamp = QString::fromLatin1(hashes.value(uid).toHex());
            } catch (const CalendarError& e) {
                warnings << QStringLiteral("%1, line %2: \"%3\" is skipped: %4.")
                                .arg(QDir::toNativeSeparators(file))
                                .arg(lines.value(uid))
                                .arg(subject, e.message());
            }
        }
    }

    // Puts the item in place of the components of its UID, keeping what the model does not
    // know of the master; none removes them.
    void apply(const QString& uid, const std::optional<ItemData>& item) {
        // With an item, the first non-override is kept and updated in place, so properties the
        // model does not know survive. Every other component of the UID is freed, including all
        // overrides, which are rebuilt from the exceptions.
        icalcomponent* master = nullptr;
        for (icalcomponent* c : componentsOf(uid)) {
            if (item && master == nullptr && !isOverride(c)) {
                master = c;
                continue;
            }
            icalcomponent_remove_component(root.get(), c);
            icalcomponent_free(c);
        }
        // The index entry is rebuilt for the UID from what remains.
        index.remove(uid);
        if (master != nullptr)
            index[uid].append(master);
        if (!item)
            return;
        // No master existed, or none was kept: a fresh VEVENT with the UID is added to the tree.
        if (master == nullptr) {
            master = icalcomponent_new(ICAL_VEVENT_COMPONENT);
            icalcomponent_set_uid(master, uid.toUtf8().constData());
            icalcomponent_add_component(root.get(), master);
            index[uid].append(master);
        } else {
            // The sequence goes up only for an existing master; a new one keeps none.
            bumpSequence(master);
        }
        writeFields(master, item->fields);
        // RRULE and EXDATEs are always cleared first, so dropping the pattern from the item
        // removes them from the file.
        removeAll(master, ICAL_RRULE_PROPERTY);
        removeAll(master, ICAL_EXDATE_PROPERTY);
        if (!item->pattern)
            return;
        const bool allDay = item->fields.AllDayEvent;
        const QByteArray rule = patternToRule(*item->pattern, allDay).toUtf8();
        icalcomponent_add_property(
            master, icalproperty_new_rrule(icalrecurrencetype_from_string(rule.constData())));
        // Deleted exceptions become EXDATEs on the master. Changed ones become new VEVENTs with
        // the same UID and a RECURRENCE-ID at the original start.
        for (const ExceptionData& e : item->exceptions) {
            if (e.Deleted) {
                icalcomponent_add_property(
                    master, originalProperty(
                                icalproperty_new_exdate(icalTime(e.OriginalDate, allDay)), allDay));
                continue;
            }
            icalcomponent* o = icalcomponent_new(ICAL_VEVENT_COMPONENT);
            icalcomponent_set_uid(o, uid.toUtf8().constData());
            icalcomponent_add_property(
                o, originalProperty(icalproperty_new_recurrenceid(icalTime(e.OriginalDate, allDay)),
                                    allDay));
            writeFields(o, e.fields);
            icalcomponent_add_component(root.get(), o);
            index[uid].append(o);
        }
    }
};

namespace {

std::unique_ptr<ICalendarDocument::Data> parseData(const QString& fileName,
                                                   const QByteArray& data) {
    // Blank text gives an empty calendar without scanning; otherwise the scan runs first, so
    // structural errors throw before libical sees the text.
    if (data.trimmed().isEmpty())
        return ICalendarDocument::Data::empty();
    const LineScan scan = scanLines(data, fileName);
    auto t = std::make_unique<ICalendarDocument::Data>();
    t->root.reset(icalparser_parse_string(data.constData()));
    if (!t->root)
        throw CalendarError(lineError(fileName, 1, QStringLiteral("holds no calendar")));
    if (icalcomponent_isa(t->root.get()) != ICAL_VCALENDAR_COMPONENT) {
        // Several calendars in one file come back wrapped: take the first.
        icalcomponent* inner =
            icalcomponent_get_first_component(t->root.get(), ICAL_VCALENDAR_COMPONENT);
        if (inner == nullptr)
            throw CalendarError(lineError(fileName, 1, QStringLiteral("holds no calendar")));
        // The inner calendar is detached before reset frees the wrapper, so it survives as the new
        // root.
        icalcomponent_remove_component(t->root.get(), inner);
        t->root.reset(inner);
    }
    // Unusable events become warnings here rather than errors.
    t->read(fileName, scan);
    return t;
}

}  // namespace

ICalendarDocument::ICalendarDocument() : d_(Data::empty()) {}

// Throws CalendarError when the text's structure is broken or it holds no calendar.
ICalendarDocument::ICalendarDocument(const QString& source, const QByteArray& data)
    : d_(parseData(source, data)) {}

ICalendarDocument::~ICalendarDocument() = default;
ICalendarDocument::ICalendarDocument(ICalendarDocument&&) noexcept = default;
ICalendarDocument& ICalendarDocument::operator=(ICalendarDocument&&) noexcept = default;

// Editing these items changes nothing in the tree; only apply() writes to it.
std::vector<ItemData>& ICalendarDocument::items() {
    return d_->items;
}

const QStringList& ICalendarDocument::warnings() const {
    return d_->warnings;
}

const QHash<QString, QByteArray>& ICalendarDocument::hashes() const {
    return d_->hashes;
}

void ICalendarDocument::apply(const QString& uid, const std::optional<ItemData>& item) {
    d_->apply(uid, item);
    // The hash is recomputed from the UID's new components; for a removed item it becomes the hash
    // of no components.
    d_->hashes.insert(uid, Data::hashOf(d_->componentsOf(uid)));
}

// Serialises the whole tree, including components and properties the model never read.
QByteArray ICalendarDocument::toText() const {
    char* s = icalcomponent_as_ical_string_r(d_->root.get());
    QByteArray result(s);
    std::free(s);
    return result;
}

}  // namespace calendar
