#pragma once

#include <QString>
#include <QVariant>

#include <vector>

namespace db {

class DataSet;

// Read access to one row, for filter predicates and comparisons.
class Record {
public:
    Record(const DataSet& dataSet, const std::vector<QVariant>& values)
        : dataSet_(dataSet), values_(values) {}
    QVariant value(const QString& field) const;
    // By column position, as the backend returned it.
    QVariant rawValue(int index) const { return values_[static_cast<size_t>(index)]; }

private:
    const DataSet& dataSet_;
    const std::vector<QVariant>& values_;
};

}  // namespace db
