#pragma once

namespace ui {

// Makes modal message boxes on the active window the prompt service's default answer.
void installMessageBoxPrompts();

}  // namespace ui
