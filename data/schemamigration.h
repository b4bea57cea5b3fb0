#pragma once

#include <QList>
#include <QString>
#include <QWidget>

namespace db {
class Connection;
}

// Brings a database to the current schema version after a connect: reads the stored version,
// runs the migration scripts that follow it (a failing batch is skipped) while the "Database
// update" window is shown, and records the current version.
class SchemaMigration {
public:
    struct Options {
        // Parent of the update window (it is centred on it).
        QWidget* parent = nullptr;
        // Off for programs and tests without windows; also skipped when no QApplication runs.
        bool showWindow = true;
    };

    // The stored version: 1 without the version table, 0 when it holds no row. Database errors
    // propagate.
    static int storedVersion(db::Connection& connection);
    // The migration scripts to run, in order, for a stored version.
    static QList<int> scriptsFor(int version);
    // Runs the check and the migration. Returns whether scripts ran.
    static bool run(db::Connection& connection, const Options& options);
    static bool run(db::Connection& connection) { return run(connection, Options{}); }
    // Records the version in every row of the version table.
    static void setDbVersion(db::Connection& connection, int version);

private:
    static QString probeQuery(db::Connection& connection);
    static QString versionQuery(db::Connection& connection);
};
