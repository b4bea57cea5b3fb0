#pragma once

#include "dialect.h"

namespace db {

// SQLite through QtSql's QSQLITE driver (the embedded default). Date-times are stored as text
// "yyyy-MM-dd HH:mm:ss.zzz" in columns declared DATETIME and read back as QDateTime.
class SqliteDialect : public Dialect {
public:
    Provider provider() const override { return Provider::SQLite; }
    QString qtDriver() const override { return QStringLiteral("QSQLITE"); }
    void configure(QSqlDatabase& database, const ConnectionSettings& settings) const override;
    QStringList sessionSetup() const override;
    QString quoteIdentifier(const QString& name) const override;
    QString tableExistsQuery() const override;
    QString columnExistsQuery() const override;
    QString equalsReadValue(const QString& quotedColumn, const QVariant& value,
                            const QString& placeholder, QVariantMap& bindings) const override;
    QVariant toDatabase(const QVariant& value) const override;
    QMetaType columnType(const QSqlQuery& query, int column) const override;
    QVariant fromDatabase(const QVariant& raw, QMetaType declared) const override;
    qint64 changeCounter(const QSqlDatabase& database) const override;
    qint64 rowsAffected(const QSqlDatabase& database, const QSqlQuery& query,
                        qint64 before) const override;
    bool countsRowsThroughViews() const override { return false; }
    QSqlError executeBatch(QSqlDatabase& database, QSqlQuery& query,
                           const QString& sql) const override;
    bool isConnectionLost(const QSqlError& error) const override;
    QString brokenLink(const QSqlDatabase& database,
                       const ConnectionSettings& settings) const override;
    void configureReopen(QSqlDatabase& database, const ConnectionSettings& settings) const override;

    // The text form of a date-time as stored.
    static QString formatDateTime(const QDateTime& value);
    // Parses the stored text forms ("yyyy-MM-dd", "yyyy-MM-dd HH:mm[:ss[.zzz]]", "T" or blank
    // between); an invalid QDateTime for anything else.
    static QDateTime parseDateTime(QStringView text);
};

}  // namespace db
