/*
 * Extends the scheduler's event editor in three ways. The location line becomes an editable list
 * of recent locations, read from and written back to a shared data set. The single resource choice
 * becomes a check list, so one event can be saved for several resources. A panel below the event's
 * fields holds custom field rows and an optional creation time. UpdateEventValuesFromControls
 * writes the custom values the user changed and the resources into the event, and collects the
 * extra ticked resources. SaveChanges then turns those into copies within one storage update, and
 * FormClose writes the location list back. The loadingFields_ flag keeps the panel's own filling
 * from being counted as edits in editorModified_.
 */
#include "eventeditorform.h"

#include "customfieldeditors.h"

#include "data/customfieldsmanager.h"
#include "data/frmdm.h"
#include "platform/db/errors.h"
#include "platform/scheduler/schedulerevent.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/checkcombobox.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>

using scheduler::SchedulerEvent;
using scheduler::TcxEventType;

namespace {

// How many recent locations the shared list keeps.
constexpr int kMaxLocations = 20;

// The height of the separator line at the bottom of the custom field panel.
constexpr int kBevelHeight = 2;

}  // namespace

TEventEditorForm::TEventEditorForm(const scheduler::EventEditorRequest& request, TfrmDM* dataModule,
                                   CustomFieldsManager* customFields)
    : EventEditorForm(request), dataModule_(dataModule), customFields(customFields) {
    // The location box with the recent locations takes the place of the plain one.
    editLocation = new QComboBox(this);
    editLocation->setObjectName(QStringLiteral("editLocation"));
    editLocation->setEditable(true);
    // NoInsert stops Enter from adding the text; rememberLocation alone decides the list's order.
    editLocation->setInsertPolicy(QComboBox::NoInsert);
    // The layout hands back the item that held the replaced box: it is ours to delete.
    delete formLayout()->replaceWidget(teLocation, editLocation);
    // The replaced box stays as a hidden child without focus, so the base editor's code that
    // refers to teLocation still finds it; editorValues maps it to the new box.
    teLocation->hide();
    teLocation->setFocusPolicy(Qt::NoFocus);
    lblLocation->setBuddy(editLocation);
    connect(editLocation, &QComboBox::editTextChanged, this, [this] { setModified(true); });
    // As in a list of recent entries: what the user typed joins the list when the box is left.
    connect(editLocation->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        // A read-only dialog never changes the list.
        if (!isReadOnly())
            rememberLocation();
    });

    // The resource check list takes the place of the single-choice box.
    cbResource = new CheckComboBox(pnlResource);
    cbResource->setObjectName(QStringLiteral("cbResource"));
    auto* row = pnlResource->layout();
    delete row->replaceWidget(cbResources, cbResource);
    cbResources->hide();
    cbResources->setFocusPolicy(Qt::NoFocus);
    // The old caption is hidden and a new one is put at the front of the row, so its mnemonic
    // leads to the check list.
    if (auto* caption = pnlResource->findChild<QLabel*>(QStringLiteral("lblResource")))
        caption->hide();
    auto* caption = new QLabel(QStringLiteral("Reso&urces:"), pnlResource);
    caption->setObjectName(QStringLiteral("lblResources"));
    caption->setBuddy(cbResource);
    if (auto* box = qobject_cast<QBoxLayout*>(row))
        box->insertWidget(0, caption);
    connect(cbResource, &CheckComboBox::checksChanged, this, [this] { setModified(true); });
    // Tab reaches the new boxes where the replaced ones stood.
    setTabOrder(teSubject, editLocation);
    setTabOrder(cbShowTimeAs, cbResource);

    // The custom field rows, below the event's own fields.
    pnlCustomFields = new QWidget(this);
    pnlCustomFields->setObjectName(QStringLiteral("pnlCustomFields"));
    // The panel starts at kPanelHeight and holds only the separator; addRow grows it by one pitch
    // per row.
    pnlCustomFields->setFixedHeight(kPanelHeight);
    pnlCustomFields->installEventFilter(this);
    Bevel8 = new QFrame(pnlCustomFields);
    Bevel8->setObjectName(QStringLiteral("Bevel8"));
    Bevel8->setFrameShape(QFrame::HLine);
    Bevel8->setFrameShadow(QFrame::Sunken);
    // The separator sits 2 pixels above the panel's bottom edge. Its width of 100 is provisional,
    // and alignRows stretches it.
    Bevel8->setGeometry(kLabelLeft, kPanelHeight - kBevelHeight - 2, 100, kBevelHeight);
    // Above the dialog's buttons, which stay at the bottom where users look for them.
    formLayout()->insertWidget(formLayout()->count() - 1, pnlCustomFields);
    // The dialog grows by the panel's initial height.
    designedHeight_ = height() + kPanelHeight;
    resize(width(), designedHeight_);
}

TEventEditorForm::~TEventEditorForm() = default;

int TEventEditorForm::ShowModal() {
    // The resource panel is made visible each time before the base dialog runs.
    setResourcePanelVisible(true);
    return EventEditorForm::ShowModal();
}

void TEventEditorForm::LoadEventValuesIntoControls() {
    // The base class fills its controls first; the replaced controls and the panel are filled
    // after it.
    EventEditorForm::LoadEventValuesIntoControls();
    if (event() == nullptr)
        return;
    fillLocationList();
    editLocation->setEditText(event()->location());
    fillResourceList();
    BuildCustomFieldsPanel();
}

void TEventEditorForm::reloadEventValues() {
    // A reload refreshes only the location text and the ticks. The recent list and the custom
    // panel stay as they were built.
    EventEditorForm::reloadEventValues();
    if (event() == nullptr)
        return;
    editLocation->setEditText(event()->location());
    fillResourceList();
}

// The base list's entries point at the hidden controls. They are redirected to the visible ones,
// and the resource entry becomes "Resources" with the check list.
QList<scheduler::EventEditorForm::EditorValue> TEventEditorForm::editorValues() const {
    QList<EditorValue> values = EventEditorForm::editorValues();
    for (EditorValue& value : values) {
        if (value.controls.contains(teLocation))
            value.controls = {editLocation};
        else if (value.controls.contains(cbResources))
            value = {QStringLiteral("Resources"), {cbResource}};
    }
    return values;
}

void TEventEditorForm::fillLocationList() {
    editLocation->clear();
    if (!dataModule_)
        return;
    // The list is one row whose Location field holds all entries joined by line breaks, as
    // FormClose writes it. For example, "Room A\r\nRoom B\n\n" gives "Room A" and "Room B".
    db::DataSet* mru = dataModule_->LocationMRUDataSet;
    if (!mru->isActive() || mru->isEmpty())
        return;
    const QString text = mru->fieldByName(QStringLiteral("Location")).asString();
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.isEmpty())
            editLocation->addItem(line);
    }
}

void TEventEditorForm::fillResourceList() {
    cbResource->clearItems();
    scheduler::SchedulerStorage* s = storage();
    if (s == nullptr)
        return;
    // Only the event's current resource starts ticked. The tag is the id as an int, so an id that
    // is not a number gives 0.
    const QVariant current = event()->resourceId();
    for (int i = 0; i < s->resourceCount(); ++i) {
        const scheduler::SchedulerResource& r = s->resource(i);
        const int id = r.id.toInt();
        // A resource the user may see but not change is listed and cannot be ticked or unticked.
        cbResource->addCheckItem(r.name, id, current.isValid() && current.toInt() == id,
                                 !r.readOnly);
    }
}

void TEventEditorForm::addRow() {
    // The panel, the dialog and the separator move together by one pitch, so the separator stays
    // below the last row.
    ++rowCount_;
    pnlCustomFields->setFixedHeight(pnlCustomFields->height() + kRowPitch);
    resize(width(), height() + kRowPitch);
    Bevel8->move(Bevel8->x(), Bevel8->y() + kRowPitch);
}

void TEventEditorForm::BuildCustomFieldsPanel() {
    const int count = customFields != nullptr ? customFields->Count() : 0;
    // These three vectors are indexed by field number and are reset to the current field count at
    // every build.
    customFieldEditors.assign(size_t(count), nullptr);
    editorTypes_.assign(size_t(count), 0);
    editorModified_.assign(size_t(count), false);
    // With no rows, the panel is hidden and the dialog shrinks by the panel's height, undoing the
    // constructor's growth.
    if (count == 0 && !ShowCreationTime) {
        resize(width(), height() - pnlCustomFields->height());
        pnlCustomFields->hide();
        return;
    }
    loadingFields_ = true;
    // The guard clears the flag on every exit, including an exception thrown by create.
    const auto loaded = qScopeGuard([this] { loadingFields_ = false; });
    int top = kFirstRowTop;
    if (ShowCreationTime) {
        const QVariant created = event()->customValue(QStringLiteral("CreationDate"));
        // The creation time row appears only when the event has a value for it.
        if (!created.isNull() && created.isValid()) {
            addRow();
            auto* label = new QLabel(
                QStringLiteral("Server creation time: ") +
                    QLocale::system().toString(created.toDateTime(), QLocale::ShortFormat),
                pnlCustomFields);
            label->setObjectName(QStringLiteral("lblCreationTime"));
            label->move(kLabelLeft, top);
            label->adjustSize();
            top += kRowPitch;
        }
    }
    for (int i = 0; i < count; ++i) {
        addRow();
        const int type = customFields->FieldType(i);
        QWidget* editor = CreateCustomFieldEditor(type);
        editor->setObjectName(QStringLiteral("customField%1").arg(i));
        customFieldEditors[size_t(i)] = editor;
        editorTypes_[size_t(i)] = type;
        int left = kLabelLeft;
        // A check box carries its own caption, so it gets no separate label and stays at
        // kLabelLeft.
        if (type == CustomFieldsManager::YesNo) {
            static_cast<QCheckBox*>(editor)->setText(customFields->FieldName(i));
        } else {
            auto* label =
                new QLabel(customFields->FieldName(i) + QLatin1Char(':'), pnlCustomFields);
            label->setObjectName(QStringLiteral("lblCustomField%1").arg(i));
            label->move(kLabelLeft, top + 4);
            label->adjustSize();
            label->setBuddy(editor);
            // The editor starts 4 pixels right of its label, but never left of kEditorMinLeft. For
            // example, a label at kLabelLeft that is 60 pixels wide gives max(kEditorMinLeft,
            // kLabelLeft + 64).
            left = std::max(kEditorMinLeft, label->x() + label->width() + 4);
        }
        // The height is capped one gap below the pitch. The width of 100 is provisional until
        // alignRows runs.
        editor->setGeometry(left, top, 100, std::min(editor->sizeHint().height(), kRowPitch - 2));
        top += kRowPitch;
        // The value is set while loadingFields_ is true, so its change signal does not mark the
        // field as modified.
        customfieldeditors::setValue(editor, type, customFields->GetValue(i, event()));
        watchEditor(editor, i);
    }
    // The widths are set now, because the panel may keep its size and raise no resize.
    alignRows();
    pnlCustomFields->show();
}

QWidget* TEventEditorForm::CreateCustomFieldEditor(int typeCode) {
    return customfieldeditors::create(typeCode, pnlCustomFields);
}

void TEventEditorForm::watchEditor(QWidget* editor, int index) {
    // Each field has its own flag, found by the captured index.
    customfieldeditors::watch(editor, this, [this, index] {
        if (!loadingFields_)
            editorModified_[size_t(index)] = true;
    });
}

bool TEventEditorForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlCustomFields && event->type() == QEvent::Resize)
        alignRows();
    return EventEditorForm::eventFilter(watched, event);
}

void TEventEditorForm::alignRows() {
    // This is the right edge of the message box in panel coordinates. Editors and the separator
    // reach to it, and never get a negative width.
    const int right = meMessage->x() + meMessage->width() - pnlCustomFields->x();
    for (QWidget* editor : customFieldEditors) {
        if (editor != nullptr)
            editor->resize(std::max(0, right - editor->x()), editor->height());
    }
    Bevel8->resize(std::max(0, right - Bevel8->x()), kBevelHeight);
}

// Only fields the user changed are written, so untouched values keep their stored form; for
// example, a number is not rounded to four decimals.
void TEventEditorForm::StoreCustomFieldValues() {
    if (customFields == nullptr || event() == nullptr)
        return;
    bool changed = false;
    for (size_t i = 0; i < customFieldEditors.size(); ++i) {
        if (!editorModified_[i])
            continue;
        changed = true;
        customFields->SetValue(int(i), event(),
                               customfieldeditors::value(customFieldEditors[i], editorTypes_[i]));
    }
    // The values alone are reason enough to save the event; its caption stays as the user left
    // it, because the data layer saves a row whose only changes are its custom values.
    if (changed)
        setModified(true);
}

void TEventEditorForm::UpdateEventValuesFromControls() {
    if (event() == nullptr)
        return;
    // Custom values are stored before the base update, so that setModified(true) is set before the
    // base class writes the event.
    StoreCustomFieldValues();
    EventEditorForm::UpdateEventValuesFromControls();
    SchedulerEvent& e = *event();
    e.setLocation(editLocation->currentText());

    // The event keeps its resource while that stays ticked, otherwise it moves to the first
    // ticked one; every other ticked resource receives a copy.
    extraResourceIDs_.clear();
    // Resource 0 means none. The first loop finds the row of the current resource; if that row is
    // unticked, the event loses its resource.
    int current = e.resourceId().isValid() ? e.resourceId().toInt() : 0;
    for (int row = 0; row < cbResource->count(); ++row) {
        if (cbResource->itemTag(row) != current)
            continue;
        if (!cbResource->isItemChecked(row)) {
            e.setResourceId(QVariant());
            current = 0;
        }
        break;
    }
    // The first ticked resource becomes the event's resource if it has none, and every other
    // ticked one becomes a copy. With current 2 and ticks on 1, 2 and 3, the event keeps 2 and the
    // copies go to 1 and 3. With 2 unticked and ticks on 3 and 5, the event moves to 3 and a copy
    // goes to 5.
    for (int row = 0; row < cbResource->count(); ++row) {
        if (!cbResource->isItemChecked(row))
            continue;
        const int tag = cbResource->itemTag(row);
        if (current == 0) {
            current = tag;
            e.setResourceId(tag);
        } else if (tag != current) {
            extraResourceIDs_ << tag;
        }
    }
}

void TEventEditorForm::rememberLocation() {
    const QString text = editLocation->currentText().trimmed();
    if (text.isEmpty())
        return;
    const int existing = editLocation->findText(text);
    // A location already first is left as it is.
    if (existing == 0)
        return;
    // An existing entry moves to the front and the list is cut to kMaxLocations. Selecting index 0
    // keeps the shown text as the chosen entry.
    if (existing > 0)
        editLocation->removeItem(existing);
    editLocation->insertItem(0, text);
    while (editLocation->count() > kMaxLocations)
        editLocation->removeItem(editLocation->count() - 1);
    editLocation->setCurrentIndex(0);
}

void TEventEditorForm::SaveChanges() {
    scheduler::SchedulerStorage* s = storage();
    if (s == nullptr) {
        EventEditorForm::SaveChanges();
        return;
    }
    // The save and the copies share one update bracket. On failure, EndUpdate still runs before
    // the exception is rethrown.
    s->BeginUpdate();
    try {
        EventEditorForm::SaveChanges();
        createCopies();
    } catch (...) {
        // The extras are cleared so the next OK works them out again from the check list.
        extraResourceIDs_.clear();
        s->EndUpdate();
        throw;
    }
    s->EndUpdate();
}

void TEventEditorForm::createCopies() {
    const SchedulerEvent* source = event();
    scheduler::SchedulerStorage* s = storage();
    // The list is taken and emptied at once, so these targets are not copied a second time.
    const QList<int> targets = std::exchange(extraResourceIDs_, {});
    if (source == nullptr || s == nullptr)
        return;
    const TcxEventType type = source->eventType();
    // An occurrence of a series is copied as a plain event; a series as a series.
    const bool occurrence = type == TcxEventType::etOccurrence || type == TcxEventType::etCustom;
    for (int resource : targets) {
        // A copy written before a later one failed is not written again at the next OK.
        if (copiedResourceIDs_.contains(resource))
            continue;
        SchedulerEvent* copy = s->createEvent();
        copy->BeginEditing();
        try {
            // A pattern is copied as a series only when its recurrence is valid; otherwise the
            // copy is a plain event.
            if (!occurrence && type == TcxEventType::etPattern && source->hasValidRecurrence()) {
                copy->setEventType(TcxEventType::etPattern);
                copy->setRecurrenceInfo(source->recurrenceInfo());
                copy->setRecurrenceIndex(source->recurrenceIndex());
            } else {
                copy->setEventType(TcxEventType::etNone);
            }
            copy->setResourceId(resource);
            copy->setCaption(source->caption());
            copy->setAllDay(source->isAllDay());
            copy->setStartWall(source->startWall());
            copy->setFinishWall(source->finishWall());
            copy->setEnabled(source->isEnabled());
            copy->setLabelColor(source->labelColor());
            copy->setLocation(source->location());
            copy->setMessage(source->message());
            copy->setState(source->state());
            // Copies never carry a reminder.
            copy->setReminder(false);
            for (int i = 0; customFields != nullptr && i < customFields->Count(); ++i)
                customFields->SetValue(i, copy, customFields->GetValue(i, event()));
        } catch (...) {
            copy->CancelEditing();
            throw;
        }
        try {
            copy->EndEditing();
        } catch (...) {
            copy->CancelEditing();  // the copy that could not be written is dropped
            throw;
        }
        // A resource is recorded only after its copy was written.
        copiedResourceIDs_ << resource;
    }
}

void TEventEditorForm::SetReadOnly(bool readOnly) {
    EventEditorForm::SetReadOnly(readOnly);
    // When read-only, the location list can still be opened but not typed in, while the panel and
    // the check list are disabled.
    pnlCustomFields->setEnabled(!readOnly);
    editLocation->lineEdit()->setReadOnly(readOnly);
    cbResource->setEnabled(!readOnly);
}

void TEventEditorForm::FormCloseQuery(bool& canClose) {
    // The check applies only to an accepted, editable event when resources are listed and none is
    // ticked. Cancel closes freely.
    if (closingResult() == Accepted && !isReadOnly() && event() != nullptr &&
        cbResource->count() > 0 && cbResource->checkedCount() == 0) {
        ui::PromptService::error(QStringLiteral("Please select a resource."));
        canClose = false;
        cbResource->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The base class's own close checks run only after the resource check passes.
    EventEditorForm::FormCloseQuery(canClose);
}

void TEventEditorForm::FormClose() {
    EventEditorForm::FormClose();
    // The shared list is written at every close; when another workstation wrote it meanwhile,
    // its list stands and this dialog's changes are dropped without a word.
    ui::reportErrors([this] {
        if (!dataModule_)
            return;
        db::DataSet* mru = dataModule_->LocationMRUDataSet;
        if (!mru->isActive())
            return;
        // The location typed in an accepted, editable dialog joins the list before the list is
        // written.
        if (closingResult() == Accepted && !isReadOnly())
            rememberLocation();
        QStringList items;
        for (int i = 0; i < editLocation->count(); ++i)
            items << editLocation->itemText(i);
        try {
            // The list lives in a single row: it is appended when the set is empty and edited
            // otherwise.
            if (mru->isEmpty())
                mru->append();
            else
                mru->edit();
            mru->fieldByName(QStringLiteral("Location")).setValue(items.join(QLatin1Char('\n')));
            mru->post();
        } catch (const DatabaseError& e) {
            // Cancelling takes the set out of its edit state before it is reopened.
            mru->cancel();
            // Without a connection the list waits for the next close; the event's save says
            // what happened.
            if (!e.isConnectionLost())
                dataModule_->ReopenDataSet(mru);
        }
    });
}
