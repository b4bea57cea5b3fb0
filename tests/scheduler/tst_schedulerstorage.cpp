// The scheduler storage bound to real events and resources datasets.
#include "fixedzone.h"
#include "storagefixture.h"

#include "common/raiibeginupdate.h"
#include "platform/db/field.h"
#include "platform/scheduler/recurrenceinfo.h"
#include "platform/scheduler/schedulerstorage.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

using db::Provider;
using scheduler::EventOption;
using scheduler::EventState;
using scheduler::RecurrenceInfo;
using scheduler::SchedulerEvent;
using scheduler::SchedulerStorage;
using scheduler::TcxEventType;
using schedulertest::at;
using schedulertest::dailyRule;
using schedulertest::eventRow;

// Runs SchedulerStorage against the events and resources datasets of a real database, one data row
// per backend; each test builds fresh data through setUp and cleanup tears it down afterwards.
class TestSchedulerStorage : public QObject {
    Q_OBJECT

    std::unique_ptr<schedulertest::StorageDatabase> db;
    // Once bound, the storage works on the datasets that db owns, so it must be released before
    // db; cleanup keeps that order.
    std::unique_ptr<SchedulerStorage> storage;

    // Every _data function calls this, so each test runs once for each backend row that
    // testsupport::addBackendRows adds, with the provider fetched as "provider".
    void backends() {
        QTest::addColumn<Provider>("provider");
        testsupport::addBackendRows();
    }

    // Three resources and an ordinary event on the second one; the storage bound to both.
    QUuid setUp(Provider p) {
        // Each run gets a fresh database, so no test sees rows or posts left over from another.
        db = std::make_unique<schedulertest::StorageDatabase>(p);
        // The resources go in as 2, 1, 3, so loadsEventsAndResources can show that the storage
        // lists them by the dataset's Order and not by insertion.
        db->insertResource(2, QStringLiteral("Room 2"), 0x00FF00);
        db->insertResource(1, QStringLiteral("Room 1"), 0x0000FF);
        db->insertResource(3, QStringLiteral("Car"), 0xFF0000);
        QVariantMap row =
            eventRow(QStringLiteral("Planning"), at(2025, 3, 3, 10), at(2025, 3, 3, 11, 30), 2);
        row.insert(QStringLiteral("Location"), QStringLiteral("Hall"));
        row.insert(QStringLiteral("Message"), QStringLiteral("Bring the figures"));
        row.insert(QStringLiteral("Options"), 2 | 4);
        row.insert(QStringLiteral("ReminderDate"), at(2025, 3, 3, 9, 45));
        row.insert(QStringLiteral("ReminderMinutesBeforeStart"), 15);
        // OwnerID is a plain column of the event row; the storage only exposes it as a custom
        // value because of the addCustomField call below.
        row.insert(QStringLiteral("OwnerID"), 7);
        const QUuid id = db->insertEvent(row);
        // Both datasets are opened before they are handed to the storage, so the first load
        // happens when they are set.
        db->events->open();
        db->resources->open();
        storage = std::make_unique<SchedulerStorage>();
        // loadsEventsAndResources reads OwnerID straight after setUp, which shows that a field
        // registered before the datasets are bound is carried by the first load.
        storage->addCustomField(QStringLiteral("OwnerID"));
        storage->setEventsDataSet(db->events.get());
        storage->setResourcesDataSet(db->resources.get());
        return id;
    }

private Q_SLOTS:
    // Keeps the times built by at() from depending on the zone of the machine that runs the tests.
    void initTestCase() { schedulertest::useFixedTimeZone(); }

    void cleanup() {
        // The storage goes first because it still holds the datasets that db owns.
        storage.reset();
        db.reset();
    }

    void loadsEventsAndResources_data() { backends(); }
    void loadsEventsAndResources() {
        QFETCH(Provider, provider);
        const QUuid id = setUp(provider);

        // Only the one event inserted by setUp is loaded.
        QCOMPARE(storage->eventCount(), 1);
        const SchedulerEvent* e = storage->findEvent(id);
        QVERIFY(e != nullptr);
        // An event loaded from the dataset counts as stored; a new one from createEvent does not
        // until it is posted (see insertWritesNewGuid).
        QVERIFY(e->isStored());
        QCOMPARE(e->caption(), QStringLiteral("Planning"));
        QCOMPARE(e->eventType(), TcxEventType::etNone);
        QCOMPARE(e->start(), at(2025, 3, 3, 10));
        QCOMPARE(e->finish(), at(2025, 3, 3, 11, 30));
        QCOMPARE(e->location(), QStringLiteral("Hall"));
        QCOMPARE(e->message(), QStringLiteral("Bring the figures"));
        QCOMPARE(e->labelColor(), 255);
        QCOMPARE(e->state(), EventState::Busy);
        QVERIFY(e->isEnabled());
        QVERIFY(!e->isAllDay());
        QVERIFY(e->hasReminder());
        QCOMPARE(e->reminderDate(), at(2025, 3, 3, 9, 45));
        QCOMPARE(e->reminderMinutesBeforeStart(), 15);
        QCOMPARE(e->resourceId().toInt(), 2);
        QVERIFY(e->parentId().isNull());
        QVERIFY(!e->hasRecurrence());
        QCOMPARE(e->customValue(QStringLiteral("OwnerID")).toInt(), 7);
        // Custom field names match without regard to case, and an unregistered name reads as null
        // rather than throwing, unlike setCustomValue in customFieldsByName.
        QCOMPARE(e->customValue(QStringLiteral("ownerid")).toInt(), 7);
        QVERIFY(e->customValue(QStringLiteral("NoSuchField")).isNull());

        // The dataset's order (by Order), not the order of insertion.
        QCOMPARE(storage->resourceCount(), 3);
        // Room 1 comes first although it was inserted second.
        QCOMPARE(storage->resource(0).name, QStringLiteral("Room 1"));
        QCOMPARE(storage->resource(1).name, QStringLiteral("Room 2"));
        QCOMPARE(storage->resource(2).name, QStringLiteral("Car"));
        QCOMPARE(storage->resource(1).color, 0x00FF00);
        QVERIFY(storage->resource(0).visible);
        QVERIFY(!storage->resource(0).readOnly);
        // resourceIndexOf maps a resource id back to its position, and gives -1 for an id that no
        // resource has.
        QCOMPARE(storage->resourceIndexOf(storage->resource(2).id), 2);
        QCOMPARE(storage->resourceIndexOf(999), -1);
    }

    void editPostsOnceWithChangedColumns_data() { backends(); }
    void editPostsOnceWithChangedColumns() {
        QFETCH(Provider, provider);
        const QUuid id = setUp(provider);
        SchedulerEvent* e = storage->findEvent(id);
        // The spy counts eventsChanged, so each check below can tell how many notifications a
        // change caused.
        QSignalSpy changed(storage.get(), &SchedulerStorage::eventsChanged);

        // Inside the bracket the setters only change the event in memory; the single post comes at
        // EndEditing.
        e->BeginEditing();
        e->setCaption(QStringLiteral("Planning, round two"));
        e->setLocation(QStringLiteral("Room 5"));
        e->setState(EventState::Tentative);
        QCOMPARE(db->posts, 0);  // nothing written inside the bracket
        e->EndEditing();

        // Three setters in one bracket give exactly one post and one eventsChanged.
        QCOMPARE(db->posts, 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(),
                 QStringLiteral("Planning, round two"));
        QCOMPARE(db->stored(id, QStringLiteral("Location")).toString(), QStringLiteral("Room 5"));
        // Tentative is stored as 1.
        QCOMPARE(db->stored(id, QStringLiteral("State")).toInt(), 1);
        // Message was not touched in the bracket and keeps its stored text.
        QCOMPARE(db->stored(id, QStringLiteral("Message")).toString(),
                 QStringLiteral("Bring the figures"));

        // A change outside a bracket is one post of its own.
        e->setLabelColor(0x123456);
        // Outside a bracket each setter posts at once, which raises the count from 1 to 2.
        QCOMPARE(db->posts, 2);
        QCOMPARE(db->stored(id, QStringLiteral("LabelColor")).toInt(), 0x123456);

        // A cancelled bracket writes nothing and restores the event.
        e->BeginEditing();
        e->setCaption(QStringLiteral("discarded"));
        // CancelEditing puts back the caption the event had at BeginEditing and posts nothing.
        e->CancelEditing();
        QCOMPARE(db->posts, 2);
        QCOMPARE(e->caption(), QStringLiteral("Planning, round two"));
    }

    void changeByAnotherWorkstationIsRefused_data() { backends(); }
    void changeByAnotherWorkstationIsRefused() {
        QFETCH(Provider, provider);
        const QUuid id = setUp(provider);
        // The program's post-error handler: refresh the row, drop the change.
        db->events->onPostError.connect(
            [](db::DataSet& ds, const DatabaseError& error, db::PostErrorAction& action) {
                // Any other post error is left to the dataset's usual handling.
                if (!error.isConcurrencyViolation())
                    return;
                // The current row is re-read from the database, and Abort drops the pending change
                // without raising an error.
                ds.refreshCurrentRow();
                action = db::PostErrorAction::Abort;
            });
        // A second connection changes Caption behind the events dataset, which still holds
        // "Planning" when the storage posts.
        db->other->execute(QStringLiteral("UPDATE %1 SET %2 = :c WHERE %3 = :id")
                               .arg(db->dialect().quoteName(QStringLiteral("SchedulerTable")),
                                    db->dialect().quoteIdentifier(QStringLiteral("Caption")),
                                    db->dialect().quoteIdentifier(QStringLiteral("GUID"))),
                           {{QStringLiteral(":c"), QStringLiteral("Theirs")},
                            {QStringLiteral(":id"), id.toString(QUuid::WithoutBraces)}});

        SchedulerEvent* e = storage->findEvent(id);
        // Writing "Mine" runs into the other connection's "Theirs"; the handler aborts, so no post
        // is counted and setCaption returns without an exception.
        e->setCaption(QStringLiteral("Mine"));
        QCOMPARE(db->posts, 0);
        // The event follows the row the handler refreshed, not the value that was just set.
        QCOMPARE(e->caption(), QStringLiteral("Theirs"));  // the row as the handler re-read it
        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(), QStringLiteral("Theirs"));

        // Another column than the one changed meanwhile is written.
        e->setLocation(QStringLiteral("Annex"));
        // The other connection did not change Location, so this post passes and counts as the
        // first one.
        QCOMPARE(db->posts, 1);
        QCOMPARE(db->stored(id, QStringLiteral("Location")).toString(), QStringLiteral("Annex"));
    }

    void postErrorPropagatesAndKeepsTheChange_data() { backends(); }
    void postErrorPropagatesAndKeepsTheChange() {
        QFETCH(Provider, provider);
        const QUuid id = setUp(provider);
        // A validation hook: an empty caption throws inside the post, which aborts it.
        db->events->beforePost.connect([](db::DataSet& ds) {
            if (ds.fieldByName(QStringLiteral("Caption")).asString().isEmpty())
                throw AgendixError(QStringLiteral("A caption is required."));
        });
        SchedulerEvent* e = storage->findEvent(id);
        // The hook's exception comes out of setCaption to the caller.
        QVERIFY_THROWS_EXCEPTION(AgendixError, e->setCaption(QString()));
        // The dataset has left its edit state, so a later post can start over.
        QCOMPARE(db->events->state(), db::DataSetState::Browse);
        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(), QStringLiteral("Planning"));
        // The caller's value stays, to be written by the next post.
        QVERIFY(e->caption().isEmpty());
        // The next post writes the corrected caption over the stored one.
        e->setCaption(QStringLiteral("Fixed"));
        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(), QStringLiteral("Fixed"));
    }

    // A bracket whose post fails gives the event back its stored values, and the views hear of
    // it: they show what is stored, not the values that could not be written.
    void failedBracketLeavesTheStoredEvent_data() { backends(); }
    void failedBracketLeavesTheStoredEvent() {
        QFETCH(Provider, provider);
        const QUuid id = setUp(provider);
        // The same validation as above, this time against a bracket holding two changes.
        db->events->beforePost.connect([](db::DataSet& ds) {
            if (ds.fieldByName(QStringLiteral("Caption")).asString().isEmpty())
                throw AgendixError(QStringLiteral("A caption is required."));
        });
        SchedulerEvent* e = storage->findEvent(id);
        QSignalSpy changed(storage.get(), &SchedulerStorage::eventsChanged);
        e->BeginEditing();
        e->setCaption(QString());
        // The Location change would be valid on its own, but the whole bracket fails because of
        // the empty caption.
        e->setLocation(QStringLiteral("Annex"));
        // EndEditing rethrows the hook's error, yet the bracket is closed afterwards.
        QVERIFY_THROWS_EXCEPTION(AgendixError, e->EndEditing());
        QVERIFY(!e->isEditing());
        QCOMPARE(e->caption(), QStringLiteral("Planning"));
        QCOMPARE(e->location(), QStringLiteral("Hall"));
        // A single eventsChanged tells the views to redraw from the stored values.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(db->stored(id, QStringLiteral("Location")).toString(), QStringLiteral("Hall"));
        // Nothing of the failed change is left to be written by the next one.
        e->setMessage(QStringLiteral("Agenda"));
        QCOMPARE(db->stored(id, QStringLiteral("Message")).toString(), QStringLiteral("Agenda"));
        QCOMPARE(db->stored(id, QStringLiteral("Location")).toString(), QStringLiteral("Hall"));
        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(), QStringLiteral("Planning"));
    }

    void reopenDuringPostReloadsAfterIt_data() { backends(); }
    void reopenDuringPostReloadsAfterIt() {
        QFETCH(Provider, provider);
        const QUuid id = setUp(provider);
        // A post handler that reloads the events at once, and one that moves the cursor.
        db->events->afterPost.connect([this](db::DataSet& ds) {
            // The reload branch closes and reopens the dataset from inside afterPost, while the
            // storage is still finishing its post.
            if (ds.fieldByName(QStringLiteral("Caption")).asString() == u"reload") {
                ds.close();
                ds.open();
            } else {
                // The other branch moves the cursor off the posted row, onto the last row.
                ds.last();
            }
        });
        // A second event gives last() a row other than the posted one to land on.
        const QUuid other = db->insertEvent(
            eventRow(QStringLiteral("Other"), at(2025, 3, 8, 8), at(2025, 3, 8, 9), 1));
        // The dataset is reopened so that the storage loads the row inserted directly.
        db->events->close();
        db->events->open();

        storage->findEvent(id)->setLocation(QStringLiteral("Annex"));
        QCOMPARE(storage->findEvent(id)->location(), QStringLiteral("Annex"));
        // After the cursor moved, the change still belongs to the first event only; the other
        // event's location stays empty.
        QCOMPARE(storage->findEvent(other)->location(), QString());

        QSignalSpy changed(storage.get(), &SchedulerStorage::eventsChanged);
        // This post reloads the dataset inside its own afterPost; the storage finishes the post
        // first, then reloads, and raises a single eventsChanged.
        storage->findEvent(id)->setCaption(QStringLiteral("reload"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(storage->eventCount(), 2);
        QCOMPARE(storage->findEvent(id)->caption(), QStringLiteral("reload"));
        // The event reloaded after the reopen carries both earlier writes, caption and location.
        QCOMPARE(storage->findEvent(id)->location(), QStringLiteral("Annex"));
    }

    void reopenDuringEditWaitsForIt_data() { backends(); }
    void reopenDuringEditWaitsForIt() {
        QFETCH(Provider, provider);
        const QUuid id = setUp(provider);
        SchedulerEvent* e = storage->findEvent(id);
        e->BeginEditing();
        e->setCaption(QStringLiteral("Edited while reloading"));
        // The dataset reopens while the event's bracket is still open.
        db->events->close();
        db->events->open();
        // findEvent still gives the same object, so the reload waits until the bracket ends.
        QCOMPARE(storage->findEvent(id), e);  // still the event being edited
        e->EndEditing();
        // One post on EndEditing, then a reload that leaves a single event and no duplicate.
        QCOMPARE(db->posts, 1);
        QCOMPARE(storage->eventCount(), 1);
        QCOMPARE(storage->findEvent(id)->caption(), QStringLiteral("Edited while reloading"));
        QCOMPARE(db->stored(id, QStringLiteral("Caption")).toString(),
                 QStringLiteral("Edited while reloading"));
    }

    void moveKeepsDuration_data() { backends(); }
    void moveKeepsDuration() {
        QFETCH(Provider, provider);
        const QUuid id = setUp(provider);
        SchedulerEvent* e = storage->findEvent(id);
        // With the resources in Order, index 2 is "Car".
        const QVariant car = storage->resource(2).id;

        // moveEvent keeps the 90-minute length: 10:00 to 11:30 moved to 23:00 on 31 March ends at
        // 00:30 on 1 April, across both a day and a month.
        storage->moveEvent(e, at(2025, 3, 31, 23, 0), car);

        // Start, finish and resource change in one post.
        QCOMPARE(db->posts, 1);
        QCOMPARE(e->start(), at(2025, 3, 31, 23, 0));
        QCOMPARE(e->finish(), at(2025, 4, 1, 0, 30));
        QCOMPARE(db->storedDateTime(id, QStringLiteral("Start")), at(2025, 3, 31, 23, 0));
        QCOMPARE(db->storedDateTime(id, QStringLiteral("Finish")), at(2025, 4, 1, 0, 30));
        QCOMPARE(db->stored(id, QStringLiteral("ResourceID")).toInt(), car.toInt());
    }

    void insertWritesNewGuid_data() { backends(); }
    void insertWritesNewGuid() {
        QFETCH(Provider, provider);
        setUp(provider);
        // The spy captures the pointer that eventInserted carries.
        QSignalSpy inserted(storage.get(), &SchedulerStorage::eventInserted);
        // What the program does when an event is inserted: stamp its owner.
        connect(storage.get(), &SchedulerStorage::eventInserting, this,
                [](SchedulerEvent* e) { e->setCustomValue(QStringLiteral("OwnerID"), 42); });

        // The program's hook above runs when the event is posted; the stored OwnerID of 42 shows
        // it runs before the row is written.
        SchedulerEvent* e = storage->createEvent();
        // createEvent gives the new event a GUID at once, before anything is written.
        QVERIFY(!e->id().isNull());
        QVERIFY(!e->isStored());
        e->setCaption(QStringLiteral("Dentist"));
        e->setTimes(at(2025, 3, 4, 8), at(2025, 3, 4, 9));
        e->setResourceId(1);
        e->setAllDay(true);
        QCOMPARE(db->posts, 0);
        // The count is still 1, the event from setUp; the new event is counted only once it is
        // posted.
        QCOMPARE(storage->eventCount(), 1);  // not stored until posted

        // postEvent writes the new row: one post, and one eventInserted naming this event.
        storage->postEvent(e);

        QCOMPARE(db->posts, 1);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().first().value<SchedulerEvent*>(), e);
        QVERIFY(e->isStored());
        QCOMPARE(storage->eventCount(), 2);
        // After posting, findEvent returns the very object that createEvent gave.
        QCOMPARE(storage->findEvent(e->id()), e);
        QCOMPARE(db->rowCount(), 2);
        QCOMPARE(db->stored(e->id(), QStringLiteral("Caption")).toString(),
                 QStringLiteral("Dentist"));
        QCOMPARE(db->stored(e->id(), QStringLiteral("OwnerID")).toInt(), 42);
        QCOMPARE(db->stored(e->id(), QStringLiteral("Options")).toInt(), 3);
        QCOMPARE(db->storedDateTime(e->id(), QStringLiteral("Start")), at(2025, 3, 4, 8));

        // Two new events never share a GUID.
        SchedulerEvent* second = storage->createEvent();
        // Each call to createEvent yields a GUID of its own.
        QVERIFY(second->id() != e->id());
        // The second event is never posted, and CancelEditing drops it.
        second->CancelEditing();
    }

    void savedPatternKeepsItsSeriesEnd_data() { backends(); }
    void savedPatternKeepsItsSeriesEnd() {
        // The loading procedure skips series by the end the program stores: every save of a
        // pattern writes it, and a change of the series writes it anew.
        QFETCH(Provider, provider);
        setUp(provider);
        SchedulerEvent* e = storage->createEvent();
        e->setCaption(QStringLiteral("Stand-up"));
        e->setTimes(at(2025, 3, 3, 9), at(2025, 3, 3, 9, 15));
        e->setResourceId(1);
        e->setEventType(TcxEventType::etPattern);
        // Five daily occurrences from 9:00 on 3 March, 15 minutes each.
        RecurrenceInfo info = RecurrenceInfo::decode(dailyRule(at(2025, 3, 3, 9), 5));
        e->setRecurrenceInfo(info);
        storage->postEvent(e);
        const QString column = QStringLiteral("RecurrenceEnd");
        // The last occurrence is on 7 March from 9:00 to 9:15, so the stored series end is 9:15
        // that day.
        QCOMPARE(db->storedDateTime(e->id(), column), at(2025, 3, 7, 9, 15));

        e->BeginEditing();
        // New times alone move the last occurrence to 10:00 to 11:00 on 7 March, and the end is
        // written again as 11:00.
        e->setTimes(at(2025, 3, 3, 10), at(2025, 3, 3, 11));
        e->EndEditing();
        QCOMPARE(db->storedDateTime(e->id(), column), at(2025, 3, 7, 11));

        e->BeginEditing();
        // Ten occurrences from 10:00 on 3 March put the last one on 12 March, ending at 11:00.
        info.count = 10;
        info.start = at(2025, 3, 3, 10);
        e->setRecurrenceInfo(info);
        e->EndEditing();
        QCOMPARE(db->storedDateTime(e->id(), column), at(2025, 3, 12, 11));

        // Endless: no end, so the series is always loaded.
        e->BeginEditing();
        // A count of -1 makes the series endless, so RecurrenceEnd is stored as null.
        info.count = -1;
        e->setRecurrenceInfo(info);
        e->EndEditing();
        QVERIFY(db->stored(e->id(), column).isNull());

        // An ordinary event keeps none.
        SchedulerEvent* single = storage->createEvent();
        single->setTimes(at(2025, 3, 4, 8), at(2025, 3, 4, 9));
        single->setResourceId(1);
        storage->postEvent(single);
        // An ordinary event stores no series end either.
        QVERIFY(db->stored(single->id(), column).isNull());
    }

    void insertThroughEditBracket_data() { backends(); }
    void insertThroughEditBracket() {
        QFETCH(Provider, provider);
        setUp(provider);
        SchedulerEvent* e = storage->createEvent();
        // An event from createEvent can also be filled inside a bracket; EndEditing then inserts
        // it the way postEvent would.
        e->BeginEditing();
        e->setCaption(QStringLiteral("Lunch"));
        e->setTimes(at(2025, 3, 5, 12), at(2025, 3, 5, 13));
        e->EndEditing();
        // The insert is a single post, and the event counts as stored afterwards.
        QCOMPARE(db->posts, 1);
        QVERIFY(e->isStored());
        QCOMPARE(db->stored(e->id(), QStringLiteral("Caption")).toString(),
                 QStringLiteral("Lunch"));
    }

    void deleteRemovesRowAndChain_data() { backends(); }
    void deleteRemovesRowAndChain() {
        QFETCH(Provider, provider);
        const QUuid ordinary = setUp(provider);
        QVariantMap pattern =
            eventRow(QStringLiteral("Stand-up"), at(2025, 3, 3, 9), at(2025, 3, 3, 9, 15), 1);
        // The raw EventType value marks this row as a pattern with a daily rule.
        pattern.insert(QStringLiteral("EventType"), 1);
        pattern.insert(QStringLiteral("RecurrenceInfo"), dailyRule(at(2025, 3, 3, 9)));
        const QUuid patternId = db->insertEvent(pattern);
        QVariantMap deleted = eventRow(QString(), at(2025, 3, 4, 9), at(2025, 3, 4, 9, 15), 1);
        // Type 3 with ParentGUID and RecurrenceIndex 1 records the pattern's second occurrence as
        // deleted.
        deleted.insert(QStringLiteral("EventType"), 3);
        deleted.insert(QStringLiteral("ParentGUID"), patternId.toString(QUuid::WithoutBraces));
        deleted.insert(QStringLiteral("RecurrenceIndex"), 1);
        db->insertEvent(deleted);
        db->events->close();
        db->events->open();
        QCOMPARE(storage->eventCount(), 3);
        // chainOf gathers the rows that hang off the pattern: here the one deleted occurrence.
        QCOMPARE(storage->chainOf(*storage->findEvent(patternId)).size(), 1);

        // Deleting an ordinary event removes only its own row.
        storage->deleteEvent(storage->findEvent(ordinary));
        QCOMPARE(storage->eventCount(), 2);
        QVERIFY(storage->findEvent(ordinary) == nullptr);
        // The row is gone, so reading its Caption gives an invalid value.
        QVERIFY(!db->stored(ordinary, QStringLiteral("Caption")).isValid());

        // Deleting the pattern also removes its chain, which leaves no events and no rows.
        storage->deleteEvent(storage->findEvent(patternId));
        QCOMPARE(storage->eventCount(), 0);
        QCOMPARE(db->rowCount(), 0);
    }

    void customFieldsByName_data() { backends(); }
    void customFieldsByName() {
        QFETCH(Provider, provider);
        const QUuid id = setUp(provider);
        // A custom value travelling as a lookup field, as the custom fields manager adds it.
        db->other->execute(QStringLiteral("INSERT INTO %1 VALUES (:g, 1, :v)")
                               .arg(db->dialect().quoteName(QStringLiteral("CustomValues"))),
                           {{QStringLiteral(":g"), id.toString(QUuid::WithoutBraces)},
                            {QStringLiteral(":v"), QStringLiteral("blue")}});
        // A second dataset on CustomValues is the target of the lookup field below.
        db::DataSet values(db->connection.get());
        values.setTableName(QStringLiteral("CustomValues"));
        values.open();
        // CustomField0 is matched from the event's GUID to SchedulerGUID and shows that row's
        // Value.
        db->events->addLookupField(QStringLiteral("CustomField0"), QStringLiteral("GUID"), &values,
                                   QStringLiteral("SchedulerGUID"), QStringLiteral("Value"));
        // addCustomField returns the field's index; the new name is appended after OwnerID at
        // index 1.
        QCOMPARE(storage->addCustomField(QStringLiteral("CustomField0")), 1);
        // A name already registered is not added twice; its existing index 0 comes back.
        QCOMPARE(storage->addCustomField(QStringLiteral("OwnerID")), 0);  // registered once
        QCOMPARE(storage->customFieldCount(), 2);
        QCOMPARE(storage->customFieldName(1), QStringLiteral("CustomField0"));

        SchedulerEvent* e = storage->findEvent(id);
        QVERIFY(e != nullptr);
        // The lookup value reads the same way as a column value.
        QCOMPARE(e->customValue(QStringLiteral("CustomField0")).toString(), QStringLiteral("blue"));

        // The lookup value reaches the row being posted, where the program's hook writes it.
        QVariant seen;
        // The hook records what CustomField0 holds in the row being posted.
        db->events->beforePost.connect([&seen](db::DataSet& ds) {
            seen = ds.fieldByName(QStringLiteral("CustomField0")).value();
        });
        e->BeginEditing();
        // Both custom values change in one bracket, which gives one post.
        e->setCustomValue(QStringLiteral("CustomField0"), QStringLiteral("green"));
        e->setCustomValue(QStringLiteral("OwnerID"), 9);
        e->EndEditing();
        QCOMPARE(db->posts, 1);
        // The lookup value reaches the posted row, although it is not a column of the events
        // table.
        QCOMPARE(seen.toString(), QStringLiteral("green"));
        QCOMPARE(db->stored(id, QStringLiteral("OwnerID")).toInt(), 9);

        // Setting a custom field that was never registered throws, whereas reading one gives null.
        QVERIFY_THROWS_EXCEPTION(AgendixError,
                                 e->setCustomValue(QStringLiteral("Unknown"), QStringLiteral("x")));
        // Removing OwnerID moves the later field down, so CustomField0 goes from index 1 to 0.
        storage->removeCustomField(QStringLiteral("OwnerID"));
        e = storage->findEvent(id);
        QCOMPARE(storage->customFieldIndex(QStringLiteral("CustomField0")), 0);
        // The OwnerID column still holds 9, but it is no longer a custom field, so the event
        // reports null.
        QVERIFY(e->customValue(QStringLiteral("OwnerID")).isNull());
    }

    void updateBracketCollapsesNotifications_data() { backends(); }
    void updateBracketCollapsesNotifications() {
        QFETCH(Provider, provider);
        const QUuid id = setUp(provider);
        // A second event, on resource 1, so that two separate posts happen inside the bracket.
        const QUuid second = db->insertEvent(
            eventRow(QStringLiteral("Review"), at(2025, 3, 6, 14), at(2025, 3, 6, 15), 1));
        db->events->close();
        db->events->open();
        QSignalSpy changed(storage.get(), &SchedulerStorage::eventsChanged);
        {
            // For this scope the bracket holds the storage in its update state, as the spy's
            // counts inside and after it show.
            RaiiBeginUpdate<SchedulerStorage> bracket(storage.get());
            storage->findEvent(id)->setCaption(QStringLiteral("one"));
            storage->findEvent(second)->setCaption(QStringLiteral("two"));
            // A reopen inside the bracket waits for its end.
            db->events->close();
            db->events->open();
            QCOMPARE(storage->eventCount(), 2);
            // Inside the bracket neither the posts nor the reopen raise eventsChanged yet.
            QCOMPARE(changed.size(), 0);
        }
        // The bracket gathers notifications, not writes: each setter still posts on its own.
        QCOMPARE(db->posts, 2);  // still one post per change
        // At the end of the bracket the storage raises a single eventsChanged for both changes and
        // the reopen.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(storage->findEvent(id)->caption(), QStringLiteral("one"));
        QCOMPARE(storage->findEvent(second)->caption(), QStringLiteral("two"));

        // An EndUpdate without a matching BeginUpdate is ignored and leaves isUpdating false.
        storage->EndUpdate();  // unmatched: ignored
        QVERIFY(!storage->isUpdating());
    }

    void reopenReloads_data() { backends(); }
    void reopenReloads() {
        QFETCH(Provider, provider);
        setUp(provider);
        QSignalSpy changed(storage.get(), &SchedulerStorage::eventsChanged);
        // The row goes in directly, not through the events dataset, so the storage does not see it
        // until a reopen.
        const QUuid added = db->insertEvent(
            eventRow(QStringLiteral("Added elsewhere"), at(2025, 3, 7, 8), at(2025, 3, 7, 9), 3));
        QVERIFY(storage->findEvent(added) == nullptr);

        db->events->close();
        // Closing the dataset empties the storage.
        QCOMPARE(storage->eventCount(), 0);
        db->events->open();
        QCOMPARE(storage->eventCount(), 2);
        QCOMPARE(storage->findEvent(added)->caption(), QStringLiteral("Added elsewhere"));
        // One eventsChanged comes from the close and one from the open.
        QCOMPARE(changed.size(), 2);

        // Resources follow their dataset; the scheduler's flags stay with the resource.
        storage->resource(0).visible = false;
        storage->resource(1).readOnly = true;
        // Van has Order 0, so it sorts first and pushes every other resource down one place.
        db->insertResource(0, QStringLiteral("Van"), 0x777777);
        db->resources->close();
        db->resources->open();
        QCOMPARE(storage->resourceCount(), 4);
        QCOMPARE(storage->resource(0).name, QStringLiteral("Van"));
        // Room 1, now at index 1, is still hidden, and Room 2, now at 2, is still read-only; the
        // new Van is visible.
        QVERIFY(!storage->resource(1).visible);
        QVERIFY(storage->resource(2).readOnly);
        QVERIFY(storage->resource(0).visible);
    }

    void detachAndAttach_data() { backends(); }
    void detachAndAttach() {
        QFETCH(Provider, provider);
        const QUuid id = setUp(provider);
        // Setting null detaches the storage and drops the events it held.
        storage->setEventsDataSet(nullptr);
        QCOMPARE(storage->eventCount(), 0);
        // Detached, the dataset's reopening does not reach the storage.
        db->events->close();
        db->events->open();
        // While detached, the dataset's reopen does not reload the storage.
        QCOMPARE(storage->eventCount(), 0);
        storage->setEventsDataSet(db->events.get());
        // Attaching the dataset again loads what it holds at that time.
        QCOMPARE(storage->eventCount(), 1);
        QVERIFY(storage->findEvent(id) != nullptr);
    }

    // Each backend gets three rows, one for each kind of bad recurrence text.
    void badRecurrenceInfoDoesNotBreakLoading_data() {
        QTest::addColumn<Provider>("provider");
        QTest::addColumn<QString>("text");
        for (Provider p : testsupport::selectedBackends()) {
            const QByteArray name = db::providerName(p).toUtf8();
            QTest::newRow(name + " garbage") << p << QStringLiteral("garbage");
            // The count is made far larger than an int can hold.
            QTest::newRow(name + " huge count")
                << p
                << dailyRule(at(2025, 3, 3, 9))
                       .replace(QStringLiteral("count=5"), QStringLiteral("count=999999999999"));
            // Only the first 12 characters of a valid rule are kept.
            QTest::newRow(name + " truncated") << p << dailyRule(at(2025, 3, 3, 9)).left(12);
        }
    }
    void badRecurrenceInfoDoesNotBreakLoading() {
        QFETCH(Provider, provider);
        QFETCH(QString, text);
        QString reason;
        // These rows come from selectedBackends rather than addBackendRows, so the test checks
        // availability itself and skips a row whose backend is not there.
        if (!testsupport::backendAvailable(provider, &reason))
            QSKIP(qPrintable(reason));
        setUp(provider);
        QVariantMap pattern =
            eventRow(QStringLiteral("Broken series"), at(2025, 3, 3, 9), at(2025, 3, 3, 10), 1);
        pattern.insert(QStringLiteral("EventType"), 1);
        pattern.insert(QStringLiteral("RecurrenceInfo"), text);
        const QUuid id = db->insertEvent(pattern);
        db->events->close();
        db->events->open();

        // The broken pattern still loads, next to the event from setUp.
        QCOMPARE(storage->eventCount(), 2);
        const SchedulerEvent* e = storage->findEvent(id);
        QVERIFY(e->hasRecurrence());
        // The text is there, so hasRecurrence is true, but it does not parse, and the parse error
        // is kept on the event.
        QVERIFY(!e->hasValidRecurrence());
        QVERIFY(!e->recurrenceError().isEmpty());
        // Asking for the rule of a broken series throws RecurrenceError.
        QVERIFY_THROWS_EXCEPTION(scheduler::RecurrenceError, e->recurrenceInfo());
        // The period shows the other event and nothing of the broken series.
        const auto shown = storage->eventsInPeriod(at(2025, 3, 1), at(2025, 3, 10));
        // Only setUp's event is listed; the broken series adds nothing.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().event->caption(), QStringLiteral("Planning"));
    }

    void periodExpandsPatterns_data() { backends(); }
    void periodExpandsPatterns() {
        QFETCH(Provider, provider);
        const QUuid ordinary = setUp(provider);
        // Five daily occurrences from Monday 3 March; the second deleted, the third moved.
        QVariantMap pattern =
            eventRow(QStringLiteral("Stand-up"), at(2025, 3, 3, 9), at(2025, 3, 3, 9, 15), 1);
        // A pattern of five daily occurrences from 9:00 on 3 March, on resource 1.
        pattern.insert(QStringLiteral("EventType"), 1);
        pattern.insert(QStringLiteral("RecurrenceInfo"), dailyRule(at(2025, 3, 3, 9)));
        const QUuid patternId = db->insertEvent(pattern);
        // Occurrence 1, on 4 March, is recorded as deleted.
        QVariantMap deleted = eventRow(QString(), at(2025, 3, 4, 9), at(2025, 3, 4, 9, 15), 1);
        deleted.insert(QStringLiteral("EventType"), 3);
        deleted.insert(QStringLiteral("ParentGUID"), patternId.toString(QUuid::WithoutBraces));
        deleted.insert(QStringLiteral("RecurrenceIndex"), 1);
        db->insertEvent(deleted);
        QVariantMap changed = eventRow(QStringLiteral("Stand-up, late"), at(2025, 3, 5, 16),
                                       at(2025, 3, 5, 16, 30), 1);
        // Occurrence 2 is replaced by its own row, moved to 16:00 on 5 March.
        changed.insert(QStringLiteral("EventType"), 4);
        changed.insert(QStringLiteral("ParentGUID"), patternId.toString(QUuid::WithoutBraces));
        changed.insert(QStringLiteral("RecurrenceIndex"), 2);
        const QUuid changedId = db->insertEvent(changed);
        db->events->close();
        db->events->open();

        // Occurrences 0, 2, 3 and 4 plus setUp's event give five entries; the deleted index 1 is
        // left out.
        const auto all = storage->eventsInPeriod(at(2025, 3, 1), at(2025, 3, 10));
        QCOMPARE(all.size(), 5);  // the ordinary event and four occurrences
        // Entries are ordered by start: the occurrence at 9:00 on 3 March comes before the
        // ordinary event at 10:00.
        QCOMPARE(all[0].event->id(), patternId);
        QCOMPARE(all[0].type, TcxEventType::etOccurrence);
        QCOMPARE(all[0].start(), at(2025, 3, 3, 9));
        QCOMPARE(all[1].event->id(), ordinary);
        // The changed row stands in for index 2 with type etCustom, at its new time.
        QCOMPARE(all[2].event->id(), changedId);
        QCOMPARE(all[2].type, TcxEventType::etCustom);
        QCOMPARE(all[2].recurrenceIndex, 2);
        QCOMPARE(all[2].start(), at(2025, 3, 5, 16));
        QCOMPARE(all[3].recurrenceIndex, 3);
        QCOMPARE(all[3].start(), at(2025, 3, 6, 9));
        // The last entry is occurrence 4, which ends at 9:15 on 7 March.
        QCOMPARE(all[4].finish(), at(2025, 3, 7, 9, 15));

        // Only resource 2's events; and a period that holds none.
        const auto second = storage->eventsInPeriod(at(2025, 3, 1), at(2025, 3, 10), {2});
        QCOMPARE(second.size(), 1);
        QCOMPARE(second.first().event->id(), ordinary);
        // The series ends on 7 March and the ordinary event is on 3 March, so 8 to 10 March holds
        // nothing.
        QVERIFY(storage->eventsInPeriod(at(2025, 3, 8), at(2025, 3, 10)).isEmpty());
    }

    void occurrencesChangedAndDeleted_data() { backends(); }
    void occurrencesChangedAndDeleted() {
        QFETCH(Provider, provider);
        setUp(provider);
        QVariantMap row =
            eventRow(QStringLiteral("Stand-up"), at(2025, 3, 3, 9), at(2025, 3, 3, 9, 15), 1);
        row.insert(QStringLiteral("EventType"), 1);
        row.insert(QStringLiteral("RecurrenceInfo"), dailyRule(at(2025, 3, 3, 9)));
        const QUuid patternId = db->insertEvent(row);
        db->events->close();
        db->events->open();
        SchedulerEvent* pattern = storage->findEvent(patternId);
        // The indexes shown for resource 1 between 1 and 10 March, in display order.
        const auto indexes = [this] {
            QList<int> list;
            for (const auto& o : storage->eventsInPeriod(at(2025, 3, 1), at(2025, 3, 10), {1}))
                list << o.recurrenceIndex;
            return list;
        };
        // Before any change, all five occurrences of the series are shown.
        QCOMPARE(indexes(), (QList<int>{0, 1, 2, 3, 4}));

        // Deleting an occurrence writes one row that marks index 1 as deleted.
        storage->deleteOccurrence(pattern, 1);
        QCOMPARE(db->posts, 1);
        QCOMPARE(indexes(), (QList<int>{0, 2, 3, 4}));

        // createOccurrence builds an unposted event for index 3, copying the caption and placing
        // it three days after 3 March, at 9:00 on 6 March.
        SchedulerEvent* moved = storage->createOccurrence(*pattern, 3);
        QCOMPARE(moved->start(), at(2025, 3, 6, 9));
        QCOMPARE(moved->caption(), QStringLiteral("Stand-up"));
        moved->setTimes(at(2025, 3, 6, 15), at(2025, 3, 6, 15, 15));
        // Posting it stores a changed occurrence with its parent and index.
        storage->postEvent(moved);
        QCOMPARE(db->posts, 2);
        QCOMPARE(db->stored(moved->id(), QStringLiteral("EventType")).toInt(), 4);
        QCOMPARE(db->stored(moved->id(), QStringLiteral("RecurrenceIndex")).toInt(), 3);
        QCOMPARE(db->stored(moved->id(), QStringLiteral("ParentGUID")).toUuid(), patternId);
        const auto shown = storage->eventsInPeriod(at(2025, 3, 6), at(2025, 3, 7), {1});
        QCOMPARE(shown.size(), 1);
        // On 6 March the moved row is shown in place of the computed occurrence.
        QCOMPARE(shown.first().event, moved);
        QCOMPARE(shown.first().start(), at(2025, 3, 6, 15));

        // Deleting the changed occurrence turns its row into a deleted occurrence.
        const int rows = db->rowCount();
        // Deleting an occurrence that already has a changed row rewrites that row's type rather
        // than adding another, so the row count stays the same.
        storage->deleteOccurrence(pattern, 3);
        QCOMPARE(db->rowCount(), rows);
        QCOMPARE(db->stored(moved->id(), QStringLiteral("EventType")).toInt(), 3);
        QCOMPARE(indexes(), (QList<int>{0, 2, 4}));

        // Index 5 lies past the five occurrences 0 to 4.
        QVERIFY_THROWS_EXCEPTION(AgendixError, storage->createOccurrence(*pattern, 5));
        // The test expects the storage to refuse an occurrence of event(0) as well.
        QVERIFY_THROWS_EXCEPTION(AgendixError, storage->createOccurrence(*storage->event(0), 0));
    }

    void resourcePicture_data() { backends(); }
    void resourcePicture() {
        QFETCH(Provider, provider);
        setUp(provider);
        // A 4 by 2 red picture, saved as BMP bytes for the resource row.
        QImage picture(4, 2, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "BMP"));
        // With Order 9 the projector comes after the three resources from setUp, at index 3.
        db->insertResource(9, QStringLiteral("Projector"), 0x0000FF, bytes);
        db->resources->close();
        db->resources->open();
        const scheduler::SchedulerResource& r = storage->resource(3);
        QCOMPARE(r.name, QStringLiteral("Projector"));
        // The image is decoded from the stored bytes.
        QCOMPARE(r.image().size(), QSize(4, 2));
        QCOMPARE(r.qcolor(), QColor(Qt::red));  // the stored value holds red in its low byte
        // A resource stored without a picture gives a null image.
        QVERIFY(storage->resource(0).image().isNull());
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestSchedulerStorage)
#include "tst_schedulerstorage.moc"
