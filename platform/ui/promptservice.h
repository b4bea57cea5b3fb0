#pragma once

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace ui {

enum class PromptIcon { None, Information, Warning, Error, Confirmation };

enum class PromptButton { None = 0x0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
Q_DECLARE_FLAGS(PromptButtons, PromptButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(PromptButtons)

// One modal message: caption (the application title when empty), text, icon and buttons.
struct Prompt {
    QString caption;
    QString text;
    PromptIcon icon = PromptIcon::Information;
    PromptButtons buttons = PromptButton::Ok;
    PromptButton defaultButton = PromptButton::None;
    // Captions that replace the standard ones of some buttons, so that a question can name its
    // choices ("This occurrence" on the Yes button, say).
    QList<std::pair<PromptButton, QString>> buttonTexts;
    // Items of a drop-down list shown under the text, for a question about one of them; the
    // handler leaves the index of the item chosen in `chosen`, which the caller of ask() reads.
    QStringList choices;
    mutable int chosen = 0;

    // The caption the button shows: its own text when one is set, else the standard one.
    QString buttonText(PromptButton button) const;
    // The button of the prompt showing `text` (mnemonic marks ignored); None when there is none.
    PromptButton buttonNamed(const QString& text) const;
};

// Every message box and question of the program goes through here, so that tests can answer
// them. The program installs the message boxes as the default handler at start
// (messageboxprompt.h); without one a prompt is written to the log and answered with its safe
// button (Cancel, No or OK).
class PromptService {
public:
    using Handler = std::function<PromptButton(const Prompt&)>;

    // Shows the prompt and returns the button pressed (Cancel or No when the box is closed).
    static PromptButton show(Prompt prompt);
    // As show(), leaving the item chosen from the prompt's choices in `prompt.chosen`.
    static PromptButton ask(Prompt& prompt);

    static PromptButton error(const QString& text);
    static PromptButton warning(const QString& text);
    static PromptButton information(const QString& text);
    // OK and Cancel with the confirmation icon.
    static bool confirm(const QString& text);

    // The title used when a prompt names no caption: the application name, "Agendix" by default.
    static QString applicationTitle();

    // What answers when no handler is set: the program's message boxes.
    static void setDefaultHandler(Handler handler);
    // Replaces the handler (nullptr restores the default); returns the previous one.
    static Handler setHandler(Handler handler);

    // Replaces the handler for the life of a scope (tests).
    class ScopedHandler {
    public:
        explicit ScopedHandler(Handler handler) : previous_(setHandler(std::move(handler))) {}
        ~ScopedHandler() { setHandler(std::move(previous_)); }
        ScopedHandler(const ScopedHandler&) = delete;
        ScopedHandler& operator=(const ScopedHandler&) = delete;

    private:
        Handler previous_;
    };
};

}  // namespace ui
