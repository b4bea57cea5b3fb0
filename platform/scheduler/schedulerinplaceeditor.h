#pragma once

#include "schedulercontrol.h"

#include <QObject>

class QLineEdit;

namespace scheduler {

// The caption editor the control opens over the selected event, or over the selected cells for
// a new event: Return or leaving it writes the caption, Escape drops it.
class SchedulerInPlaceEditor : public QObject {
    Q_OBJECT
public:
    explicit SchedulerInPlaceEditor(SchedulerControl* control);

    // `text` starts a new event's caption with a typed character; empty edits the selection.
    void start(const QString& text);
    void commit();
    void cancel();
    bool isEditing() const;
    QLineEdit* editor() const { return editor_; }
    // The editor loses its focus while the control's children go: that must not commit into a
    // half destroyed control.
    void detach();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SchedulerControl* control_;
    QLineEdit* editor_ = nullptr;  // a child of the view, made at the first use
    SchedulerControl::Key key_;
    bool new_ = false;
    bool closing_ = false;
};

}  // namespace scheduler
