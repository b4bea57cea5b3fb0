/*
 * A one-line text editor that the scheduler control shows over the selected event's box to rename
 * it, or over the selected cells to create an event with the typed caption. start picks the
 * rectangle and the mode from the control's selection and cell fields. commit writes the text
 * through the storage or the control's actions, and cancel only hides the editor. The key filter
 * sends Return to commit and Escape to cancel, and a focus loss commits through editingFinished.
 * closing_ makes the second commit or cancel that a single close triggers return early.
 */
#include "schedulerinplaceeditor.h"

#include "schedulercontrol.h"

#include "platform/ui/errorreport.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace scheduler {

SchedulerInPlaceEditor::SchedulerInPlaceEditor(SchedulerControl* control)
    : QObject(control), control_(control) {}

// Removes the key filter and every connection from the editor's signals to this object, so a focus
// change during teardown can no longer reach commit.
void SchedulerInPlaceEditor::detach() {
    if (editor_) {
        editor_->removeEventFilter(this);
        disconnect(editor_, nullptr, this, nullptr);
    }
}

// Empty text with a selection renames the first selected event over its first box; otherwise the
// current cell range gets a new event. Nothing is shown without storage, or when the event is not
// shown, is read-only or has no box, or when no cell column is set or its resource is read-only.
void SchedulerInPlaceEditor::start(const QString& text) {
    SchedulerControl* c = control_;
    if (!c->storage_)
        return;
    QRect rect;
    QString initial = text;
    // Reset before the branches, so a new-event edit never keeps the key of an earlier rename.
    key_ = {};
    new_ = false;
    if (!c->selection_.isEmpty() && text.isEmpty()) {
        const int i = c->shownIndexOf(c->selection_.front());
        if (i < 0 || c->looks_[size_t(i)].readOnly)
            return;
        const int b = c->layout_.firstBoxOf(i);
        if (b < 0)
            return;
        rect = c->layout_.boxes()[size_t(b)].rect;
        key_ = c->selection_.front();
        initial = c->shown_[i].event->caption();
    } else {
        if (c->cellColumn_ < 0 || c->resourceReadOnly(c->columnResource(c->cellColumn_)))
            return;
        // A month cell is a whole day: the editor is one lane tall plus 4 pixels, placed just
        // below the day number.
        if (c->viewType_ == SchedulerViewType::Month) {
            rect = c->layout_.slotRect(c->cellColumn_, c->cellStart_);
            rect.setHeight(c->layout_.input().metrics.laneHeight + 4);
            rect.translate(0, c->layout_.input().metrics.dayNumberHeight);
        } else if (c->cellFinish_ - c->cellStart_ >= kMsecsPerDay &&
                   c->cellStart_ % kMsecsPerDay == 0) {
            // A range of at least one day that starts at midnight opens the editor in the column's
            // all-day strip, not over the time slots.
            const SchedulerColumn& column = c->layout_.columns()[size_t(c->cellColumn_)];
            rect = QRect(column.left, c->layout_.allDayArea().top(), column.width,
                         c->layout_.input().metrics.laneHeight + 4);
        } else {
            // A timed range gets the editor over its span in the time area.
            rect = c->layout_.spanRect(c->cellColumn_, c->cellStart_, c->cellFinish_);
        }
        new_ = true;
    }
    // Made once and reused; errors from a commit raised by the signal go to the error report
    // rather than leaving the slot.
    if (!editor_) {
        editor_ = new QLineEdit(c->viewArea());
        editor_->setObjectName(QStringLiteral("schedulerInPlaceEditor"));
        editor_->installEventFilter(this);
        connect(editor_, &QLineEdit::editingFinished, this,
                [this] { ui::reportErrors([this] { commit(); }); });
    }
    // Cleared for this session, so a commit works again after an earlier close.
    closing_ = false;
    // At least the line edit's own height and 60 pixels wide, e.g. a 20 pixel wide cell still gets
    // a 60 pixel editor.
    const int height = std::max(rect.height(), editor_->sizeHint().height());
    editor_->setGeometry(rect.x(), rect.y(), std::max(rect.width(), 60), height);
    editor_->setText(initial);
    // A rename selects the whole caption so typing replaces it; a typed first character keeps the
    // cursor after it so typing goes on.
    if (text.isEmpty())
        editor_->selectAll();
    else
        editor_->end(false);
    editor_->show();
    editor_->setFocus();
}

bool SchedulerInPlaceEditor::isEditing() const {
    return editor_ && editor_->isVisible();
}

// The text is read before hide(), because hiding moves the focus and raises editingFinished again;
// closing_ makes that nested call return.
void SchedulerInPlaceEditor::commit() {
    SchedulerControl* c = control_;
    if (!isEditing() || closing_)
        return;
    closing_ = true;
    const QString caption = editor_->text();
    editor_->hide();
    c->viewArea()->setFocus();
    if (!c->storage_)
        return;
    if (new_) {
        // A blank or all-space caption creates nothing.
        if (caption.trimmed().isEmpty())
            return;
        qint64 start = c->cellStart_;
        qint64 finish = c->cellFinish_;
        // Month cells and whole-day ranges from midnight make all-day events. In the month view
        // the finish is set to the end of the start's day, e.g. a start at day 10 plus 5 hours
        // finishes at the start of day 11.
        const bool allDay = c->viewType_ == SchedulerViewType::Month ||
                            (finish - start >= kMsecsPerDay && start % kMsecsPerDay == 0);
        if (c->viewType_ == SchedulerViewType::Month)
            finish = start / kMsecsPerDay * kMsecsPerDay + kMsecsPerDay;
        // The new event is filled between BeginEditing and EndEditing, then selected when
        // findShownEvent finds it by its id.
        SchedulerEvent* e = c->storage_->createEvent();
        e->BeginEditing();
        e->setCaption(caption);
        e->setStartWall(start);
        e->setFinishWall(finish);
        e->setAllDay(allDay);
        e->setState(EventState::Busy);
        const QVariant resource = c->columnResource(c->cellColumn_);
        if (resource.isValid())
            e->setResourceId(resource);
        const QUuid id = e->id();
        e->EndEditing();
        if (const auto shown = c->findShownEvent(id))
            c->selection_ = {c->keyOf(*shown)};
        c->relayout();
        return;
    }
    // The event is found again by key, since the shown list can change while the editor is open;
    // an unchanged caption writes nothing.
    const int i = c->shownIndexOf(key_);
    if (i < 0 || c->shown_[i].event->caption() == caption)
        return;
    // Going through the actions makes a series occurrence ask whether the rename is for it or for
    // the whole series.
    c->actions_.change(c->shown_[i], [&](SchedulerEvent& e, bool) { e.setCaption(caption); });
}

// Hides without reading the text; closing_ keeps the editingFinished raised by the focus change
// from committing.
void SchedulerInPlaceEditor::cancel() {
    SchedulerControl* c = control_;
    if (!isEditing())
        return;
    closing_ = true;
    editor_->hide();
    c->viewArea()->setFocus();
}

bool SchedulerInPlaceEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Escape is consumed, so it does not also reach the view.
        if (key->key() == Qt::Key_Escape) {
            cancel();
            return true;
        }
        // Consumed here, or the view would take the key for "open the editor".
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ui::reportErrors([this] { commit(); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace scheduler
