/*
 * Declares the SQL Server dialect, reached through Qt's QODBC driver with a connection string that
 * connectionString builds and braced escapes value by value. It overrides the Dialect hooks for
 * connection setup, quoting, stored-procedure calls, catalog queries and identity retrieval. It
 * also overrides how read values are compared, including long text and binary columns, and how
 * errors are classified.
 */
#pragma once

#include "dialect.h"

namespace db {

// Microsoft SQL Server through QtSql's ODBC driver and FreeTDS.
class SqlServerDialect : public Dialect {
public:
    Provider provider() const override { return Provider::SQLServer; }
    QString qtDriver() const override { return QStringLiteral("QODBC"); }
    void configure(QSqlDatabase& database, const ConnectionSettings& settings) const override;
    QStringList sessionSetup() const override;
    QString quoteIdentifier(const QString& name) const override;
    QString procedureCall(const QString& procedure, const QList<Parameter>& params,
                          const QHash<QString, QString>& registered) const override;
    QString tableExistsQuery() const override;
    QString columnExistsQuery() const override;
    QString insertReturningIdentity(const QString& table, const QStringList& columns,
                                    const QStringList& placeholders,
                                    const QString& identityColumn) const override;
    // True makes StatementWriter::identityValue read the new identity from the insert's result set
    // with next(), instead of using lastInsertId().
    bool identityFromResultSet() const override { return true; }
    QString equalsReadValue(const QString& quotedColumn, const QVariant& value,
                            const QString& placeholder, QVariantMap& bindings) const override;
    QString equalsReadLongValue(const QString& quotedColumn, const QVariant& value,
                                const QString& placeholder, QVariantMap& bindings) const override;
    bool isLongColumn(const QSqlField& field) const override;
    QVariant toDatabase(const QVariant& value) const override;
    bool isConnectionLost(const QSqlError& error) const override;
    QString connectFailure(const QSqlError& error,
                           const ConnectionSettings& settings) const override;

    // The ODBC connection string, every value braced so that ";" or "}" in it cannot change
    // the string.
    static QString connectionString(const ConnectionSettings& settings);
    // An ODBC attribute value in braces, "}" doubled.
    static QString braced(const QString& value);
};

}  // namespace db
