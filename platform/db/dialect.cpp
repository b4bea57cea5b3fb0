/*
 * Holds the behaviour shared by all backends. This covers choosing a dialect for a provider,
 * quoting dotted names part by part, and building procedure calls and insert statements. It also
 * covers NULL-safe comparisons for conditioned writes and turning driver errors into sentences for
 * the user. Subclasses supply quoting and connection setup, and they override the defaults here
 * where their backend differs. The defaults pass values and types through unchanged and keep no
 * change counter. Provider names convert both ways, and "SQL Server" is also accepted when a name
 * is read.
 */
#include "dialect.h"

#include "postgresqldialect.h"
#include "sqlitedialect.h"
#include "sqlserverdialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace db {

QString Parameter::bareName() const {
    if (!name.isEmpty() && (name.front() == u'@' || name.front() == u':' || name.front() == u'$'))
        return name.mid(1);
    return name;
}

std::unique_ptr<Dialect> Dialect::create(Provider provider) {
    switch (provider) {
        case Provider::SQLite:
            return std::make_unique<SqliteDialect>();
        case Provider::PostgreSQL:
            return std::make_unique<PostgresqlDialect>();
        case Provider::SQLServer:
            return std::make_unique<SqlServerDialect>();
    }
    // Reached only for a value outside the enumerators, which falls back to SQLite.
    return std::make_unique<SqliteDialect>();
}

QString Dialect::quoteName(const QString& name) const {
    // Each dot starts a new part, so "dbo.X" becomes two separately quoted identifiers joined by a
    // dot.
    const QStringList parts = name.split(u'.');
    QStringList quoted;
    quoted.reserve(parts.size());
    for (const QString& part : parts)
        quoted << quoteIdentifier(part);
    return quoted.join(u'.');
}

QString Dialect::registeredText(const QString& procedure,
                                const QHash<QString, QString>& registered) {
    // "SP_GetSchedulerData;1" names version 1 of a procedure group.
    const QString name = procedure.section(u';', 0, 0);
    // A linear scan is needed because keys are compared without regard to case, which a hash
    // lookup cannot do.
    for (auto it = registered.begin(); it != registered.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return {};
}

QString Dialect::procedureCall(const QString& procedure, const QList<Parameter>& params,
                               const QHash<QString, QString>& registered) const {
    const QString text = registeredText(procedure, registered);
    // A registered text replaces the call entirely; the caller still binds the parameters'
    // placeholders it uses.
    if (!text.isEmpty())
        return text;
    QStringList args;
    for (const Parameter& p : params) {
        // Only input parameters become arguments, in order of addition. For example, "@A" and "@B"
        // on "dbo.P;1" give SELECT * FROM dbo.P(:A, :B), with dbo and P each quoted by the
        // dialect.
        if (p.direction == Parameter::Direction::Input)
            args << p.placeholder();
    }
    return QStringLiteral("SELECT * FROM %1(%2)")
        .arg(quoteName(procedure.section(u';', 0, 0)), args.join(u", "));
}

QString Dialect::insertReturningIdentity(const QString& table, const QStringList& columns,
                                         const QStringList& placeholders,
                                         const QString& /*identityColumn*/) const {
    // The default ignores the identity column and gives the plain insert.
    return insertStatement(table, columns, placeholders);
}

QString Dialect::insertStatement(const QString& table, const QStringList& columns,
                                 const QStringList& placeholders) const {
    QStringList quoted;
    for (const QString& c : columns)
        quoted << quoteIdentifier(c);
    // Column names are quoted as single identifiers, while the table may be schema-qualified.
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(table));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoteName(table), quoted.join(u", "), placeholders.join(u", "));
}

QString Dialect::equalsReadValue(const QString& quotedColumn, const QVariant& value,
                                 const QString& placeholder, QVariantMap& bindings) const {
    // A NULL read can match only through IS NULL, since "= NULL" is never true in SQL; nothing is
    // bound in that case.
    if (value.isNull())
        return quotedColumn + QStringLiteral(" IS NULL");
    // The value passes through toDatabase so that it compares in the form the backend stores.
    bindings.insert(placeholder, toDatabase(value));
    return quotedColumn + QStringLiteral(" = ") + placeholder;
}

QMetaType Dialect::columnType(const QSqlQuery& query, int column) const {
    return query.record().field(column).metaType();
}

QVariant Dialect::fromDatabase(const QVariant& raw, QMetaType /*declared*/) const {
    return raw;
}

qint64 Dialect::changeCounter(const QSqlDatabase& /*database*/) const {
    // Zero stands for no counter. The default rowsAffected ignores the sample and asks the query
    // instead.
    return 0;
}

qint64 Dialect::rowsAffected(const QSqlDatabase& /*database*/, const QSqlQuery& query,
                             qint64 /*before*/) const {
    return query.numRowsAffected();
}

QSqlError Dialect::executeBatch(QSqlDatabase& /*database*/, QSqlQuery& query,
                                const QString& sql) const {
    if (!query.exec(sql))
        return query.lastError();
    return {};
}

QString Dialect::connectFailure(const QSqlError& error,
                                const ConnectionSettings& /*settings*/) const {
    // The server's first line, without a driver's bracketed tags or an empty "()" behind it.
    QString text = error.databaseText().trimmed().section(u'\n', 0, 0).trimmed();
    // Drops leading bracketed tags one at a time: "[A][B] Login failed" becomes "[B] Login
    // failed", then "Login failed", and the steps below turn it into "Login failed.". The check
    // for "]" stops the loop on an unclosed bracket.
    while (text.startsWith(u'[') && text.indexOf(u']') > 0)
        text = text.mid(text.indexOf(u']') + 1).trimmed();
    if (text.endsWith(QStringLiteral("()")))
        text.chop(2);
    text = text.trimmed();
    if (text.isEmpty())
        return QStringLiteral("The database could not be opened.");
    // The text is not empty at this point, so the first character exists.
    text[0] = text[0].toUpper();
    if (!text.endsWith(u'.'))
        text += u'.';
    return text;
}

bool Dialect::isConnectionLost(const QSqlError& error) const {
    // The default counts only Qt's connection-error type as a lost link; dialects can override
    // this to recognise more.
    return error.type() == QSqlError::ConnectionError;
}

QString providerName(Provider provider) {
    switch (provider) {
        case Provider::SQLite:
            return QStringLiteral("SQLite");
        case Provider::PostgreSQL:
            return QStringLiteral("PostgreSQL");
        case Provider::SQLServer:
            // Written without a space; providerFromName also accepts "SQL Server".
            return QStringLiteral("SQLServer");
    }
    return {};
}

std::optional<Provider> providerFromName(const QString& name) {
    // Surrounding spaces are ignored and case does not matter; any other name gives nullopt.
    const QString n = name.trimmed();
    if (n.compare(u"SQLite", Qt::CaseInsensitive) == 0)
        return Provider::SQLite;
    if (n.compare(u"PostgreSQL", Qt::CaseInsensitive) == 0)
        return Provider::PostgreSQL;
    if (n.compare(u"SQLServer", Qt::CaseInsensitive) == 0 ||
        n.compare(u"SQL Server", Qt::CaseInsensitive) == 0)
        return Provider::SQLServer;
    return std::nullopt;
}

}  // namespace db
