#include "agendixapplication.h"

#include "platform/db/errors.h"
#include "platform/ui/promptservice.h"

AgendixApplication::AgendixApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Agendix"));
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
