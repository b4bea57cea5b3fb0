#pragma once

#include "datamodulehost.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TfrmDM;

namespace db {
class DataSet;
class Field;
}  // namespace db

namespace scheduler {
class SchedulerEvent;
class SchedulerStorage;
}  // namespace scheduler

// Joins the user-defined fields of events to the events the scheduler shows: per definition
// (in `Order`) a dataset of its values for the loaded events, a lookup field "CustomField" + i
// on the events dataset and a storage custom field of the same name; the values of a saved
// event go back to the values table from the events dataset's post handlers.
class CustomFieldsManager : public CustomFieldsHooks {
public:
    // Type codes of a definition.
    enum FieldKind { Text = 0, Number = 1, YesNo = 2, Date = 3, Time = 4 };

    CustomFieldsManager(TfrmDM& dataModule, scheduler::SchedulerStorage* storage,
                        QString definitionKeyField = QStringLiteral("ID"),
                        QString valueKeyField = QStringLiteral("SchedulerGUID"));
    ~CustomFieldsManager() override;

    CustomFieldsManager(const CustomFieldsManager&) = delete;
    CustomFieldsManager& operator=(const CustomFieldsManager&) = delete;

    int Count() const { return int(valueDataSets.size()); }
    int FieldType(int i) const;
    // The definition's name as of the last Rebuild.
    QString FieldName(int i) const;
    QVariant GetDefaultValue(int i) const;
    // The storage custom field of entry i.
    QString StorageField(int i) const;
    // A new event (never stored) without a value takes the definition's default.
    QVariant GetValue(int i, scheduler::SchedulerEvent* event) const;
    void SetValue(int i, scheduler::SchedulerEvent* event, const QVariant& value) const;

    // Values and defaults are stored as text: every backend then keeps and returns the same form,
    // which the editors read back (numbers, "1"/"0", ISO dates and times).
    static QVariant storedForm(const QVariant& value);

    // The name of entry i's lookup and storage field.
    static QString fieldName(int i) { return QStringLiteral("CustomField%1").arg(i); }

    void Rebuild() override;
    void BeforeEventsOpen() override;
    void BeforeEventPost(db::DataSet& events) override;
    void AfterEventPost(db::DataSet& events) override;
    void ValueChanged(db::Field& field);

private:
    void removeLast();
    void appendEntry();
    QVariant eventGuid(db::DataSet& events) const;
    void appendValue(int i, const QVariant& guid, const QVariant& value) const;
    void moveToDefinition(int i) const;

    TfrmDM& dataModule_;
    std::vector<QPointer<db::DataSet>> valueDataSets;
    std::vector<db::Field*> lookupFields;
    std::vector<QString> storageFields;
    std::unique_ptr<std::vector<QVariant>> pendingValues;
    bool insertPending = false;
    db::DataSet* definitions;
    QString definitionKeyField;
    QString valueKeyField;
    QPointer<scheduler::SchedulerStorage> storage;
};
