#pragma once

#include "errors.h"
#include "statementwriter.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

class QSqlQuery;

namespace db {

class Connection;

// The number of the error a re-read raises when its row is not there any more (deleted
// meanwhile).
inline constexpr quint32 kRowDeleted = 0x80040E23u;

// The error for a conditioned single-row write that did not change exactly one row: none is the
// concurrency conflict (another workstation changed or deleted the row); an unknown count (-1)
// or several rows cannot confirm the write and name the statement.
DatabaseError rowCountError(qint64 changed, const QString& operation, const QString& statement);

// Sends a dataset's single-row writes and re-reads through its connection, under the dataset's
// command name; an update or delete must change exactly one row, a re-read find its row.
class RowWriter {
public:
    // The live-row condition is trusted program text added to every condition on the key.
    RowWriter(Connection& connection, QString commandName, QString liveRowCondition);

    // The column and value of the identity the database generated, when the insert read it back.
    std::optional<std::pair<int, QVariant>> insertRow(
        const QString& table, const std::vector<WriteColumn>& columns) const;
    void updateRow(const QString& table, const std::vector<WriteColumn>& columns,
                   const std::vector<int>& keys) const;
    void deleteRow(const QString& table, const std::vector<WriteColumn>& columns,
                   const std::vector<int>& keys) const;
    // Positioned on the row read by its key.
    QSqlQuery readRow(const QString& table, const std::vector<WriteColumn>& columns,
                      const std::vector<int>& keys) const;

private:
    void checkSingleRowChanged(qint64 changed, const QString& operation,
                               const QString& statement) const;

    Connection& connection_;
    QString commandName_;
    QString liveRowCondition_;
};

}  // namespace db
