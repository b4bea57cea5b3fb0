/*
 * Implements the custom fields dialog. It opens its own dataset over the same source as the
 * definitions it is given, lists the rows by name, and mirrors the current row into the name box,
 * the type radio buttons and a default value editor that is rebuilt for each type. Moving through
 * the dataset drops the editor before the move and redisplays the row after it. The list's current
 * row drives setRecNo, and the showing_ flag keeps these paths from feeding back into each other.
 * Edits reach the rows through writeField; CustomFieldDefinitions handles new, delete, move, name
 * checks, applying and discarding, and only OK closes with Accepted.
 */
#include "frmcustomfields.h"

#include "customfieldeditors.h"

#include "common/variants.h"
#include "data/customfielddefinitions.h"
#include "data/customfieldsmanager.h"
#include "data/frmdm.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QString kName = QStringLiteral("Name");
const QString kType = QStringLiteral("Type");
const QString kDefaultValue = QStringLiteral("DefaultValue");

// Wraps a callable so that a slot runs it through ui::reportErrors; every button and signal
// handler below is connected this way.
template <typename F>
auto reporting(F f) {
    return [f = std::move(f)] { ui::reportErrors(f); };
}

}  // namespace

TfrmCustomFields::TfrmCustomFields(QWidget* owner, TfrmDM* dataModule, db::DataSet* definitions)
    : QDialog(owner), dataModule_(dataModule) {
    setObjectName(QStringLiteral("frmCustomFields"));
    setWindowTitle(QStringLiteral("Custom fields"));
    // The dialog's own copy of the definitions, written back in one batch.
    adsCustomFields = new db::DataSet(definitions->connection(), this);
    adsCustomFields->setObjectName(QStringLiteral("adsCustomFields"));
    // Reads rows the same way as the definitions dataset: as a stored procedure, as a table, or,
    // for any other kind, as command text.
    switch (definitions->sourceKind()) {
        case db::SourceKind::StoredProcedure:
            adsCustomFields->setStoredProcedure(definitions->source());
            break;
        case db::SourceKind::Table:
            adsCustomFields->setTableName(definitions->source());
            break;
        default:
            adsCustomFields->setCommandText(definitions->source());
            break;
    }
    // Batch update mode, together with the update and delete tables, keys, identity field and live
    // row condition copied below, holds the dialog's edits in this dataset until OK applies them.
    adsCustomFields->setUpdateMode(db::UpdateMode::Batch);
    adsCustomFields->setUpdateTable(definitions->updateTable());
    adsCustomFields->setDeleteTable(definitions->deleteTable());
    adsCustomFields->setKeyFields(definitions->keyFields());
    adsCustomFields->setIdentityField(definitions->identityField());
    adsCustomFields->setLiveRowCondition(definitions->liveRowCondition());
    // Shown in their order, so that Up and Down move them where the user sees.
    adsCustomFields->setSort(QStringLiteral("Order"));
    adsCustomFields->open();
    logic_ = std::make_unique<CustomFieldDefinitions>(adsCustomFields);
    buildControls();
    // The default value editor belongs to the row being left; deleting it before the move keeps
    // its change watcher from writing into the next row.
    adsCustomFields->beforeScroll.connect(this, [this](db::DataSet& ds) {
        if (!ds.controlsDisabled())
            RemoveDefaultValueEditor();
    });
    adsCustomFields->afterScroll.connect(this, [this](db::DataSet& ds) {
        if (!ds.controlsDisabled())
            ui::reportErrors([this] { showCurrentRow(); });
    });
    // A reset of the dataset's data also refreshes the shown row.
    connect(adsCustomFields, &db::DataSet::dataReset, this,
            reporting([this] { showCurrentRow(); }));
    showCurrentRow();
}

TfrmCustomFields::~TfrmCustomFields() {
    // The dataset is a child of the dialog and is deleted only by QObject's destructor, after
    // members such as logic_ are gone; disconnecting here keeps its scroll signals from reaching a
    // half-destroyed dialog.
    adsCustomFields->beforeScroll.disconnectAll();
    adsCustomFields->afterScroll.disconnectAll();
}

void TfrmCustomFields::buildControls() {
    auto* main = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    main->addLayout(top);

    auto* fieldsBox = new QGroupBox(QStringLiteral("Custom &fields"), this);
    auto* fieldsRow = new QHBoxLayout(fieldsBox);
    gridFields = new QListView(fieldsBox);
    gridFields->setObjectName(QStringLiteral("gridFields"));
    gridFields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_ = new db::DataSetModel(adsCustomFields, this);
    model_->setVisibleFields({kName});
    gridFields->setModel(model_);
    fieldsBox->setFocusProxy(gridFields);
    fieldsRow->addWidget(gridFields, 1);
    auto* buttons = new QVBoxLayout;
    // Auto-default is turned off on every button except OK, so Enter reaches OK as the default
    // button.
    const auto button = [fieldsBox, buttons](const QString& text, const char* name) {
        auto* b = new QPushButton(text, fieldsBox);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnNew = button(QStringLiteral("&New"), "btnNew");
    btnDelete = button(QStringLiteral("&Delete"), "btnDelete");
    btnUp = button(QStringLiteral("&Up"), "btnUp");
    btnDown = button(QStringLiteral("D&own"), "btnDown");
    buttons->addStretch(1);
    fieldsRow->addLayout(buttons);
    top->addWidget(fieldsBox, 1);

    auto* right = new QVBoxLayout;
    auto* nameBox = new QGroupBox(QStringLiteral("N&ame"), this);
    auto* nameRow = new QVBoxLayout(nameBox);
    editName = new QLineEdit(nameBox);
    editName->setObjectName(QStringLiteral("editName"));
    editName->setMaxLength(250);
    nameBox->setFocusProxy(editName);
    nameRow->addWidget(editName);
    right->addWidget(nameBox);

    rgValueType = new QGroupBox(QStringLiteral("&Type"), this);
    rgValueType->setObjectName(QStringLiteral("rgValueType"));
    auto* types = new QGridLayout(rgValueType);
    typeButtons_ = new QButtonGroup(this);
    const QStringList captions{QStringLiteral("Text"), QStringLiteral("Number"),
                               QStringLiteral("Yes / no"), QStringLiteral("Date"),
                               QStringLiteral("Time")};
    // Each button's id equals the type code stored in the Type field. The buttons are laid out two
    // per row: code 3 (Date) goes to row 3 / 2 = 1, column 3 % 2 = 1.
    for (int code = 0; code < captions.size(); ++code) {
        auto* radio = new QRadioButton(captions[code], rgValueType);
        radio->setObjectName(QStringLiteral("radType%1").arg(code));
        typeButtons_->addButton(radio, code);
        types->addWidget(radio, code / 2, code % 2);
    }
    right->addWidget(rgValueType);

    gbDefaultValue = new QGroupBox(QStringLiteral("Default &value"), this);
    gbDefaultValue->setObjectName(QStringLiteral("gbDefaultValue"));
    auto* defaults = new QGridLayout(gbDefaultValue);
    btnClear = new QPushButton(QStringLiteral("&Clear"), gbDefaultValue);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setAutoDefault(false);
    // Clear sits under the default value editor, which ShowDefaultValueEditor places in row 0
    // across both columns.
    defaults->addWidget(btnClear, 1, 1);
    defaults->setColumnStretch(0, 1);
    right->addWidget(gbDefaultValue);
    right->addStretch(1);
    top->addLayout(right, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    main->addLayout(bottom);

    connect(btnNew, &QPushButton::clicked, this, reporting([this] { btnNewClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, reporting([this] { btnDeleteClick(); }));
    connect(btnUp, &QPushButton::clicked, this, reporting([this] { btnUpClick(); }));
    connect(btnDown, &QPushButton::clicked, this, reporting([this] { btnDownClick(); }));
    connect(btnClear, &QPushButton::clicked, this, reporting([this] { btnClearClick(); }));
    connect(btnOk, &QPushButton::clicked, this, reporting([this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, reporting([this] { btnCancelClick(); }));
    connect(editName, &QLineEdit::editingFinished, this, reporting([this] {
                // Leaving for Cancel throws the name away anyway.
                if (QApplication::focusWidget() != btnCancel)
                    editNamePropertiesValidate();
            }));
    connect(typeButtons_, &QButtonGroup::idClicked, this,
            reporting([this] { rgValueTypePropertiesEditValueChanged(); }));
    connect(
        gridFields->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            ui::reportErrors([&] {
                // recNo counts from 1 and model rows from 0, so list row 2 is record 3. The
                // handler does nothing while showCurrentRow sets the current index itself or when
                // the record is already current.
                if (showing_ || !current.isValid() || current.row() + 1 == adsCustomFields->recNo())
                    return;
                adsCustomFields->setRecNo(current.row() + 1);
            });
        });
    resize(520, 340);
}

bool TfrmCustomFields::hasRow() const {
    return adsCustomFields->isActive() && !adsCustomFields->isEmpty();
}

// Does nothing without a row. It enters edit only from Browse and posts at once, so each change
// lands in the batch cache immediately.
void TfrmCustomFields::writeField(const QString& name, const QVariant& value) {
    if (!hasRow())
        return;
    if (adsCustomFields->state() == db::DataSetState::Browse)
        adsCustomFields->edit();
    adsCustomFields->fieldByName(name).setValue(value);
    adsCustomFields->post();
}

void TfrmCustomFields::showCurrentRow() {
    // Prevents re-entry: setting the list's current index and the editors' values below raises
    // signals that would otherwise call back here. The scope guard clears the flag even when an
    // exception is thrown.
    if (showing_)
        return;
    showing_ = true;
    const auto shown = qScopeGuard([this] { showing_ = false; });
    const bool any = hasRow();
    // With no rows, only the list, New, OK and Cancel remain enabled.
    for (QWidget* w : {static_cast<QWidget*>(editName), static_cast<QWidget*>(rgValueType),
                       static_cast<QWidget*>(gbDefaultValue), static_cast<QWidget*>(btnDelete),
                       static_cast<QWidget*>(btnUp), static_cast<QWidget*>(btnDown)})
        w->setEnabled(any);
    if (!any) {
        editName->clear();
        RemoveDefaultValueEditor();
        return;
    }
    const int row = adsCustomFields->recNo() - 1;
    gridFields->setCurrentIndex(model_->index(row, 0));
    editName->setText(adsCustomFields->fieldByName(kName).asString());
    const int type = VariantToInt(adsCustomFields->fieldByName(kType).value());
    // QButtonGroup::button returns null for an id outside 0 to 4, and then the previously checked
    // radio button stays checked.
    if (QAbstractButton* radio = typeButtons_->button(type))
        radio->setChecked(true);
    ShowDefaultValueEditor();
}

void TfrmCustomFields::RemoveDefaultValueEditor() {
    // Deleting a null pointer does nothing; deleting the widget also takes it out of the group
    // box's layout.
    delete defaultValueEditor;
    defaultValueEditor = nullptr;
}

QWidget* TfrmCustomFields::CreateDefaultValueEditor(int typeCode) {
    return customfieldeditors::create(typeCode, gbDefaultValue);
}

void TfrmCustomFields::ShowDefaultValueEditor() {
    RemoveDefaultValueEditor();
    if (!hasRow())
        return;
    const int type = VariantToInt(adsCustomFields->fieldByName(kType).value());
    defaultValueEditor = CreateDefaultValueEditor(type);
    defaultValueEditor->setObjectName(QStringLiteral("defaultValueEditor"));
    // A check box editor shows the field's name as its caption.
    if (auto* check = qobject_cast<QCheckBox*>(defaultValueEditor))
        check->setText(adsCustomFields->fieldByName(kName).asString());
    // The stored text is shown as far as the editor can show it.
    customfieldeditors::setValue(defaultValueEditor, type,
                                 adsCustomFields->fieldByName(kDefaultValue).value());
    static_cast<QGridLayout*>(gbDefaultValue->layout())->addWidget(defaultValueEditor, 0, 0, 1, 2);
    gbDefaultValue->setFocusProxy(defaultValueEditor);
    // The type is captured by value. This matches because a type change rebuilds the editor (see
    // rgValueTypePropertiesEditValueChanged). Changes made while showing_ is set, such as the
    // setValue above, are not written back.
    customfieldeditors::watch(defaultValueEditor, this, [this, type] {
        ui::reportErrors([&] {
            if (showing_ || defaultValueEditor == nullptr)
                return;
            writeField(kDefaultValue, CustomFieldsManager::storedForm(
                                          customfieldeditors::value(defaultValueEditor, type)));
        });
    });
}

void TfrmCustomFields::btnNewClick() {
    // The pending name is checked first so that an invalid name is not left behind on the row
    // being left.
    if (!editNamePropertiesValidate())
        return;
    logic_->newField();
    showCurrentRow();
    editName->setFocus(Qt::OtherFocusReason);
    editName->selectAll();
}

void TfrmCustomFields::btnDeleteClick() {
    // The row is redisplayed only when deleteField returns true.
    if (logic_->deleteField())
        showCurrentRow();
}

void TfrmCustomFields::MoveField(bool down) {
    if (!editNamePropertiesValidate())
        return;
    logic_->moveField(down);
    showCurrentRow();
}

void TfrmCustomFields::btnUpClick() {
    MoveField(false);
}

void TfrmCustomFields::btnDownClick() {
    MoveField(true);
}

bool TfrmCustomFields::editNamePropertiesValidate() {
    if (!hasRow() || showing_)
        return true;
    // The name is written back to the box even when there is an error, so the user sees the
    // adjusted text. The row is written only when the name differs, so leaving an unchanged name
    // does not put the row into edit.
    QString name = editName->text();
    const QString error = logic_->validateName(name);
    editName->setText(name);
    if (!error.isEmpty()) {
        ui::PromptService::error(error);
        editName->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (name != adsCustomFields->fieldByName(kName).asString())
        writeField(kName, name);
    return true;
}

void TfrmCustomFields::rgValueTypePropertiesEditValueChanged() {
    if (!hasRow() || showing_)
        return;
    const int type = typeButtons_->checkedId();
    if (type == VariantToInt(adsCustomFields->fieldByName(kType).value()))
        return;
    // The stored type changes before the editor is rebuilt, so the new editor is created for the
    // new type.
    writeField(kType, type);
    ShowDefaultValueEditor();
}

void TfrmCustomFields::btnClearClick() {
    // The editor is rebuilt afterwards because it was showing the old default.
    logic_->clearDefault();
    ShowDefaultValueEditor();
}

void TfrmCustomFields::btnOkClick() {
    if (!editNamePropertiesValidate())
        return;
    // A negative result means deletions were declined; a positive one counts rows refused because
    // of concurrent changes. The current row is redisplayed in every case because the rows may
    // have changed.
    const int refused = logic_->applyChanges();
    showCurrentRow();
    if (refused < 0)
        return;  // deletions declined: the dialog stays open with the other changes
    if (refused > 0)
        ui::PromptService::warning(
            QStringLiteral("Some custom fields have been changed by another user. These custom "
                           "fields could not be saved."));
    // The data module is only refreshed after a successful apply.
    if (dataModule_ != nullptr)
        dataModule_->RefreshData();
    // The flag must be set before accept, or done would ignore the Accepted result.
    closingWithOk_ = true;
    accept();
}

void TfrmCustomFields::btnCancelClick() {
    reject();
}

void TfrmCustomFields::FormClose() {
    logic_->discardChanges();
}

void TfrmCustomFields::done(int result) {
    // Only OK's own work closes with OK (Enter reaches the default button, which runs it).
    if (result == Accepted && !closingWithOk_)
        return;
    // Every close that gets past the check, OK included, runs FormClose and so discardChanges.
    // Errors are reported without stopping the close.
    ui::reportErrors([this] { FormClose(); });
    QDialog::done(result);
}
