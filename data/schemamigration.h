#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace db {
class Connection;
}

// Brings a database to the current schema version after a connect: reads the stored version,
// runs the migration scripts that follow it (a failing batch is skipped) while the "Database
// update" window is shown, and records the current version. Opens no window itself.
class SchemaMigration {
public:
    struct Options {
        // Shows the "Database update" window while the scripts run (the returned object is it;
        // destroying it removes it). Empty for programs and tests without windows.
        std::function<std::unique_ptr<QObject>()> showUpdateWindow;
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

    // The script after which the stored series are given their end.
    static constexpr int kSeriesEndScript = 4;

private:
    static QString probeQuery(db::Connection& connection);
    static QString versionQuery(db::Connection& connection);
};
