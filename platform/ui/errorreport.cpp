#include "errorreport.h"

#include "promptservice.h"

#include "platform/db/errors.h"

#include <QCoreApplication>
#include <QScopeGuard>

#include <utility>

namespace ui {

namespace {

QString currentMessage() {
    try {
        throw;
    } catch (const AgendixError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        // A thrown value that is not an exception object: shown with an empty message.
        return {};
    }
}

}  // namespace

void showCurrentException() noexcept {
    // A timer tick while the box is open would raise the same error again (a lost connection,
    // say): one box says it, not a pile of them.
    static QString shown;
    try {
        const QString message = currentMessage();
        if (!shown.isNull() && shown == message)
            return;
        QString previous = std::exchange(shown, message);
        const auto restore = qScopeGuard([&] { shown.swap(previous); });
        PromptService::error(message);
    } catch (...) {
        // Nothing more can be done about an error while showing an error.
    }
}

void showCurrentExceptionLater() noexcept {
    try {
        const std::exception_ptr error = std::current_exception();
        if (QCoreApplication::instance() != nullptr)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [error] { reportErrors([&] { std::rethrow_exception(error); }); },
                Qt::QueuedConnection);
    } catch (...) {
        // Out of memory while reporting: nothing more can be done.
    }
}

}  // namespace ui
