#pragma once

#include <exception>
#include <utility>

namespace ui {

// Shows the exception being handled in the standard error box (call from a catch block). Never
// throws: an error while showing the error is dropped.
void showCurrentException() noexcept;

// Runs `f` and shows any exception it raises through the prompt service. Every entry point that
// Qt calls (a command, a timer tick, a queued request) goes through here, because Qt gives no
// guarantee for an exception that unwinds through its own frames.
template <typename F>
void reportErrors(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (...) {
        showCurrentException();
    }
}

// Shows the exception being handled once the current event has been handled (call from a catch
// block where nothing may be thrown or shown now: a destructor, a scope guard).
void showCurrentExceptionLater() noexcept;

// Runs `f` from a destructor or a release: its exception is shown later, never thrown.
template <typename F>
void reportErrorsLater(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (...) {
        showCurrentExceptionLater();
    }
}

}  // namespace ui
