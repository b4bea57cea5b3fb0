#include "errorreport.h"

#include "promptservice.h"

#include "platform/db/errors.h"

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
    try {
        PromptService::error(message);
    } catch (...) {
        // Nothing more can be done about an error while showing an error.
    }
}

}  // namespace ui
