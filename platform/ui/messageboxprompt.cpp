/*
 * Turns a Prompt into a modal QMessageBox and maps the result back to a PromptButton;
 * installMessageBoxPrompts makes that the prompt service's default handler. showMessageBox maps
 * the icon and button flags to Qt's standard ones and applies caption overrides and the default
 * button. addChoices then inserts a drop-down into the box's grid. After exec() the chosen index
 * is written into the prompt's mutable `chosen`, where callers of ask() read it.
 */
#include "messageboxprompt.h"

#include "promptservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>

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

// The prompt's choices as a drop-down list between the text and the buttons; null without any.
QComboBox* addChoices(QMessageBox& box, const Prompt& prompt) {
    // Relies on QMessageBox's own layout: a grid holding the label named qt_msgbox_label and a
    // QDialogButtonBox. If any piece is missing or outside the grid, the box is shown without a
    // list.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* buttons = box.findChild<QDialogButtonBox*>();
    auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (prompt.choices.isEmpty() || grid == nullptr || buttons == nullptr || text == nullptr ||
        grid->indexOf(text) < 0 || grid->indexOf(buttons) < 0)
        return nullptr;
    auto* list = new QComboBox(&box);  // owned by the box
    list->setObjectName(QStringLiteral("choices"));
    list->addItems(prompt.choices);
    // An out-of-range start index is pulled into the list: with three choices, chosen = 5 selects
    // 2 and chosen = -1 selects 0.
    list->setCurrentIndex(std::clamp(prompt.chosen, 0, int(prompt.choices.size()) - 1));
    // Under the text, in its columns; the buttons move one row down.
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(grid->indexOf(text), &row, &column, &rowSpan, &columnSpan);
    const int textColumn = column;
    const int textColumns = columnSpan;
    grid->getItemPosition(grid->indexOf(buttons), &row, &column, &rowSpan, &columnSpan);
    // The buttons leave their cell first; the list takes their row across the text's columns, and
    // the buttons return one row lower with their own column and spans.
    grid->removeWidget(buttons);
    grid->addWidget(list, row, textColumn, 1, textColumns);
    grid->addWidget(buttons, row + 1, column, rowSpan, columnSpan);
    list->setFocus();
    return list;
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
    // Only buttons present in the box get a caption; button() finds none for a button the prompt
    // does not show, so that text is ignored.
    for (const auto& entry : prompt.buttonTexts) {
        if (QAbstractButton* button = box.button(standardButton(entry.first)))
            button->setText(entry.second);
    }
    if (prompt.defaultButton != PromptButton::None)
        box.setDefaultButton(standardButton(prompt.defaultButton));
    QComboBox* choices = addChoices(box, prompt);
    const int result = box.exec();
    if (choices != nullptr)
        prompt.chosen = choices->currentIndex();
    switch (result) {
        case QMessageBox::Ok:
            return PromptButton::Ok;
        case QMessageBox::Yes:
            return PromptButton::Yes;
        case QMessageBox::No:
            return PromptButton::No;
        default:
            // Escape or the close button gives a result other than Ok, Yes or No; it becomes
            // Cancel when offered, else No.
            return prompt.buttons.testFlag(PromptButton::Cancel) ? PromptButton::Cancel
                                                                 : PromptButton::No;
    }
}

}  // namespace

void installMessageBoxPrompts() {
    PromptService::setDefaultHandler(showMessageBox);
}

}  // namespace ui
