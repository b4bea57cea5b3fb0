/*
 * Builds parameterized single-row INSERT, UPDATE, DELETE and SELECT statements for one table, with
 * SQL shaped by a Dialect. Each Statement carries its text together with named bindings. UPDATE,
 * DELETE and SELECT find their row through keyCondition, which matches key columns against their
 * old values and appends the live-row condition. UPDATE also requires each changed column to still
 * hold its old value, so a row changed elsewhere is matched by nothing. identityValue then reads
 * back a generated key the way the dialect reports it.
 */
#include "statementwriter.h"

#include "dialect.h"
#include "errors.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>

namespace db {

// dialect_ is held by reference and must outlive the writer.
StatementWriter::StatementWriter(const Dialect& dialect, QString table, QString liveRowCondition)
    : dialect_(dialect), table_(std::move(table)), liveRowCondition_(std::move(liveRowCondition)) {}

// Auto-increment columns are never written; their index is recorded, and the last one wins if
// there are several. Placeholders carry the column index, so a value for column 3 binds as :v3,
// and skipped columns leave gaps.
Statement StatementWriter::insertRow(const std::vector<WriteColumn>& columns) const {
    Statement statement;
    QStringList names;
    QStringList placeholders;
    for (size_t i = 0; i < columns.size(); ++i) {
        const WriteColumn& c = columns[i];
        if (c.autoIncrement) {
            statement.identityColumn = static_cast<int>(i);
            continue;
        }
        if (c.newValue.isNull())
            continue;  // columns left out get the table's default
        const QString placeholder = QStringLiteral(":v%1").arg(i);
        names << c.name;
        placeholders << placeholder;
        statement.bindings.insert(placeholder, c.newValue);
    }
    statement.text = statement.identityColumn >= 0
                         ? dialect_.insertReturningIdentity(
                               table_, names, placeholders,
                               columns[static_cast<size_t>(statement.identityColumn)].name)
                         : dialect_.insertStatement(table_, names, placeholders);
    return statement;
}

bool StatementWriter::changesAnything(const std::vector<WriteColumn>& columns) {
    return std::any_of(columns.begin(), columns.end(),
                       [](const WriteColumn& c) { return c.changed && !c.autoIncrement; });
}

// Returns a Statement with empty text and no bindings when no writable column changed; callers
// must not execute it.
Statement StatementWriter::updateRow(const std::vector<WriteColumn>& columns,
                                     const std::vector<int>& keys) const {
    Statement statement;
    if (!changesAnything(columns))
        return statement;
    QStringList assignments;
    QStringList conditions;
    for (size_t i = 0; i < columns.size(); ++i) {
        const WriteColumn& c = columns[i];
        if (c.autoIncrement || !c.changed)
            continue;
        const QString column = dialect_.quoteIdentifier(c.name);
        const QString placeholder = QStringLiteral(":n%1").arg(i);
        assignments << column + QStringLiteral(" = ") + placeholder;
        // A null new value is bound as a null of the column's type, so the driver knows what type
        // of null to send.
        statement.bindings.insert(placeholder, c.newValue.isNull() ? QVariant(c.type) : c.newValue);
        const QString read = QStringLiteral(":o%1").arg(i);
        // For example, a change to column 2 adds SET "x" = :n2 and the condition "x" = :o2. The
        // condition makes the update hit zero rows if another writer changed x first.
        conditions << (c.longData ? dialect_.equalsReadLongValue(column, c.oldValue, read,
                                                                 statement.bindings)
                                  : dialect_.equalsReadValue(column, c.oldValue, read,
                                                             statement.bindings));
    }
    // Key placeholders :kN go into the same map as :nN and :oN, so their names never collide.
    QString where = keyCondition(columns, keys, statement.bindings);
    for (const QString& c : conditions)
        where += QStringLiteral(" AND ") + c;
    statement.text =
        QStringLiteral("UPDATE %1 SET %2 WHERE %3")
            .arg(dialect_.quoteName(table_), assignments.join(QStringLiteral(", ")), where);
    return statement;
}

Statement StatementWriter::deleteRow(const std::vector<WriteColumn>& columns,
                                     const std::vector<int>& keys) const {
    Statement statement;
    const QString where = keyCondition(columns, keys, statement.bindings);
    statement.text =
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(dialect_.quoteName(table_), where);
    return statement;
}

Statement StatementWriter::selectRow(const std::vector<WriteColumn>& columns,
                                     const std::vector<int>& keys) const {
    Statement statement;
    const QString where = keyCondition(columns, keys, statement.bindings);
    statement.text =
        QStringLiteral("SELECT * FROM %1 WHERE %2").arg(dialect_.quoteName(table_), where);
    return statement;
}

// Key placeholders are numbered by position in keys, not by column index: keys {4, 1} bind column
// 4 as :k0 and column 1 as :k1. at() throws for a key index past the end of columns.
QString StatementWriter::keyCondition(const std::vector<WriteColumn>& columns,
                                      const std::vector<int>& keys, QVariantMap& bindings) const {
    // Without a key the statement would reach every row.
    if (keys.empty())
        throw AgendixError(
            QStringLiteral("No key fields for a single-row statement on '%1'.").arg(table_));
    QStringList parts;
    int n = 0;
    for (int key : keys) {
        const WriteColumn& c = columns.at(static_cast<size_t>(key));
        parts << dialect_.equalsReadValue(dialect_.quoteIdentifier(c.name), c.oldValue,
                                          QStringLiteral(":k%1").arg(n++), bindings);
    }
    if (!liveRowCondition_.isEmpty())
        parts << QLatin1Char('(') + liveRowCondition_ + QLatin1Char(')');
    return parts.join(QStringLiteral(" AND "));
}

// Returns nullopt when the dialect reads the identity from a result set and that set has no row.
std::optional<QVariant> StatementWriter::identityValue(QSqlQuery& query) const {
    if (!dialect_.identityFromResultSet())
        return query.lastInsertId();
    if (query.next())
        return query.value(0);
    return std::nullopt;
}

}  // namespace db
