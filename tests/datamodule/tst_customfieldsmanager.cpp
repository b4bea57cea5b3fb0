// The custom fields manager over real databases: definitions become lookup and storage fields
// in their order, values load with the events of the loaded range and are written back when an
// event is saved, new events get their values after their own row.
#include "tests/support/eventdatafixture.h"

#include "platform/ui/promptservice.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using db::Provider;

class TestCustomFieldsManager : public QObject {
    Q_OBJECT

    testsupport::EventDataFixture f;
    std::unique_ptr<ui::PromptService::ScopedHandler> prompts;

private Q_SLOTS:
    void init() {
        prompts = std::make_unique<ui::PromptService::ScopedHandler>(
            [](const ui::Prompt& p) -> ui::PromptButton {
                qWarning("unexpected prompt: %s", qPrintable(p.text));
                return ui::PromptButton::Ok;
            });
    }
    void cleanup() {
        f.reset();
        prompts.reset();
    }

    void fieldsFollowTheOrder_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void fieldsFollowTheOrder() {
        QFETCH(Provider, provider);
        f.setUpDatabase(provider);
        f.addDefinition(QStringLiteral("five"), 0, 5);
        f.addDefinition(QStringLiteral("one"), 1, 1);
        const int three = f.addDefinition(QStringLiteral("three"), 2, 3);
        f.start();
        QCOMPARE(f.manager->Count(), 3);
        const QStringList names{QStringLiteral("one"), QStringLiteral("three"),
                                QStringLiteral("five")};
        const QList<int> types{1, 2, 0};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(f.manager->FieldName(i), names[i]);
            QCOMPARE(f.manager->FieldType(i), types[i]);
            QCOMPARE(f.manager->StorageField(i), QStringLiteral("CustomField%1").arg(i));
            db::Field* lookup = f.dm->SchedulerDataSet->findField(f.manager->StorageField(i));
            QVERIFY(lookup != nullptr);
            QCOMPARE(lookup->kind(), db::Field::Kind::Lookup);
            QCOMPARE(lookup->displayLabel(), names[i]);
            QVERIFY(f.storage->customFieldIndex(f.manager->StorageField(i)) >= 0);
        }

        // Deleting the last definition and reloading removes its fields.
        f.other->execute(
            QStringLiteral("DELETE FROM %1 WHERE %2 = :n")
                .arg(f.table(QStringLiteral("VW_CustomFields")), f.q(QStringLiteral("Name"))),
            {{QStringLiteral(":n"), QStringLiteral("five")}});
        f.dm->RefreshData();
        QCOMPARE(f.manager->Count(), 2);
        QVERIFY(f.dm->SchedulerDataSet->findField(QStringLiteral("CustomField2")) == nullptr);
        QCOMPARE(f.storage->customFieldIndex(QStringLiteral("CustomField2")), -1);
        QCOMPARE(f.manager->FieldName(1), QStringLiteral("three"));

        // One added back makes a new third entry, and a moved one takes its new place.
        f.addDefinition(QStringLiteral("zero"), 3, 0);
        f.other->execute(QStringLiteral("UPDATE %1 SET %2 = 9 WHERE %3 = :id")
                             .arg(f.table(QStringLiteral("CustomFields")),
                                  f.q(QStringLiteral("Order")), f.q(QStringLiteral("ID"))),
                         {{QStringLiteral(":id"), three}});
        f.dm->RefreshData();
        QCOMPARE(f.manager->Count(), 3);
        QCOMPARE(f.manager->FieldName(0), QStringLiteral("zero"));
        QCOMPARE(f.manager->FieldName(2), QStringLiteral("three"));
        QVERIFY(f.dm->SchedulerDataSet->findField(QStringLiteral("CustomField2")) != nullptr);
        QVERIFY(f.storage->customFieldIndex(QStringLiteral("CustomField2")) >= 0);
    }

    void valuesOfStoredEvents_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void valuesOfStoredEvents() {
        QFETCH(Provider, provider);
        f.setUpDatabase(provider);
        const int text = f.addDefinition(QStringLiteral("Contact"), 0, 0, QStringLiteral("nobody"));
        const int count = f.addDefinition(QStringLiteral("Guests"), 1, 1);
        const QString guid = f.addEvent(testsupport::thisMonday(), QStringLiteral("Meeting"));
        f.addValue(guid, text, QStringLiteral("Ann"));
        f.start();
        scheduler::SchedulerEvent* e = f.eventOf(guid);
        QVERIFY(e != nullptr);
        // Loaded with the event; a stored event gets no default.
        QCOMPARE(f.manager->GetValue(0, e).toString(), QStringLiteral("Ann"));
        QVERIFY(f.manager->GetValue(1, e).isNull());

        // A save that leaves an empty value empty writes no row for it.
        e->BeginEditing();
        e->setLocation(QStringLiteral("Room 7"));
        e->EndEditing();
        QVERIFY(f.storedValues(guid, count).isEmpty());
        QCOMPARE(f.storedValues(guid, text), QStringList{QStringLiteral("Ann")});

        // Changing the values alone saves them: the existing row changes, a new one is added
        // once, and the event's caption stays as it was.
        QStringList commands;
        f.dm->myCon->willExecute.connect(
            [&commands](const db::CommandInfo& c) { commands << c.name; });
        e->BeginEditing();
        f.manager->SetValue(0, e, QStringLiteral("Bob"));
        f.manager->SetValue(1, e, 12.5);
        e->EndEditing();
        QCOMPARE(f.storedValues(guid, text), QStringList{QStringLiteral("Bob")});
        QCOMPARE(f.storedValues(guid, count), QStringList{QStringLiteral("12.5")});
        QCOMPARE(f.storedColumn(guid, QStringLiteral("Caption")).toString(),
                 QStringLiteral("Meeting"));
        // The event row itself is not written (which would mark it unsynchronised).
        QVERIFY(!commands.contains(QStringLiteral("SchedulerDataSet")));
        f.dm->RefreshData();
        e = f.eventOf(guid);
        QCOMPARE(f.manager->GetValue(1, e).toDouble(), 12.5);
        QCOMPARE(f.manager->GetValue(0, e).toString(), QStringLiteral("Bob"));
    }

    void newEvents_data() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }
    void newEvents() {
        QFETCH(Provider, provider);
        f.setUpDatabase(provider);
        const int text = f.addDefinition(QStringLiteral("Contact"), 0, 0, QStringLiteral("nobody"));
        const int flag = f.addDefinition(QStringLiteral("Paid"), 2, 1);
        const int note = f.addDefinition(QStringLiteral("Note"), 0, 2, QStringLiteral("none"));
        f.start();
        QStringList commands;
        f.dm->myCon->willExecute.connect(
            [&commands](const db::CommandInfo& c) { commands << c.name; });

        // An event created without the editor gets no defaults.
        scheduler::SchedulerEvent* plain = f.storage->createEvent();
        plain->BeginEditing();
        plain->setCaption(QStringLiteral("plain"));
        plain->setStart(testsupport::thisMonday().addSecs(7200));
        plain->setFinish(testsupport::thisMonday().addSecs(9000));
        plain->setResourceId(1);
        plain->EndEditing();
        const QString plainGuid = plain->id().toString(QUuid::WithoutBraces);
        QVERIFY(f.storedValues(plainGuid, text).isEmpty());
        QVERIFY(f.storedValues(plainGuid, note).isEmpty());

        // Asking a new event's values gives the defaults and stores them with it; values are
        // written after the event's own row.
        scheduler::SchedulerEvent* e = f.storage->createEvent();
        e->BeginEditing();
        e->setCaption(QStringLiteral("new"));
        e->setStart(testsupport::thisMonday().addSecs(3600));
        e->setFinish(testsupport::thisMonday().addSecs(5400));
        e->setResourceId(1);
        QCOMPARE(f.manager->GetValue(0, e).toString(), QStringLiteral("nobody"));
        QVERIFY(f.manager->GetValue(1, e).isNull());
        QCOMPARE(f.manager->GetValue(2, e).toString(), QStringLiteral("none"));
        f.manager->SetValue(1, e, true);
        f.manager->SetValue(2, e, QVariant());
        commands.clear();
        e->EndEditing();
        const QString guid = e->id().toString(QUuid::WithoutBraces);
        QCOMPARE(f.storedValues(guid, text), QStringList{QStringLiteral("nobody")});
        QCOMPARE(f.storedValues(guid, flag), QStringList{QStringLiteral("1")});
        QVERIFY(f.storedValues(guid, note).isEmpty());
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
        f.setUpDatabase(provider);
        const int text = f.addDefinition(QStringLiteral("Contact"), 0, 0);
        const QDateTime later = testsupport::thisMonday().addDays(21);
        const QString guid = f.addEvent(later, QStringLiteral("later"));
        f.addValue(guid, text, QStringLiteral("Ann"));
        f.start();
        QVERIFY(f.eventOf(guid) == nullptr);

        f.dm->dataManager()->SetDates(&f, true, later.addDays(-1), later.addDays(6));
        scheduler::SchedulerEvent* e = f.eventOf(guid);
        QVERIFY(e != nullptr);
        QCOMPARE(f.manager->GetValue(0, e).toString(), QStringLiteral("Ann"));

        e->BeginEditing();
        f.manager->SetValue(0, e, QStringLiteral("Bob"));
        e->EndEditing();
        QCOMPARE(f.storedValues(guid, text), QStringList{QStringLiteral("Bob")});
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestCustomFieldsManager)
#include "tst_customfieldsmanager.moc"
