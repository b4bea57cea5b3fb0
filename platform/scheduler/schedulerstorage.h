#pragma once

#include "schedulerevent.h"

#include "platform/db/dataset.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <memory>
#include <vector>

namespace scheduler {

class ReminderService;

// The dataset columns that hold each event property. An empty name leaves the property unbound
// (it then keeps its default and is never written).
struct SchedulerEventFieldMap {
    QString id = QStringLiteral("GUID");
    QString parentId = QStringLiteral("ParentGUID");
    QString caption = QStringLiteral("Caption");
    QString eventType = QStringLiteral("EventType");
    QString start = QStringLiteral("Start");
    QString finish = QStringLiteral("Finish");
    QString labelColor = QStringLiteral("LabelColor");
    QString location = QStringLiteral("Location");
    QString message = QStringLiteral("Message");
    QString options = QStringLiteral("Options");
    QString recurrenceIndex = QStringLiteral("RecurrenceIndex");
    QString recurrenceInfo = QStringLiteral("RecurrenceInfo");
    QString reminderDate = QStringLiteral("ReminderDate");
    QString reminderMinutesBeforeStart = QStringLiteral("ReminderMinutesBeforeStart");
    QString resourceId = QStringLiteral("ResourceID");
    QString state = QStringLiteral("State");
    // The finish of a series' last occurrence, written with every pattern so that the loading
    // procedure can skip ended series; left alone when the dataset has no such column.
    QString recurrenceEnd = QStringLiteral("RecurrenceEnd");
};

struct SchedulerResourceFieldMap {
    QString id = QStringLiteral("ID");
    QString name = QStringLiteral("Name");
    QString color = QStringLiteral("Color");
    QString image = QStringLiteral("Image");
};

// A resource as the scheduler shows it. The flags belong to the scheduler, not to the dataset:
// they survive a reload of the resources for the same ID.
struct SchedulerResource {
    QVariant id;
    QString name;
    int color = 0;          // the stored integer colour (eventlabels.h colorValue form)
    QByteArray imageData;   // picture as stored, empty when none
    bool visible = true;    // has its columns in the views
    bool readOnly = false;  // its events cannot be created or changed

    QColor qcolor() const;
    // The decoded picture; a null image when there is none or it cannot be read.
    QImage image() const;
};

// What the views show for a period: an ordinary event, a computed occurrence of a pattern, or a
// changed occurrence in its own times. `event` is the stored row behind it (the pattern for a
// computed occurrence).
struct SchedulerEventOccurrence {
    SchedulerEvent* event = nullptr;
    TcxEventType type = TcxEventType::etNone;
    int recurrenceIndex = -1;
    qint64 startWall = kNoWallTime;
    qint64 finishWall = kNoWallTime;

    QDateTime start() const;
    QDateTime finish() const;
};

// The database storage of the scheduler: holds the events and resources of two bound datasets
// and writes every change of an event back to the events dataset's row, one post per change, so
// the dataset's conditioned update and its post handlers run.
class SchedulerStorage : public QObject {
    Q_OBJECT
public:
    explicit SchedulerStorage(QObject* parent = nullptr);
    ~SchedulerStorage() override;

    // --- binding ---
    // Takes effect at the next load; set it before binding the datasets.
    void setEventFieldMap(const SchedulerEventFieldMap& map);
    const SchedulerEventFieldMap& eventFieldMap() const { return eventMap_; }
    void setResourceFieldMap(const SchedulerResourceFieldMap& map);
    const SchedulerResourceFieldMap& resourceFieldMap() const { return resourceMap_; }

    // Binds the events dataset (nullptr detaches): events are loaded now when it is open and
    // again whenever it opens; closing it empties the storage. Not owned.
    void setEventsDataSet(db::DataSet* dataSet);
    db::DataSet* eventsDataSet() const { return events_; }
    void setResourcesDataSet(db::DataSet* dataSet);
    db::DataSet* resourcesDataSet() const { return resources_; }

    // --- custom fields ---
    // Registers a custom field: the event property `name` maps to the dataset field of the same
    // name (a data or a lookup field). Returns its index; registering a name twice returns the
    // first index.
    int addCustomField(const QString& name, CustomFieldKind kind = CustomFieldKind::Value);
    void removeCustomField(const QString& name);
    void renameCustomField(int index, const QString& name);
    int customFieldCount() const { return int(customFields_.size()); }
    QString customFieldName(int index) const;
    CustomFieldKind customFieldKind(int index) const;
    // -1 when not registered; compared without regard to case, like dataset field names.
    int customFieldIndex(const QString& name) const;

    // --- events ---
    int eventCount() const { return int(eventList_.size()); }
    SchedulerEvent* event(int index) const { return eventList_[size_t(index)].get(); }
    SchedulerEvent* findEvent(const QUuid& id) const;
    // The stored members of a series' chain (deleted and changed occurrences).
    QList<SchedulerEvent*> chainOf(const SchedulerEvent& pattern) const;

    // A new event with a new GUID, not yet stored: fill it, then post it with EndEditing() (or
    // postEvent()). The storage owns it; CancelEditing() on it drops it.
    SchedulerEvent* createEvent();
    // Writes the event's pending changes (an insert for a new event). False when the dataset's
    // post handler refused the write (a change made meanwhile elsewhere): the event then holds
    // the row as the handler read it again.
    bool postEvent(SchedulerEvent* event);
    // Deletes the event's row; for a pattern, the rows of its chain go first. The event object
    // is destroyed.
    void deleteEvent(SchedulerEvent* event);
    // A new changed occurrence (not yet stored) of the pattern's occurrence `index`, filled
    // with the pattern's values and the occurrence's times: change it, then post it. Throws
    // when the pattern has no such occurrence.
    SchedulerEvent* createOccurrence(const SchedulerEvent& pattern, int index);
    // Removes one occurrence of a series: a changed occurrence becomes a deleted one, otherwise
    // a deleted occurrence is stored. One post either way.
    void deleteOccurrence(SchedulerEvent* pattern, int index);
    // Moves an event to a new start keeping its duration, with one post. A valid `resourceId`
    // moves it to that resource too (a null one of a type: to no resource).
    void moveEvent(SchedulerEvent* event, const QDateTime& newStart,
                   const QVariant& resourceId = {});

    // The events of [from, to) for the given resources (all when empty), with patterns expanded
    // into their occurrences and the chain applied. Ordered by start.
    QList<SchedulerEventOccurrence> eventsInPeriod(const QDateTime& from, const QDateTime& to,
                                                   const QSet<int>& resourceIds = {}) const;

    // Reads every event again from the bound dataset's rows (no query); inside an update
    // bracket or while an event is being edited, once that ends. The bound datasets' opening
    // and closing call these.
    void reloadEvents();
    void reloadResources();

    // --- resources ---
    int resourceCount() const { return resourceList_.size(); }
    SchedulerResource& resource(int index) { return resourceList_[index]; }
    const SchedulerResource& resource(int index) const { return resourceList_[index]; }
    // Index of the first resource with the ID, or -1.
    int resourceIndexOf(const QVariant& id) const;
    // The scheduler's own flags of a resource; the views hear of a change (once per bracket).
    void setResourceVisible(int index, bool visible);
    void setResourceReadOnly(int index, bool readOnly);

    // --- reminders ---
    // The reminders of the loaded events; it checks only once started.
    ReminderService* reminders() const { return reminders_.get(); }

    // --- update brackets ---
    // Inside a bracket each change is still written at once, but reloads and notifications wait
    // for the outermost EndUpdate(), which then reloads once (when a dataset reopened) and
    // notifies once. An EndUpdate() without a BeginUpdate() is ignored.
    void BeginUpdate();
    void EndUpdate();
    bool isUpdating() const { return updateCount_ > 0; }

Q_SIGNALS:
    // The events changed (load, post, delete); collapsed to one inside an update bracket.
    void eventsChanged();
    void resourcesChanged();
    // A new event is about to be written: the last chance to set its values (an owner, say).
    void eventInserting(scheduler::SchedulerEvent* event);
    // A new event has been written to the dataset.
    void eventInserted(scheduler::SchedulerEvent* event);

private:
    friend class SchedulerEvent;

    struct EventColumns;
    struct CustomField {
        QString name;
        CustomFieldKind kind = CustomFieldKind::Value;
    };

    void loadEvents();
    void readEvents();
    void loadResources();
    void notifyResources();
    void clearEvents();
    void readEvent(SchedulerEvent& event, const EventColumns& columns, int row) const;
    void writeEvent(SchedulerEvent& event, bool inserting) const;
    // Puts the events dataset on the event's row: first where it was last seen, then by search.
    bool locateEvent(const SchedulerEvent& event);
    bool locateEvent(const QUuid& id);
    void eventEditStarted();
    // Posts the event at the end of its edit bracket; `before` holds its values from the start
    // of the bracket, given back when the post fails.
    bool eventEditEnded(SchedulerEvent* event, std::unique_ptr<SchedulerEvent> before);
    void eventEditCancelled(SchedulerEvent* event, bool wasEditing);
    void eventEditFinished();
    void notifyEvents();
    void attachEvents();
    void detachEvents();
    void attachResources();
    void detachResources();
    void removeFromList(SchedulerEvent* event);

    SchedulerEventFieldMap eventMap_;
    SchedulerResourceFieldMap resourceMap_;
    QPointer<db::DataSet> events_;
    QPointer<db::DataSet> resources_;
    QList<int> eventHooks_;  // afterOpen, afterClose ids on events_
    QList<int> resourceHooks_;
    std::vector<CustomField> customFields_;

    std::vector<std::unique_ptr<SchedulerEvent>> eventList_;
    std::vector<std::unique_ptr<SchedulerEvent>> newEvents_;  // created, not yet posted
    // The events sorted by ID, for lookups: a pointer per event costs less than a hash.
    std::vector<SchedulerEvent*> byId_;
    QList<SchedulerResource> resourceList_;
    QHash<QString, std::pair<bool, bool>> resourceFlags_;  // ID -> visible, read-only

    int updateCount_ = 0;
    int editingEvents_ = 0;  // events inside an edit bracket: a reload waits for them
    bool eventsReloadPending_ = false;
    bool resourcesReloadPending_ = false;
    bool eventsChangedPending_ = false;
    bool resourcesChangedPending_ = false;
    bool writing_ = false;
    std::unique_ptr<ReminderService> reminders_;
};

}  // namespace scheduler
