#pragma once

// Drives the base event editor the way a user does: typed into its subject, closed with OK.
#include "platform/scheduler/eventeditorform.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace schedulertest {

// An editor class whose form, once it runs, types `caption(request)` into the subject and
// presses OK.
inline scheduler::EventEditorFactory typingEditor(
    std::function<QString(const scheduler::EventEditorRequest&)> caption) {
    return [caption = std::move(caption)](const scheduler::EventEditorRequest& request) {
        auto form = std::make_unique<scheduler::EventEditorForm>(request);
        scheduler::EventEditorForm* f = form.get();
        QTimer::singleShot(0, f, [f, text = caption(request)] {
            f->findChild<QLineEdit*>(QStringLiteral("teSubject"))->setText(text);
            QTest::mouseClick(f->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
        });
        return form;
    };
}

}  // namespace schedulertest
