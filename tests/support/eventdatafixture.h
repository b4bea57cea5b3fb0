/*
 * Sets up, per test, a throwaway database and a data module wired to it the way the main window
 * wires its own. Tests call setUpDatabase, seed rows through the separate connection other, then
 * call start. start writes the connection into an ini file, binds a scheduler storage to the
 * module's datasets and hands the module a custom fields manager. Results are read back through
 * storage, manager or direct queries on other.
 */
#pragma once

// A data module over a fresh database of one backend with one resource "Room" (ID 1), a
// scheduler storage bound to its datasets and the custom fields manager, loading this week.
#include "tests/support/testdatabase.h"

#include "data/customfieldsmanager.h"
#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "data/schedulerdatamanager.h"
#include "data/schemacreator.h"
#include "platform/scheduler/schedulerevent.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/inifile.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace testsupport {

// Ignores every status and refresh call, reports no busy scheduler and no active form, lets every
// resource be viewed, refuses connection editing and gives no dialog parent.
class QuietHost : public DataModuleHost {
public:
    void SetStatusPanel(const QString&, const QString&, int) override {}
    void ApplyUserPermissions() override {}
    void RebuildResourceList() override {}
    void SyncLabelColors() override {}
    void BeginStorageUpdate() override {}
    void EndStorageUpdate() override {}
    void PostRefreshAll() override {}
    bool IsActiveForm() const override { return false; }
    bool SchedulerBusy() const override { return false; }
    bool CanViewResource(int) const override { return true; }
    bool EditConnectionParams(ConnectionParams&) override { return false; }
    QWidget* DialogParent() const override { return nullptr; }
};

// Reads find no password and writes report failure.
class NoKeyring : public PasswordStore {
public:
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
};

// Qt numbers Monday 1 to Sunday 7, so a Wednesday (3) steps 1 - 3 = -2 days back, a Sunday steps 6
// back, and a Monday stays put.
inline QDateTime thisMonday() {
    const QDate today = QDate::currentDate();
    return QDateTime(today.addDays(1 - today.dayOfWeek()), QTime(9, 0));
}

class EventDataFixture {
public:
    std::unique_ptr<TestDatabase> database;
    // Another workstation's connection, for setting up and checking rows.
    std::unique_ptr<db::Connection> other;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ui::IniFile> ini;
    QuietHost host;
    // The storage outlives the data module, as the main window's does.
    std::unique_ptr<scheduler::SchedulerStorage> storage;
    std::unique_ptr<TfrmDM> dm;
    // Borrowed from dm, which owns it once start has run; null before start and after reset.
    CustomFieldsManager* manager = nullptr;
    // The storage also carries the synchronisation columns, as the main window's does.
    bool syncFields = false;

    ~EventDataFixture() { reset(); }

    // Tears down in dependency order: the module before the storage it was bound to, the
    // connection before the TestDatabase that drops the database, and the ini file before the
    // directory holding it.
    void reset() {
        dm.reset();
        manager = nullptr;
        storage.reset();
        other.reset();
        database.reset();
        ini.reset();
        dir.reset();
    }

    // Both quote through other's dialect, so they work only after setUpDatabase.
    QString q(const QString& name) const { return other->dialect().quoteIdentifier(name); }
    QString table(const QString& name) const { return other->dialect().quoteName(name); }

    // Starts from reset, so a second call replaces the previous database. Room is added as the
    // first resource, the one that start's default resource set {1} expects.
    void setUpDatabase(db::Provider p) {
        reset();
        dir = std::make_unique<QTemporaryDir>();
        database = std::make_unique<TestDatabase>(p);
        other = database->connect();
        SchemaCreator::Options options;
        options.hashLimits = security::PasswordHashLimits::minimum();
        SchemaCreator::create(*other, options);
        addResource(QStringLiteral("Room"), 1);
    }

    // The new ID is found by looking the name up again, so it is meaningful only while resource
    // names are unique.
    int addResource(const QString& name, int order) {
        other->execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:n, :o)")
                           .arg(table(QStringLiteral("ResourcesTable")), q(QStringLiteral("Name")),
                                q(QStringLiteral("Order"))),
                       {{QStringLiteral(":n"), name}, {QStringLiteral(":o"), order}});
        return other
            ->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n")
                         .arg(q(QStringLiteral("ID")), table(QStringLiteral("ResourcesTable")),
                              q(QStringLiteral("Name"))),
                     {{QStringLiteral(":n"), name}})
            .toInt();
    }

    // A null default is bound as a null QString-typed variant, so DefaultValue receives a typed
    // NULL; the ID is read back by name, as in addResource.
    int addDefinition(const QString& name, int type, int order, const QVariant& defaultValue = {}) {
        other->execute(
            QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (:n, :t, :o, :d)")
                .arg(table(QStringLiteral("CustomFields")), q(QStringLiteral("Name")),
                     q(QStringLiteral("Type")), q(QStringLiteral("Order")),
                     q(QStringLiteral("DefaultValue"))),
            {{QStringLiteral(":n"), name},
             {QStringLiteral(":t"), type},
             {QStringLiteral(":o"), order},
             {QStringLiteral(":d"),
              defaultValue.isNull() ? QVariant(QMetaType::fromType<QString>()) : defaultValue}});
        return other
            ->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :n")
                         .arg(q(QStringLiteral("ID")), table(QStringLiteral("CustomFields")),
                              q(QStringLiteral("Name"))),
                     {{QStringLiteral(":n"), name}})
            .toInt();
    }

    // Inserts a one-hour event (9:00 gives a finish of 10:00) with EventType and Options 0, and
    // returns its brace-less GUID, the key that the other helpers take.
    QString addEvent(const QDateTime& start, const QString& caption, int resource = 1) {
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        other->execute(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8) VALUES "
                                      "(:g, :c, 0, :s, :f, :r, 0)")
                           .arg(table(QStringLiteral("SchedulerTable")), q(QStringLiteral("GUID")),
                                q(QStringLiteral("Caption")), q(QStringLiteral("EventType")),
                                q(QStringLiteral("Start")), q(QStringLiteral("Finish")),
                                q(QStringLiteral("ResourceID")), q(QStringLiteral("Options"))),
                       {{QStringLiteral(":g"), guid},
                        {QStringLiteral(":c"), caption},
                        {QStringLiteral(":s"), start},
                        {QStringLiteral(":f"), start.addSecs(3600)},
                        {QStringLiteral(":r"), resource}});
        return guid;
    }

    void addValue(const QString& guid, int field, const QString& value) {
        other->execute(
            QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:g, :f, :v)")
                .arg(table(QStringLiteral("CustomValues")), q(QStringLiteral("SchedulerGUID")),
                     q(QStringLiteral("CustomFieldsID")), q(QStringLiteral("Value"))),
            {{QStringLiteral(":g"), guid},
             {QStringLiteral(":f"), field},
             {QStringLiteral(":v"), value}});
    }

    // The live value rows of an event and field, as text.
    QStringList storedValues(const QString& guid, int field) {
        // Reads the view VW_CustomValues rather than the table, ordered by ID; an event with no
        // value gives an empty list.
        QSqlQuery query = other->execute(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :g AND %4 = :f ORDER BY %5")
                .arg(q(QStringLiteral("Value")), table(QStringLiteral("VW_CustomValues")),
                     q(QStringLiteral("SchedulerGUID")), q(QStringLiteral("CustomFieldsID")),
                     q(QStringLiteral("ID"))),
            {{QStringLiteral(":g"), guid}, {QStringLiteral(":f"), field}});
        QStringList values;
        while (query.next())
            values << query.value(0).toString();
        return values;
    }

    // A column of the stored event row.
    QVariant storedColumn(const QString& guid, const QString& column) {
        // column is quoted as an identifier, so it must be the exact column name.
        return other->scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :g")
                .arg(q(column), table(QStringLiteral("SchedulerTable")), q(QStringLiteral("GUID"))),
            {{QStringLiteral(":g"), guid}});
    }

    // Connects and loads this week of the given resources.
    void start(const SchedulerDataManager::ResourceIDSet& resources = {1}) {
        // Needs setUpDatabase first, for dir and database; the connection reaches the module
        // through Settings.ini, as the program's own settings would.
        ini = std::make_unique<ui::IniFile>(dir->filePath(QStringLiteral("Settings.ini")));
        const db::ConnectionSettings& s = database->settings();
        const QString section = QStringLiteral("Settings");
        ini->writeString(section, QStringLiteral("Provider"), db::providerName(s.provider));
        ini->writeString(section, QStringLiteral("DataSource"), s.server);
        ini->writeString(section, QStringLiteral("DataBase"), s.database);
        ini->writeString(section, QStringLiteral("UserID"), s.user);
        ini->writeString(section, QStringLiteral("PassWord"), s.password);
        storage = std::make_unique<scheduler::SchedulerStorage>();
        // These three columns are always added; the synchronisation columns are added only when
        // syncFields was set before this call.
        for (const char* name : {"OwnerID", "UpdateDate", "CreationDate"})
            storage->addCustomField(QString::fromLatin1(name));
        if (syncFields) {
            for (const char* name : {"OutlookID", "OutlookDate", "IsSynced"})
                storage->addCustomField(QString::fromLatin1(name),
                                        scheduler::CustomFieldKind::ExternalIdentity);
        }
        dm = std::make_unique<TfrmDM>(ini.get(), &host, std::make_unique<NoKeyring>());
        // The raw pointer is taken before the move hands ownership to the module.
        auto owned = std::make_unique<CustomFieldsManager>(*dm, storage.get());
        manager = owned.get();
        dm->SetCustomFieldsManager(std::move(owned));
        storage->setResourcesDataSet(dm->ResourcesDataSet);
        storage->setEventsDataSet(dm->SchedulerDataSet);
        // Loads seven days, from Monday 9:00 to the next Monday 9:00, for the given resources;
        // EndUpdate comes only after Connect.
        dm->dataManager()->SetRange(this, true, thisMonday(), thisMonday().addDays(7), resources);
        dm->Connect();
        dm->dataManager()->EndUpdate();
    }

    // Looks the event up in the storage by the GUID that addEvent returned.
    scheduler::SchedulerEvent* eventOf(const QString& guid) const {
        return storage->findEvent(QUuid(guid));
    }
};

}  // namespace testsupport
