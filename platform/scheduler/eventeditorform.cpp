/*
 * A modal editor for one SchedulerEvent, with optional storage for resources and conflicts. The
 * constructor builds the controls and wires change tracking. initialize loads the event once with
 * loading_ set, so loading is not taken for user edits, and records every control's state as
 * loadedStates_. On OK, done checks the times and saveOnClose writes the controls into the event
 * and ends its editing. When storage refuses the save, takeOtherUsersValues merges the stored
 * values with the user's and keeps the dialog open. A new start keeps the event's length, and time
 * or resource edits recheck conflicts with the resource's other events.
 */
#include "eventeditorform.h"

#include "eventlabels.h"
#include "occurrencecalculator.h"
#include "recurrencedescription.h"
#include "recurrencedialog.h"
#include "schedulereventactions.h"
#include "schedulermenus.h"
#include "schedulertime.h"

#include "platform/db/errors.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

namespace scheduler {

namespace {

constexpr int kMaxReminderMinutes = 4 * 7 * 24 * 60;  // four weeks

// Setting the buddy makes the label's mnemonic move focus to the control.
QLabel* buddyLabel(const QString& text, QWidget* buddy, QWidget* parent, const char* name) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(buddy);
    return label;
}

// Runs a handler of the dialog with its errors shown, never passed on to Qt.
template <typename F>
auto reporting(F f) {
    // The lambda takes no arguments, so it can be connected to signals that have parameters and
    // ignore them.
    return [f = std::move(f)] { ui::reportErrors(f); };
}

// The data module has said why and read the stored row into the event.
class SaveRefused : public AgendixError {
public:
    SaveRefused()
        : AgendixError(
              QStringLiteral("This event has been changed by another user and cannot be saved.")) {}
};

// The subject and times of an event the user is told about, e.g. "Planning, 3/3/25 10:00 AM -
// 11:00 AM".
QString describeOccurrence(const SchedulerEventOccurrence& o, const QLocale& locale) {
    const QString subject =
        o.event->caption().isEmpty() ? QStringLiteral("Untitled") : o.event->caption();
    // The finish is clamped to the start, so a broken event still describes a forward span.
    const QDateTime start = localDateTimeFromWall(o.startWall);
    QDateTime finish = localDateTimeFromWall(std::max(o.startWall, o.finishWall));
    QString when;
    if (o.event->isAllDay()) {
        // The last day, not the midnight after it.
        if (finish > start)
            finish = finish.addMSecs(-1);
        // An all-day event from 3 March 00:00 to 5 March 00:00 ends, after the step above, on 4
        // March 23:59:59.999, so it shows 3 March to 4 March. A one-day event shows only its date.
        when = locale.toString(start.date(), QLocale::ShortFormat);
        if (finish.date() != start.date())
            when += QStringLiteral(" - ") + locale.toString(finish.date(), QLocale::ShortFormat);
    } else {
        // A timed event repeats the end date only when it falls on another day than the start.
        when = locale.toString(start, QLocale::ShortFormat) + QStringLiteral(" - ") +
               (finish.date() == start.date() ? locale.toString(finish.time(), QLocale::ShortFormat)
                                              : locale.toString(finish, QLocale::ShortFormat));
    }
    return subject + QStringLiteral(", ") + when;
}

// What a control holds, to compare and to put back.
QVariant stateOf(const QWidget* w) {
    // Each kind of control is matched to the value that holds its content; an unknown widget gives
    // an invalid QVariant.
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->toPlainText();
    if (const auto* e = qobject_cast<const QDateTimeEdit*>(w))
        return e->dateTime();
    if (const auto* e = qobject_cast<const QSpinBox*>(w))
        return e->value();
    if (const auto* e = qobject_cast<const QAbstractButton*>(w))
        return e->isChecked();
    if (const auto* e = qobject_cast<const QComboBox*>(w)) {
        QVariantList checks;
        for (int row = 0; row < e->count(); ++row)
            checks << e->itemData(row, Qt::CheckStateRole);
        // Current index, text and every row's check state together, so that both plain and
        // check-list combos compare exactly.
        return QVariantList{e->currentIndex(), e->currentText(), checks};
    }
    return {};
}

void setState(QWidget* w, const QVariant& state) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(state.toString());
    } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        e->setPlainText(state.toString());
    } else if (auto* e = qobject_cast<QDateTimeEdit*>(w)) {
        e->setDateTime(state.toDateTime());
    } else if (auto* e = qobject_cast<QSpinBox*>(w)) {
        e->setValue(state.toInt());
    } else if (auto* e = qobject_cast<QAbstractButton*>(w)) {
        e->setChecked(state.toBool());
    } else if (auto* e = qobject_cast<QComboBox*>(w)) {
        const QVariantList parts = state.toList();
        // A state not built by stateOf is ignored.
        if (parts.size() != 3)
            return;
        e->setCurrentIndex(parts[0].toInt());
        // The text is put back only into an editable combo; otherwise the index already sets it.
        if (e->isEditable())
            e->setEditText(parts[1].toString());
        const QVariantList checks = parts[2].toList();
        for (int row = 0; row < std::min<int>(e->count(), int(checks.size())); ++row) {
            // Rows without a stored check state keep theirs, and rows beyond the shorter of the
            // two lists are left alone.
            if (checks[row].isValid())
                e->setItemData(row, checks[row], Qt::CheckStateRole);
        }
        e->update();
    }
}

// What a control shows, in words.
QString shownText(const QWidget* w) {
    if (const auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return e->toPlainText().section(QLatin1Char('\n'), 0, 0);
    if (const auto* e = qobject_cast<const QAbstractButton*>(w))
        return e->isChecked() ? QStringLiteral("yes") : QStringLiteral("no");
    if (const auto* e = qobject_cast<const QComboBox*>(w)) {
        QStringList checked;
        for (int row = 0; row < e->count(); ++row) {
            if (e->itemData(row, Qt::CheckStateRole).toInt() == Qt::Checked)
                checked << e->itemText(row);
        }
        // When the first row carries a check state, the combo is read as a check list and its
        // checked texts are joined. Otherwise it shows its current text.
        if (e->count() > 0 && e->itemData(0, Qt::CheckStateRole).isValid())
            return checked.join(QStringLiteral(", "));
        return e->currentText();
    }
    // Covers the date, time and reminder boxes, with the text as displayed, suffix included.
    if (const auto* e = qobject_cast<const QAbstractSpinBox*>(w))
        return e->text();
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    return {};
}

}  // namespace

// The resource panel's visibility is fixed here from whether storage has any resources, and
// applied in ShowModal. The controls stay empty until initialize.
EventEditorForm::EventEditorForm(const EventEditorRequest& request)
    : QDialog(request.parent),
      request_(request),
      event_(request.event),
      storage_(request.storage),
      resourcePanelVisible_(request.storage && request.storage->resourceCount() > 0) {
    setObjectName(QStringLiteral("EventEditorForm"));
    buildControls();
    watchChanges();
}

EventEditorForm::~EventEditorForm() = default;

void EventEditorForm::buildControls() {
    formLayout_ = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    formLayout_->addLayout(grid);

    teSubject = new QLineEdit(this);
    teSubject->setObjectName(QStringLiteral("teSubject"));
    grid->addWidget(buddyLabel(QStringLiteral("&Subject:"), teSubject, this, "lblSubject"), 0, 0);
    grid->addWidget(teSubject, 0, 1, 1, 4);

    teLocation = new QLineEdit(this);
    teLocation->setObjectName(QStringLiteral("teLocation"));
    lblLocation = buddyLabel(QStringLiteral("Lo&cation:"), teLocation, this, "lblLocation");
    grid->addWidget(lblLocation, 1, 0);
    grid->addWidget(teLocation, 1, 1, 1, 2);
    cbLabel = new QComboBox(this);
    cbLabel->setObjectName(QStringLiteral("cbLabel"));
    // The colour swatch is sized from the font height, so it fits one line of the combo.
    const int swatch = fontMetrics().height() - 2;
    for (const EventLabel& l : eventLabels().labels())
        cbLabel->addItem(QIcon(labelSwatch(colorFromValue(l.color), swatch)), l.caption, l.color);
    grid->addWidget(buddyLabel(QStringLiteral("La&bel:"), cbLabel, this, "lblLabel"), 1, 3);
    grid->addWidget(cbLabel, 1, 4);

    deStart = new QDateEdit(this);
    deStart->setObjectName(QStringLiteral("deStart"));
    deStart->setCalendarPopup(true);
    teStart = new QTimeEdit(this);
    teStart->setObjectName(QStringLiteral("teStart"));
    teStart->setDisplayFormat(QStringLiteral("HH:mm"));
    grid->addWidget(buddyLabel(QStringLiteral("S&tart time:"), deStart, this, "lblStart"), 2, 0);
    grid->addWidget(deStart, 2, 1);
    grid->addWidget(teStart, 2, 2);
    cbAllDayEvent = new QCheckBox(QStringLiteral("&All day event"), this);
    cbAllDayEvent->setObjectName(QStringLiteral("cbAllDayEvent"));
    grid->addWidget(cbAllDayEvent, 2, 3, 1, 2);

    deEnd = new QDateEdit(this);
    deEnd->setObjectName(QStringLiteral("deEnd"));
    deEnd->setCalendarPopup(true);
    teEnd = new QTimeEdit(this);
    teEnd->setObjectName(QStringLiteral("teEnd"));
    teEnd->setDisplayFormat(QStringLiteral("HH:mm"));
    grid->addWidget(buddyLabel(QStringLiteral("&End time:"), deEnd, this, "lblEnd"), 3, 0);
    grid->addWidget(deEnd, 3, 1);
    grid->addWidget(teEnd, 3, 2);

    cbReminder = new QCheckBox(QStringLiteral("Re&minder:"), this);
    cbReminder->setObjectName(QStringLiteral("cbReminder"));
    seReminderMinutes = new QSpinBox(this);
    seReminderMinutes->setObjectName(QStringLiteral("seReminderMinutes"));
    seReminderMinutes->setRange(0, kMaxReminderMinutes);
    const auto reminderSuffix = [this](int minutes) {
        // Singular only for exactly 1.
        seReminderMinutes->setSuffix(minutes == 1 ? QStringLiteral(" minute before start")
                                                  : QStringLiteral(" minutes before start"));
    };
    // Set once for the starting value; the connection below keeps it right after every change.
    reminderSuffix(seReminderMinutes->value());
    connect(seReminderMinutes, &QSpinBox::valueChanged, this, reminderSuffix);
    // Disabled until the reminder box is checked, through the toggled connection at the end of
    // this method.
    seReminderMinutes->setEnabled(false);
    grid->addWidget(cbReminder, 4, 0);
    grid->addWidget(seReminderMinutes, 4, 1, 1, 2);
    cbShowTimeAs = new QComboBox(this);
    cbShowTimeAs->setObjectName(QStringLiteral("cbShowTimeAs"));
    // In the order of the stored state numbers.
    cbShowTimeAs->addItems({QStringLiteral("Free"), QStringLiteral("Tentative"),
                            QStringLiteral("Busy"), QStringLiteral("Out of Office")});
    grid->addWidget(
        buddyLabel(QStringLiteral("Sho&w time as:"), cbShowTimeAs, this, "lblShowTimeAs"), 4, 3);
    grid->addWidget(cbShowTimeAs, 4, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);

    pnlResource = new QWidget(this);
    pnlResource->setObjectName(QStringLiteral("pnlResource"));
    auto* resourceRow = new QHBoxLayout(pnlResource);
    resourceRow->setContentsMargins(0, 0, 0, 0);
    cbResources = new QComboBox(pnlResource);
    cbResources->setObjectName(QStringLiteral("cbResources"));
    resourceRow->addWidget(
        buddyLabel(QStringLiteral("Reso&urce:"), cbResources, pnlResource, "lblResource"));
    resourceRow->addWidget(cbResources, 1);
    formLayout_->addWidget(pnlResource);

    lblConflicts = new QLabel(QStringLiteral("Conflicts with another event."), this);
    lblConflicts->setObjectName(QStringLiteral("lblConflicts"));
    lblConflicts->hide();
    formLayout_->addWidget(lblConflicts);
    lblSaveRefused = new QLabel(this);
    lblSaveRefused->setObjectName(QStringLiteral("lblSaveRefused"));
    lblSaveRefused->setWordWrap(true);
    lblSaveRefused->hide();
    formLayout_->addWidget(lblSaveRefused);
    // Needs both notice labels to exist, which is why it comes after them.
    updateNoticeColour();

    meMessage = new QPlainTextEdit(this);
    meMessage->setObjectName(QStringLiteral("meMessage"));
    // Tab leaves the message instead of typing a tab character.
    meMessage->setTabChangesFocus(true);
    formLayout_->addWidget(meMessage, 1);

    auto* recurrenceRow = new QHBoxLayout;
    btnRecurrence = new QPushButton(QStringLiteral("&Recurrence..."), this);
    btnRecurrence->setObjectName(QStringLiteral("btnRecurrence"));
    // Not an auto-default, so Enter inside the form goes to OK, the only default button.
    btnRecurrence->setAutoDefault(false);
    lblRecurrence = new QLabel(this);
    lblRecurrence->setObjectName(QStringLiteral("lblRecurrence"));
    lblRecurrence->setWordWrap(true);
    recurrenceRow->addWidget(btnRecurrence);
    recurrenceRow->addWidget(lblRecurrence, 1);
    formLayout_->addLayout(recurrenceRow);

    auto* buttons = new QHBoxLayout;
    btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnDelete->setAutoDefault(false);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    formLayout_->addLayout(buttons);

    // Both buttons go through done, which holds the check and the save.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The two handlers that can throw run with their errors shown.
    connect(btnDelete, &QPushButton::clicked, this, reporting([this] { deleteClicked(); }));
    connect(btnRecurrence, &QPushButton::clicked, this, reporting([this] { editRecurrence(); }));
    connect(cbReminder, &QCheckBox::toggled, seReminderMinutes, &QWidget::setEnabled);
    resize(560, 420);
}

void EventEditorForm::watchChanges() {
    // Changes made while loading_ is set are not counted as the user's.
    const auto touched = [this] {
        if (!loading_)
            modified_ = true;
    };
    const auto timesTouched = [this, touched] {
        touched();
        // Conflicts are rechecked only for user changes; a load rechecks once itself at its end.
        if (!loading_)
            ui::reportErrors([this] { updateConflicts(); });
    };
    connect(teSubject, &QLineEdit::textChanged, this, touched);
    connect(teLocation, &QLineEdit::textChanged, this, touched);
    connect(meMessage, &QPlainTextEdit::textChanged, this, touched);
    connect(cbLabel, &QComboBox::currentIndexChanged, this, touched);
    connect(cbShowTimeAs, &QComboBox::currentIndexChanged, this, touched);
    connect(cbReminder, &QCheckBox::toggled, this, touched);
    connect(seReminderMinutes, &QSpinBox::valueChanged, this, touched);
    // A new resource counts as a times change, because conflicts depend on the resource.
    connect(cbResources, &QComboBox::currentIndexChanged, this, timesTouched);
    connect(deEnd, &QDateEdit::dateChanged, this, timesTouched);
    connect(teEnd, &QTimeEdit::timeChanged, this, timesTouched);
    // A new start keeps the duration: the end moves with it.
    const auto startTouched = [this, timesTouched] {
        if (!loading_) {
            // The end moves by the start's shift. With 10:00 to 11:00 and the start set to 10:30,
            // lastStartWall_ is 10:00, so the end becomes 11:30. setTimesIntoControls sets
            // loading_, so the controls it changes do not run this again.
            const qint64 start = startWallFromControls();
            const qint64 finish = finishWallFromControls() + (start - lastStartWall_);
            // Must follow every start change, or the next shift would be measured from an old
            // start.
            lastStartWall_ = start;
            setTimesIntoControls(start, std::max(start, finish), cbAllDayEvent->isChecked());
        }
        timesTouched();
    };
    connect(deStart, &QDateEdit::dateChanged, this, startTouched);
    connect(teStart, &QTimeEdit::timeChanged, this, startTouched);
    // Shows or hides the time controls, then counts it as a times change.
    connect(cbAllDayEvent, &QCheckBox::toggled, this, [this, timesTouched] {
        allDayToggled();
        timesTouched();
    });
}

void EventEditorForm::initialize() {
    // loaded_ is set before loading, so a second call returns even when the first load threw.
    if (loaded_)
        return;
    loaded_ = true;
    loading_ = true;
    try {
        LoadEventValuesIntoControls();
    } catch (...) {
        // Cleared again on failure, so that later edits still count as changes.
        loading_ = false;
        throw;
    }
    loading_ = false;
    modified_ = false;
    // The baseline that takeOtherUsersValues compares both sets of values against.
    loadedStates_ = controlStates();
}

void EventEditorForm::LoadEventValuesIntoControls() {
    loadStandardValues();
}

// Used after a refused save to read the stored row into the controls again.
void EventEditorForm::reloadEventValues() {
    loadStandardValues();
}

void EventEditorForm::loadStandardValues() {
    // Without an event the controls stay empty.
    if (!event_)
        return;
    const SchedulerEvent& e = *event_;
    setWindowTitle((e.caption().isEmpty() ? QStringLiteral("Untitled") : e.caption()) +
                   QStringLiteral(" - Event"));
    teSubject->setText(e.caption());
    teLocation->setText(e.location());
    int label = cbLabel->findData(e.labelColor());
    if (label < 0) {
        // A colour that is not in the list any more stays as it is.
        const int swatch = fontMetrics().height() - 2;
        cbLabel->addItem(QIcon(labelSwatch(colorFromValue(e.labelColor()), swatch)),
                         QStringLiteral("Custom colour"), e.labelColor());
        label = cbLabel->count() - 1;
    }
    cbLabel->setCurrentIndex(label);
    cbAllDayEvent->setChecked(e.isAllDay());
    setTimesIntoControls(e.startWall(), e.finishWall(), e.isAllDay());
    // The baseline for keeping the length when the start changes.
    lastStartWall_ = startWallFromControls();
    cbReminder->setChecked(e.hasReminder());
    // Set directly because setChecked emits toggled only when the state changes.
    seReminderMinutes->setEnabled(e.hasReminder());
    seReminderMinutes->setValue(e.reminderMinutesBeforeStart());
    // A state outside the four items is shown as the nearest one.
    cbShowTimeAs->setCurrentIndex(std::clamp(int(e.state()), 0, cbShowTimeAs->count() - 1));
    fillResources();
    meMessage->setPlainText(e.message());
    // An unsaved changed occurrence stands for an occurrence that is shown: it can be deleted.
    btnDelete->setEnabled(e.isStored() || e.eventType() == TcxEventType::etCustom);
    // Only a series' pattern or an ordinary event can become a series.
    btnRecurrence->setEnabled(e.eventType() == TcxEventType::etNone ||
                              e.eventType() == TcxEventType::etPattern);
    updateRecurrenceDescription();
    updateConflicts();
}

void EventEditorForm::fillResources() {
    cbResources->clear();
    const QVariant current = event_->resourceId();
    // A "(None)" row is offered only while the event has no resource.
    if (!current.isValid())
        cbResources->addItem(QStringLiteral("(None)"), QVariant());
    auto* model = qobject_cast<QStandardItemModel*>(cbResources->model());
    // Without storage only the none row is offered.
    for (int i = 0; storage_ && i < storage_->resourceCount(); ++i) {
        const SchedulerResource& r = storage_->resource(i);
        cbResources->addItem(r.name, r.id);
        // A resource whose events the user may not change cannot receive this one.
        if (r.readOnly && r.id != current && model)
            model->item(cbResources->count() - 1)->setEnabled(false);
    }
    // A resource not in the list selects the first row.
    cbResources->setCurrentIndex(std::max(0, cbResources->findData(current)));
}

void EventEditorForm::setTimesIntoControls(qint64 start, qint64 finish, bool allDay) {
    // Set so that the controls' own signals here neither mark the form changed nor shift the end.
    // The earlier value is put back, so a call during a load leaves loading_ on.
    const bool wasLoading = std::exchange(loading_, true);
    // An event made without times starts at the current hour and lasts half an hour.
    if (start == kNoWallTime) {
        const QDateTime now = QDateTime::currentDateTime();
        start = wallMsecs(QDateTime(now.date(), QTime(now.time().hour(), 0)));
    }
    if (finish == kNoWallTime)
        finish = start + 30 * kMsecsPerMinute;
    const QDateTime s = localDateTimeFromWall(start);
    QDateTime f = localDateTimeFromWall(std::max(start, finish));
    // An all-day end at 5 March 00:00 shows as 4 March, the last day of the event.
    if (allDay && finish > start)
        f = localDateTimeFromWall(finish - 1);  // the last day, not the midnight after it
    deStart->setDate(s.date());
    teStart->setTime(s.time());
    deEnd->setDate(f.date());
    // Hidden for an all-day event, so the start time only fills it.
    teEnd->setTime(allDay ? s.time() : f.time());
    teStart->setVisible(!allDay);
    teEnd->setVisible(!allDay);
    loading_ = wasLoading;
}

// Changes visibility only: the hidden times are kept, and the wall-time readers ignore them while
// the box is checked.
void EventEditorForm::allDayToggled() {
    const bool allDay = cbAllDayEvent->isChecked();
    teStart->setVisible(!allDay);
    teEnd->setVisible(!allDay);
}

qint64 EventEditorForm::startWallFromControls() const {
    // An all-day event starts at midnight.
    return wallMsecs(deStart->date(), cbAllDayEvent->isChecked() ? QTime(0, 0) : teStart->time());
}

qint64 EventEditorForm::finishWallFromControls() const {
    // The midnight after the end date: 4 March shown gives 5 March 00:00, the reverse of the step
    // in setTimesIntoControls.
    if (cbAllDayEvent->isChecked())
        return wallMsecs(deEnd->date().addDays(1), QTime(0, 0));
    return wallMsecs(deEnd->date(), teEnd->time());
}

void EventEditorForm::UpdateEventValuesFromControls() {
    if (!event_)
        return;
    SchedulerEvent& e = *event_;
    e.setCaption(teSubject->text());
    e.setLocation(teLocation->text());
    e.setLabelColor(cbLabel->currentData().toInt());
    const qint64 start = startWallFromControls();
    // An end before the start is raised to the start.
    const qint64 finish = std::max(start, finishWallFromControls());
    if (e.eventType() == TcxEventType::etPattern && e.hasValidRecurrence() &&
        start != e.startWall()) {
        // The series begins where the pattern now begins.
        RecurrenceInfo info = e.recurrenceInfo();
        // Must run before setStartWall, because the shift is taken against the old start. The
        // second argument is the move in whole days: from 3 March 10:00 to 5 March 09:00 it is 2.
        info.moveStart(localDateTimeFromWall(start),
                       (start / kMsecsPerDay) - (e.startWall() / kMsecsPerDay));
        e.setRecurrenceInfo(info);
    }
    e.setAllDay(cbAllDayEvent->isChecked());
    e.setStartWall(start);
    e.setFinishWall(finish);
    // Worked out before the setters below overwrite the values it compares with.
    const bool reminderChanged = cbReminder->isChecked() != e.hasReminder() ||
                                 seReminderMinutes->value() != e.reminderMinutesBeforeStart();
    e.setReminder(cbReminder->isChecked());
    e.setReminderMinutesBeforeStart(seReminderMinutes->value());
    // A new start has moved the reminder with it; only a reminder switched on or set to other
    // minutes starts again from the start.
    if (cbReminder->isChecked() && reminderChanged)
        e.setReminderDateWall(start - qint64(seReminderMinutes->value()) * kMsecsPerMinute);
    e.setState(EventState(cbShowTimeAs->currentIndex()));
    const QVariant resource = cbResources->currentData();
    // Only set when a row is selected and it names another resource than the event has.
    if (cbResources->currentIndex() >= 0 && resource != e.resourceId())
        e.setResourceId(resource);
    e.setMessage(meMessage->toPlainText());
}

void EventEditorForm::SaveChanges() {
    if (!event_)
        return;
    UpdateEventValuesFromControls();
    // EndEditing runs only for a new event or after a change; false means storage refused the
    // save.
    if (request_.newEvent || modified_) {
        if (!event_->EndEditing())
            throw SaveRefused();
        saved_ = true;
    }
}

// Returns true once saved. Otherwise it returns false, which keeps the dialog open for another
// try.
bool EventEditorForm::saveOnClose() {
    try {
        SaveChanges();
        return true;
    } catch (const SaveRefused&) {
        // A refusal merges in the stored values; any other error is only shown.
        ui::reportErrors([this] { takeOtherUsersValues(); });
    } catch (...) {
        ui::showCurrentException();
    }
    // The working copy again, for the next OK; Cancel drops it.
    if (event_ && !event_->isEditing())
        event_->BeginEditing();
    return false;
}

// The order here fixes the layout of the flat state list. controlStates and takeOtherUsersValues
// both walk it, each caption taking as many entries as it has controls.
QList<EventEditorForm::EditorValue> EventEditorForm::editorValues() const {
    return {{QStringLiteral("Subject"), {teSubject}},
            {QStringLiteral("Location"), {teLocation}},
            {QStringLiteral("Label"), {cbLabel}},
            {QStringLiteral("Start time"), {deStart, teStart}},
            {QStringLiteral("End time"), {deEnd, teEnd}},
            {QStringLiteral("All day event"), {cbAllDayEvent}},
            {QStringLiteral("Reminder"), {cbReminder, seReminderMinutes}},
            {QStringLiteral("Show time as"), {cbShowTimeAs}},
            {QStringLiteral("Resource"), {cbResources}},
            {QStringLiteral("Message"), {meMessage}}};
}

QList<QVariant> EventEditorForm::controlStates() const {
    QList<QVariant> states;
    for (const EditorValue& value : editorValues()) {
        for (const QWidget* control : value.controls)
            states << stateOf(control);
    }
    return states;
}

void EventEditorForm::takeOtherUsersValues() {
    if (!event_)
        return;
    // Three snapshots are compared per value: mine as the user left them, loadedStates_ from the
    // last load, and theirs as stored now.
    const QList<QVariant> mine = controlStates();
    QStringList listed;
    bool keptMine = false;
    QList<QVariant> theirs;
    {
        const bool wasLoading = std::exchange(loading_, true);
        // Puts loading_ back even when the reload throws.
        const auto restore = qScopeGuard([this, wasLoading] { loading_ = wasLoading; });
        reloadEventValues();
        theirs = controlStates();
        qsizetype at = 0;
        for (const EditorValue& value : editorValues()) {
            const qsizetype count = value.controls.size();
            const QList<QVariant> loaded = loadedStates_.mid(at, count);
            const QList<QVariant> yours = mine.mid(at, count);
            const QList<QVariant> stored = theirs.mid(at, count);
            // Subject changed by the user from A to B and by another user to C: C differs from A,
            // so "Subject: C" is listed.
            if (stored != loaded) {
                QStringList shown;
                for (const QWidget* control : value.controls) {
                    // Hidden controls, such as the times of an all-day event, are left out of the
                    // listing.
                    if (!control->isHidden())
                        shown << shownText(control);
                }
                listed << QStringLiteral("%1: %2").arg(value.caption, shown.join(QLatin1Char(' ')));
            }
            // Where the user changed a value, the user's stays and theirs is only listed.
            if (yours != loaded) {
                for (qsizetype i = 0; i < count; ++i)
                    setState(value.controls[i], yours[i]);
                // In the same example B is put back, and since B differs from C the user's value
                // is kept. Had the other user also chosen B, it would only be listed.
                keptMine = keptMine || yours != stored;
            }
            at += count;
        }
    }
    // Their values become the new baseline, so a later refusal is compared against them.
    loadedStates_ = theirs;
    // OK then saves only when the user's values still differ from the stored ones.
    modified_ = keptMine;
    // The start baseline follows whichever start the controls now show.
    lastStartWall_ = startWallFromControls();
    allDayToggled();
    updateConflicts();
    QString text = QStringLiteral("Another user changed this event meanwhile.");
    if (!listed.isEmpty())
        text += QStringLiteral(" Their values: ") + listed.join(QStringLiteral("; ")) +
                QLatin1Char('.');
    if (keptMine)
        text += QStringLiteral(
            " Your changes are kept: OK saves them over theirs, Cancel "
            "keeps theirs.");
    lblSaveRefused->setText(text);
    lblSaveRefused->show();
}

void EventEditorForm::SetReadOnly(bool readOnly) {
    // Text and spin controls become read-only and so stay selectable; combos and check boxes are
    // disabled instead.
    readOnly_ = readOnly;
    teSubject->setReadOnly(readOnly);
    teLocation->setReadOnly(readOnly);
    meMessage->setReadOnly(readOnly);
    for (QAbstractSpinBox* box : std::initializer_list<QAbstractSpinBox*>{deStart, teStart, deEnd,
                                                                          teEnd, seReminderMinutes})
        box->setReadOnly(readOnly);
    for (QWidget* w : std::initializer_list<QWidget*>{cbLabel, cbAllDayEvent, cbReminder,
                                                      cbShowTimeAs, cbResources})
        w->setEnabled(!readOnly);
    // Turning read-only off leaves the two buttons as they are.
    if (readOnly) {
        btnDelete->setEnabled(false);
        btnRecurrence->setEnabled(false);
    }
}

int EventEditorForm::ShowModal() {
    // Applied here, just before the dialog runs.
    pnlResource->setVisible(resourcePanelVisible_);
    return exec();
}

void EventEditorForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The notice colour update needs both labels, so it runs only once they exist.
    if (event->type() == QEvent::PaletteChange && lblConflicts && lblSaveRefused)
        updateNoticeColour();
}

// A warning red that reads on the window's background, light or dark.
void EventEditorForm::updateNoticeColour() {
    // Below half of QColor's 0 to 255 lightness range, the window counts as dark.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    for (QLabel* notice : {lblConflicts, lblSaveRefused}) {
        QPalette p = notice->palette();
        p.setColor(QPalette::WindowText,
                   dark ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB0, 0x00, 0x00));
        notice->setPalette(p);
    }
}

void EventEditorForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show sets focus and opens the recurrence.
    if (std::exchange(shownOnce_, true))
        return;
    teSubject->setFocus(Qt::OtherFocusReason);
    // A new series opens with its recurrence, once the editor is on the screen.
    if (request_.recurring && !readOnly_)
        QTimer::singleShot(0, this, reporting([this] { editRecurrence(); }));
}

void EventEditorForm::editRecurrence() {
    // Does nothing for a read-only form or when the button is disabled, including when it is
    // reached through the timer.
    if (!event_ || readOnly_ || !btnRecurrence->isEnabled())
        return;
    const qint64 start = startWallFromControls();
    const qint64 finish = std::max(start, finishWallFromControls());
    const bool series =
        event_->eventType() == TcxEventType::etPattern && event_->hasValidRecurrence();
    // An event that is not yet a series starts with an empty rule.
    RecurrenceDialog dialog(series ? event_->recurrenceInfo() : RecurrenceInfo{}, start, finish,
                            this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The rule was made for the times the controls show: the event takes them now, so that
    // taking the values later does not move the series a second time.
    event_->setStartWall(start);
    event_->setFinishWall(finish);
    if (dialog.recurrenceRemoved()) {
        // Removing the rule makes the event a plain one again.
        event_->setEventType(TcxEventType::etNone);
    } else {
        const RecurrenceInfo info = dialog.recurrenceInfo();
        event_->setEventType(TcxEventType::etPattern);
        event_->setRecurrenceInfo(info);
        // The pattern stands where the series begins: on its first occurrence.
        const std::optional<Occurrence> first =
            OccurrenceCalculator(info, start, finish).occurrence(0);
        if (first && wallMsecs(first->start) != start) {
            const qint64 s = wallMsecs(first->start);
            const qint64 f = wallMsecs(first->finish);
            event_->setStartWall(s);
            event_->setFinishWall(f);
            // setTimesIntoControls sets loading_, so the end is not shifted a second time; the
            // baseline is reset right after.
            setTimesIntoControls(s, f, cbAllDayEvent->isChecked());
            lastStartWall_ = startWallFromControls();
        }
    }
    setModified(true);
    updateRecurrenceDescription();
    updateConflicts();
}

void EventEditorForm::updateRecurrenceDescription() {
    QString text;
    if (event_ && event_->eventType() == TcxEventType::etPattern && event_->hasValidRecurrence())
        text = recurrenceDescription(event_->recurrenceInfo(), locale().firstDayOfWeek());
    lblRecurrence->setText(text);
}

void EventEditorForm::updateConflicts() {
    std::optional<SchedulerEventOccurrence> conflict;
    const QVariant resource = cbResources->currentData();
    // Conflicts are looked for only within a chosen resource that has a valid, non-null id.
    if (event_ && storage_ && resource.isValid() && !resource.isNull()) {
        const qint64 start = startWallFromControls();
        const qint64 finish = finishWallFromControls();
        const SchedulerEvent& e = *event_;
        const QList<SchedulerEventOccurrence> others = storage_->eventsInPeriod(
            localDateTimeFromWall(start), localDateTimeFromWall(finish), {resource.toInt()});
        for (const SchedulerEventOccurrence& o : others) {
            // The event itself is skipped, matched by pointer or by id.
            if (o.event == event_ || o.event->id() == e.id())
                continue;
            // The occurrence this changed occurrence stands for.
            if (e.eventType() == TcxEventType::etCustom &&
                (o.event->id() == e.parentId() || o.event->parentId() == e.parentId()) &&
                o.recurrenceIndex == e.recurrenceIndex())
                continue;
            // Strict comparisons: 10:00 to 11:00 and 11:00 to 12:00 only touch and do not
            // conflict. The first overlap found is the one reported.
            if (o.startWall < finish && o.finishWall > start) {
                conflict = o;
                break;
            }
        }
    }
    if (conflict)
        lblConflicts->setText(QStringLiteral("Conflicts with another event: %1.")
                                  .arg(describeOccurrence(*conflict, locale())));
    lblConflicts->setVisible(conflict.has_value());
}

void EventEditorForm::FormCloseQuery(bool& canClose) {
    // Checked only for OK on an editable form with an event; Cancel always closes.
    if (closingResult_ != Accepted || readOnly_ || !event_)
        return;
    if (finishWallFromControls() < startWallFromControls()) {
        ui::PromptService::error(
            QStringLiteral("The end time you entered occurs before the start time."));
        // Focus goes to the end date so the user can correct it at once.
        deEnd->setFocus(Qt::OtherFocusReason);
        canClose = false;
    }
}

void EventEditorForm::FormClose() {}

void EventEditorForm::done(int result) {
    bool canClose = true;
    // Kept for FormCloseQuery, which checks the times only for OK.
    closingResult_ = result;
    FormCloseQuery(canClose);
    if (!canClose)
        return;
    FormClose();
    // Order: the time check, then FormClose, then the save. A failed save returns before
    // QDialog::done, so the dialog stays open.
    if (result == Accepted && !readOnly_ && event_ && !saveOnClose())
        return;
    QDialog::done(result);
}

void EventEditorForm::deleteClicked() {
    SchedulerEvent* e = event_;
    if (!e || readOnly_)
        return;
    // Only a changed occurrence asks whether to delete it alone or the whole series.
    const bool occurrence = e->eventType() == TcxEventType::etCustom;
    SeriesChoice choice = SeriesChoice::Series;
    if (occurrence) {
        choice = askOccurrenceOrSeries(e->caption(), QStringLiteral("delete"));
        if (choice == SeriesChoice::Cancel)
            return;
    }
    // Taken before the event is given up below, because the removal needs them afterwards.
    const bool stored = e->isStored();
    const QUuid parent = e->parentId();
    const int index = e->recurrenceIndex();
    // From here on the event goes: the opener must not touch it again.
    event_ = nullptr;
    deleted_ = true;
    try {
        e->CancelEditing();  // an unsaved event is dropped here
        if (occurrence) {
            SchedulerEventOccurrence shown;
            shown.recurrenceIndex = index;
            // A stored changed occurrence is removed as itself; an unsaved one is removed through
            // its parent series as a plain occurrence.
            if (stored) {
                shown.event = e;
                shown.type = TcxEventType::etCustom;
            } else {
                shown.event = storage_ ? storage_->findEvent(parent) : nullptr;
                shown.type = TcxEventType::etOccurrence;
            }
            SchedulerEventActions actions;
            actions.setStorage(storage_);
            actions.removeAs(shown, choice);
        } else if (stored && storage_) {
            storage_->deleteEvent(e);
        }
    } catch (...) {
        // The dialog closes as rejected even when deletion fails, and the error is passed on to
        // the reporting wrapper.
        done(Rejected);
        throw;
    }
    done(Rejected);
}

}  // namespace scheduler
