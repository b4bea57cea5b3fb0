// The custom fields manager over real databases: definitions become lookup and storage fields
// in their order, values load with the events of the loaded range and are written back when an
// event is saved, new events get their values after their own row.
#include "tests/support/testdatabase.h"

#include "data/customfieldsmanager.h"
#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "data/schedulerdatamanager.h"
#include "data/schemacreator.h"
#include "platform/scheduler/schedulerevent.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using db::Provider;

namespace {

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

class NoKeyring : public PasswordStore {
public:
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
};

QDateTime monday() {
    const QDate today = QDate::currentDate();
    return QDateTime(today.addDays(1 - today.dayOfWeek()), QTime(9, 0));
}

}  // namespace

class TestCustomFieldsManager : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestDatabase> database;
    std::unique_ptr<db::Connection> other;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ui::IniFile> ini;
    QuietHost host;
    // The storage outlives the data module, as the main window's does.
    std::unique_ptr<scheduler::SchedulerStorage> storage;
    std::unique_ptr<TfrmDM> dm;
    CustomFieldsManager* manager = nullptr;
    std::unique_ptr<ui::PromptService::ScopedHandler> prompts;

    QString q(const QString& name) const { return other->dialect().quoteIdentifier(name); }
    QString table(const QString& name) const { return other->dialect().quoteName(name); }

    void setUpDatabase(Provider p) {
        database = std::make_unique<testsupport::TestDatabase>(p);
        other = database->connect();
        SchemaCreator::Options options;
        options.hashLimits = security::PasswordHashLimits::minimum();
        SchemaCreator::create(*other, options);
        other->execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES ('Room', 1)")
                           .arg(table(QStringLiteral("ResourcesTable")), q(QStringLiteral("Name")),
                                q(QStringLiteral("Order"))));
    }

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

    QString addEvent(const QDateTime& start, const QString& caption) {
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        other->execute(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8) VALUES "
                                      "(:g, :c, 0, :s, :f, 1, 0)")
                           .arg(table(QStringLiteral("SchedulerTable")), q(QStringLiteral("GUID")),
                                q(QStringLiteral("Caption")), q(QStringLiteral("EventType")),
                                q(QStringLiteral("Start")), q(QStringLiteral("Finish")),
                                q(QStringLiteral("ResourceID")), q(QStringLiteral("Options"))),
                       {{QStringLiteral(":g"), guid},
                        {QStringLiteral(":c"), caption},
                        {QStringLiteral(":s"), start},
                        {QStringLiteral(":f"), start.addSecs(3600)}});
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

    void start() {
        ini = std::make_unique<ui::IniFile>(dir->filePath(QStringLiteral("Settings.ini")));
        const db::ConnectionSettings& s = database->settings();
        const QString section = QStringLiteral("Settings");
        ini->writeString(section, QStringLiteral("Provider"), db::providerName(s.provider));
        ini->writeString(section, QStringLiteral("DataSource"), s.server);
        ini->writeString(section, QStringLiteral("DataBase"), s.database);
        ini->writeString(section, QStringLiteral("UserID"), s.user);
        ini->writeString(section, QStringLiteral("PassWord"), s.password);
        storage = std::make_unique<scheduler::SchedulerStorage>();
        dm = std::make_unique<TfrmDM>(ini.get(), &host, std::make_unique<NoKeyring>());
        auto owned = std::make_unique<CustomFieldsManager>(*dm, storage.get());
        manager = owned.get();
        dm->SetCustomFieldsManager(std::move(owned));
        storage->setResourcesDataSet(dm->ResourcesDataSet);
        storage->setEventsDataSet(dm->SchedulerDataSet);
        dm->dataManager()->SetRange(this, true, monday(), monday().addDays(7), {1});
        dm->Connect();
        dm->dataManager()->EndUpdate();
    }

    scheduler::SchedulerEvent* eventOf(const QString& guid) const {
        return storage->findEvent(QUuid(guid));
    }

private Q_SLOTS:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        prompts = std::make_unique<ui::PromptService::ScopedHandler>(
            [](const ui::Prompt& p) -> ui::PromptButton {
                qWarning("unexpected prompt: %s", qPrintable(p.text));
                return ui::PromptButton::Ok;
            });
    }
    void cleanup() {
        dm.reset();
        manager = nullptr;
        storage.reset();
        other.reset();
        database.reset();
        prompts.reset();
        dir.reset();
    }

    void fieldsFollowTheOrder_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void fieldsFollowTheOrder() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        addDefinition(QStringLiteral("five"), 0, 5);
        addDefinition(QStringLiteral("one"), 1, 1);
        const int three = addDefinition(QStringLiteral("three"), 2, 3);
        start();
        QCOMPARE(manager->Count(), 3);
        const QStringList names{QStringLiteral("one"), QStringLiteral("three"),
                                QStringLiteral("five")};
        const QList<int> types{1, 2, 0};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(manager->FieldName(i), names[i]);
            QCOMPARE(manager->FieldType(i), types[i]);
            QCOMPARE(manager->StorageField(i), QStringLiteral("CustomField%1").arg(i));
            db::Field* lookup = dm->SchedulerDataSet->findField(manager->StorageField(i));
            QVERIFY(lookup != nullptr);
            QCOMPARE(lookup->kind(), db::Field::Kind::Lookup);
            QCOMPARE(lookup->displayLabel(), names[i]);
            QVERIFY(storage->customFieldIndex(manager->StorageField(i)) >= 0);
        }

        // Deleting the last definition and reloading removes its fields.
        other->execute(
            QStringLiteral("DELETE FROM %1 WHERE %2 = :n")
                .arg(table(QStringLiteral("VW_CustomFields")), q(QStringLiteral("Name"))),
            {{QStringLiteral(":n"), QStringLiteral("five")}});
        dm->RefreshData();
        QCOMPARE(manager->Count(), 2);
        QVERIFY(dm->SchedulerDataSet->findField(QStringLiteral("CustomField2")) == nullptr);
        QCOMPARE(storage->customFieldIndex(QStringLiteral("CustomField2")), -1);
        QCOMPARE(manager->FieldName(1), QStringLiteral("three"));

        // One added back makes a new third entry, and a moved one takes its new place.
        addDefinition(QStringLiteral("zero"), 3, 0);
        other->execute(QStringLiteral("UPDATE %1 SET %2 = 9 WHERE %3 = :id")
                           .arg(table(QStringLiteral("CustomFields")), q(QStringLiteral("Order")),
                                q(QStringLiteral("ID"))),
                       {{QStringLiteral(":id"), three}});
        dm->RefreshData();
        QCOMPARE(manager->Count(), 3);
        QCOMPARE(manager->FieldName(0), QStringLiteral("zero"));
        QCOMPARE(manager->FieldName(2), QStringLiteral("three"));
        QVERIFY(dm->SchedulerDataSet->findField(QStringLiteral("CustomField2")) != nullptr);
        QVERIFY(storage->customFieldIndex(QStringLiteral("CustomField2")) >= 0);
    }

    void valuesOfStoredEvents_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void valuesOfStoredEvents() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        const int text = addDefinition(QStringLiteral("Contact"), 0, 0, QStringLiteral("nobody"));
        const int count = addDefinition(QStringLiteral("Guests"), 1, 1);
        const QString guid = addEvent(monday(), QStringLiteral("Meeting"));
        addValue(guid, text, QStringLiteral("Ann"));
        start();
        scheduler::SchedulerEvent* e = eventOf(guid);
        QVERIFY(e != nullptr);
        // Loaded with the event; a stored event gets no default.
        QCOMPARE(manager->GetValue(0, e).toString(), QStringLiteral("Ann"));
        QVERIFY(manager->GetValue(1, e).isNull());

        // A save that leaves an empty value empty writes no row for it.
        e->BeginEditing();
        e->setLocation(QStringLiteral("Room 7"));
        e->EndEditing();
        QVERIFY(storedValues(guid, count).isEmpty());
        QCOMPARE(storedValues(guid, text), QStringList{QStringLiteral("Ann")});

        // Changing the values alone saves them: the existing row changes, a new one is added
        // once, and the event's caption stays as it was.
        e->BeginEditing();
        manager->SetValue(0, e, QStringLiteral("Bob"));
        manager->SetValue(1, e, 12.5);
        e->EndEditing();
        QCOMPARE(storedValues(guid, text), QStringList{QStringLiteral("Bob")});
        QCOMPARE(storedValues(guid, count), QStringList{QStringLiteral("12.5")});
        QCOMPARE(other
                     ->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :g")
                                  .arg(q(QStringLiteral("Caption")),
                                       table(QStringLiteral("SchedulerTable")),
                                       q(QStringLiteral("GUID"))),
                              {{QStringLiteral(":g"), guid}})
                     .toString(),
                 QStringLiteral("Meeting"));
        dm->RefreshData();
        e = eventOf(guid);
        QCOMPARE(manager->GetValue(1, e).toDouble(), 12.5);
        QCOMPARE(manager->GetValue(0, e).toString(), QStringLiteral("Bob"));
    }

    void newEvents_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void newEvents() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        const int text = addDefinition(QStringLiteral("Contact"), 0, 0, QStringLiteral("nobody"));
        const int flag = addDefinition(QStringLiteral("Paid"), 2, 1);
        const int note = addDefinition(QStringLiteral("Note"), 0, 2, QStringLiteral("none"));
        start();
        QStringList commands;
        dm->myCon->willExecute.connect(
            [&commands](const db::CommandInfo& c) { commands << c.name; });

        // An event created without the editor gets no defaults.
        scheduler::SchedulerEvent* plain = storage->createEvent();
        plain->BeginEditing();
        plain->setCaption(QStringLiteral("plain"));
        plain->setStart(monday().addSecs(7200));
        plain->setFinish(monday().addSecs(9000));
        plain->setResourceId(1);
        plain->EndEditing();
        const QString plainGuid = plain->id().toString(QUuid::WithoutBraces);
        QVERIFY(storedValues(plainGuid, text).isEmpty());
        QVERIFY(storedValues(plainGuid, note).isEmpty());

        // Asking a new event's values gives the defaults and stores them with it; values are
        // written after the event's own row.
        scheduler::SchedulerEvent* e = storage->createEvent();
        e->BeginEditing();
        e->setCaption(QStringLiteral("new"));
        e->setStart(monday().addSecs(3600));
        e->setFinish(monday().addSecs(5400));
        e->setResourceId(1);
        QCOMPARE(manager->GetValue(0, e).toString(), QStringLiteral("nobody"));
        QVERIFY(manager->GetValue(1, e).isNull());
        QCOMPARE(manager->GetValue(2, e).toString(), QStringLiteral("none"));
        manager->SetValue(1, e, true);
        manager->SetValue(2, e, QVariant());
        commands.clear();
        e->EndEditing();
        const QString guid = e->id().toString(QUuid::WithoutBraces);
        QCOMPARE(storedValues(guid, text), QStringList{QStringLiteral("nobody")});
        QCOMPARE(storedValues(guid, flag), QStringList{QStringLiteral("1")});
        QVERIFY(storedValues(guid, note).isEmpty());
        const qsizetype eventRow = commands.indexOf(QStringLiteral("SchedulerDataSet"));
        QVERIFY(eventRow >= 0);
        QCOMPARE(commands.lastIndexOf(QStringLiteral("CustomValues0")) > eventRow, true);
        QCOMPARE(commands.lastIndexOf(QStringLiteral("CustomValues1")) > eventRow, true);
        QVERIFY(!commands.mid(0, eventRow).contains(QStringLiteral("CustomValues0")));
        QVERIFY(!commands.mid(0, eventRow).contains(QStringLiteral("CustomValues1")));
    }

    // Events that enter the loaded range bring their values, and a value edited then replaces
    // the stored row instead of adding a second one.
    void valuesFollowTheLoadedRange_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void valuesFollowTheLoadedRange() {
        QFETCH(Provider, provider);
        setUpDatabase(provider);
        const int text = addDefinition(QStringLiteral("Contact"), 0, 0);
        const QDateTime later = monday().addDays(21);
        const QString guid = addEvent(later, QStringLiteral("later"));
        addValue(guid, text, QStringLiteral("Ann"));
        start();
        QVERIFY(eventOf(guid) == nullptr);

        dm->dataManager()->SetDates(this, true, later.addDays(-1), later.addDays(6));
        scheduler::SchedulerEvent* e = eventOf(guid);
        QVERIFY(e != nullptr);
        QCOMPARE(manager->GetValue(0, e).toString(), QStringLiteral("Ann"));

        e->BeginEditing();
        manager->SetValue(0, e, QStringLiteral("Bob"));
        e->EndEditing();
        QCOMPARE(storedValues(guid, text), QStringList{QStringLiteral("Bob")});
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestCustomFieldsManager)
#include "tst_customfieldsmanager.moc"
