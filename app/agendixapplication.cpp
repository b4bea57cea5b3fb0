#include "agendixapplication.h"

#include "commandpictures.h"
#include "filelocations.h"

#include "platform/security/changepassworddlg.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/messageboxprompt.h"

#include <QLocale>

AgendixApplication::AgendixApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // No display name of its own: X11 and Wayland would append it to the main window's title,
    // which names the program already.
    setApplicationName(QStringLiteral("Agendix"));
    // The C locale names days "1" to "7" and shows seconds in every time: use plain English.
    if (QLocale().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Wayland shells find the desktop entry, and with it the icon, by this name.
    setDesktopFileName(QLatin1String(kDesktopFileId));
    setWindowIcon(applicationIcon());
    useCommandIconTheme();
    ui::installMessageBoxPrompts();
    security::ChangePasswordDlg::install();
}

bool AgendixApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showCurrentException();
        return false;
    }
}

void AgendixApplication::showCurrentException() {
    ui::showCurrentException();
}
