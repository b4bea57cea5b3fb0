#pragma once

#include <QIcon>

// The pictures of the main window's commands. The numbered ones are the picture numbers of
// the command table and keep their values.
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
};

inline constexpr int commandPictureCount = static_cast<int>(CommandPicture::GroupByDate) + 1;

// The picture at 16 and 32 pixels, each also at device pixel ratio 2; built once per process.
// Needs a QGuiApplication.
QIcon commandIcon(CommandPicture picture);

// The program's own picture, 16 to 256 pixels; built once per process.
QIcon applicationIcon();
