/*
 * Shows a combo box whose list items carry check boxes, backed by its own QStandardItemModel that
 * stores each item's tag under Qt::UserRole. The event filter intercepts mouse events on the
 * popup's viewport, so a press and release on the same item toggles it while the list stays open.
 * The space bar toggles the current item, and paintEvent draws the ticked names instead of the
 * current item's text. Row arguments to the accessors must lie inside the model; only toggle
 * checks its range.
 */
#include "checkcombobox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

#include <utility>

CheckComboBox::CheckComboBox(QWidget* parent)
    : QComboBox(parent), model_(new QStandardItemModel(this)) {
    setModel(model_);
    // Installed after the combo box's own filter, so this one runs first and can swallow clicks on
    // the list before they select an item or close it.
    view()->viewport()->installEventFilter(this);
}

void CheckComboBox::clearItems() {
    model_->clear();
}

void CheckComboBox::addCheckItem(const QString& text, int tag, bool checked, bool enabled) {
    auto* item = new QStandardItem(text);
    item->setData(tag, Qt::UserRole);
    // Without Qt::ItemIsEnabled the item is drawn greyed and toggle refuses it.
    Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
    if (enabled)
        flags |= Qt::ItemIsEnabled;
    item->setFlags(flags);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    model_->appendRow(item);
    // Repaints because the box's text lists the ticked items.
    update();
}

int CheckComboBox::itemTag(int row) const {
    return model_->item(row)->data(Qt::UserRole).toInt();
}

bool CheckComboBox::isItemChecked(int row) const {
    return model_->item(row)->checkState() == Qt::Checked;
}

void CheckComboBox::setItemChecked(int row, bool checked) {
    model_->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    update();
}

bool CheckComboBox::isItemEnabled(int row) const {
    return model_->item(row)->isEnabled();
}

int CheckComboBox::checkedCount() const {
    int n = 0;
    for (int row = 0; row < model_->rowCount(); ++row)
        n += isItemChecked(row) ? 1 : 0;
    return n;
}

QList<int> CheckComboBox::checkedTags() const {
    QList<int> tags;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (isItemChecked(row))
            tags << itemTag(row);
    return tags;
}

QString CheckComboBox::checkedText() const {
    QStringList names;
    for (int row = 0; row < model_->rowCount(); ++row)
        if (isItemChecked(row))
            names << model_->item(row)->text();
    // For example, items "Mon", "Tue" and "Wed" with the first and last ticked show "Mon, Wed";
    // with none ticked the text is empty.
    return names.join(QStringLiteral(", "));
}

void CheckComboBox::toggle(int row) {
    if (row < 0 || row >= model_->rowCount() || !isItemEnabled(row))
        return;
    setItemChecked(row, !isItemChecked(row));
    // Only user toggles emit checksChanged; setItemChecked called from code does not.
    Q_EMIT checksChanged();
}

int CheckComboBox::rowAt(const QEvent* event) const {
    // Called only for mouse events passed on by the filter, which makes the cast valid; a point
    // outside every item gives row -1.
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    return view()->indexAt(mouse->position().toPoint()).row();
}

void CheckComboBox::showPopup() {
    // Forgets any earlier press, so the release of the click that opens the list is not taken as a
    // click on an item.
    pressedRow_ = -1;
    QComboBox::showPopup();
}

bool CheckComboBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                pressedRow_ = rowAt(event);
                // Swallowed, so the view neither selects the item nor closes the list on the
                // press.
                return true;
            case QEvent::MouseButtonRelease: {
                // The release of the click that opened the list, or of a press that began on
                // another item, is no click on an item.
                const int row = rowAt(event);
                // std::exchange resets pressedRow_ on every release, so one press toggles at most
                // once; for example, a press on row 2 released on row 3 toggles nothing.
                const bool sameItem = row >= 0 && row == std::exchange(pressedRow_, -1);
                if (sameItem)
                    toggle(row);
                return true;  // the list stays open for the next tick
            }
            default:
                break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CheckComboBox::keyPressEvent(QKeyEvent* event) {
    // The space bar ticks the item the box stands on, as in a check list.
    if (event->key() == Qt::Key_Space) {
        toggle(currentIndex());
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CheckComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText = checkedText();
    // The box shows only the joined names, without an item icon.
    option.currentIcon = {};
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
