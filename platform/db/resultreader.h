#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <vector>

class QSqlQuery;

namespace db {

class Dialect;

// Reads a query's result as a dataset holds it: the type each column is read as, the values of
// a row as the backend returned them, and the conversion of the columns the backend reports
// loosely (SQLite date-times as text), done when a value is read rather than for every value
// at open.
class ResultReader {
public:
    struct Column {
        QString name;
        QMetaType type;
        bool lazy = false;  // converted when read
        bool longData = false;
        bool autoValue = false;
    };

    void readColumns(const QSqlQuery& query, const Dialect& dialect);
    int columnCount() const { return static_cast<int>(columns_.size()); }
    const Column& column(int index) const { return columns_[static_cast<size_t>(index)]; }
    bool isLongColumn(int index) const;

    // The values of the query's current row.
    std::vector<QVariant> rowValues(const QSqlQuery& query) const;
    // A row of nulls, each of its column's type.
    std::vector<QVariant> nullRow() const;

    // The value as the column's type; unchanged without a dialect (no open connection).
    QVariant converted(const QVariant& raw, int column, const Dialect* dialect) const;
    // Converts the held value in place, so that each value is converted once.
    QVariant cached(QVariant& value, int column, const Dialect* dialect) const;
    // Whether two values held for a column are the same: numbers by value whatever their type,
    // date-times in whichever form the backend returned them.
    static bool sameValue(const QVariant& a, const QVariant& b, const Dialect* dialect);

private:
    bool isLazy(int column) const;

    std::vector<Column> columns_;
};

}  // namespace db
