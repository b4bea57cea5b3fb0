/*
 * Reads a value of one row by field name, for data and lookup fields alike.
 */
#include "record.h"

#include "dataset.h"

namespace db {

QVariant Record::value(const QString& field) const {
    const Field* f = dataSet_.findField(field);
    if (f == nullptr)
        throw AgendixError(QStringLiteral("Field '%1' not found.").arg(field));
    // A lookup field has no column (index -1), so it looks up the value of its key field in this
    // row; without that key field the result is null.
    if (f->kind() == Field::Kind::Lookup) {
        const Field* key = dataSet_.findField(f->keyField());
        return key != nullptr ? f->lookupValue(values_[static_cast<size_t>(key->index())])
                              : QVariant();
    }
    return dataSet_.converted(values_[static_cast<size_t>(f->index())], f->index());
}

}  // namespace db
