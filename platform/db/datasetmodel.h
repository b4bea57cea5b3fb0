#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace db {

class DataSet;

// Shows a dataset's rows (in its sorted, filtered order) and fields as a table; edits through
// the model are posted to the dataset. Follows the dataset's changes.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* dataSet, QObject* parent = nullptr);

    DataSet* dataSet() const { return dataSet_; }
    // Shows only these fields, in this order (all fields when empty).
    void setVisibleFields(const QStringList& names);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    class Field* fieldAt(int column) const;
    void reset();

    QPointer<DataSet> dataSet_;
    QStringList visible_;
    int rows_ = 0;
    int columns_ = 0;
};

}  // namespace db
