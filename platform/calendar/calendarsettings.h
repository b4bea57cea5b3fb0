#pragma once

#include <QString>

namespace ui {
class IniFile;
}

namespace calendar {

// Where the synchronised calendar lives: key SyncCalendar of section Settings, a file path.
// Unset or blank, it is the file "Agendix-calendar.ics" in the user's data folder.
QString defaultSyncCalendar();
QString readSyncCalendar(const ui::IniFile& settings);
// A blank path removes the key, so that the default applies again.
void writeSyncCalendar(ui::IniFile& settings, const QString& path);

}  // namespace calendar
