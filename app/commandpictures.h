#pragma once

#include <QIcon>

// The pictures of the main window's commands, taken from the icon theme by their freedesktop
// names (the Breeze theme where the desktop's theme has none). The numbered ones are the picture
// numbers of the command table and keep their values.
enum class CommandPicture {
    PreviousMonth = 0,
    PreviousWeek = 1,
    PreviousDay = 2,
    Today = 3,
    NextDay = 4,
    NextWeek = 5,
    NextMonth = 6,
    NewEvent = 7,
    Synchronize = 8,
    Refresh = 9,
    PageSetup = 10,
    PrintPreview = 11,
    Print = 12,
    DayView,
    WorkWeekView,
    WeekView,
    MonthView,
    EditCustomFields,
    EditResources,
    UserManagement,
    SelectAllResources,
    Resource,  // a resource entry of the synchronise menu
    Reminders,
    GroupByResource,
    GroupByDate,
    Exit,
    Login,
    ChangePassword,
    DatabaseParameters,
    SyncSettings,
    Manual,
    Forum,
    About,
};

inline constexpr int commandPictureCount = static_cast<int>(CommandPicture::About) + 1;

// The theme name of a picture; empty for a number outside the list.
QString commandIconName(CommandPicture picture);
// The picture from the icon theme, drawn at any size and pixel ratio. Needs a QGuiApplication.
QIcon commandIcon(CommandPicture picture);
// Makes the Breeze theme the one that supplies pictures the desktop's theme lacks (and the
// theme itself where the platform names none). Called before the first picture is taken.
void useCommandIconTheme();

// The program's own picture, 16 to 256 pixels; built once per process.
QIcon applicationIcon();
