#pragma once

#include <QString>

namespace ui {
class IniFile;
}

namespace calendar {

// Where the synchronised calendar lives: key SyncCalendar of section Settings, a file path.
// Unset or blank, it is the file "Agendix-calendar.ics" in the program's data folder.
QString defaultSyncCalendar();
// The program's data folder, where the default calendar lies: beside a portable copy, as its
// other files. Set once at start (the main window does, from where it keeps its files); unset
// or empty, the user's data folder.
void setDefaultSyncCalendarFolder(const QString& folder);
QString readSyncCalendar(const ui::IniFile& settings);
// A blank path removes the key, so that the default applies again.
void writeSyncCalendar(ui::IniFile& settings, const QString& path);

// Which kind of calendar is synchronised: key SyncCalendarKind, "file" (also when unset or
// unknown, so older settings keep their file) or "caldav".
enum class SyncCalendarKind { File, CalDav };

// The synchronised calendar as the settings name it. The CalDAV password is not here: it is
// kept like the database password (see data/calendaraccount.h).
struct SyncCalendarSettings {
    SyncCalendarKind kind = SyncCalendarKind::File;
    // SyncCalendar: the file (its default when unset).
    QString file;
    // SyncCalDavUrl: the calendar collection; SyncCalDavUser: the account's user name.
    QString calDavUrl;
    QString calDavUser;

    bool operator==(const SyncCalendarSettings&) const = default;
};

SyncCalendarSettings readSyncCalendarSettings(const ui::IniFile& settings);
// Whether a calendar was ever chosen: any of its keys is stored (OK in "Sync settings" writes
// SyncCalendarKind at least). Until then a synchronisation asks for one first.
bool syncCalendarChosen(const ui::IniFile& settings);
// Blank values remove their keys.
void writeSyncCalendarSettings(ui::IniFile& settings, const SyncCalendarSettings& values);

}  // namespace calendar
