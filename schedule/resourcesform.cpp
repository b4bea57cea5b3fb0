/*
 * A dialog that edits the resources dataset: a grid through ResourcesModel shows each row's name,
 * picture and colour, and per-column delegates edit names and colours. The buttons and the picture
 * menu hand every change to ResourcesEditor, which keeps it in the dataset's cache. The grid's
 * current row and the dataset's record are kept in step both ways, with followingRow_ stopping the
 * echo. The icon size controls set the picture column's width and the row height, with
 * settingSize_ keeping the list and the spin boxes from driving each other in a loop. OK saves and
 * accepts; Cancel or any other close drops the cache through reject().
 */
#include "resourcesform.h"

#include "dlgeditlabels.h"

#include "common/variants.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/db/datasetmodel.h"
#include "platform/scheduler/eventlabels.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/filedialogs.h"
#include "platform/ui/promptservice.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

// When set, it replaces the open-file dialog for a picture; an empty result means nothing was
// chosen.
std::function<QString(QWidget*)> TResourcesForm::pictureFileAsk;
// When set, it replaces QColorDialog; an empty optional or an invalid colour leaves the row
// unchanged.
std::function<std::optional<QColor>(QWidget*, QColor)> TResourcesForm::colorAsk;

namespace {

// Dataset field names, used both for the grid's visible fields and for fieldByName on the current
// record.
const QString kName = QStringLiteral("Name");
const QString kImage = QStringLiteral("Image");
const QString kColor = QStringLiteral("Color");
// "custom" must stay last, because the code takes count() - 1 as the custom item; the other items
// must read exactly "%1 x %1", since selectSizeItem looks them up by that text.
const QStringList kSizes{QStringLiteral("16 x 16"), QStringLiteral("24 x 24"),
                         QStringLiteral("32 x 32"), QStringLiteral("48 x 48"),
                         QStringLiteral("64 x 64"), QStringLiteral("80 x 80"),
                         QStringLiteral("custom")};

QPixmap colorSwatch(int color, QSize size) {
    return TdlgEditLabels::MakeColorSwatch(color, 0, size.height(), size.width(), 0);
}

// The grid's rows: the name as text, the picture stretched over its cell, the colour as a swatch
// without a name.
class ResourcesModel : public db::DataSetModel {
public:
    using db::DataSetModel::DataSetModel;

    // The picture column answers only DecorationRole, with the stored bytes decoded; empty or
    // undecodable bytes give no value, so nothing is drawn. The colour column gives its stored
    // integer as a BackgroundRole colour and, for ColorDelegate, as EditRole; the display role is
    // empty, so no number shows in the swatch.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        switch (index.column()) {
            case TResourcesForm::ImageColumn: {
                if (role != Qt::DecorationRole)
                    return {};
                const QByteArray bytes = db::DataSetModel::data(index, Qt::EditRole).toByteArray();
                QImage image;
                if (bytes.isEmpty() || !image.loadFromData(bytes))
                    return {};
                return image;
            }
            case TResourcesForm::ColorColumn:
                if (role == Qt::BackgroundRole) {
                    const QColor c = scheduler::colorFromValue(
                        VariantToInt(db::DataSetModel::data(index, Qt::EditRole)));
                    return c.isValid() ? QVariant(c) : QVariant();
                }
                if (role == Qt::EditRole)
                    return db::DataSetModel::data(index, role);
                return {};
            default:
                return db::DataSetModel::data(index, role);
        }
    }

    // The picture column is read-only, so double-clicking or typing opens no editor on the raw
    // bytes; pictures change only through the button and the context menu.
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = db::DataSetModel::flags(index);
        if (index.column() == TResourcesForm::ImageColumn)
            f &= ~Qt::ItemIsEditable;
        return f;
    }
};

// Draws the picture stretched over the whole cell.
class ImageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The copy has its icon removed, and base paint gets an invalid index, so only the background
    // and selection of `plain` are drawn. The picture is then scaled into the cell, inset by one
    // pixel on each side, without keeping its aspect ratio.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.icon = {};
        plain.features &= ~QStyleOptionViewItem::HasDecoration;
        QStyledItemDelegate::paint(painter, plain, QModelIndex());
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        if (!image.isNull())
            painter->drawImage(option.rect.adjusted(1, 1, -1, -1), image);
    }
};

// The name editor: the entry is trimmed, and a name in use by another row (or none at all) is
// refused with a message while the user stays in the cell.
class NameDelegate : public QStyledItemDelegate {
public:
    NameDelegate(ResourcesEditor& editor, QObject* parent)
        : QStyledItemDelegate(parent), editor_(editor) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The row is kept on the line edit because eventFilter sees only the widget, not the
        // index, and validateName needs the row so the row's own name does not count as a
        // duplicate.
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // No length limit on the box: a longer name, pasted or typed, is refused with the
        // limit rather than cut short without a word.
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->setProperty("row", index.row());
        return w;
    }

    void setModelData(QWidget* w, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // A commit can also come from focus loss or a change of row, which eventFilter does not
        // check, so the name is validated again here. The write goes through reportErrors so a
        // dataset error is shown to the user rather than thrown into Qt's delegate code.
        auto* line = qobject_cast<QLineEdit*>(w);
        if (line == nullptr)
            return;
        // A refusal was shown when the entry was confirmed; leaving the cell otherwise drops
        // an entry that cannot be used.
        if (!editor_.validateName(index.row(), line->text()).isEmpty())
            return;
        ui::reportErrors([&] { model->setData(index, line->text().trimmed(), Qt::EditRole); });
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* line = qobject_cast<QLineEdit*>(object);
        // The message box takes the focus from the cell; losing it to the box must not close
        // the editor, which the user returns to.
        if (line != nullptr && line == refusing_ && event->type() == QEvent::FocusOut)
            return false;
        // Return, Enter, Tab and Backtab are the keys that commit; a refused name swallows the
        // key, so the editor stays open on the cell.
        if (line != nullptr && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab ||
                key == Qt::Key_Backtab) {
                const QString error =
                    editor_.validateName(line->property("row").toInt(), line->text());
                if (!error.isEmpty()) {
                    refusing_ = line;
                    // Clears refusing_ even when the message call throws, so later focus losses
                    // close the editor normally again.
                    const auto done = qScopeGuard([this] { refusing_ = nullptr; });
                    ui::PromptService::error(error);
                    // refusing_ is a QPointer, so an editor destroyed while the message was open
                    // reads as null here and is not touched.
                    if (refusing_)
                        refusing_->setFocus();
                    return true;
                }
                // The box is trimmed before the commit goes on, so the editor and setModelData see
                // the same text.
                line->setText(line->text().trimmed());
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    ResourcesEditor& editor_;
    // The editor whose entry is being refused while the message is shown.
    QPointer<QLineEdit> refusing_;
};

// The colour editor: the custom colours as swatches, without names, in a font twice the size.
class ColorDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        // The font is doubled, and each swatch is twice the line height wide and one line height
        // tall; every item carries its colour integer as data.
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("colorCombo"));
        QFont font = combo->font();
        font.setPointSizeF(font.pointSizeF() * 2);
        combo->setFont(font);
        const int side = combo->fontMetrics().height();
        combo->setIconSize(QSize(side * 2, side));
        for (int color : ResourcesEditor::kCustomColors)
            combo->addItem(QIcon(colorSwatch(color, QSize(side * 2, side))), QString(), color);
        return combo;
    }

    void setEditorData(QWidget* w, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(w);
        const int color = VariantToInt(index.data(Qt::EditRole));
        // A colour set with the colour dialog is not in kCustomColors, so findData returns -1 and
        // the colour is appended. It stays selected, and committing the editor unchanged writes
        // back the same value.
        int at = combo->findData(color);
        if (at < 0) {
            // A colour chosen with the colour dialog is offered too.
            combo->addItem(QIcon(colorSwatch(color, combo->iconSize())), QString(), color);
            at = combo->count() - 1;
        }
        combo->setCurrentIndex(at);
    }

    void setModelData(QWidget* w, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(w);
        // currentData is the colour integer stored with the item.
        ui::reportErrors([&] { model->setData(index, combo->currentData(), Qt::EditRole); });
    }
};

}  // namespace

// The editor shares the same dataset as the model, so changes it makes in the cache show up in the
// grid.
TResourcesForm::TResourcesForm(QWidget* owner, int iconWidth, int iconHeight,
                               db::DataSet* resources, TPlannerSecurityManager* permissions)
    : QDialog(owner),
      tableView(new QTableView(this)),
      btnNew(new QPushButton(QStringLiteral("&New"), this)),
      btnDelete(new QPushButton(QStringLiteral("&Delete"), this)),
      btnUp(new QPushButton(QStringLiteral("&Up"), this)),
      btnDown(new QPushButton(QStringLiteral("D&own"), this)),
      btnImage(new QPushButton(QStringLiteral("&Image"), this)),
      btnColor(new QPushButton(QStringLiteral("&Color"), this)),
      btnOk(new QPushButton(QStringLiteral("OK"), this)),
      btnCancel(new QPushButton(QStringLiteral("Cancel"), this)),
      grpIconSize(new QGroupBox(QStringLiteral("&Icon size"), this)),
      SizeComboBox(new QComboBox(grpIconSize)),
      WidthEdit(new QSpinBox(grpIconSize)),
      HeightEdit(new QSpinBox(grpIconSize)),
      resources_(resources),
      editor_(resources, permissions),
      model_(new ResourcesModel(resources, this)) {
    setObjectName(QStringLiteral("ResourcesForm"));
    setWindowTitle(QStringLiteral("Resources"));
    resize(560, 420);
    const auto named = [](QObject* o, const char* name) {
        o->setObjectName(QString::fromLatin1(name));
    };
    named(tableView, "tableView");
    named(btnNew, "btnNew");
    named(btnDelete, "btnDelete");
    named(btnUp, "btnUp");
    named(btnDown, "btnDown");
    named(btnImage, "btnImage");
    named(btnColor, "btnColor");
    named(btnOk, "btnOk");
    named(btnCancel, "btnCancel");
    named(grpIconSize, "grpIconSize");
    named(SizeComboBox, "SizeComboBox");
    named(WidthEdit, "WidthEdit");
    named(HeightEdit, "HeightEdit");

    // The grid: no sorting, moving or sizing of columns by the user; the name takes the width
    // the others leave.
    model_->setVisibleFields({kName, kImage, kColor});
    tableView->setModel(model_);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setSortingEnabled(false);
    tableView->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    tableView->setItemDelegateForColumn(NameColumn, new NameDelegate(editor_, tableView));
    tableView->setItemDelegateForColumn(ImageColumn, new ImageDelegate(tableView));
    tableView->setItemDelegateForColumn(ColorColumn, new ColorDelegate(tableView));
    QHeaderView* header = tableView->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(ImageColumn, QHeaderView::Fixed);
    header->setSectionResizeMode(ColorColumn, QHeaderView::Fixed);
    tableView->setColumnWidth(ColorColumn, 64);
    tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The right-clicked picture cell becomes current first, which moves the dataset to that row
    // through the currentRowChanged handler, so the menu's actions work on that row.
    connect(tableView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = tableView->indexAt(pos);
        if (index.isValid() && index.column() == ImageColumn) {
            tableView->setCurrentIndex(index);
            tableViewImagePopup(tableView->viewport()->mapToGlobal(pos));
        }
    });
    // The grid's current row is the dataset's, both ways.
    connect(tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // followingRow_ is set while the grid follows the dataset; without this check,
                // that move would be echoed back to the dataset.
                if (followingRow_ || !current.isValid())
                    return;
                ui::reportErrors([&] {
                    // recNo counts from 1 and grid rows from 0: row 0 is record 1.
                    if (resources_->recNo() != current.row() + 1) {
                        const db::DataSetState state = resources_->state();
                        // A pending edit or insert is posted before moving, so the row being left
                        // is stored in the cache first.
                        if (state == db::DataSetState::Edit || state == db::DataSetState::Insert)
                            resources_->post();
                        resources_->setRecNo(current.row() + 1);
                    }
                });
            });
    connect(resources_, &db::DataSet::currentChanged, this,
            [this](int row) { followCurrentRow(row); });
    // After a reset, for example on save or cancel, the grid would have no current row; it is set
    // again from the dataset's record.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { showCurrentRow(); });

    // The picture sizes.
    SizeComboBox->addItems(kSizes);
    for (QSpinBox* edit : {WidthEdit, HeightEdit}) {
        // The range is set before the signal is connected, so clamping the spin box's initial
        // value triggers no layout change.
        edit->setRange(8, 256);
        connect(edit, &QSpinBox::valueChanged, this, [this] { SizeEditPropertiesChange(); });
    }
    auto* widthLabel = new QLabel(QStringLiteral("&Width:"), grpIconSize);
    widthLabel->setBuddy(WidthEdit);
    auto* heightLabel = new QLabel(QStringLiteral("&Height:"), grpIconSize);
    heightLabel->setBuddy(HeightEdit);
    auto* sizeLayout = new QGridLayout(grpIconSize);
    sizeLayout->addWidget(SizeComboBox, 0, 0, 1, 2);
    sizeLayout->addWidget(widthLabel, 1, 0);
    sizeLayout->addWidget(WidthEdit, 1, 1);
    sizeLayout->addWidget(heightLabel, 2, 0);
    sizeLayout->addWidget(HeightEdit, 2, 1);

    auto* commands = new QVBoxLayout;
    for (QPushButton* b : {btnNew, btnDelete, btnUp, btnDown, btnImage, btnColor})
        commands->addWidget(b);
    commands->addSpacing(8);
    commands->addWidget(grpIconSize);
    commands->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(tableView, 1);
    top->addLayout(commands);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnOk);
    bottom->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    btnOk->setDefault(true);
    btnOk->setAutoDefault(true);

    // Every button handler runs inside reportErrors. An exception is shown and the dialog stays
    // open: if save() throws in btnOkClick, accept() is never reached.
    const auto command = [this](QPushButton* button, void (TResourcesForm::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { ui::reportErrors([this, handler] { (this->*handler)(); }); });
    };
    command(btnNew, &TResourcesForm::btnNewClick);
    command(btnDelete, &TResourcesForm::btnDeleteClick);
    command(btnUp, &TResourcesForm::btnUpClick);
    command(btnDown, &TResourcesForm::btnDownClick);
    command(btnImage, &TResourcesForm::btnImageClick);
    command(btnColor, &TResourcesForm::btnColorClick);
    command(btnOk, &TResourcesForm::btnOkClick);
    command(btnCancel, &TResourcesForm::btnCancelClick);
    connect(SizeComboBox, &QComboBox::currentIndexChanged, this,
            [this] { SizeComboBoxPropertiesEditValueChanged(); });

    // Values outside 8..256 are clamped. Each change calls SizeEditPropertiesChange, which sets
    // the list to "custom". The explicit call covers an unchanged value, such as 8, which emits no
    // signal. selectSizeItem then picks the matching list item.
    WidthEdit->setValue(iconWidth);
    HeightEdit->setValue(iconHeight);
    SizeEditPropertiesChange();
    selectSizeItem();
    // Starts on the first record, so the grid has a current row whenever there is one.
    if (!resources_->isEmpty())
        resources_->first();
    showCurrentRow();
}

TResourcesForm::~TResourcesForm() = default;

void TResourcesForm::showCurrentRow() {
    // An empty dataset gives -1, which followCurrentRow ignores; record 3 gives row 2.
    followCurrentRow(resources_->isEmpty() ? -1 : resources_->recNo() - 1);
}

void TResourcesForm::followCurrentRow(int row) {
    // A row outside the model, as when the dataset is ahead of the model, is ignored.
    if (row < 0 || row >= model_->rowCount())
        return;
    followingRow_ = true;
    const QModelIndex current = tableView->currentIndex();
    // The current column is kept, so following a row does not jump the cursor back to the name.
    tableView->setCurrentIndex(
        model_->index(row, current.isValid() ? current.column() : int(NameColumn)));
    followingRow_ = false;
}

void TResourcesForm::btnNewClick() {
    editor_.newResource();
    // newResource has made the new record current; the grid takes focus and shows that row.
    tableView->setFocus();
    showCurrentRow();
}

void TResourcesForm::btnDeleteClick() {
    // The returned flag is not needed: a removal reaches the grid through the model.
    editor_.deleteResource();
}

void TResourcesForm::MoveResource(bool down) {
    editor_.moveResource(down);
    // After the swap, the dataset's record may sit at another position, so the grid follows it.
    showCurrentRow();
}

void TResourcesForm::btnUpClick() {
    MoveResource(false);
}

void TResourcesForm::btnDownClick() {
    MoveResource(true);
}

void TResourcesForm::btnImageClick() {
    LoadResourceImage();
}

QString TResourcesForm::imageFolder() const {
    // Never the database's folder (a portable copy's own), whose files are no pictures.
    QStringList avoided;
    // For SQLite, the database file's folder is passed as one to avoid.
    if (const db::Connection* connection = resources_->connection();
        connection != nullptr && connection->provider() == db::Provider::SQLite)
        avoided << QFileInfo(connection->settings().database).absolutePath();
    return ui::picturesFolder(avoided);
}

void TResourcesForm::LoadResourceImage() {
    // With no row, there is nothing to put a picture into.
    if (resources_->isEmpty())
        return;
    QString file;
    if (pictureFileAsk) {
        file = pictureFileAsk(this);
    } else {
        QStringList patterns;
        // The filter lists each format QImageReader can read, for example "Pictures (*.bmp
        // *.png)".
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        file = ui::askOpenFileName(this, QStringLiteral("Load image"), imageFolder(),
                                   QStringLiteral("Pictures (%1)").arg(patterns.join(u' ')));
    }
    // loadImage reports unreadable or oversized files itself.
    if (!file.isEmpty())
        editor_.loadImage(file);
}

void TResourcesForm::btnColorClick() {
    if (resources_->isEmpty())
        return;
    // The dialog starts from the current row's stored colour, converted by
    // scheduler::colorFromValue.
    const QColor start =
        scheduler::colorFromValue(VariantToInt(resources_->fieldByName(kColor).value()));
    std::optional<QColor> chosen;
    if (colorAsk) {
        chosen = colorAsk(this, start);
    } else {
        const QColor c = QColorDialog::getColor(start, this);
        if (c.isValid())
            chosen = c;
    }
    // A cancelled QColorDialog returns an invalid colour, so the row keeps its colour.
    if (chosen && chosen->isValid())
        editor_.setColor(scheduler::colorValue(*chosen));
}

void TResourcesForm::tableViewImagePopup(const QPoint& globalPos) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("imagePopup"));
    // `any` enables the items that need a row, `picture` those that need a stored picture; Paste
    // also needs an image on the clipboard.
    const bool any = !resources_->isEmpty();
    const bool picture = any && !resources_->fieldByName(kImage).isNull();
    const auto item = [&](const QString& caption, bool enabled, std::function<void()> f) {
        QAction* a = menu.addAction(caption);
        a->setEnabled(enabled);
        // Each action runs inside reportErrors; menu.exec blocks until an action is chosen or the
        // menu closes.
        connect(a, &QAction::triggered, this, [f = std::move(f)] { ui::reportErrors(f); });
    };
    item(QStringLiteral("Cu&t"), picture, [this] {
        copyPicture();
        editor_.clearImage();
    });
    item(QStringLiteral("&Copy"), picture, [this] { copyPicture(); });
    item(QStringLiteral("&Paste"), any && !QApplication::clipboard()->image().isNull(),
         [this] { pastePicture(); });
    item(QStringLiteral("&Delete"), picture, [this] { editor_.clearImage(); });
    menu.addSeparator();
    item(QStringLiteral("&Save..."), picture, [this] { savePicture(); });
    item(QStringLiteral("&Load image"), any, [this] { LoadResourceImage(); });
    menu.exec(globalPos);
}

void TResourcesForm::copyPicture() {
    QImage image;
    // Bytes that do not decode leave the clipboard as it was.
    if (image.loadFromData(resources_->fieldByName(kImage).asBytes()))
        QApplication::clipboard()->setImage(image);
}

void TResourcesForm::pastePicture() {
    // setImage applies the size check and names the source in its message.
    editor_.setImage(QApplication::clipboard()->image(), QStringLiteral("on the clipboard"));
}

void TResourcesForm::savePicture() {
    const QString file = ui::askSaveFileName(this, QStringLiteral("Save image"), imageFolder(),
                                             QStringLiteral("Bitmaps (*.bmp)"));
    if (file.isEmpty())
        return;
    QImage image;
    // QImage::save picks the format from the file's suffix; a failure to decode or to write gives
    // the same warning.
    if (!image.loadFromData(resources_->fieldByName(kImage).asBytes()) || !image.save(file))
        ui::PromptService::warning(
            QStringLiteral("The picture could not be saved to \"%1\".").arg(file));
}

void TResourcesForm::SizeComboBoxPropertiesEditValueChanged() {
    const int index = SizeComboBox->currentIndex();
    // Nothing is done for no selection, for "custom" (the spin boxes keep their values) or while
    // the code itself is setting the list.
    if (index < 0 || index == SizeComboBox->count() - 1 || settingSize_)
        return;
    // "48 x 48" gives 48 for both spin boxes. settingSize_ keeps their change signals from
    // switching the list to "custom". The explicit call covers sizes equal to the current ones,
    // which emit nothing.
    const int size = ResourcesEditor::sizeOfItem(SizeComboBox->currentText());
    settingSize_ = true;
    WidthEdit->setValue(size);
    HeightEdit->setValue(size);
    SizeEditPropertiesChange();
    settingSize_ = false;
}

void TResourcesForm::SizeEditPropertiesChange() {
    // Typed sizes are custom ones; a size chosen from the list keeps its item.
    if (!settingSize_) {
        settingSize_ = true;
        SizeComboBox->setCurrentIndex(SizeComboBox->count() - 1);
        settingSize_ = false;
    }
    // Cells get 3 pixels beyond the picture: width 32 gives a 35-pixel column. The minimum section
    // size is the smaller of that and 20, so width 8 allows an 11-pixel column.
    const int width = WidthEdit->value() + 3;
    tableView->horizontalHeader()->setMinimumSectionSize(qMin(width, 20));
    tableView->setColumnWidth(ImageColumn, width);
    tableView->verticalHeader()->setMinimumSectionSize(qMin(HeightEdit->value() + 3, 20));
    tableView->verticalHeader()->setDefaultSectionSize(HeightEdit->value() + 3);
}

void TResourcesForm::selectSizeItem() {
    // The list's item for a square size, else "custom".
    int index = SizeComboBox->count() - 1;
    if (WidthEdit->value() == HeightEdit->value()) {
        const int found = SizeComboBox->findText(QStringLiteral("%1 x %1").arg(WidthEdit->value()),
                                                 Qt::MatchExactly);
        if (found >= 0)
            index = found;
    }
    settingSize_ = true;
    SizeComboBox->setCurrentIndex(index);
    settingSize_ = false;
}

void TResourcesForm::btnOkClick() {
    // If save throws, the command wrapper reports it and accept() is not reached, so the dialog
    // stays open with the cache intact.
    editor_.save();
    accept();
}

void TResourcesForm::btnCancelClick() {
    reject();
}

// Also runs on Escape or the window's close button. A cancel error is reported, but the dialog
// closes anyway.
void TResourcesForm::reject() {
    // Closing without OK drops every change, as Cancel does.
    ui::reportErrors([this] { editor_.cancel(); });
    QDialog::reject();
}
