/*
 * Keeps three parallel vectors indexed by a definition's position: value datasets, lookup fields
 * on SchedulerDataSet, and storage field names. Rebuild resizes them to the definitions' record
 * count and rebinds them, and BeforeEventsOpen opens each value dataset. When an existing event is
 * saved, BeforeEventPost writes its values by locating or appending a row keyed by the event's
 * GUID. A new event's values are collected by ValueChanged in pendingValues and appended in
 * AfterEventPost, once the posted row's GUID is read. The beforeInsert handler clears that
 * collection.
 */
#include "customfieldsmanager.h"

#include "frmdm.h"

#include "common/datasetguards.h"
#include "common/variants.h"
#include "platform/db/dataset.h"
#include "platform/scheduler/schedulerevent.h"
#include "platform/scheduler/schedulerstorage.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace {

const QString kValue = QStringLiteral("Value");
const QString kCustomFieldsID = QStringLiteral("CustomFieldsID");

}  // namespace

QVariant CustomFieldsManager::storedForm(const QVariant& value) {
    // Null or invalid becomes a null QString variant, so the text column receives a typed null.
    if (value.isNull() || !value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    switch (value.typeId()) {
        case QMetaType::Bool:
            // true is stored as "1" and false as "0".
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::Double:
        case QMetaType::Float:
            // With 15 significant digits, 0.1 gives "0.1" and 1e20 gives "1e+20".
            return QString::number(value.toDouble(), 'g', 15);
        case QMetaType::QDate:
            return value.toDate().toString(Qt::ISODate);
        case QMetaType::QTime:
            return value.toTime().toString(Qt::ISODate);
        case QMetaType::QDateTime:
            return value.toDateTime().toString(Qt::ISODate);
        default:
            return value.toString();
    }
}

CustomFieldsManager::CustomFieldsManager(TfrmDM& dataModule, scheduler::SchedulerStorage* storage,
                                         QString definitionKeyField, QString valueKeyField)
    : dataModule_(dataModule),
      definitions(dataModule.dsCustomFields),
      definitionKeyField(std::move(definitionKeyField)),
      valueKeyField(std::move(valueKeyField)),
      storage(storage) {
    // Values collected for a new row that never reached the database must not reach the next.
    dataModule_.SchedulerDataSet->beforeInsert.connect(dataModule_.SchedulerDataSet,
                                                       [this](db::DataSet&) {
                                                           pendingValues.reset();
                                                           insertPending = false;
                                                       });
}

CustomFieldsManager::~CustomFieldsManager() {
    // Entries are removed from the end, each taking its storage field and lookup field with it.
    while (Count() > 0)
        removeLast();
}

void CustomFieldsManager::moveToDefinition(int i) const {
    // recNo is 1-based. The getters that call this move the definitions cursor as a side effect.
    definitions->setRecNo(i + 1);
}

int CustomFieldsManager::FieldType(int i) const {
    moveToDefinition(i);
    return VariantToInt(definitions->fieldByName(QStringLiteral("Type")).value());
}

QString CustomFieldsManager::FieldName(int i) const {
    // This reads the label Rebuild set, not the definitions dataset.
    return lookupFields.at(size_t(i))->displayLabel();
}

QVariant CustomFieldsManager::GetDefaultValue(int i) const {
    moveToDefinition(i);
    return definitions->fieldByName(QStringLiteral("DefaultValue")).value();
}

QString CustomFieldsManager::StorageField(int i) const {
    return storageFields.at(size_t(i));
}

QVariant CustomFieldsManager::GetValue(int i, scheduler::SchedulerEvent* event) const {
    QVariant value = event->customValue(StorageField(i));
    // Only an unstored event with no value takes the default, and it is written back so later
    // reads return it.
    if (!event->isStored() && value.isNull()) {
        value = GetDefaultValue(i);
        SetValue(i, event, value);
    }
    return value;
}

void CustomFieldsManager::SetValue(int i, scheduler::SchedulerEvent* event,
                                   const QVariant& value) const {
    event->setCustomValue(StorageField(i), value);
    lookupFields.at(size_t(i))->refreshLookupList();
}

void CustomFieldsManager::removeLast() {
    // Callers only call this while Count() is above zero. storage is a QPointer and may be null.
    const size_t last = valueDataSets.size() - 1;
    if (storage)
        storage->removeCustomField(storageFields[last]);
    db::Field* lookup = lookupFields[last];
    lookup->dataSet().removeField(lookup);
    delete valueDataSets[last].data();  // null when the connection has taken it down already
    valueDataSets.pop_back();
    lookupFields.pop_back();
    storageFields.pop_back();
}

void CustomFieldsManager::appendEntry() {
    // The new entry's index is the current count, so a third entry is 2 and is named
    // "CustomField2". Its tag lets ValueChanged find the slot.
    const int i = Count();
    db::DataSet* values = dataModule_.CreateCustomValuesDataSet();
    values->setObjectName(QStringLiteral("CustomValues%1").arg(i));
    valueDataSets.emplace_back(values);
    const QString name = fieldName(i);
    db::Field* lookup = dataModule_.SchedulerDataSet->addLookupField(name, QStringLiteral("GUID"),
                                                                     values, valueKeyField, kValue);
    lookup->setTag(i);
    lookup->setLookupCache(true);
    lookup->onChange.connect([this](db::Field& field) { ValueChanged(field); });
    lookupFields.push_back(lookup);
    if (storage)
        storage->addCustomField(name);
    storageFields.push_back(name);
}

void CustomFieldsManager::Rebuild() {
    // Inactive definitions give 0, which removes every entry. Surviving entries are reused, so
    // entry i is rebound to whichever definition is now i-th.
    const int n = definitions->isActive() ? definitions->recordCount() : 0;
    while (Count() > n)
        removeLast();
    while (Count() < n)
        appendEntry();
    RaiiDisableControls controls(definitions);
    for (int i = 0; i < n; ++i) {
        moveToDefinition(i);
        db::DataSet* values = valueDataSets[size_t(i)];
        // The dataset is closed after its parameter changes, so the next BeforeEventsOpen reads it
        // with the new definition key.
        values->setParameterValue(QStringLiteral("@CustomFieldsID"),
                                  definitions->fieldByName(definitionKeyField).value());
        values->close();
        db::Field* lookup = lookupFields[size_t(i)];
        lookup->setDisplayLabel(definitions->fieldByName(QStringLiteral("Name")).asString());
        lookup->setLookupDataSet(values);
        lookup->refreshLookupList();
    }
    // The values are read when the events dataset opens, for the range it is about to load.
}

void CustomFieldsManager::BeforeEventsOpen() {
    for (size_t i = 0; i < valueDataSets.size(); ++i) {
        dataModule_.OpenCustomValues(valueDataSets[i]);
        lookupFields[i]->refreshLookupList();
    }
}

void CustomFieldsManager::ValueChanged(db::Field& field) {
    // Only inserts are collected; for an edit, BeforeEventPost reads the lookup fields directly.
    if (field.dataSet().state() != db::DataSetState::Insert)
        return;
    const QVariant value = field.value();
    if (value.isNull() || !value.isValid())
        return;
    if (!pendingValues)
        pendingValues = std::make_unique<std::vector<QVariant>>(size_t(Count()));
    const auto i = size_t(field.tag());
    if (i < pendingValues->size())
        (*pendingValues)[i] = value;
}

QVariant CustomFieldsManager::eventGuid(db::DataSet& events) const {
    const QVariant guid = events.fieldByName(QStringLiteral("GUID")).value();
    // An invalid GUID is normalised to a null QVariant, so callers need only test isNull.
    return guid.isNull() || !guid.isValid() ? QVariant() : guid;
}

void CustomFieldsManager::appendValue(int i, const QVariant& guid, const QVariant& value) const {
    db::DataSet* values = valueDataSets[size_t(i)];
    values->append();
    values->fieldByName(valueKeyField).setValue(guid);
    // CustomFieldsID comes from the parameter Rebuild set on this dataset.
    values->fieldByName(kCustomFieldsID)
        .setValue(values->parameter(QStringLiteral("@CustomFieldsID")).value);
    values->fieldByName(kValue).setValue(storedForm(value));
    values->post();
}

void CustomFieldsManager::BeforeEventPost(db::DataSet& events) {
    if (events.state() == db::DataSetState::Insert) {
        // An insert is only flagged here; its values are appended after the post.
        insertPending = true;
        return;
    }
    const QVariant guid = eventGuid(events);
    if (guid.isNull())
        return;
    for (int i = 0; i < Count(); ++i) {
        db::DataSet* values = valueDataSets[size_t(i)];
        if (values == nullptr || !values->isActive())
            continue;
        const QVariant value = lookupFields[size_t(i)]->value();
        // The GUID match ignores case. An existing row is updated even to a null value, but a new
        // row is appended only for a non-null value.
        if (values->locate(valueKeyField, guid.toString(), {.caseInsensitive = true})) {
            values->edit();
            values->fieldByName(kValue).setValue(storedForm(value));
            values->post();
        } else if (!value.isNull() && value.isValid()) {
            appendValue(i, guid, value);
        }
    }
}

void CustomFieldsManager::AfterEventPost(db::DataSet& events) {
    if (insertPending) {
        insertPending = false;
        // Moving the collection out clears pendingValues on every path, including the early
        // return.
        const std::unique_ptr<std::vector<QVariant>> pending = std::move(pendingValues);
        const QVariant guid = eventGuid(events);
        if (guid.isNull() || !pending)
            return;
        for (int i = 0; i < Count() && size_t(i) < pending->size(); ++i) {
            const QVariant& value = (*pending)[size_t(i)];
            if (!value.isNull() && value.isValid() && valueDataSets[size_t(i)] != nullptr &&
                valueDataSets[size_t(i)]->isActive())
                appendValue(i, guid, value);
        }
    }
    // The lookups are refreshed after every post, so they show the values just written.
    for (db::Field* lookup : lookupFields)
        lookup->refreshLookupList();
}
