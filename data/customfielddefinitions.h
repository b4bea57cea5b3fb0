#pragma once

#include <QString>

namespace db {
class DataSet;
}

// The rules of the custom field definitions dialog over its own batch dataset: new fields, the
// one question for deletions, moving with wrap-around, unique names, and the batch write.
class CustomFieldDefinitions {
public:
    // `fields` holds the definitions in batch mode; not owned.
    explicit CustomFieldDefinitions(db::DataSet* fields) : fields_(fields) {}

    // Appends "new field" of type Text after the last row's order (0 in an empty list).
    void newField();
    // Asks, then deletes the current row (in the cache). False when the list is empty or the
    // user declined.
    bool deleteField();
    // Swaps the order with the next (or previous) row, wrapping at the ends; the moved row stays
    // current. Nothing with fewer than two rows.
    void moveField(bool down);
    // Trims the name in place; the refusal's text when another row has it, otherwise empty.
    QString validateName(QString& name) const;
    // Empties the current row's default value.
    void clearDefault();
    // Writes every pending change in one batch, after one question when definitions are
    // deleted; returns how many rows another workstation had changed meanwhile (those are not
    // written). -1 when the deletions were declined: they are taken back, nothing is written
    // and the other changes stay pending.
    int applyChanges();
    void discardChanges();

private:
    db::DataSet* fields_;
};
