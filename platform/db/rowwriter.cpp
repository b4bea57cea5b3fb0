/*
 * Runs a dataset's insert, update, delete and re-read statements, built by StatementWriter,
 * through its Connection. A wrong changed-row count or a missing row becomes a DatabaseError,
 * which goes to the connection's reportError before it is thrown. Update, delete and re-read carry
 * the live-row condition; insert does not.
 */
#include "rowwriter.h"

#include "connection.h"

#include <QSqlQuery>

namespace db {

DatabaseError rowCountError(qint64 changed, const QString& operation, const QString& statement) {
    // No changed row is the conflict case, with its own error number and no statement text.
    if (changed == 0)
        return DatabaseError(QStringLiteral("Row cannot be located for %1. Some values may have "
                                            "been changed since it was last read.")
                                 .arg(operation),
                             DatabaseError::kConcurrencyViolation, QStringLiteral("0x80040E38"));
    // A negative count means the driver reported none. Several rows, for example 3, give "3 rows
    // were changed when updating a single row".
    if (changed < 0)
        return DatabaseError(QStringLiteral("The database did not report how many rows it changed "
                                            "when %1 a row, so the change cannot be confirmed. "
                                            "Statement: %2")
                                 .arg(operation, statement));
    return DatabaseError(QStringLiteral("%1 rows were changed when %2 a single row. Statement: %3")
                             .arg(changed)
                             .arg(operation, statement));
}

RowWriter::RowWriter(Connection& connection, QString commandName, QString liveRowCondition)
    : connection_(connection),
      commandName_(std::move(commandName)),
      liveRowCondition_(std::move(liveRowCondition)) {}

std::optional<std::pair<int, QVariant>> RowWriter::insertRow(
    const QString& table, const std::vector<WriteColumn>& columns) const {
    const StatementWriter writer(connection_.dialect(), table);
    const Statement statement = writer.insertRow(columns);
    QSqlQuery q = connection_.execute(statement.text, statement.bindings, commandName_);
    // An identity is returned only when the statement marks an identity column and the writer
    // reads a value back from the query.
    if (statement.identityColumn >= 0) {
        if (const std::optional<QVariant> identity = writer.identityValue(q))
            return std::make_pair(statement.identityColumn, *identity);
    }
    return std::nullopt;
}

void RowWriter::updateRow(const QString& table, const std::vector<WriteColumn>& columns,
                          const std::vector<int>& keys) const {
    const Statement statement =
        StatementWriter(connection_.dialect(), table, liveRowCondition_).updateRow(columns, keys);
    // The changed-row count must be exactly one; zero means no row met the key and live-row
    // conditions.
    checkSingleRowChanged(
        connection_.executeChanging(statement.text, statement.bindings, commandName_),
        QStringLiteral("updating"), statement.text);
}

void RowWriter::deleteRow(const QString& table, const std::vector<WriteColumn>& columns,
                          const std::vector<int>& keys) const {
    const Statement statement =
        StatementWriter(connection_.dialect(), table, liveRowCondition_).deleteRow(columns, keys);
    checkSingleRowChanged(
        connection_.executeChanging(statement.text, statement.bindings, commandName_),
        QStringLiteral("deleting"), statement.text);
}

QSqlQuery RowWriter::readRow(const QString& table, const std::vector<WriteColumn>& columns,
                             const std::vector<int>& keys) const {
    const Statement statement =
        StatementWriter(connection_.dialect(), table, liveRowCondition_).selectRow(columns, keys);
    QSqlQuery q = connection_.execute(statement.text, statement.bindings, commandName_);
    // No row back means the row is gone or no longer meets the live-row condition; the error is
    // reported before being thrown.
    if (!q.next()) {
        const DatabaseError error(
            QStringLiteral("Row cannot be located for refreshing. It may have been deleted."),
            kRowDeleted, QStringLiteral("0x80040E23"));
        connection_.reportError(error);
        throw error;
    }
    return q;
}

void RowWriter::checkSingleRowChanged(qint64 changed, const QString& operation,
                                      const QString& statement) const {
    // Any count but one, including -1 for unknown, is an error.
    if (changed == 1)
        return;
    const DatabaseError error = rowCountError(changed, operation, statement);
    connection_.reportError(error);
    throw error;
}

}  // namespace db
