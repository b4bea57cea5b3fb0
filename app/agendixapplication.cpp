#include "agendixapplication.h"

#include "platform/db/errors.h"
#include "platform/ui/promptservice.h"

#include <QLocale>

AgendixApplication::AgendixApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Agendix"));
    // The C locale names days "1" to "7" and shows seconds in every time: use plain English.
    if (QLocale().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    setApplicationDisplayName(QStringLiteral("Agendix"));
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
    QString message;
    try {
        throw;
    } catch (const AgendixError& e) {
        message = e.message();
    } catch (const std::exception& e) {
        message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        // A thrown value that is not an exception object: shown with an empty message.
    }
    try {
        ui::PromptService::error(message);
    } catch (...) {
        // Nothing more can be done about an error while showing an error.
    }
}
