#pragma once

#include "platform/calendar/calendarsettings.h"

#include <QDateTime>
#include <QString>

#include <memory>

class PasswordStore;

namespace ui {
class IniFile;
}
namespace calendar {
class Application;
}

// The password of the CalDAV account, kept as the database password is: in the desktop keyring
// where one answers, otherwise under key SyncCalDavPassword of section Settings in a settings
// file then readable by its owner only. The store may be null (no keyring).
QString readCalDavPassword(const ui::IniFile& settings, PasswordStore* store,
                           const calendar::SyncCalendarSettings& account);
void writeCalDavPassword(ui::IniFile& settings, PasswordStore* store,
                         const calendar::SyncCalendarSettings& account, const QString& password);
// The keyring entry of the account: collection URL and user name.
QString calDavPasswordAccount(const calendar::SyncCalendarSettings& account);

// The calendar of a synchronisation run, as the settings name it. The engine is given
// `location`; for a CalDAV calendar `application` is the calendar application started over the
// CalDAV provider (with the account's credentials and the window), which the engine then finds
// running at that location: hold it until the run has ended. For a file it is null and the
// engine opens the file itself.
struct SyncCalendarSession {
    QString location;
    std::shared_ptr<calendar::Application> application;
};

// Opens the configured calendar for a run over [windowStart, windowEnd) (invalid times: every
// item). Throws calendar::CalendarError when CalDAV is chosen but no calendar is set.
SyncCalendarSession openSyncCalendar(const ui::IniFile& settings, PasswordStore* store,
                                     const QDateTime& windowStart, const QDateTime& windowEnd);
