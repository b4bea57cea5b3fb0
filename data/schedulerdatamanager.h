#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <set>

namespace db {
class DataSet;
}

// Decides which slice of the events the events dataset holds: every requester (owner) registers
// a date range and a set of resources, and the dataset is opened with the union of all of them.
// A request inside what is already loaded costs no query; update brackets collapse reloads.
class SchedulerDataManager {
public:
    using ResourceIDSet = std::set<qint32>;
    using ReloadCallback = std::function<void()>;
    using OwnerKey = const void*;

    // A date range with a set of resources. The default value is the empty range, whose end lies
    // before its start: the neutral start of a union, and "no date restriction" for the query.
    class TDataRange {
    public:
        TDataRange();
        TDataRange(QDateTime startDate, QDateTime endDate, ResourceIDSet resourceIDs);

        static QDateTime emptyStart();  // 9999-12-30
        static QDateTime emptyEnd();    // 1753-01-02

        bool operator==(const TDataRange&) const = default;

        QDateTime StartDate;
        QDateTime EndDate;
        ResourceIDSet ResourceIDs;
    };

    // Writes today's day into the events query and "*" into the resources query. The manager
    // starts inside an update bracket (`updateCount` 1): nothing reloads until the first
    // EndUpdate.
    SchedulerDataManager(db::DataSet* eventsDataSet, db::DataSet* resourcesDataSet,
                         ReloadCallback onReloadEvents, ReloadCallback onReloadResources,
                         QString idFieldName);

    SchedulerDataManager(const SchedulerDataManager&) = delete;
    SchedulerDataManager& operator=(const SchedulerDataManager&) = delete;

    void SetRange(OwnerKey owner, bool force, const QDateTime& start, const QDateTime& end,
                  const ResourceIDSet& resources);
    void SetDates(OwnerKey owner, bool force, const QDateTime& start, const QDateTime& end);
    void SetResources(OwnerKey owner, bool force, const ResourceIDSet& resources);
    ResourceIDSet GetResources(OwnerKey owner);
    // Forgets the owner's range; what is loaded stays until the next reload.
    void RemoveRange(OwnerKey owner);

    void BeginUpdate();
    // Closes a bracket; when the last one closes and a reload is pending, reloads now (and throws
    // what the reload throws).
    void EndUpdate();
    // Closes a bracket without reloading, for scope guards, whose release must not throw: a
    // reload that becomes due stays pending and is handed to the reload queue.
    void ReleaseUpdate() noexcept;
    // Runs a pending reload now, unless a bracket is still open.
    void ReloadIfPending();
    // Called when ReleaseUpdate leaves a due reload behind; the owner arranges for
    // ReloadIfPending to run once the current work has finished (the data module queues it).
    void SetReloadQueue(std::function<void()> queue) { reloadQueue = std::move(queue); }

    // Called before every open of the events dataset: writes the union of all ranges into its
    // parameters. Throws when the resource list is longer than the query accepts.
    void ApplyParameters();
    // Called after every open of the resources dataset: collects the IDs of its rows.
    void CollectResourceIDs(db::DataSet* dataset);

    // Shows only the given resources in the resources dataset (a client-side filter), then
    // reloads the resources.
    void SetResourceFilter(const ResourceIDSet& resources);
    // Shows every resource again, then reloads the resources.
    void ClearResourceFilter();

    // Decimal IDs in ascending order joined by ","; the empty string for an empty set. The list
    // is never shortened.
    static QString FormatIDList(const ResourceIDSet& resources);

    // The union last written into the events query.
    const TDataRange& LoadedRange() const { return loadedRange; }
    // The IDs of the rows of the resources dataset at its last opening.
    const ResourceIDSet& AllResourceIDs() const { return allResourceIDs; }
    int UpdateCount() const { return updateCount; }
    bool ReloadPending() const { return reloadPending; }
    bool HasRange(OwnerKey owner) const { return ranges.contains(owner); }

private:
    TDataRange& entry(OwnerKey owner);
    bool covered(const TDataRange& request) const;

    db::DataSet* eventsDataSet;
    db::DataSet* resourcesDataSet;
    ReloadCallback onReloadEvents;
    ReloadCallback onReloadResources;
    std::function<void()> reloadQueue;
    QString idFieldName;
    TDataRange loadedRange;
    std::map<OwnerKey, TDataRange> ranges;
    ResourceIDSet allResourceIDs;
    int updateCount = 1;
    bool reloadPending = false;
};
