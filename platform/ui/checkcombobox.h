#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

class QStandardItemModel;

// A drop-down list whose items carry check boxes: the box shows the ticked items' names, a click
// on an item in the open list ticks or unticks it and keeps the list open. Opening the list
// changes nothing. A disabled item is listed but cannot be changed.
class CheckComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CheckComboBox(QWidget* parent = nullptr);

    void clearItems();
    void addCheckItem(const QString& text, int tag, bool checked, bool enabled);
    int itemTag(int row) const;
    bool isItemChecked(int row) const;
    void setItemChecked(int row, bool checked);
    bool isItemEnabled(int row) const;
    // The number of ticked items: 0 when none is ticked.
    int checkedCount() const;
    QList<int> checkedTags() const;
    QString checkedText() const;

    void showPopup() override;

Q_SIGNALS:
    // An item was ticked or unticked by the user.
    void checksChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void toggle(int row);
    int rowAt(const QEvent* event) const;

    QStandardItemModel* model_;
    // The item a button went down on in the open list; -1 when none.
    int pressedRow_ = -1;
};
