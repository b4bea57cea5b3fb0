#pragma once

#include "resourceseditor.h"

#include <QColor>
#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QTableView;
class TPlannerSecurityManager;

namespace db {
class DataSet;
class DataSetModel;
}  // namespace db

// The resources editor: a grid of the resources (name, picture, colour) over the resources
// dataset in batch mode, with New, Delete, Up, Down, picture and colour commands and the size of
// the resource pictures of the main window. OK writes the changes, Cancel drops them.
class TResourcesForm : public QDialog {
    Q_OBJECT
public:
    // The grid's columns.
    enum Column { NameColumn = 0, ImageColumn = 1, ColorColumn = 2 };

    // `resources` is the resources dataset in batch mode (not owned); `permissions` keeps the
    // resource permissions in step with what OK writes (may be null).
    TResourcesForm(QWidget* owner, int iconWidth, int iconHeight, db::DataSet* resources,
                   TPlannerSecurityManager* permissions);
    ~TResourcesForm() override;

    // The picture file chosen by the user (empty: cancelled); replaced in tests. Empty: the file
    // dialog.
    static std::function<QString(QWidget* parent)> pictureFileAsk;
    // The colour chosen from a start colour (none: cancelled); replaced in tests. Empty: the
    // colour dialog.
    static std::function<std::optional<QColor>(QWidget* parent, QColor start)> colorAsk;

    ResourcesEditor& editor() { return editor_; }

    QTableView* tableView;
    QPushButton* btnNew;
    QPushButton* btnDelete;
    QPushButton* btnUp;
    QPushButton* btnDown;
    QPushButton* btnImage;
    QPushButton* btnColor;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QGroupBox* grpIconSize;
    QComboBox* SizeComboBox;
    QSpinBox* WidthEdit;
    QSpinBox* HeightEdit;

    void btnNewClick();
    void btnDeleteClick();
    void btnUpClick();
    void btnDownClick();
    void btnImageClick();
    void btnColorClick();
    void btnOkClick();
    void btnCancelClick();
    void LoadResourceImage();
    // The picture cell's menu: cut, copy, paste, delete, save and load.
    void tableViewImagePopup(const QPoint& globalPos);

    void reject() override;

private:
    void MoveResource(bool down);
    void SizeComboBoxPropertiesEditValueChanged();
    void SizeEditPropertiesChange();
    void selectSizeItem();
    void showCurrentRow();
    void followCurrentRow(int row);
    void copyPicture();
    void pastePicture();
    void savePicture();
    // Where the picture dialogs start.
    QString imageFolder() const;

    db::DataSet* resources_;
    ResourcesEditor editor_;
    db::DataSetModel* model_;
    bool settingSize_ = false;
    bool followingRow_ = false;
};
