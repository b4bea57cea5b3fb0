#pragma once

#include <QVariant>

namespace db {
class DataSet;
}

// 0 for NULL, otherwise the value as an integer; throws ConversionError when it is none.
int VariantToInt(const QVariant& value);
// false for NULL, otherwise the value as a boolean; throws ConversionError when it is none.
bool VariantToBool(const QVariant& value);

// Re-reads the dataset's current row from the database; throws when it can no longer be read.
void RefreshCurrentRecord(db::DataSet* dataSet);
