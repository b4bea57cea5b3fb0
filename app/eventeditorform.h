#pragma once

#include "platform/scheduler/eventeditorform.h"

#include <QList>
#include <QPointer>

#include <vector>

class CheckComboBox;
class CustomFieldsManager;
class QComboBox;
class QFrame;
class TfrmDM;

// The program's event editor: the base editor with a resource check list (every further ticked
// resource receives a copy of the event), a location box with the list of recent locations that
// all workstations share, and one row per custom field, optionally below the event's creation
// time on the server.
class TEventEditorForm : public scheduler::EventEditorForm {
    Q_OBJECT
public:
    // Layout of the custom field rows, in pixels.
    static constexpr int kFirstRowTop = 11;
    static constexpr int kRowPitch = 25;
    static constexpr int kLabelLeft = 16;
    static constexpr int kEditorMinLeft = 72;
    static constexpr int kPanelHeight = 16;

    // `dataModule` gives the recent locations; `customFields` may be null (no custom fields).
    TEventEditorForm(const scheduler::EventEditorRequest& request, TfrmDM* dataModule,
                     CustomFieldsManager* customFields);
    ~TEventEditorForm() override;

    int ShowModal() override;
    void LoadEventValuesIntoControls() override;
    void UpdateEventValuesFromControls() override;
    void SaveChanges() override;
    void SetReadOnly(bool readOnly) override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose() override;

    void BuildCustomFieldsPanel();
    // A new editor for a type code, owned by the custom fields panel; throws for an unknown code.
    QWidget* CreateCustomFieldEditor(int typeCode);
    void StoreCustomFieldValues();

    // Whether the event's creation time on the server is shown; set once at start-up.
    static inline bool ShowCreationTime = false;

    // The resources that receive copies of the event at the save, in list order.
    const QList<int>& extraResourceIDs() const { return extraResourceIDs_; }
    // The height the form was designed with, before the custom field rows were added.
    int designedHeight() const { return designedHeight_; }

    QComboBox* editLocation = nullptr;
    CheckComboBox* cbResource = nullptr;
    QWidget* pnlCustomFields = nullptr;
    QFrame* Bevel8 = nullptr;
    std::vector<QWidget*> customFieldEditors;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QList<EditorValue> editorValues() const override;
    void reloadEventValues() override;

private:
    // Editors and the separator end where the message box ends.
    void alignRows();
    void fillResourceList();
    void fillLocationList();
    void addRow();
    void watchEditor(QWidget* editor, int index);
    void createCopies();
    void rememberLocation();

    QPointer<TfrmDM> dataModule_;
    CustomFieldsManager* customFields = nullptr;
    QList<int> extraResourceIDs_;
    QList<int> copiedResourceIDs_;  // copies already written by this dialog
    std::vector<int> editorTypes_;
    std::vector<bool> editorModified_;
    bool loadingFields_ = false;
    int designedHeight_ = 0;
    int rowCount_ = 0;
};
