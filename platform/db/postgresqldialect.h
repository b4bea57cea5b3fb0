/*
 * Declares PostgreSQL's overrides of the dialect interface: connection setup, session options,
 * quoting, catalog queries, identity read-back, date-time matching, value binding and error
 * reading. splitServer is shared by the connect setup and its failure messages.
 */
#pragma once

#include "dialect.h"

namespace db {

// PostgreSQL through QtSql's QPSQL driver. Objects are created with quoted exact-case names.
class PostgresqlDialect : public Dialect {
public:
    Provider provider() const override { return Provider::PostgreSQL; }
    QString qtDriver() const override { return QStringLiteral("QPSQL"); }
    void configure(QSqlDatabase& database, const ConnectionSettings& settings) const override;
    QStringList sessionSetup() const override;
    QString quoteIdentifier(const QString& name) const override;
    QString tableExistsQuery() const override;
    QString columnExistsQuery() const override;
    QString insertReturningIdentity(const QString& table, const QStringList& columns,
                                    const QStringList& placeholders,
                                    const QString& identityColumn) const override;
    // The generated identity comes back as a row of the insert's own result, through its RETURNING
    // clause.
    bool identityFromResultSet() const override { return true; }
    // Compares a date-time with a read value as a one-millisecond range instead of an exact match.
    QString equalsReadValue(const QString& quotedColumn, const QVariant& value,
                            const QString& placeholder, QVariantMap& bindings) const override;
    QVariant toDatabase(const QVariant& value) const override;
    bool isConnectionLost(const QSqlError& error) const override;
    QString connectFailure(const QSqlError& error,
                           const ConnectionSettings& settings) const override;
};

// Splits "host", "host:port" or "host,port" into host and port (0 when none is given).
std::pair<QString, int> splitServer(const QString& server);

}  // namespace db
