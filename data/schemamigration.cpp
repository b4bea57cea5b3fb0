/*
 * Brings an existing database up to the current schema version. It reads the stored version, runs
 * each migration script from that version upward, lets the program compute series ends when script
 * 4 was among them, and writes the current version. The statements that read and write the version
 * are chosen per backend.
 */
#include "schemamigration.h"

#include "common/executescript.h"
#include "data/recurrenceendupdate.h"
#include "data/schemascripts.h"
#include "platform/db/connection.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

// Each backend's catalogue query counts tables named like the version table, so a result of 1
// means the table exists. A provider not handled by the switch gets an empty query.
QString SchemaMigration::probeQuery(db::Connection& connection) {
    switch (connection.provider()) {
        case db::Provider::SQLServer:
            return QStringLiteral(
                "select count(*) as aantal from dbo.sysobjects where id = "
                "object_id(N'[dbo].[DbVersion]') and OBJECTPROPERTY(id, N'IsTable') = 1");
        case db::Provider::PostgreSQL:
            return QStringLiteral(
                "SELECT count(*) AS aantal FROM information_schema.tables "
                "WHERE table_schema = current_schema() AND table_name = 'DBVERSION' "
                "AND table_type = 'BASE TABLE'");
        case db::Provider::SQLite:
            return QStringLiteral(
                "SELECT count(*) AS aantal FROM sqlite_master "
                "WHERE type = 'table' AND name = 'DBVERSION' COLLATE NOCASE");
    }
    return {};
}

QString SchemaMigration::versionQuery(db::Connection& connection) {
    if (connection.provider() == db::Provider::SQLServer)
        return QStringLiteral("select version from dbversion");
    const db::Dialect& d = connection.dialect();
    return QStringLiteral("SELECT %1 AS version FROM %2")
        .arg(d.quoteIdentifier(QStringLiteral("Version")),
             d.quoteName(QStringLiteral("DBVERSION")));
}

// The probe's QSqlQuery lives only inside this block, so it is released before the version query
// runs.
int SchemaMigration::storedVersion(db::Connection& connection) {
    {
        QSqlQuery probe =
            connection.execute(probeQuery(connection), {}, QStringLiteral("DbVersionProbe"));
        const bool hasTable = probe.next() && probe.value(0).toLongLong() == 1;
        if (!hasTable)
            return 1;
    }
    QSqlQuery query = connection.execute(versionQuery(connection), {}, QStringLiteral("DbVersion"));
    // A table with no rows gives 0. When several rows exist, only the first one read counts.
    return query.next() ? query.value(0).toInt() : 0;
}

// Scripts run from the stored version up to one below the current version, and 0 is treated like
// 1. With current version 5: a stored 0 or 1 gives 1, 2, 3, 4; a stored 3 gives 3, 4; a stored 5
// or more gives nothing.
QList<int> SchemaMigration::scriptsFor(int version) {
    QList<int> scripts;
    for (int script = qMax(version, 1); script < SchemaScripts::kCurrentVersion; ++script)
        scripts << script;
    return scripts;
}

void SchemaMigration::setDbVersion(db::Connection& connection, int version) {
    const db::Dialect& d = connection.dialect();
    // The statement has no WHERE clause, so every row takes the version.
    connection.execute(QStringLiteral("UPDATE %1 SET %2 = :Version")
                           .arg(connection.provider() == db::Provider::SQLServer
                                    ? d.quoteName(QStringLiteral("dbo.DBVERSION"))
                                    : d.quoteName(QStringLiteral("DBVERSION")),
                                d.quoteIdentifier(QStringLiteral("Version"))),
                       {{QStringLiteral(":Version"), version}}, QStringLiteral("SetDbVersion"));
}

bool SchemaMigration::run(db::Connection& connection, const Options& options) {
    const QList<int> scripts = scriptsFor(storedVersion(connection));
    if (scripts.isEmpty())
        return false;

    // The window exists only while the scripts run. The unique_ptr destroys it on return, and also
    // when an exception leaves the function.
    const std::unique_ptr<QObject> window =
        options.showUpdateWindow ? options.showUpdateWindow() : nullptr;
    // Scripts run in ascending order, each one working on the schema its predecessors left.
    for (int script : scripts)
        ExecuteScript(connection, SchemaScripts::migration(connection.provider(), script));
    // Version 5 keeps the end of every series, which only the program can compute. An error
    // leaves the version as it was, so that the next start completes the work.
    if (scripts.contains(kSeriesEndScript))
        RecurrenceEndUpdate::run(connection);
    // Recorded even when batches failed: a failed batch is not retried.
    setDbVersion(connection, SchemaScripts::kCurrentVersion);
    return true;
}
