#pragma once

#include <QMetaObject>
#include <QRect>
#include <QSize>
#include <QStringList>

class QListWidget;

namespace db {
class DataSet;
}

// Fills the resource list from the resources dataset: one item per row, in the dataset's order,
// with the resource's name, its ID (Qt::UserRole) and its picture scaled to the list's icon size.
// Every item gets a cell of the same size, made for the icon size and two lines of its name, so
// that items with and without a picture or with long names never overlap or clip each other.
class ListViewFiller {
public:
    // Fills the list at once.
    ListViewFiller(QListWidget* listView, db::DataSet* dataSet);
    ~ListViewFiller();
    ListViewFiller(const ListViewFiller&) = delete;
    ListViewFiller& operator=(const ListViewFiller&) = delete;

    // The sides a resource picture may have; a stored size outside them is brought inside, and
    // one that is not positive gives the default.
    static constexpr int kMinIconSide = 8;
    static constexpr int kMaxIconSide = 256;
    static constexpr int kDefaultIconSide = 64;
    static QSize validIconSize(QSize size);

    // Rebuilds every item. A picture that cannot be decoded leaves its item without one; the
    // names of those resources are returned so that the window can say so.
    QStringList Fill();
    // Removes every item.
    void Clear();

    // Where a picture of `picture` size is drawn in an icon of `box` size: proportions kept,
    // filling the full width or height, centred.
    static QRect pictureRect(QSize picture, QSize box);

    // The ID stored with an item.
    static constexpr int kIdRole = 0x0100;  // Qt::UserRole

private:
    // Gives every item the cell made for the list's icon size and font.
    void applyCellSize();
    QSize cellSize() const;

    QListWidget* listView_;
    db::DataSet* dataSet_;
    QMetaObject::Connection iconSizeWatch_;
};
