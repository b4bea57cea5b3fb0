// The command pictures from the icon theme.
#include "commandpictures.h"

#include <QDir>
#include <QIcon>
#include <QStandardPaths>

namespace {

// The theme that supplies pictures the desktop's theme lacks. It also becomes the theme itself
// when no usable theme is set.
constexpr const char* kFallbackTheme = "breeze";

}  // namespace

// Maps each picture to its freedesktop icon name. Every enumerator has a case, so only a number
// outside the enumeration, such as static_cast<CommandPicture>(99), reaches the end of the
// function.
QString commandIconName(CommandPicture picture) {
    switch (picture) {
        case CommandPicture::PreviousMonth:
            return QStringLiteral("go-previous-skip");
        case CommandPicture::PreviousWeek:
            return QStringLiteral("go-up");
        case CommandPicture::PreviousDay:
            return QStringLiteral("go-previous");
        case CommandPicture::Today:
            return QStringLiteral("go-home");
        case CommandPicture::NextDay:
            return QStringLiteral("go-next");
        case CommandPicture::NextWeek:
            return QStringLiteral("go-down");
        case CommandPicture::NextMonth:
            return QStringLiteral("go-next-skip");
        case CommandPicture::NewEvent:
            return QStringLiteral("appointment-new");
        case CommandPicture::Synchronize:
            return QStringLiteral("folder-sync");
        case CommandPicture::Refresh:
            return QStringLiteral("view-refresh");
        case CommandPicture::PageSetup:
            return QStringLiteral("document-properties");
        case CommandPicture::PrintPreview:
            return QStringLiteral("document-print-preview");
        case CommandPicture::Print:
            return QStringLiteral("document-print");
        case CommandPicture::DayView:
            return QStringLiteral("view-calendar-day");
        case CommandPicture::WorkWeekView:
            return QStringLiteral("view-calendar-upcoming-days");
        case CommandPicture::WeekView:
            return QStringLiteral("view-calendar-week");
        case CommandPicture::MonthView:
            return QStringLiteral("view-calendar-month");
        case CommandPicture::EditCustomFields:
            return QStringLiteral("view-form");
        case CommandPicture::EditResources:
            return QStringLiteral("document-edit");
        case CommandPicture::UserManagement:
            return QStringLiteral("system-users");
        case CommandPicture::SelectAllResources:
            return QStringLiteral("edit-select-all");
        case CommandPicture::Resource:
            return QStringLiteral("x-office-calendar");
        case CommandPicture::Reminders:
            return QStringLiteral("appointment-reminder");
        case CommandPicture::GroupByResource:
            return QStringLiteral("view-group");
        case CommandPicture::GroupByDate:
            return QStringLiteral("view-calendar-timeline");
        case CommandPicture::Exit:
            return QStringLiteral("application-exit");
        case CommandPicture::Login:
            return QStringLiteral("system-switch-user");
        case CommandPicture::ChangePassword:
            return QStringLiteral("dialog-password");
        case CommandPicture::DatabaseParameters:
            return QStringLiteral("network-server-database");
        case CommandPicture::SyncSettings:
            return QStringLiteral("configure");
        case CommandPicture::Manual:
            return QStringLiteral("help-contents");
        case CommandPicture::Forum:
            return QStringLiteral("internet-services");
        case CommandPicture::About:
            return QStringLiteral("help-about");
    }
    // An empty name, which commandIcon turns into a null icon.
    return {};
}

// The steps run in order: first the search folders, then the fallback theme, then the theme name.
// The theme name is set last, after the folders that may hold that theme are known.
void useCommandIconTheme() {
    // Platforms without a desktop theme search only the resources: add the system's folders.
    QStringList paths = QIcon::themeSearchPaths();
    // On Linux these are folders such as /usr/share. A folder's "icons" subfolder is added only if
    // it exists and is not listed yet, so calling this again adds nothing.
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(data).filePath(QStringLiteral("icons"));
        if (!paths.contains(icons) && QDir(icons).exists())
            paths << icons;
    }
    // The paths are set only when at least one folder was added.
    if (paths != QIcon::themeSearchPaths())
        QIcon::setThemeSearchPaths(paths);
    const QString fallback = QString::fromLatin1(kFallbackTheme);
    // Likewise, the fallback name is set only when it differs.
    if (QIcon::fallbackThemeName() != fallback)
        QIcon::setFallbackThemeName(fallback);
    // Without a desktop theme (a bare session, offscreen) the fallback is the theme.
    const QString theme = QIcon::themeName();
    // An empty theme name or "hicolor", the freedesktop base theme, counts as no theme. In either
    // case Breeze becomes the theme.
    if (theme.isEmpty() || theme == QStringLiteral("hicolor"))
        QIcon::setThemeName(fallback);
}

// An unknown picture returns a null icon before the theme is touched.
QIcon commandIcon(CommandPicture picture) {
    const QString name = commandIconName(picture);
    if (name.isEmpty())
        return {};
    // A function-local static runs its initialiser once per process, on the first known picture.
    // The application object also calls useCommandIconTheme; this second call changes nothing
    // because each of its steps checks first.
    static const bool themeSet = [] {
        useCommandIconTheme();
        return true;
    }();
    // The flag exists only to trigger the one-time setup.
    Q_UNUSED(themeSet);
    // The name is looked up in the current theme, then in the fallback theme.
    return QIcon::fromTheme(name);
}
