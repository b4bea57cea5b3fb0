#pragma once

#include <QDialog>

#include <memory>

class CustomFieldDefinitions;
class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QListView;
class QPushButton;
class TfrmDM;

namespace db {
class DataSet;
class DataSetModel;
}  // namespace db

// The "Custom fields" dialog: the definitions in a list with New, Delete, Up and Down, the
// name, the type and the default value of the current one. Changes stay in the dialog's own
// dataset until OK writes them in one batch and reloads everything.
class TfrmCustomFields : public QDialog {
    Q_OBJECT
public:
    // `definitions` is the data module's definitions dataset, whose source and connection the
    // dialog's own dataset takes.
    TfrmCustomFields(QWidget* owner, TfrmDM* dataModule, db::DataSet* definitions);
    ~TfrmCustomFields() override;

    void btnNewClick();
    void btnDeleteClick();
    void btnUpClick();
    void btnDownClick();
    // Trims the entered name; false (with the message shown) when another field has it.
    bool editNamePropertiesValidate();
    void rgValueTypePropertiesEditValueChanged();
    void btnClearClick();
    void btnOkClick();
    void btnCancelClick();
    void FormClose();

    void done(int result) override;

    db::DataSet* adsCustomFields = nullptr;
    QListView* gridFields = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QLineEdit* editName = nullptr;
    QGroupBox* rgValueType = nullptr;
    QGroupBox* gbDefaultValue = nullptr;
    QWidget* defaultValueEditor = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    void buildControls();
    void MoveField(bool down);
    void ShowDefaultValueEditor();
    void RemoveDefaultValueEditor();
    QWidget* CreateDefaultValueEditor(int typeCode);
    // The current row into the name, the type and the default value editor.
    void showCurrentRow();
    void writeField(const QString& name, const QVariant& value);
    bool hasRow() const;

    TfrmDM* dataModule_;
    std::unique_ptr<CustomFieldDefinitions> logic_;
    db::DataSetModel* model_ = nullptr;
    QButtonGroup* typeButtons_ = nullptr;
    bool showing_ = false;
    bool closingWithOk_ = false;
};
