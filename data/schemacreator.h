#pragma once

#include "platform/db/errors.h"
#include "platform/security/passwordhash.h"

#include <QDate>
#include <QString>

namespace db {
class Connection;
}

// Raised when asked to create the schema in a database that already holds it.
class SchemaExistsError : public AgendixError {
public:
    using AgendixError::AgendixError;
};

// Creates a new database at the current schema version with the initial account: the program's
// set-up tool uses it, and the data module for the embedded default database on first start.
class SchemaCreator {
public:
    struct Options {
        QString adminLogin = QStringLiteral("wexor");
        QString adminPassword = QStringLiteral("wexor");
        // A few resources with their permissions granted to the account, labels and events of
        // the week of `sampleWeekOf`.
        bool sampleData = false;
        QDate sampleWeekOf = QDate::currentDate();
        security::PasswordHashLimits hashLimits = security::PasswordHashLimits::interactive();
    };

    // Whether the database already holds (part of) the schema.
    static bool holdsSchema(db::Connection& connection);

    // Creates every object, the account with the three fixed permissions granted to it and, on
    // request, the sample data, in one transaction. Throws SchemaExistsError when the database
    // holds the schema already, DatabaseError when a statement fails (nothing is then kept).
    static void create(db::Connection& connection, const Options& options);

    // The fixed command permissions: name and the command it governs.
    static const QList<std::pair<QString, QString>>& fixedPermissions();

private:
    static void runScript(db::Connection& connection, const QStringList& lines);
    static void createAccount(db::Connection& connection, const Options& options);
    static void createSampleData(db::Connection& connection, const Options& options);
    static void grant(db::Connection& connection, const QString& login, const QString& permission,
                      const QString& items, int action);
};
