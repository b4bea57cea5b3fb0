// The message boxes that answer prompts: buttons named by the prompt show those names, and the
// button pressed is the answer.
#include "platform/ui/messageboxprompt.h"
#include "platform/ui/promptservice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// Checks that a prompt shown through the installed message-box handler labels its buttons with the
// prompt's buttonTexts and returns the button clicked. It also checks that a prompt with choices
// shows them in a combo box named "choices", and that the picked index lands in prompt.chosen.
// Each test arms a zero-delay single-shot timer before the blocking show or ask call. The timer
// fires inside the modal box's event loop, inspects the active modal widget, and clicks or rejects
// it so the call can return.
Q_DECLARE_METATYPE(ui::PromptButton)

class TestMessageBoxPrompt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both tests cast the active modal widget to QMessageBox, so the handler must be installed
    // before any of them runs.
    void initTestCase() { ui::installMessageBoxPrompts(); }

    // Each row pairs the caption to click with the answer expected. Cancel has no buttonTexts
    // entry, so its row checks that an unrenamed button still maps back to its own answer.
    void namedButtons_data() {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<ui::PromptButton>("answer");
        QTest::newRow("first") << QStringLiteral("This occurrence") << ui::PromptButton::Yes;
        QTest::newRow("second") << QStringLiteral("The whole series") << ui::PromptButton::No;
        QTest::newRow("cancel") << QStringLiteral("Cancel") << ui::PromptButton::Cancel;
    }
    void namedButtons() {
        QFETCH(QString, pressed);
        QFETCH(ui::PromptButton, answer);
        ui::Prompt prompt;
        prompt.text = QStringLiteral("Which one?");
        prompt.icon = ui::PromptIcon::Confirmation;
        prompt.buttons = ui::PromptButton::Yes | ui::PromptButton::No | ui::PromptButton::Cancel;
        prompt.buttonTexts = {{ui::PromptButton::Yes, QStringLiteral("This occurrence")},
                              {ui::PromptButton::No, QStringLiteral("The whole series")}};
        QStringList shown;
        // The lambda captures by reference. That works because it runs while show() is still on
        // the stack, waiting for the box to close.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            QAbstractButton* target = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                shown << b->text();
                // Every caption is collected, so the check after show covers all three buttons and
                // not only the one pressed.
                if (b->text() == pressed)
                    target = b;
            }
            // No matching caption means the expected text was never shown. Rejecting closes the
            // box, so the test fails on the comparison instead of waiting.
            if (target)
                QTest::mouseClick(target, Qt::LeftButton);
            else
                box->reject();
        });
        QCOMPARE(ui::PromptService::show(prompt), answer);
        // Sorting makes the check independent of the order in which the style lays out the
        // buttons.
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("Cancel"), QStringLiteral("The whole series"),
                                     QStringLiteral("This occurrence")}));
        QCOMPARE(prompt.buttonNamed(pressed), answer);
        // The leading ampersand here is a mnemonic marker and still maps to Cancel, while "OK", a
        // caption no button of this prompt carries, gives None.
        QCOMPARE(prompt.buttonNamed(QStringLiteral("&Cancel")), ui::PromptButton::Cancel);
        QCOMPARE(prompt.buttonNamed(QStringLiteral("OK")), ui::PromptButton::None);
    }

    // A question about one of several items shows them in a list between its text and its
    // buttons; the item picked there is the one answered.
    void choices() {
        ui::Prompt prompt;
        prompt.text = QStringLiteral("Move them where?");
        prompt.icon = ui::PromptIcon::Confirmation;
        prompt.buttons = ui::PromptButton::Yes | ui::PromptButton::Cancel;
        prompt.buttonTexts = {{ui::PromptButton::Yes, QStringLiteral("&Move")}};
        prompt.choices = {QStringLiteral("Room 1"), QStringLiteral("Room 2"),
                          QStringLiteral("Room 3")};
        QStringList offered;
        bool between = false;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // A missing or hidden list rejects the box, so ask returns and the checks below fail.
            auto* list = box->findChild<QComboBox*>(QStringLiteral("choices"));
            if (!list || !list->isVisible()) {
                box->reject();
                return;
            }
            for (int i = 0; i < list->count(); ++i)
                offered << list->itemText(i);
            // "qt_msgbox_label" is the object name QMessageBox gives to the label holding its
            // text.
            const auto* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QAbstractButton* move = box->button(QMessageBox::Yes);
            // True when the list's top edge is at or below the label's bottom edge and the list's
            // bottom edge is at or above the Move button's top edge, all mapped into box
            // coordinates.
            between = text && move &&
                      list->mapTo(box, QPoint(0, 0)).y() >=
                          text->mapTo(box, QPoint(0, text->height())).y() &&
                      list->mapTo(box, QPoint(0, list->height())).y() <=
                          move->mapTo(box, QPoint(0, 0)).y();
            // Starting from index 0, two Down presses select index 2 ("Room 3"), which
            // prompt.chosen must report.
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Down);
            QTest::mouseClick(move, Qt::LeftButton);
        });
        // Move is the Yes button renamed, so clicking it answers Yes.
        QCOMPARE(ui::PromptService::ask(prompt), ui::PromptButton::Yes);
        QCOMPARE(offered, prompt.choices);
        QVERIFY(between);
        QCOMPARE(prompt.chosen, 2);
    }
};

QTEST_MAIN(TestMessageBoxPrompt)
#include "tst_messageboxprompt.moc"
