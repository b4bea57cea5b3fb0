#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// The program's file dialogs: Qt's own dialog, whose files are typed by their names alone.
// Guessing a type from the content opens every file of the folder shown, the database file
// among them, and a platform dialog running in this process guesses so too. `start` is a folder
// or a file in the folder to show (then chosen).
QString askOpenFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter);
QString askSaveFileName(QWidget* parent, const QString& caption, const QString& start,
                        const QString& filter, QFileDialog::Options options = {});

// The first existing folder of the user's pictures, home and desktop folders (else the root)
// that is none of `avoided`.
QString picturesFolder(const QStringList& avoided);

}  // namespace ui
