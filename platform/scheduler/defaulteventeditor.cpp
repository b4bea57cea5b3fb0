/*
 * A plain fallback dialog that edits an event in place. The constructor fills Qt controls from the
 * request's event, and accept writes them back before closing. The request is kept in the dialog,
 * and both methods dereference its event pointer, so that event must stay alive as long as the
 * dialog does. A read-only request disables every input and OK.
 */
#include "defaulteventeditor.h"

#include "eventlabels.h"
#include "schedulertime.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace scheduler {

DefaultEventEditor::DefaultEventEditor(const EventEditorRequest& request)
    : QDialog(request.parent), request_(request) {
    setObjectName(QStringLiteral("defaultEventEditor"));
    SchedulerEvent& e = *request.event;
    setWindowTitle(e.caption().isEmpty() ? QStringLiteral("Untitled - Event")
                                         : e.caption() + QStringLiteral(" - Event"));
    auto* form = new QFormLayout(this);
    caption_ = new QLineEdit(e.caption(), this);
    location_ = new QLineEdit(e.location(), this);
    start_ = new QDateTimeEdit(e.start(), this);
    finish_ = new QDateTimeEdit(e.finish(), this);
    start_->setCalendarPopup(true);
    finish_->setCalendarPopup(true);
    allDay_ = new QCheckBox(QStringLiteral("A&ll day event"), this);
    allDay_->setChecked(e.isAllDay());
    label_ = new QComboBox(this);
    // Each label keeps its colour as item data, so that accept can read the colour back from the
    // chosen row.
    for (const EventLabel& l : eventLabels().labels())
        label_->addItem(l.caption, l.color);
    // findData gives -1 for a colour not in the list, which max turns into 0, the first label.
    label_->setCurrentIndex(std::max(0, label_->findData(e.labelColor())));
    state_ = new QComboBox(this);
    state_->addItems({QStringLiteral("Free"), QStringLiteral("Tentative"), QStringLiteral("Busy"),
                      QStringLiteral("Out of Office")});
    // The row index is the state's integer value, here and in accept, so the order of the items
    // must follow the numbering of EventState.
    state_->setCurrentIndex(int(e.state()));
    message_ = new QPlainTextEdit(e.message(), this);
    form->addRow(QStringLiteral("&Subject:"), caption_);
    form->addRow(QStringLiteral("&Location:"), location_);
    form->addRow(QStringLiteral("S&tart time:"), start_);
    form->addRow(QStringLiteral("&End time:"), finish_);
    form->addRow(QString(), allDay_);
    form->addRow(QStringLiteral("L&abel:"), label_);
    form->addRow(QStringLiteral("Show time &as:"), state_);
    form->addRow(message_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!request.readOnly);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only the inputs are disabled; Cancel stays usable, so a read-only dialog can still be
    // closed.
    if (request.readOnly) {
        for (QWidget* w : std::initializer_list<QWidget*>{caption_, location_, start_, finish_,
                                                          allDay_, label_, state_, message_})
            w->setEnabled(false);
    }
}

void DefaultEventEditor::accept() {
    // Read-only: nothing is written and the dialog stays open, because QDialog::accept is never
    // reached.
    if (request_.readOnly)
        return;
    SchedulerEvent& e = *request_.event;
    e.setCaption(caption_->text());
    e.setLocation(location_->text());
    e.setStartWall(wallMsecs(start_->dateTime()));
    // An end before the start is raised to the start, so such an event is saved with zero length.
    e.setFinishWall(std::max(wallMsecs(finish_->dateTime()), wallMsecs(start_->dateTime())));
    e.setAllDay(allDay_->isChecked());
    // The colour comes back from the item data stored when the combo was filled.
    e.setLabelColor(label_->currentData().toInt());
    e.setState(EventState(state_->currentIndex()));
    e.setMessage(message_->toPlainText());
    QDialog::accept();
}

}  // namespace scheduler
