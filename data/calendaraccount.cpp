#include "calendaraccount.h"

#include "passwordstore.h"
#include "platform/ui/inifile.h"

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kPasswordKey = QStringLiteral("SyncCalDavPassword");
}  // namespace

QString calDavPasswordAccount(const calendar::SyncCalendarSettings& account) {
    return QStringList{QStringLiteral("CalDAV"), account.calDavUrl, account.calDavUser}.join(u'|');
}

QString readCalDavPassword(const ui::IniFile& settings, PasswordStore* store,
                           const calendar::SyncCalendarSettings& account) {
    const QString inFile = settings.readString(kSection, kPasswordKey, QString());
    if (!inFile.isEmpty() || !store)
        return inFile;
    return store->read(calDavPasswordAccount(account)).value_or(QString());
}

void writeCalDavPassword(ui::IniFile& settings, PasswordStore* store,
                         const calendar::SyncCalendarSettings& account, const QString& password) {
    const bool inKeyring =
        !password.isEmpty() && store && store->write(calDavPasswordAccount(account), password);
    if (inKeyring || password.isEmpty()) {
        settings.deleteKey(kSection, kPasswordKey);
        return;
    }
    settings.restrictToOwner();
    settings.writeString(kSection, kPasswordKey, password);
}
