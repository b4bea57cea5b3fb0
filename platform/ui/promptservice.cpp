#include "promptservice.h"

#include <QApplication>
#include <QMessageBox>

namespace ui {

namespace {

PromptService::Handler& currentHandler() {
    static PromptService::Handler handler;
    return handler;
}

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

QString PromptService::applicationTitle() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Agendix") : name;
}

PromptButton PromptService::show(Prompt prompt) {
    if (prompt.caption.isEmpty())
        prompt.caption = applicationTitle();
    const Handler& handler = currentHandler();
    if (handler)
        return handler(prompt);
    return showMessageBox(prompt);
}

PromptButton PromptService::error(const QString& text) {
    return show({{}, text, PromptIcon::Error, PromptButton::Ok, PromptButton::Ok});
}

PromptButton PromptService::warning(const QString& text) {
    return show({{}, text, PromptIcon::Warning, PromptButton::Ok, PromptButton::Ok});
}

PromptButton PromptService::information(const QString& text) {
    return show({{}, text, PromptIcon::Information, PromptButton::Ok, PromptButton::Ok});
}

bool PromptService::confirm(const QString& text) {
    return show({{},
                 text,
                 PromptIcon::Confirmation,
                 PromptButton::Ok | PromptButton::Cancel,
                 PromptButton::Ok}) == PromptButton::Ok;
}

PromptService::Handler PromptService::setHandler(Handler handler) {
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

}  // namespace ui
