#include "errorreport.h"

#include "promptservice.h"

#include "platform/db/errors.h"

#include <utility>

namespace ui {

void showCurrentException() noexcept {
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
    // A timer tick while the box is open would raise the same error again (a lost connection,
    // say): one box says it, not a pile of them.
    static QString shown;
    if (!shown.isNull() && shown == message)
        return;
    const QString previous = std::exchange(shown, message);
    try {
        PromptService::error(message);
    } catch (...) {
        // Nothing more can be done about an error while showing an error.
    }
    shown = previous;
}

}  // namespace ui
