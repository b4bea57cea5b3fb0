#pragma once

#include "schedulereventactions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;

namespace scheduler {

// The small editor the scheduler control opens while the program has registered none: caption,
// location, times, all-day, label, show time as and message. It writes into the event on OK.
class DefaultEventEditor : public QDialog {
    Q_OBJECT
public:
    explicit DefaultEventEditor(const EventEditorRequest& request);

    void accept() override;

private:
    EventEditorRequest request_;
    QLineEdit* caption_ = nullptr;
    QLineEdit* location_ = nullptr;
    QDateTimeEdit* start_ = nullptr;
    QDateTimeEdit* finish_ = nullptr;
    QCheckBox* allDay_ = nullptr;
    QComboBox* label_ = nullptr;
    QComboBox* state_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
};

}  // namespace scheduler
