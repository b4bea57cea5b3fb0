/*
 * Builds the paths of the settings, layout and embedded database files from two folders, and
 * chooses those folders for a running executable. forProgram keeps everything beside the
 * executable when that folder can be written and is not part of an installed tree. Otherwise it
 * uses the per-user configuration and data locations, creating them first. In both cases it then
 * looks for a site-wide settings file among the system configuration folders.
 */
#include "filelocations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kSettingsFileName = QStringLiteral("Settings.ini");

// Creates the folder and any missing parents so that files can be written there later; a folder
// that already exists is left as it is.
QString userFolder(QStandardPaths::StandardLocation location) {
    const QString folder = QStandardPaths::writableLocation(location);
    QDir().mkpath(folder);
    return folder;
}

}  // namespace

QString FileLocations::settingsFile() const {
    return QDir(settingsDirectory).filePath(kSettingsFileName);
}

QString FileLocations::layoutFile() const {
    return QDir(settingsDirectory).filePath(QStringLiteral("Layout.ini"));
}

QString FileLocations::embeddedDatabaseFile() const {
    return QDir(dataDirectory).filePath(QStringLiteral("Agendix.db"));
}

FileLocations FileLocations::inFolder(const QString& folder) {
    // Aggregate initialisation in member order: the settings and data folders are both `folder`,
    // and the site settings file stays empty.
    return {folder, folder, {}};
}

FileLocations FileLocations::forProgram(const QString& programDirectory) {
    FileLocations locations;
    // isInstalled is tested first, so the bin folder of an installed tree goes to the per-user
    // folders even when it can be written.
    if (!isInstalled(programDirectory) && QFileInfo(programDirectory).isWritable()) {
        locations = inFolder(programDirectory);
    } else {
        locations.settingsDirectory = userFolder(QStandardPaths::AppConfigLocation);
        locations.dataDirectory = userFolder(QStandardPaths::AppDataLocation);
    }
    locations.siteSettingsFile = findSiteSettingsFile();
    return locations;
}

bool FileLocations::isInstalled(const QString& programDirectory) {
    return QFileInfo::exists(QDir(programDirectory)
                                 .filePath(QStringLiteral("../share/applications/") +
                                           QLatin1String(kDesktopFileId) +
                                           QStringLiteral(".desktop")));
}

QString FileLocations::findSiteSettingsFile() {
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::AppConfigLocation)) {
        // The user's own writable configuration folder appears in the same list; skipping it keeps
        // the user's own Settings.ini from being read as site defaults.
        if (folder == own)
            continue;
        const QString file = QDir(folder).filePath(kSettingsFileName);
        if (QFileInfo(file).isFile())
            return file;
    }
    return {};
}
