#pragma once

#include "schedulerstorage.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QVBoxLayout;

namespace scheduler {

// What the control hands to the event editor. The event is inside an edit bracket, the working
// copy: the form posts it on OK when it is new or was modified; the opener drops the changes
// otherwise.
struct EventEditorRequest {
    SchedulerEvent* event = nullptr;
    SchedulerStorage* storage = nullptr;
    bool readOnly = false;
    bool newEvent = false;
    bool recurring = false;  // a new recurring event: the editor opens its recurrence first
    QWidget* parent = nullptr;
};

class EventEditorForm;
using EventEditorFactory =
    std::function<std::unique_ptr<EventEditorForm>(const EventEditorRequest&)>;

// The program's editor class, registered once at start-up; while it is empty the control opens
// the base EventEditorForm. A factory returning nullptr opens nothing.
inline EventEditorFactory cxEventEditorClass;

// The modal editor of one event: subject, location, label, times, all-day, reminder, show time
// as, resource, message, recurrence, delete. A program derives its own editor from it and
// overrides the virtual operations.
//
// Virtual calls cannot reach a derived form from this constructor, so opening takes two steps:
// construct, then initialize() (which loads the controls once), then SetReadOnly() and
// ShowModal(). While the dialog closes, FormCloseQuery() and then FormClose() run; closing with
// OK then calls SaveChanges(), and the dialog closes only once the save succeeded.
class EventEditorForm : public QDialog {
    Q_OBJECT
public:
    explicit EventEditorForm(const EventEditorRequest& request);
    ~EventEditorForm() override;

    // Loads the event into the controls; the opener calls it once, right after construction.
    void initialize();

    // Runs the modal loop and returns its result; OK has saved the changes (not in read-only
    // mode).
    virtual int ShowModal();
    virtual void LoadEventValuesIntoControls();
    virtual void UpdateEventValuesFromControls();
    // Takes the values from the controls and posts the event when it is new or modified; throws
    // when the post fails or is refused.
    virtual void SaveChanges();
    virtual void SetReadOnly(bool readOnly);
    // Runs while the dialog closes; clear canClose to keep it open. The base refuses an OK
    // whose end lies before its start.
    virtual void FormCloseQuery(bool& canClose);
    // Runs at every close, OK or Cancel.
    virtual void FormClose();
    // The recurrence button's work: the recurrence dialog on the event's rule (a new rule for an
    // ordinary event); OK makes the event the series' pattern on its first occurrence, "Remove
    // recurrence" an ordinary event again.
    virtual void editRecurrence();

    // The event being edited; nullptr once the delete button has deleted it.
    SchedulerEvent* event() const { return event_; }
    SchedulerStorage* storage() const { return storage_; }
    const EventEditorRequest& request() const { return request_; }
    bool isNewEvent() const { return request_.newEvent; }
    bool isReadOnly() const { return readOnly_; }
    // Set by any change of a control after loading; a derived form sets it so that the event is
    // posted even when no standard field changed.
    bool isModified() const { return modified_; }
    void setModified(bool modified) { modified_ = modified; }
    // Whether SaveChanges() posted the event.
    bool isSaved() const { return saved_; }
    bool isDeleted() const { return deleted_; }
    // Whether the resource box is shown; taken into account when the dialog is shown.
    bool resourcePanelVisible() const { return resourcePanelVisible_; }
    void setResourcePanelVisible(bool visible) { resourcePanelVisible_ = visible; }
    // The result the dialog is closing with, for FormCloseQuery() and FormClose().
    int closingResult() const { return closingResult_; }

    // The times the controls show, in wall milliseconds; an all-day event ends at the midnight
    // after its last day.
    qint64 startWallFromControls() const;
    qint64 finishWallFromControls() const;

    // Closing with OK or Cancel goes through FormCloseQuery() and FormClose(); OK then saves,
    // and a save that fails keeps the dialog open with the user's values.
    void done(int result) override;

    // One value the dialog shows, for telling the user's changes from another user's after a
    // refused save: its caption and the controls that hold it.
    struct EditorValue {
        QString caption;
        QList<QWidget*> controls;
    };

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The dialog's column of rows: a derived form adds its own panels at the bottom.
    QVBoxLayout* formLayout() const { return formLayout_; }
    // Refreshes the description of the series beside the recurrence button.
    void updateRecurrenceDescription();
    // Shows or hides the notice that the event overlaps another event of its resource.
    void updateConflicts();
    // The values of the dialog in the order they are listed to the user; a derived form puts
    // its own controls in place of those it replaced.
    virtual QList<EditorValue> editorValues() const;
    // Puts the event's values into the controls again, as LoadEventValuesIntoControls() does,
    // without building anything twice.
    virtual void reloadEventValues();
    // The base form's controls filled from the event.
    void loadStandardValues();

    QLineEdit* teSubject = nullptr;
    QLineEdit* teLocation = nullptr;
    QLabel* lblLocation = nullptr;  // the captions are named lbl...: hide them with their boxes
    QComboBox* cbLabel = nullptr;
    QDateEdit* deStart = nullptr;
    QTimeEdit* teStart = nullptr;
    QDateEdit* deEnd = nullptr;
    QTimeEdit* teEnd = nullptr;
    QCheckBox* cbAllDayEvent = nullptr;
    QCheckBox* cbReminder = nullptr;
    QSpinBox* seReminderMinutes = nullptr;
    QComboBox* cbShowTimeAs = nullptr;
    QWidget* pnlResource = nullptr;
    QComboBox* cbResources = nullptr;
    QPlainTextEdit* meMessage = nullptr;
    QPushButton* btnRecurrence = nullptr;
    QLabel* lblRecurrence = nullptr;
    QLabel* lblConflicts = nullptr;
    QLabel* lblSaveRefused = nullptr;  // another user's values after a refused save
    QPushButton* btnDelete = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void buildControls();
    void watchChanges();
    void allDayToggled();
    void updateNoticeColour();
    void deleteClicked();
    void fillResources();
    void setTimesIntoControls(qint64 start, qint64 finish, bool allDay);
    // Saves on OK; false, with the dialog ready for another try, when the save failed.
    bool saveOnClose();
    // After a save refused over another user's change: their values where the user changed
    // nothing, the user's elsewhere, and theirs listed beside.
    void takeOtherUsersValues();
    QList<QVariant> controlStates() const;

    EventEditorRequest request_;
    SchedulerEvent* event_ = nullptr;
    QPointer<SchedulerStorage> storage_;
    QVBoxLayout* formLayout_ = nullptr;
    bool readOnly_ = false;
    bool modified_ = false;
    bool loading_ = false;
    bool loaded_ = false;
    bool saved_ = false;
    bool deleted_ = false;
    bool shownOnce_ = false;
    bool resourcePanelVisible_ = true;
    int closingResult_ = Rejected;
    qint64 lastStartWall_ = 0;      // where the start stood before the user moved it
    QList<QVariant> loadedStates_;  // the controls as loaded from the stored event
};

}  // namespace scheduler
