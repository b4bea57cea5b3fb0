#include "calendarsettings.h"

#include "platform/ui/inifile.h"

#include <QDir>
#include <QStandardPaths>

namespace calendar {

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kKey = QStringLiteral("SyncCalendar");
}  // namespace

QString defaultSyncCalendar() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("Agendix-calendar.ics"));
}

QString readSyncCalendar(const ui::IniFile& settings) {
    const QString path = settings.readString(kSection, kKey, QString()).trimmed();
    return path.isEmpty() ? defaultSyncCalendar() : QDir::cleanPath(path);
}

void writeSyncCalendar(ui::IniFile& settings, const QString& path) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        settings.deleteKey(kSection, kKey);
    else
        settings.writeString(kSection, kKey, QDir::cleanPath(trimmed));
}

}  // namespace calendar
