/*
 * Gives a field of a dataset typed access to the value of the dataset's current row, and resolves
 * lookup values from another dataset. The field stores no value itself: value, oldValue and
 * setValue all go to the dataset with this field. The as-conversions return zero, false or empty
 * for NULL and throw ConversionError when the value cannot be read as the type. A lookup either
 * searches the lookup dataset on each call or uses a cache that is rebuilt whenever the lookup
 * dataset's generation changes.
 */
#include "field.h"

#include "dataset.h"
#include "errors.h"

namespace db {

namespace {

// Returns the error rather than throwing it, so callers write throw conversionError(...).
ConversionError conversionError(const Field& field, const QVariant& value, const char* type) {
    return ConversionError(QStringLiteral("'%1' is not a valid %2 value for field '%3'.")
                               .arg(value.toString(), QLatin1String(type), field.name()));
}

}  // namespace

Field::Field(DataSet& dataSet, QString name, Kind kind, QMetaType type, int index)
    : dataSet_(&dataSet), name_(std::move(name)), kind_(kind), type_(type), index_(index) {}

QVariant Field::value() const {
    return dataSet_->fieldValue(*this);
}

QVariant Field::oldValue() const {
    return dataSet_->fieldOldValue(*this);
}

void Field::setValue(const QVariant& value) {
    dataSet_->setFieldValue(*this, value);
}

bool Field::isNull() const {
    return value().isNull();
}

QString Field::asString() const {
    const QVariant v = value();
    if (v.isNull())
        return {};
    // Date-times print in a fixed pattern, yyyy-MM-dd HH:mm:ss, with a space instead of "T" and no
    // milliseconds.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

qint64 Field::asLongLong() const {
    const QVariant v = value();
    if (v.isNull())
        return 0;
    // Text is trimmed and parsed strictly as an integer, so " 42 " reads as 42 while "4.2" or
    // "abc" throws.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw conversionError(*this, v, "integer");
        return n;
    }
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (!ok)
        throw conversionError(*this, v, "integer");
    return n;
}

int Field::asInt() const {
    return static_cast<int>(asLongLong());
}

double Field::asDouble() const {
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw conversionError(*this, v, "floating-point");
    return d;
}

bool Field::asBool() const {
    const QVariant v = value();
    if (v.isNull())
        return false;
    // A real bool is returned as is. Other text and numbers fall through to asLongLong, so "1" or
    // 5 give true, "0" gives false, and "yes" throws.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
    }
    return asLongLong() != 0;
}

QDateTime dateTimeFromValue(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0));
    QString text = value.toString().trimmed();
    // Turning the space into "T" lets text in the database form "date time" parse as ISO. Text
    // that does not parse gives an invalid QDateTime.
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

QDateTime Field::asDateTime() const {
    const QVariant v = value();
    const QDateTime d = dateTimeFromValue(v);
    // Throws only for a non-null value that was not already a date-time and did not parse; a null
    // gives an invalid date-time without error.
    if (!d.isValid() && !v.isNull() && v.typeId() != QMetaType::QDateTime)
        throw conversionError(*this, v, "date-time");
    return d;
}

QByteArray Field::asBytes() const {
    return value().toByteArray();
}

void Field::setLookup(const QString& keyField, DataSet* lookupDataSet,
                      const QString& lookupKeyField, const QString& lookupResultField) {
    keyField_ = keyField;
    lookupDataSet_ = lookupDataSet;
    lookupKeyField_ = lookupKeyField;
    lookupResultField_ = lookupResultField;
    // Any change to the lookup settings forces the cache to be rebuilt on its next use.
    cacheValid_ = false;
}

DataSet* Field::lookupDataSet() const {
    return lookupDataSet_.data();
}

void Field::setLookupDataSet(DataSet* dataSet) {
    lookupDataSet_ = dataSet;
    cacheValid_ = false;
}

void Field::refreshLookupList() {
    cacheValid_ = false;
    cache_.clear();
}

QVariant Field::lookupValue(const QVariant& key) const {
    const DataSet* lookup = lookupDataSet_.data();
    if (lookup == nullptr || !lookup->isActive() || key.isNull())
        return {};
    // Without the cache, each call searches the lookup dataset.
    if (!lookupCache_)
        return lookup->lookup(lookupKeyField_, key, lookupResultField_);
    if (!cacheValid_ || cacheGeneration_ != lookup->generation()) {
        cache_.clear();
        const Field* keyField = lookup->findField(lookupKeyField_);
        const Field* resultField = lookup->findField(lookupResultField_);
        // A missing key or result field gives null, and the cache stays invalid so the next call
        // tries again.
        if (keyField == nullptr || resultField == nullptr)
            return {};
        const int count = lookup->recordCount();
        cache_.reserve(count);
        for (int row = 0; row < count; ++row) {
            // Keys are compared as text, so 7 and "7" match. For a duplicated key, the first row
            // wins.
            const QString k = lookup->valueAt(row, *keyField).toString();
            if (!cache_.contains(k))
                cache_.insert(k, lookup->valueAt(row, *resultField));
        }
        cacheValid_ = true;
        cacheGeneration_ = lookup->generation();
    }
    // A key absent from the lookup gives a null QVariant.
    return cache_.value(key.toString());
}

}  // namespace db
