#pragma once

#include <QRect>
#include <QSize>
#include <QStringList>

class QListWidget;

namespace db {
class DataSet;
}

// Fills the resource list from the resources dataset: one item per row, in the dataset's order,
// with the resource's name, its ID (Qt::UserRole) and its picture scaled to the list's icon size.
class ListViewFiller {
public:
    // Fills the list at once.
    ListViewFiller(QListWidget* listView, db::DataSet* dataSet);
    ListViewFiller(const ListViewFiller&) = delete;
    ListViewFiller& operator=(const ListViewFiller&) = delete;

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
    QListWidget* listView_;
    db::DataSet* dataSet_;
};
