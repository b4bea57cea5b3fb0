#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class QSqlQuery;

namespace db {

class Dialect;

// One column of the row being written.
struct WriteColumn {
    QString name;
    QMetaType type;  // binds a typed NULL when the new value is null
    QVariant oldValue;
    QVariant newValue;
    bool changed = false;
    // Filled by the database: never written; the last one is read back after an insert.
    bool autoIncrement = false;
    // Long text or binary data, compared through the dialect's rule for such columns.
    bool longData = false;
};

// A statement's text and its named bindings (":name" -> value).
struct Statement {
    QString text;
    QVariantMap bindings;
    // Position of the column whose value the database generates and the insert reads back; -1
    // for every other statement.
    int identityColumn = -1;
    bool isEmpty() const { return text.isEmpty(); }
};

// Writes the single-row statements of a dataset's writes to one table: insert, update and
// delete conditioned on the key and the values read, and the re-read of a row. Values are always
// bound, identifiers quoted through the dialect; nothing is executed here. Placeholders are
// numbered by column position, so a column is its position in the list passed.
class StatementWriter {
public:
    // The live-row condition is trusted program text added to every condition on the key.
    StatementWriter(const Dialect& dialect, QString table, QString liveRowCondition = {});

    // Inserts the columns holding a value (the others get the table's default); with an
    // auto-increment column the statement returns its value as the dialect does.
    Statement insertRow(const std::vector<WriteColumn>& columns) const;
    // Sets the changed columns, conditioned on the key's old values and on every changed column
    // still holding its old value; empty when nothing changed.
    Statement updateRow(const std::vector<WriteColumn>& columns,
                        const std::vector<int>& keys) const;
    Statement deleteRow(const std::vector<WriteColumn>& columns,
                        const std::vector<int>& keys) const;
    // Reads the row back by the key's old values.
    Statement selectRow(const std::vector<WriteColumn>& columns,
                        const std::vector<int>& keys) const;

    // Whether an update of these columns writes anything.
    static bool changesAnything(const std::vector<WriteColumn>& columns);
    // The generated value after an executed insert; none when the result set holds no row.
    std::optional<QVariant> identityValue(QSqlQuery& query) const;

private:
    QString keyCondition(const std::vector<WriteColumn>& columns, const std::vector<int>& keys,
                         QVariantMap& bindings) const;

    const Dialect& dialect_;
    QString table_;
    QString liveRowCondition_;
};

}  // namespace db
