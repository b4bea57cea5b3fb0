/*
 * Records each column's read type from a query's record, copies a row's raw values, and converts
 * lazy columns on read. A conversion is either returned or stored back into the held value.
 * readColumns must run first, since every other member sizes or indexes by its column list.
 */
#include "resultreader.h"

#include "dialect.h"
#include "valueorder.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

void ResultReader::readColumns(const QSqlQuery& query, const Dialect& dialect) {
    const QSqlRecord record = query.record();
    columns_.assign(static_cast<size_t>(record.count()), Column());
    for (int i = 0; i < record.count(); ++i) {
        Column& c = columns_[static_cast<size_t>(i)];
        const QSqlField field = record.field(i);
        c.name = field.name();
        c.type = dialect.columnType(query, i);
        // A column is lazy when the dialect's type differs from what the driver reports, so only
        // those values go through fromDatabase.
        c.lazy = c.type != field.metaType();
        c.longData = dialect.isLongColumn(field);
        c.autoValue = field.isAutoValue();
    }
}

bool ResultReader::isLongColumn(int index) const {
    return index >= 0 && index < columnCount() && column(index).longData;
}

bool ResultReader::isLazy(int index) const {
    return index >= 0 && index < columnCount() && column(index).lazy;
}

std::vector<QVariant> ResultReader::rowValues(const QSqlQuery& query) const {
    std::vector<QVariant> values(columns_.size());
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = query.value(static_cast<int>(i));
    return values;
}

std::vector<QVariant> ResultReader::nullRow() const {
    std::vector<QVariant> values;
    values.reserve(columns_.size());
    // Each null carries its column's type, so a new row still reports the right types.
    for (const Column& c : columns_)
        values.emplace_back(c.type);
    return values;
}

QVariant ResultReader::converted(const QVariant& raw, int index, const Dialect* dialect) const {
    // An out-of-range index counts as not lazy, so it returns the raw value, as nulls do.
    if (!isLazy(index) || raw.isNull() || dialect == nullptr)
        return raw;
    const QMetaType type = column(index).type;
    if (raw.metaType() == type)
        return raw;
    return dialect->fromDatabase(raw, type);
}

QVariant ResultReader::cached(QVariant& value, int index, const Dialect* dialect) const {
    if (isLazy(index) && !value.isNull() && value.metaType() != column(index).type)
        value = converted(value, index, dialect);
    return value;
}

bool ResultReader::sameValue(const QVariant& a, const QVariant& b, const Dialect* dialect) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // Numbers compare by value across types, so qlonglong 5 equals double 5.0.
    if (isNumericType(a.typeId()) && isNumericType(b.typeId()))
        return compareValues(a, b) == 0;
    if (a.typeId() == b.typeId())
        return a == b;
    // A date-time against another type, such as text from the backend, goes through the dialect's
    // fromDatabase first; without a dialect, toDateTime reads the value as it is.
    if (a.typeId() == QMetaType::QDateTime || b.typeId() == QMetaType::QDateTime) {
        const QMetaType type(QMetaType::QDateTime);
        const QVariant x = dialect ? dialect->fromDatabase(a, type) : a;
        const QVariant y = dialect ? dialect->fromDatabase(b, type) : b;
        return x.toDateTime() == y.toDateTime();
    }
    // Any other mixed types compare as text.
    return a.toString() == b.toString();
}

}  // namespace db
