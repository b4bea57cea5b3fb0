/*
 * Keeps the CalDAV password either in a password store or in the settings file, and opens the
 * chosen synchronization calendar. A file calendar is returned as it is, while a CalDAV calendar
 * is started with the password read back, using the same store key that writing uses.
 */
#include "calendaraccount.h"

#include "passwordstore.h"
#include "platform/calendar/caldavprovider.h"
#include "platform/calendar/calendarmodel.h"
#include "platform/ui/inifile.h"

namespace {
const QString kSection = QStringLiteral("Settings");
const QString kPasswordKey = QStringLiteral("SyncCalDavPassword");
}  // namespace

QString calDavPasswordAccount(const calendar::SyncCalendarSettings& account) {
    // The store key joins "CalDAV", the URL and the user with '|', so a different URL or user
    // finds a different stored password.
    return QStringList{QStringLiteral("CalDAV"), account.calDavUrl, account.calDavUser}.join(u'|');
}

QString readCalDavPassword(const ui::IniFile& settings, PasswordStore* store,
                           const calendar::SyncCalendarSettings& account) {
    const QString inFile = settings.readString(kSection, kPasswordKey, QString());
    // A non-empty value in the file wins. The store is asked only when the file has none and a
    // store is given, and a password missing from the store reads as empty.
    if (!inFile.isEmpty() || !store)
        return inFile;
    return store->read(calDavPasswordAccount(account)).value_or(QString());
}

void writeCalDavPassword(ui::IniFile& settings, PasswordStore* store,
                         const calendar::SyncCalendarSettings& account, const QString& password) {
    const bool inKeyring =
        !password.isEmpty() && store && store->write(calDavPasswordAccount(account), password);
    // Because reading prefers the file, the file's copy is removed whenever the store took the
    // password or the password is empty; otherwise a stale copy would keep winning.
    if (inKeyring || password.isEmpty()) {
        settings.deleteKey(kSection, kPasswordKey);
        return;
    }
    // Reached only when the store is null or its write returned false.
    settings.restrictToOwner();
    settings.writeString(kSection, kPasswordKey, password);
}

SyncCalendarSession openSyncCalendar(const ui::IniFile& settings, PasswordStore* store,
                                     const QDateTime& windowStart, const QDateTime& windowEnd) {
    const calendar::SyncCalendarSettings account = calendar::readSyncCalendarSettings(settings);
    if (account.kind == calendar::SyncCalendarKind::File)
        return {account.file, nullptr};
    const QUrl url(account.calDavUrl);
    if (account.calDavUrl.isEmpty() || !url.isValid())
        throw calendar::CalendarError(QStringLiteral(
            "No CalDAV calendar is chosen. Choose one in the synchronization settings."));
    auto provider = std::make_unique<calendar::CalDavProvider>(
        url, account.calDavUser, readCalDavPassword(settings, store, account));
    // The window is applied only when both bounds are valid; otherwise the provider keeps its own.
    if (windowStart.isValid() && windowEnd.isValid())
        provider->setWindow(windowStart, windowEnd);
    SyncCalendarSession session;
    // The provider's ownership moves into the started application, and the location is read back
    // from that application.
    session.application = calendar::Application::Start(std::move(provider));
    session.location = session.application->location();
    return session;
}
