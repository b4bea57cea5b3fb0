/*
 * Sets up a real database for the storage tests. storageSchema() gives the CREATE TABLE statements
 * for each provider, and StorageDatabase runs them, opens a second connection that plays another
 * workstation, and builds the events and resources datasets on the first connection. Tests write
 * rows and read them back through the second connection, so the storage sees rows it did not make,
 * and tests can check what the storage posted. openStorage() opens both datasets and binds a
 * SchedulerStorage to them. at(), eventRow() and dailyRule() build the column values the tests
 * insert.
 */
#pragma once

// An events table and a resources table of the real shape, with datasets over them, for the
// storage and reminder tests.
#include "tests/support/testdatabase.h"

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/scheduler/recurrenceinfo.h"
#include "platform/scheduler/schedulerstorage.h"

#include <QDateTime>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <memory>

namespace schedulertest {

// The three tables have the same columns for each provider; only type names and quoting differ.
// SQLite and PostgreSQL quote every name, while SQL Server leaves names bare except Order, which
// is bracketed because it is a reserved word.
inline QStringList storageSchema(db::Provider p) {
    switch (p) {
        case db::Provider::SQLite:
            return {
                QStringLiteral(
                    "CREATE TABLE \"SchedulerTable\" (\"GUID\" UNIQUEIDENTIFIER NOT NULL PRIMARY "
                    "KEY, \"ParentGUID\" UNIQUEIDENTIFIER NULL, \"Caption\" VARCHAR(200), "
                    "\"EventType\" INTEGER, \"Start\" DATETIME, \"Finish\" DATETIME, "
                    "\"LabelColor\" INTEGER, \"Location\" VARCHAR(100), \"Message\" VARCHAR(400), "
                    "\"Options\" INTEGER, \"RecurrenceIndex\" INTEGER, \"RecurrenceInfo\" TEXT, "
                    "\"ResourceID\" INTEGER, \"State\" INTEGER, \"OwnerID\" INTEGER, "
                    "\"CreationDate\" DATETIME, \"UpdateDate\" DATETIME, \"OutlookId\" "
                    "VARCHAR(140), \"OutlookDate\" DATETIME, \"IsSynced\" BIT, \"ReminderDate\" "
                    "DATETIME, \"ReminderMinutesBeforeStart\" INTEGER, \"RecurrenceEnd\" "
                    "DATETIME)"),
                QStringLiteral("CREATE TABLE \"ResourcesTable\" (\"ID\" INTEGER NOT NULL PRIMARY "
                               "KEY AUTOINCREMENT, \"Name\" VARCHAR(100), \"Color\" INTEGER, "
                               "\"Image\" IMAGE, \"Order\" INTEGER)"),
                QStringLiteral("CREATE TABLE \"CustomValues\" (\"SchedulerGUID\" "
                               "UNIQUEIDENTIFIER, \"CustomFieldsID\" INTEGER, \"Value\" TEXT)"),
            };
        case db::Provider::PostgreSQL:
            return {
                QStringLiteral(
                    "CREATE TABLE \"SchedulerTable\" (\"GUID\" uuid NOT NULL PRIMARY KEY, "
                    "\"ParentGUID\" uuid, \"Caption\" varchar(200), \"EventType\" int, \"Start\" "
                    "timestamp, \"Finish\" timestamp, \"LabelColor\" int, \"Location\" "
                    "varchar(100), \"Message\" varchar(400), \"Options\" int, \"RecurrenceIndex\" "
                    "int, \"RecurrenceInfo\" text, \"ResourceID\" int, \"State\" int, \"OwnerID\" "
                    "int, \"CreationDate\" timestamp, \"UpdateDate\" timestamp, \"OutlookId\" "
                    "varchar(140), \"OutlookDate\" timestamp, \"IsSynced\" boolean, "
                    "\"ReminderDate\" timestamp, \"ReminderMinutesBeforeStart\" int, "
                    "\"RecurrenceEnd\" timestamp)"),
                QStringLiteral("CREATE TABLE \"ResourcesTable\" (\"ID\" serial PRIMARY KEY, "
                               "\"Name\" varchar(100), \"Color\" int, \"Image\" bytea, \"Order\" "
                               "int)"),
                QStringLiteral("CREATE TABLE \"CustomValues\" (\"SchedulerGUID\" uuid, "
                               "\"CustomFieldsID\" int, \"Value\" text)"),
            };
        case db::Provider::SQLServer:
            return {
                QStringLiteral(
                    "CREATE TABLE SchedulerTable (GUID uniqueidentifier NOT NULL PRIMARY KEY, "
                    "ParentGUID uniqueidentifier NULL, Caption varchar(200), EventType int, Start "
                    "datetime, Finish datetime, LabelColor int, Location varchar(100), Message "
                    "varchar(400), Options int, RecurrenceIndex int, RecurrenceInfo "
                    "varchar(max), ResourceID int, State int, OwnerID int, CreationDate "
                    "datetime, UpdateDate datetime, OutlookId varchar(140), OutlookDate "
                    "datetime, IsSynced bit, ReminderDate datetime, ReminderMinutesBeforeStart "
                    "int, RecurrenceEnd datetime)"),
                QStringLiteral("CREATE TABLE ResourcesTable (ID int IDENTITY PRIMARY KEY, Name "
                               "varchar(100), Color int, Image image, [Order] int)"),
                QStringLiteral("CREATE TABLE CustomValues (SchedulerGUID uniqueidentifier, "
                               "CustomFieldsID int, Value varchar(250))"),
            };
    }
    // Reached only for a provider value outside the three cases; the empty list creates no tables.
    return {};
}

// One test database with the two tables, the storage's connection and a second workstation's.
struct StorageDatabase {
    // Declared before connection because the initialiser list calls database->connect(), and
    // members initialise in declaration order; they are destroyed in reverse, so the datasets go
    // before the connections.
    std::unique_ptr<testsupport::TestDatabase> database;
    std::unique_ptr<db::Connection> connection;
    // A second connection to the same database, opened after the tables exist; insertEvent(),
    // insertResource(), stored() and rowCount() all go through it.
    std::unique_ptr<db::Connection> other;
    std::unique_ptr<db::DataSet> events;
    std::unique_ptr<db::DataSet> resources;
    // Raised by the events dataset's afterPost signal, so it counts every row posted through the
    // storage's dataset.
    int posts = 0;

    explicit StorageDatabase(db::Provider p)
        : database(std::make_unique<testsupport::TestDatabase>(p)),
          connection(database->connect()) {
        // The schema is created on the storage's own connection before any dataset is built over
        // it.
        for (const QString& statement : storageSchema(p))
            connection->execute(statement);
        other = database->connect();
        events = std::make_unique<db::DataSet>(connection.get());
        events->setObjectName(QStringLiteral("SchedulerDataSet"));
        events->setTableName(QStringLiteral("SchedulerTable"));
        events->setKeyFields({QStringLiteral("GUID")});
        // The lambda holds this, so the object must stay where it was built; a moved
        // StorageDatabase would leave the counter pointing at the old object.
        events->afterPost.connect([this](db::DataSet&) { ++posts; });
        resources = std::make_unique<db::DataSet>(connection.get());
        resources->setObjectName(QStringLiteral("ResourcesDataSet"));
        resources->setTableName(QStringLiteral("ResourcesTable"));
        resources->setKeyFields({QStringLiteral("ID")});
        // In every schema above, ID is filled in by the database (AUTOINCREMENT, serial or
        // IDENTITY), and the dataset is told which field that is.
        resources->setIdentityField(QStringLiteral("ID"));
        resources->setSort(QStringLiteral("Order"));
    }

    const db::Dialect& dialect() const { return connection->dialect(); }

    // Inserts a row through the other connection; returns its GUID.
    QUuid insertEvent(QVariantMap columns) {
        const QUuid id = QUuid::createUuid();
        // A GUID supplied by the caller wins, and the fresh id is then unused; the returned id is
        // parsed back from whichever value went into the map.
        if (!columns.contains(QStringLiteral("GUID")))
            columns.insert(QStringLiteral("GUID"), id.toString(QUuid::WithoutBraces));
        QStringList names, placeholders;
        QVariantMap bindings;
        int n = 0;
        // QVariantMap iterates in key order, and n pairs each name with its placeholder: for
        // Caption and Start plus the added GUID, this gives Caption :p0, GUID :p1, Start :p2.
        for (auto it = columns.cbegin(); it != columns.cend(); ++it, ++n) {
            names << dialect().quoteIdentifier(it.key());
            placeholders << QStringLiteral(":p%1").arg(n);
            bindings.insert(placeholders.last(), it.value());
        }
        other->execute(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(dialect().quoteName(QStringLiteral("SchedulerTable")),
                     names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
            bindings);
        // A caller value that is not a uuid string gives a null QUuid here, even though the row
        // was inserted.
        return QUuid::fromString(columns.value(QStringLiteral("GUID")).toString());
    }

    void insertResource(int order, const QString& name, int color, const QByteArray& image = {}) {
        other->execute(
            QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (:n, :c, :i, :o)")
                .arg(dialect().quoteName(QStringLiteral("ResourcesTable")),
                     dialect().quoteIdentifier(QStringLiteral("Name")),
                     dialect().quoteIdentifier(QStringLiteral("Color")),
                     dialect().quoteIdentifier(QStringLiteral("Image")),
                     dialect().quoteIdentifier(QStringLiteral("Order"))),
            {{QStringLiteral(":n"), name},
             {QStringLiteral(":c"), color},
             {QStringLiteral(":i"),
              image.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(image)},
             {QStringLiteral(":o"), order}});
    }

    // A column of the stored row, read by the other workstation; invalid when there is no row.
    QVariant stored(const QUuid& id, const QString& column) const {
        // The column and table names go through the dialect's quoting, which differs by provider
        // just as the schema does.
        QSqlQuery q = other->execute(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :id")
                                         .arg(dialect().quoteIdentifier(column),
                                              dialect().quoteName(QStringLiteral("SchedulerTable")),
                                              dialect().quoteIdentifier(QStringLiteral("GUID"))),
                                     {{QStringLiteral(":id"), id.toString(QUuid::WithoutBraces)}});
        // A missing row gives an invalid QVariant, which lets callers tell it apart from a row
        // whose column holds NULL.
        if (!q.next())
            return QVariant(QMetaType(QMetaType::UnknownType));
        return q.value(0);
    }

    QDateTime storedDateTime(const QUuid& id, const QString& column) const {
        const QVariant v = stored(id, column);
        // Dates pass through the dialect's own conversion rather than a plain toDateTime() on the
        // raw value.
        return dialect().fromDatabase(v, QMetaType(QMetaType::QDateTime)).toDateTime();
    }

    int rowCount() const {
        // Counted over the other connection, so only rows that a second workstation can see are
        // counted.
        return other
            ->scalar(QStringLiteral("SELECT count(*) FROM %1")
                         .arg(dialect().quoteName(QStringLiteral("SchedulerTable"))))
            .toInt();
    }
};

// Local time; with no hour or minute given, the result is midnight.
inline QDateTime at(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// The columns of an ordinary event: enabled, busy, label colour 255.
inline QVariantMap eventRow(const QString& caption, const QDateTime& start, const QDateTime& finish,
                            int resource) {
    // GUID is left out so that insertEvent() adds a fresh one.
    return {{QStringLiteral("Caption"), caption},
            {QStringLiteral("EventType"), 0},
            {QStringLiteral("Start"), start},
            {QStringLiteral("Finish"), finish},
            {QStringLiteral("ResourceID"), resource},
            {QStringLiteral("Options"), 2},
            {QStringLiteral("State"), 2},
            {QStringLiteral("LabelColor"), 255}};
}

// The stored recurrence of a daily series of `count` occurrences from `start`.
inline QString dailyRule(const QDateTime& start, int count = 5) {
    // Only the fields a daily rule needs are set, and the rest keep RecurrenceInfo's defaults;
    // encode() gives the text stored in the RecurrenceInfo column.
    scheduler::RecurrenceInfo info;
    info.recurrence = scheduler::TcxRecurrence::cxreDaily;
    info.periodicity = 1;
    info.dayType = scheduler::TcxDayType::cxdtDay;
    info.count = count;
    info.start = start;
    return info.encode();
}

// Opens both datasets and binds a storage to them.
inline std::unique_ptr<scheduler::SchedulerStorage> openStorage(StorageDatabase& db) {
    // Both datasets are open before the storage is bound. The storage gets raw pointers, so db
    // must outlive the returned storage.
    db.events->open();
    db.resources->open();
    auto storage = std::make_unique<scheduler::SchedulerStorage>();
    storage->setEventsDataSet(db.events.get());
    storage->setResourcesDataSet(db.resources.get());
    return storage;
}

}  // namespace schedulertest
