#pragma once

// Answers a modal dialog the way a person would: the dialog runs its own modal loop as in the
// program, and the answer is given from inside that loop once the dialog is up.
#include <QDialog>
#include <QMetaObject>

#include <functional>

namespace testsupport {

// `answer` must close the dialog (accept, reject or a button press that does).
inline int execAnswered(QDialog& dialog, std::function<void(QDialog&)> answer) {
    QMetaObject::invokeMethod(
        &dialog, [&dialog, answer = std::move(answer)] { answer(dialog); }, Qt::QueuedConnection);
    return dialog.exec();
}

}  // namespace testsupport
