#pragma once

#include <QString>

// Where the program keeps its files. A copy whose folder can be written (a portable copy, a
// build) keeps them beside the executable. An installed copy cannot write there, so it keeps the
// two INI files in the user's configuration folder and the embedded database in the user's data
// folder. Either may read an administrator's defaults for the connection from the system's
// configuration folders (/etc/xdg/Agendix/Settings.ini).
struct FileLocations {
    // Settings.ini and Layout.ini.
    QString settingsDirectory;
    // The embedded database, Agendix.db.
    QString dataDirectory;
    // The site-wide Settings.ini; empty when there is none.
    QString siteSettingsFile;

    QString settingsFile() const;
    QString layoutFile() const;
    QString embeddedDatabaseFile() const;

    // Everything in one folder, without site defaults.
    static FileLocations inFolder(const QString& folder);
    // For the executable in `programDirectory`; creates the per-user folders it chooses.
    static FileLocations forProgram(const QString& programDirectory);
    // Whether `programDirectory` is the bin folder of an installed tree: its desktop entry lies
    // in ../share/applications. Such a folder is not the user's even where it can be written
    // (root running the program must not write into /usr/bin).
    static bool isInstalled(const QString& programDirectory);
    // The first Settings.ini of the system configuration folders (XDG_CONFIG_DIRS, in order).
    static QString findSiteSettingsFile();
};

// The desktop entry's name without ".desktop": also the icon's name and the application ID
// that window managers match.
inline constexpr char kDesktopFileId[] = "org.agendix.Agendix";
