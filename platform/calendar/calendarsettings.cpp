/*
 * Reads and writes which calendar is synchronised, in the Settings section of an ini file: its
 * kind, its file path, and the CalDAV address and user. A blank or missing path falls back to a
 * default file in a data folder that setDefaultSyncCalendarFolder sets for the whole process. When
 * writing, a path equal to that default is dropped, so stored settings follow the folder. Values
 * are trimmed on both read and write, and blank values delete their keys instead of storing empty
 * strings.
 */
#include "calendarsettings.h"

#include "platform/ui/inifile.h"

#include <QDir>
#include <QStandardPaths>

namespace calendar {

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kKey = QStringLiteral("SyncCalendar");
const QString kKindKey = QStringLiteral("SyncCalendarKind");
const QString kUrlKey = QStringLiteral("SyncCalDavUrl");
const QString kUserKey = QStringLiteral("SyncCalDavUser");
const QString kCalDav = QStringLiteral("caldav");
const QString kFile = QStringLiteral("file");

// A function-local static, so it is built on first use rather than at static initialisation; every
// later call of defaultSyncCalendar sees the last folder set.
QString& defaultFolder() {
    static QString folder;
    return folder;
}

// Trimming before the empty test means a value of only spaces removes the key; for example, "  "
// deletes SyncCalDavUser instead of storing a blank name.
void writeOrDelete(ui::IniFile& settings, const QString& key, const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        settings.deleteKey(kSection, key);
    else
        settings.writeString(kSection, key, trimmed);
}
}  // namespace

QString defaultSyncCalendar() {
    // An empty folder means none was set, so the platform's per-user application data location is
    // used.
    const QString folder = defaultFolder().isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                               : defaultFolder();
    return QDir(folder).filePath(QStringLiteral("Agendix-calendar.ics"));
}

void setDefaultSyncCalendarFolder(const QString& folder) {
    defaultFolder() = folder;
}

QString readSyncCalendar(const ui::IniFile& settings) {
    const QString path = settings.readString(kSection, kKey, QString()).trimmed();
    // cleanPath normalises what was stored; for example, "C:/a/../b/cal.ics" becomes
    // "C:/b/cal.ics", the same form writeSyncCalendar stores.
    return path.isEmpty() ? defaultSyncCalendar() : QDir::cleanPath(path);
}

void writeSyncCalendar(ui::IniFile& settings, const QString& path) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        settings.deleteKey(kSection, kKey);
    else
        settings.writeString(kSection, kKey, QDir::cleanPath(trimmed));
}

SyncCalendarSettings readSyncCalendarSettings(const ui::IniFile& settings) {
    SyncCalendarSettings values;
    const QString kind = settings.readString(kSection, kKindKey, kFile).trimmed();
    // Only a case-insensitive match of "caldav" picks CalDav, so "CalDAV" works; any other text,
    // such as "webdav", falls back to File.
    values.kind = kind.compare(kCalDav, Qt::CaseInsensitive) == 0 ? SyncCalendarKind::CalDav
                                                                  : SyncCalendarKind::File;
    values.file = readSyncCalendar(settings);
    values.calDavUrl = settings.readString(kSection, kUrlKey, QString()).trimmed();
    values.calDavUser = settings.readString(kSection, kUserKey, QString()).trimmed();
    return values;
}

bool syncCalendarChosen(const ui::IniFile& settings) {
    // The user key is not checked, so a stored user name alone does not count as a choice.
    for (const QString& key : {kKindKey, kKey, kUrlKey}) {
        if (settings.valueExists(kSection, key))
            return true;
    }
    return false;
}

void writeSyncCalendarSettings(ui::IniFile& settings, const SyncCalendarSettings& values) {
    settings.writeString(kSection, kKindKey,
                         values.kind == SyncCalendarKind::CalDav ? kCalDav : kFile);
    // The default file is not written down, so that it follows the data folder.
    writeSyncCalendar(settings, values.file == defaultSyncCalendar() ? QString() : values.file);
    writeOrDelete(settings, kUrlKey, values.calDavUrl);
    writeOrDelete(settings, kUserKey, values.calDavUser);
}

}  // namespace calendar
