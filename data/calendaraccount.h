#pragma once

#include "platform/calendar/calendarsettings.h"

#include <QString>

class PasswordStore;

namespace ui {
class IniFile;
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
