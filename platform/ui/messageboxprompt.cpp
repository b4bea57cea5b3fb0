#include "messageboxprompt.h"

#include "promptservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

namespace ui {

namespace {

QMessageBox::StandardButton standardButton(PromptButton b) {
    switch (b) {
        case PromptButton::Ok:
            return QMessageBox::Ok;
        case PromptButton::Cancel:
            return QMessageBox::Cancel;
        case PromptButton::Yes:
            return QMessageBox::Yes;
        case PromptButton::No:
            return QMessageBox::No;
        case PromptButton::None:
            break;
    }
    return QMessageBox::NoButton;
}

PromptButton showMessageBox(const Prompt& prompt) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (prompt.icon) {
        case PromptIcon::Information:
            icon = QMessageBox::Information;
            break;
        case PromptIcon::Warning:
            icon = QMessageBox::Warning;
            break;
        case PromptIcon::Error:
            icon = QMessageBox::Critical;
            break;
        case PromptIcon::Confirmation:
            icon = QMessageBox::Question;
            break;
        case PromptIcon::None:
            break;
    }
    QMessageBox::StandardButtons buttons;
    for (PromptButton b :
         {PromptButton::Ok, PromptButton::Cancel, PromptButton::Yes, PromptButton::No}) {
        if (prompt.buttons.testFlag(b))
            buttons |= standardButton(b);
    }
    QMessageBox box(icon, prompt.caption, prompt.text, buttons, QApplication::activeWindow());
    for (const auto& entry : prompt.buttonTexts) {
        if (QAbstractButton* button = box.button(standardButton(entry.first)))
            button->setText(entry.second);
    }
    if (prompt.defaultButton != PromptButton::None)
        box.setDefaultButton(standardButton(prompt.defaultButton));
    switch (box.exec()) {
        case QMessageBox::Ok:
            return PromptButton::Ok;
        case QMessageBox::Yes:
            return PromptButton::Yes;
        case QMessageBox::No:
            return PromptButton::No;
        default:
            return prompt.buttons.testFlag(PromptButton::Cancel) ? PromptButton::Cancel
                                                                 : PromptButton::No;
    }
}

}  // namespace

void installMessageBoxPrompts() {
    PromptService::setDefaultHandler(showMessageBox);
}

}  // namespace ui
