/*
 * Shows Qt's own file dialog, typing and iconing each file by its name alone through a MIME lookup
 * by extension, and picks a starting folder for pictures. Both public askers go through ask, which
 * builds the dialog over the root, installs the provider, then moves to the start folder.
 */
#include "filedialogs.h"

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QStandardPaths>

namespace ui {

namespace {

// Types and icons of files from their names. Folders and special files keep Qt's own, which
// reads no content.
class NameTypedIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    // A theme icon for the specific type, then for its generic one; with neither, Qt's plain file
    // icon.
    QIcon icon(const QFileInfo& info) const override {
        if (!info.isFile())
            return QFileIconProvider::icon(info);
        const QMimeType type = typeOf(info);
        QIcon themed = QIcon::fromTheme(type.iconName());
        if (themed.isNull())
            themed = QIcon::fromTheme(type.genericIconName());
        return themed.isNull() ? QFileIconProvider::icon(QAbstractFileIconProvider::File) : themed;
    }

    QString type(const QFileInfo& info) const override {
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType type = typeOf(info);
        // A type with no description shows its MIME name instead.
        return type.comment().isEmpty() ? type.name() : type.comment();
    }

private:
    QMimeType typeOf(const QFileInfo& info) const {
        // MatchExtension: the name alone decides the type, and no bytes of the file are read.
        return mimeTypes_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }

    QMimeDatabase mimeTypes_;
};

QString ask(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
            QFileDialog::AcceptMode mode, QFileDialog::Options options) {
    // Declared before the dialog so it is destroyed after it, since the dialog only keeps a
    // pointer to it.
    NameTypedIconProvider icons;
    // Built over the root, which holds no program files, until the provider is in place: the
    // dialog lists the folder it is given at once.
    QFileDialog dialog(parent, caption, QDir::rootPath(), filter);
    // The non-native flag is added whatever options the caller passes.
    dialog.setOptions(options | QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    const QFileInfo given(start);
    // A folder opens as is. A file whose folder exists opens that folder with the file chosen
    // (/tmp/a.txt opens /tmp with a.txt). Anything else, an empty start included, opens home.
    if (!start.isEmpty() && given.isDir()) {
        dialog.setDirectory(given.absoluteFilePath());
    } else if (!start.isEmpty() && given.absoluteDir().exists()) {
        dialog.setDirectory(given.absolutePath());
        dialog.selectFile(given.fileName());
    } else {
        dialog.setDirectory(QDir::homePath());
    }
    // Cancel gives an empty string, as does an accepted dialog with no file, through value(0).
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

}  // namespace

QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter) {
    return ask(parent, caption, start, filter, QFileDialog::AcceptOpen, {});
}

QString askSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter, QFileDialog::Options options) {
    return ask(parent, caption, start, filter, QFileDialog::AcceptSave, options);
}

QString picturesFolder(const QStringList& avoided) {
    // Avoided folders are made absolute and cleaned so that a relative or trailing-slash spelling
    // still matches a candidate.
    QStringList absentFrom;
    for (const QString& folder : avoided)
        absentFrom << QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (const auto location : {QStandardPaths::PicturesLocation, QStandardPaths::HomeLocation,
                                QStandardPaths::DesktopLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        if (!absentFrom.contains(QDir::cleanPath(QFileInfo(folder).absoluteFilePath())))
            return folder;
    }
    // Reached when every candidate is empty, not a folder, or avoided.
    return QDir::rootPath();
}

}  // namespace ui
