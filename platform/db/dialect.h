#pragma once

#include "connectionsettings.h"

#include <QHash>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSqlDatabase;
class QSqlField;
class QSqlQuery;

namespace db {

class Connection;

// One parameter of a stored procedure or query: name as the procedure declares it ("@StartDate"),
// its type and value (a null QVariant of the type for NULL).
struct Parameter {
    enum class Direction { Input, ReturnValue };
    QString name;
    QMetaType type;
    QVariant value;
    bool nullable = true;
    int size = 0;
    Direction direction = Direction::Input;

    // The name without its "@", ":" or "$" prefix.
    QString bareName() const;
    // Placeholder used in generated statements (":" + bare name).
    QString placeholder() const { return QLatin1Char(':') + bareName(); }
};

// What differs between the backends: quoting, procedure calls, catalog probes, identity
// retrieval, value conversions and the comparison text of conditioned writes.
class Dialect {
public:
    virtual ~Dialect() = default;

    static std::unique_ptr<Dialect> create(Provider provider);

    virtual Provider provider() const = 0;
    virtual QString qtDriver() const = 0;
    // Applies the settings to a QSqlDatabase before it is opened.
    virtual void configure(QSqlDatabase& database, const ConnectionSettings& settings) const = 0;
    // Statements run once after the connection opened.
    virtual QStringList sessionSetup() const { return {}; }

    virtual QString quoteIdentifier(const QString& name) const = 0;
    // A possibly schema-qualified name ("dbo.X"): each part quoted.
    QString quoteName(const QString& name) const;

    // The text that runs a stored procedure and returns its result set. For backends without
    // procedures, `registered` maps a procedure name to the query text that stands for it; its
    // placeholders are the parameters' placeholders.
    virtual QString procedureCall(const QString& procedure, const QList<Parameter>& params,
                                  const QHash<QString, QString>& registered) const;

    // Probes: statements returning one row with a count (> 0 when the object exists).
    virtual QString tableExistsQuery() const = 0;   // binds :name
    virtual QString columnExistsQuery() const = 0;  // binds :table, :column

    // A plain INSERT of the given columns (DEFAULT VALUES when there are none).
    QString insertStatement(const QString& table, const QStringList& columns,
                            const QStringList& placeholders) const;
    // An INSERT statement returning the identity value in its result set, or empty when the
    // identity is read through QSqlQuery::lastInsertId().
    virtual QString insertReturningIdentity(const QString& table, const QStringList& columns,
                                            const QStringList& placeholders,
                                            const QString& identityColumn) const;
    virtual bool identityFromResultSet() const { return false; }

    // A NULL-safe condition "column still holds the value read", for a conditioned update or
    // delete. Adds the values it binds to `bindings`, under names starting with `placeholder`.
    // Date-times compare within the backend's storage precision, so that a value read and
    // written back always matches.
    virtual QString equalsReadValue(const QString& quotedColumn, const QVariant& value,
                                    const QString& placeholder, QVariantMap& bindings) const;
    // The same for a column of long text or binary data, which some backends cannot compare
    // directly.
    virtual QString equalsReadLongValue(const QString& quotedColumn, const QVariant& value,
                                        const QString& placeholder, QVariantMap& bindings) const {
        return equalsReadValue(quotedColumn, value, placeholder, bindings);
    }
    // Whether a column, as the driver describes it, holds long text or binary data.
    virtual bool isLongColumn(const QSqlField& /*field*/) const { return false; }

    // Converts a value for binding (dates to the stored text form on SQLite, and the like).
    virtual QVariant toDatabase(const QVariant& value) const { return value; }
    // The declared type of a column that the backend reports loosely (SQLite dates as text).
    virtual QMetaType columnType(const QSqlQuery& query, int column) const;
    // Converts a raw value read from a column of the given declared type.
    virtual QVariant fromDatabase(const QVariant& raw, QMetaType declared) const;

    // Number of rows the last statement changed, including rows that triggers changed instead of
    // it (an INSTEAD OF trigger on a view). `before` is the counter sampled before the statement.
    virtual qint64 changeCounter(const QSqlDatabase& database) const;
    virtual qint64 rowsAffected(const QSqlDatabase& database, const QSqlQuery& query,
                                qint64 before) const;

    // Whether a view's INSTEAD OF trigger counts the rows it changed for the statement, so that
    // updates can go through views. Where it does not, updates go to the table itself.
    virtual bool countsRowsThroughViews() const { return true; }

protected:
    // The query text registered for a procedure (name without its ";1" version, compared
    // without regard to case); empty when none is.
    static QString registeredText(const QString& procedure,
                                  const QHash<QString, QString>& registered);

public:
    // Whether a failed command's error means the link to the database is gone, rather than a
    // fault of the statement: the command cannot succeed until the connection is reopened.
    virtual bool isConnectionLost(const QSqlError& error) const;
    // Why the open link can no longer be used although no command has failed on it; empty while
    // it can. Asked before every command.
    virtual QString brokenLink(const QSqlDatabase& /*database*/,
                               const ConnectionSettings& /*settings*/) const {
        return {};
    }
    // Why an open failed, as a sentence for the user: the failures a user can act on are named
    // (the dialects know their drivers' texts); any other gives the server's own message.
    virtual QString connectFailure(const QSqlError& error,
                                   const ConnectionSettings& settings) const;
    // As configure, for reopening a lost connection: the reopen must not create a database.
    virtual void configureReopen(QSqlDatabase& database, const ConnectionSettings& settings) const {
        configure(database, settings);
    }

    // Runs one batch that may hold several statements; returns an invalid error on success.
    virtual QSqlError executeBatch(QSqlDatabase& database, QSqlQuery& query,
                                   const QString& sql) const;
};

}  // namespace db
