/*
 * Routes every prompt through a replaceable handler, then a default handler, then a logged
 * fallback when neither is set. Both handlers live in function-local statics, created on first
 * use. show() and the short helpers build a Prompt and pass it to ask(), which fills in the
 * caption and picks the handler.
 */
#include "promptservice.h"

#include <QCoreApplication>
#include <QDebug>

namespace ui {

namespace {

PromptService::Handler& currentHandler() {
    static PromptService::Handler handler;
    return handler;
}

PromptService::Handler& defaultHandler() {
    static PromptService::Handler handler;
    return handler;
}

}  // namespace

// A custom caption wins over the standard one, and the first entry counts if a button is listed
// twice; None yields an empty string.
QString Prompt::buttonText(PromptButton button) const {
    for (const auto& entry : buttonTexts) {
        if (entry.first == button)
            return entry.second;
    }
    switch (button) {
        case PromptButton::Ok:
            return QStringLiteral("OK");
        case PromptButton::Cancel:
            return QStringLiteral("Cancel");
        case PromptButton::Yes:
            return QStringLiteral("Yes");
        case PromptButton::No:
            return QStringLiteral("No");
        case PromptButton::None:
            break;
    }
    return {};
}

PromptButton Prompt::buttonNamed(const QString& text) const {
    // Ampersands are stripped on both sides, so "&Delete events" matches "Delete events". Only
    // buttons the prompt shows are tried, in Ok, Cancel, Yes, No order.
    const auto plain = [](QString s) { return s.remove(QLatin1Char('&')); };
    for (PromptButton b :
         {PromptButton::Ok, PromptButton::Cancel, PromptButton::Yes, PromptButton::No}) {
        if (buttons.testFlag(b) && plain(buttonText(b)) == plain(text))
            return b;
    }
    return PromptButton::None;
}

QString PromptService::applicationTitle() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Agendix") : name;
}

PromptButton PromptService::show(Prompt prompt) {
    return ask(prompt);
}

PromptButton PromptService::ask(Prompt& prompt) {
    if (prompt.caption.isEmpty())
        prompt.caption = applicationTitle();
    // A handler from setHandler is tried first; an empty std::function tests false and falls
    // through to the default.
    const Handler& handler = currentHandler();
    if (handler)
        return handler(prompt);
    if (const Handler& shown = defaultHandler())
        return shown(prompt);
    // No window to ask in: the safe answer, and the text where someone may read it.
    qWarning().noquote() << prompt.caption << ':' << prompt.text;
    // The most cautious offered button answers: Ok|Cancel gives Cancel, Yes|No gives No, Ok alone
    // gives Ok.
    return prompt.buttons.testFlag(PromptButton::Cancel) ? PromptButton::Cancel
           : prompt.buttons.testFlag(PromptButton::No)   ? PromptButton::No
                                                         : PromptButton::Ok;
}

PromptButton PromptService::error(const QString& text) {
    // Aggregate order: caption (empty, so the title is used), text, icon, buttons, default button,
    // button texts, choices, chosen.
    return show({{}, text, PromptIcon::Error, PromptButton::Ok, PromptButton::Ok, {}, {}, 0});
}

PromptButton PromptService::warning(const QString& text) {
    return show({{}, text, PromptIcon::Warning, PromptButton::Ok, PromptButton::Ok, {}, {}, 0});
}

PromptButton PromptService::information(const QString& text) {
    return show({{}, text, PromptIcon::Information, PromptButton::Ok, PromptButton::Ok, {}, {}, 0});
}

bool PromptService::confirm(const QString& text) {
    return show({{},
                 text,
                 PromptIcon::Confirmation,
                 PromptButton::Ok | PromptButton::Cancel,
                 PromptButton::Ok,
                 {},
                 {},
                 0}) == PromptButton::Ok;
}

void PromptService::setDefaultHandler(Handler handler) {
    defaultHandler() = std::move(handler);
}

PromptService::Handler PromptService::setHandler(Handler handler) {
    // The old handler is moved out before the new one moves in, so the caller gets it intact;
    // ScopedHandler restores it this way.
    Handler previous = std::move(currentHandler());
    currentHandler() = std::move(handler);
    return previous;
}

}  // namespace ui
