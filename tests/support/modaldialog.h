#pragma once

// Answers a modal dialog the way a person would: the dialog runs its own modal loop as in the
// program, and the answer is given from inside that loop once the dialog is up.
#include "eventloopturn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QMetaObject>
#include <QTest>

#include <functional>

namespace testsupport {

// `answer` must close the dialog (accept, reject or a button press that does).
inline int execAnswered(QDialog& dialog, std::function<void(QDialog&)> answer) {
    QMetaObject::invokeMethod(
        &dialog, [&dialog, answer = std::move(answer)] { answer(dialog); }, Qt::QueuedConnection);
    return dialog.exec();
}

// What a message box answered by `answerMessageBox` showed.
struct MessageBoxSeen {
    QString text;
    QStringList buttons;
    bool answered = false;
};

// Answers the next message box the program shows, as a person does: once it is up and has taken
// the focus from the window behind it, clicks the button showing `button` where it is shown.
// Without such a button the box is closed unanswered.
inline void answerMessageBox(QObject* context, const QString& button, MessageBoxSeen* seen) {
    whenReady(
        context,
        [] {
            QWidget* box = QApplication::activeModalWidget();
            return qobject_cast<QMessageBox*>(box) != nullptr && box->isActiveWindow();
        },
        [button, seen] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            seen->text = box->text();
            QAbstractButton* target = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                seen->buttons << b->text();
                if (QString(b->text()).remove(u'&') == button)
                    target = b;
            }
            if (target == nullptr) {
                box->reject();
                return;
            }
            seen->answered = true;
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        });
}

}  // namespace testsupport
