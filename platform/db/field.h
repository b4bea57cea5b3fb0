#pragma once

#include "hook.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace db {

class DataSet;

// One column of a dataset (a data field), or a value looked up in another dataset by key
// (a lookup field). Reads and writes go to the dataset's current row.
class Field {
public:
    enum class Kind { Data, Lookup };

    Field(DataSet& dataSet, QString name, Kind kind, QMetaType type, int index);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    DataSet& dataSet() const { return *dataSet_; }
    const QString& name() const { return name_; }
    Kind kind() const { return kind_; }
    QMetaType type() const { return type_; }
    // Position in the row's values; -1 for a lookup field.
    int index() const { return index_; }

    QString displayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void setDisplayLabel(const QString& label) { displayLabel_ = label; }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    // Identity columns are filled by the database and never written.
    bool isAutoIncrement() const { return autoIncrement_; }
    void setAutoIncrement(bool value) { autoIncrement_ = value; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // The current row's value: the edit buffer while editing or inserting.
    QVariant value() const;
    // The value as read from the database (before any pending change of the row).
    QVariant oldValue() const;
    // Requires the dataset to be in edit or insert state; raises onChange.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }

    bool isNull() const;
    QString asString() const;
    int asInt() const;
    qint64 asLongLong() const;
    double asDouble() const;
    bool asBool() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Lookup fields: this dataset's key field, the dataset looked in, its key and result fields.
    void setLookup(const QString& keyField, DataSet* lookupDataSet, const QString& lookupKeyField,
                   const QString& lookupResultField);
    const QString& keyField() const { return keyField_; }
    DataSet* lookupDataSet() const;
    const QString& lookupKeyField() const { return lookupKeyField_; }
    const QString& lookupResultField() const { return lookupResultField_; }
    void setLookupDataSet(DataSet* dataSet);
    // With the cache on (the default) the lookup dataset is read once into a key map, until
    // refreshLookupList().
    void setLookupCache(bool on) { lookupCache_ = on; }
    void refreshLookupList();
    // The looked-up value for a key (no override).
    QVariant lookupValue(const QVariant& key) const;

    // Raised after setValue.
    Hook<Field&> onChange;

private:
    friend class DataSet;
    DataSet* dataSet_;
    QString name_;
    Kind kind_;
    QMetaType type_;
    int index_;
    QString displayLabel_;
    bool readOnly_ = false;
    bool autoIncrement_ = false;
    int tag_ = 0;

    QString keyField_;
    QPointer<DataSet> lookupDataSet_;
    QString lookupKeyField_;
    QString lookupResultField_;
    bool lookupCache_ = true;
    mutable bool cacheValid_ = false;
    mutable quint64 cacheGeneration_ = 0;
    mutable QHash<QString, QVariant> cache_;
};

// A stored date-time value as a date-time: a date-time or a date as it is, text in ISO form with
// 'T' or a blank between date and time; invalid for null and for text of another form.
QDateTime dateTimeFromValue(const QVariant& value);

}  // namespace db
