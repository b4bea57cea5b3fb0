/*
 * Adapts a dataset to Qt's item views as a flat table. Its row and column counts are cached in
 * rows_ and columns_ and change only in reset(). A dataset reset or the dataset's destruction
 * triggers a full reset, and a changed row signals dataChanged across that row. Edits move the
 * dataset to the row, put it in edit mode, set the field and post. The columns are either all of
 * the dataset's fields in order or the named visible fields.
 */
#include "datasetmodel.h"

#include "dataset.h"

namespace db {

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet) {
    if (dataSet_ != nullptr) {
        connect(dataSet_, &DataSet::dataReset, this, &DataSetModel::reset);
        connect(dataSet_, &DataSet::rowChanged, this, [this](int row) {
            // Rows outside the cached count are ignored, since the view knows only rows_ rows
            // until the next reset.
            if (row >= 0 && row < rows_ && columns_ > 0)
                Q_EMIT dataChanged(index(row, 0), index(row, columns_ - 1));
        });
        // Resets when the dataset goes away, so the view stops asking for its rows and fields.
        connect(dataSet_, &QObject::destroyed, this, [this] { reset(); });
    }
    reset();
}

void DataSetModel::setVisibleFields(const QStringList& names) {
    visible_ = names;
    reset();
}

void DataSetModel::reset() {
    beginResetModel();
    const DataSet* ds = dataSet_.data();
    // An inactive dataset shows no rows but still reports its field columns.
    rows_ = ds != nullptr && ds->isActive() ? ds->recordCount() : 0;
    columns_ = ds == nullptr ? 0 : (visible_.isEmpty() ? ds->fieldCount() : visible_.size());
    endResetModel();
}

Field* DataSetModel::fieldAt(int column) const {
    const DataSet* ds = dataSet_.data();
    if (ds == nullptr || column < 0 || column >= columns_)
        return nullptr;
    // With no visible list, column n is the dataset's nth field; value() gives null past the end.
    if (visible_.isEmpty())
        return ds->fields().value(column);
    // A visible name the dataset lacks yields a null field, so that column shows nothing and
    // cannot be edited.
    return ds->findField(visible_.at(column));
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Field* field = fieldAt(index.column());
    if (field == nullptr)
        return {};
    return dataSet_->valueAt(index.row(), *field);
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const Field* field = fieldAt(section);
    return field != nullptr ? QVariant(field->displayLabel()) : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const Field* field = fieldAt(index.column());
    if (field != nullptr && !field->isReadOnly() && !field->isAutoIncrement())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || dataSet_ == nullptr)
        return false;
    Field* field = fieldAt(index.column());
    if (field == nullptr || field->isReadOnly() || field->isAutoIncrement())
        return false;
    // Record numbers are 1-based, so view row 0 is record 1. The dataset must be on that row
    // before edit().
    dataSet_->setRecNo(index.row() + 1);
    dataSet_->edit();
    field->setValue(value);
    // The model reports success only when the dataset's post does.
    return dataSet_->post();
}

}  // namespace db
