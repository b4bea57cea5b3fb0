/*
 * Keeps, per owner key, the date range and resource IDs each view asks for. It also keeps the
 * union last applied to the events dataset's @StartDate, @EndDate and @ResourceIDs parameters. A
 * request outside that union, or a forced one, triggers onReloadEvents, which is put off while
 * BeginUpdate nesting is open. ApplyParameters merges all owners' ranges into the parameters.
 * Resources are filtered in the client by a predicate on the ID field.
 */
#include "schedulerdatamanager.h"

#include "common/datasetguards.h"
#include "common/variants.h"
#include "platform/db/dataset.h"
#include "platform/db/errors.h"

#include <QDate>
#include <QStringList>
#include <QTime>

#include <utility>

namespace {

const QString kStartDate = QStringLiteral("@StartDate");
const QString kEndDate = QStringLiteral("@EndDate");
const QString kResourceIDs = QStringLiteral("@ResourceIDs");

}  // namespace

// --- TDataRange ---

QDateTime SchedulerDataManager::TDataRange::emptyStart() {
    // The empty start lies after any real date and the empty end before any. A default TDataRange
    // is therefore empty, and the first range merged in ApplyParameters replaces both bounds.
    return QDateTime(QDate(9999, 12, 30), QTime(0, 0));
}

QDateTime SchedulerDataManager::TDataRange::emptyEnd() {
    return QDateTime(QDate(1753, 1, 2), QTime(0, 0));
}

SchedulerDataManager::TDataRange::TDataRange() : StartDate(emptyStart()), EndDate(emptyEnd()) {}

SchedulerDataManager::TDataRange::TDataRange(QDateTime startDate, QDateTime endDate,
                                             ResourceIDSet resourceIDs)
    : StartDate(std::move(startDate)),
      EndDate(std::move(endDate)),
      ResourceIDs(std::move(resourceIDs)) {}

// --- SchedulerDataManager ---

SchedulerDataManager::SchedulerDataManager(db::DataSet* eventsDataSet,
                                           db::DataSet* resourcesDataSet,
                                           ReloadCallback onReloadEvents,
                                           ReloadCallback onReloadResources, QString idFieldName)
    : eventsDataSet(eventsDataSet),
      resourcesDataSet(resourcesDataSet),
      onReloadEvents(std::move(onReloadEvents)),
      onReloadResources(std::move(onReloadResources)),
      idFieldName(std::move(idFieldName)) {
    // Until ApplyParameters runs, the loaded range is today's single day with no resources. The
    // resources dataset's @ResourceIDs is set to "*" only if that dataset has such a parameter.
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    loadedRange = TDataRange(today, today.addDays(1), {});
    eventsDataSet->setParameterValue(kStartDate, loadedRange.StartDate);
    eventsDataSet->setParameterValue(kEndDate, loadedRange.EndDate);
    eventsDataSet->setParameterValue(kResourceIDs, QString());
    if (resourcesDataSet->findParameter(kResourceIDs) != nullptr)
        resourcesDataSet->setParameterValue(kResourceIDs, QStringLiteral("*"));
}

SchedulerDataManager::TDataRange& SchedulerDataManager::entry(OwnerKey owner) {
    // operator[] creates a default empty range for an unknown owner. So SetDates, SetResources and
    // GetResources register a new owner as a side effect.
    return ranges[owner];
}

bool SchedulerDataManager::covered(const TDataRange& request) const {
    // Covered means the request's dates lie inside the loaded dates and each requested ID was
    // loaded. An empty ID set needs only the dates. With days 1 to 8 and IDs {1,2} loaded, a
    // request for days 2 to 3 with {2} is covered; with {3}, it is not.
    if (loadedRange.StartDate > request.StartDate || request.EndDate > loadedRange.EndDate)
        return false;
    for (qint32 id : request.ResourceIDs) {
        if (!loadedRange.ResourceIDs.contains(id))
            return false;
    }
    return true;
}

void SchedulerDataManager::SetRange(OwnerKey owner, bool force, const QDateTime& start,
                                    const QDateTime& end, const ResourceIDSet& resources) {
    // Stored first, so that a reload started below already includes it.
    TDataRange& range = entry(owner);
    range = TDataRange(start, end, resources);
    // An uncovered request always reloads. A covered one reloads only when the caller forces it.
    if (!covered(range))
        force = true;
    if (!force)
        return;
    // Inside a BeginUpdate block the reload is only marked pending. EndUpdate runs it, or
    // ReleaseUpdate queues it.
    if (updateCount == 0)
        onReloadEvents();
    else
        reloadPending = true;
}

void SchedulerDataManager::SetDates(OwnerKey owner, bool force, const QDateTime& start,
                                    const QDateTime& end) {
    const ResourceIDSet resources = entry(owner).ResourceIDs;
    SetRange(owner, force, start, end, resources);
}

void SchedulerDataManager::SetResources(OwnerKey owner, bool force,
                                        const ResourceIDSet& resources) {
    const TDataRange current = entry(owner);
    SetRange(owner, force, current.StartDate, current.EndDate, resources);
}

SchedulerDataManager::ResourceIDSet SchedulerDataManager::GetResources(OwnerKey owner) {
    return entry(owner).ResourceIDs;
}

void SchedulerDataManager::RemoveRange(OwnerKey owner) {
    ranges.erase(owner);
}

void SchedulerDataManager::BeginUpdate() {
    ++updateCount;
}

void SchedulerDataManager::EndUpdate() {
    // Clamped at 0, so an unmatched EndUpdate cannot leave the count negative and block later
    // reloads.
    if (--updateCount < 0)
        updateCount = 0;
    ReloadIfPending();
}

// Never throws. Instead of calling onReloadEvents, it passes a pending reload to reloadQueue when
// one is set. reloadPending stays true until ReloadIfPending or ApplyParameters clears it.
void SchedulerDataManager::ReleaseUpdate() noexcept {
    if (--updateCount < 0)
        updateCount = 0;
    if (updateCount == 0 && reloadPending && reloadQueue) {
        try {
            reloadQueue();
        } catch (...) {
            // Queuing failed (out of memory): the reload stays pending for the next request.
        }
    }
}

void SchedulerDataManager::ReloadIfPending() {
    if (updateCount == 0 && reloadPending) {
        // Cleared before the callback, so a SetRange made during the reload can mark a new pending
        // reload.
        reloadPending = false;
        onReloadEvents();
    }
}

void SchedulerDataManager::ApplyParameters() {
    // The bounds start from the empty sentinels and are widened by each owner. Owner A with days 1
    // to 3 and {1} plus owner B with days 2 to 5 and {2} give days 1 to 5 and "1,2". With no
    // owners, the sentinels themselves are applied, a start after the end.
    TDataRange wanted;
    for (const auto& [owner, range] : ranges) {
        if (range.StartDate < wanted.StartDate)
            wanted.StartDate = range.StartDate;
        if (range.EndDate > wanted.EndDate)
            wanted.EndDate = range.EndDate;
        wanted.ResourceIDs.insert(range.ResourceIDs.begin(), range.ResourceIDs.end());
    }
    // Passed whole, however long: the parameter and the procedures take text without a limit.
    const QString ids = FormatIDList(wanted.ResourceIDs);
    eventsDataSet->setParameterValue(kStartDate, wanted.StartDate);
    eventsDataSet->setParameterValue(kEndDate, wanted.EndDate);
    eventsDataSet->setParameterValue(kResourceIDs, ids);
    loadedRange = std::move(wanted);
    // The parameters now reflect every stored range, so nothing is left pending.
    reloadPending = false;
}

void SchedulerDataManager::CollectResourceIDs(db::DataSet* dataset) {
    // Rebuilt from scratch on each call. It walks recordCount rows from the first, with
    // RaiiDisableControls held for the loop's scope.
    allResourceIDs.clear();
    RaiiDisableControls disabled(dataset);
    dataset->first();
    const int count = dataset->recordCount();
    for (int i = 0; i < count; ++i) {
        allResourceIDs.insert(VariantToInt(dataset->fieldByName(idFieldName).value()));
        dataset->next();
    }
}

void SchedulerDataManager::SetResourceFilter(const ResourceIDSet& resources) {
    // Filtered in the client, so that the resources query is not bound by the list's length.
    resourcesDataSet->setFilter(FormatIDList(resources),
                                [resources, field = idFieldName](const db::Record& record) {
                                    return resources.contains(VariantToInt(record.value(field)));
                                });
    resourcesDataSet->setFiltered(true);
    onReloadResources();
}

void SchedulerDataManager::ClearResourceFilter() {
    resourcesDataSet->setFiltered(false);
    // Cleared with "*" as text and no predicate, then reloaded.
    resourcesDataSet->setFilter(QStringLiteral("*"), {});
    onReloadResources();
}

// Joins the IDs with commas and no spaces, in the set's iteration order. An empty set gives an
// empty string.
QString SchedulerDataManager::FormatIDList(const ResourceIDSet& resources) {
    QStringList items;
    items.reserve(static_cast<qsizetype>(resources.size()));
    for (qint32 id : resources)
        items << QString::number(id);
    return items.join(QLatin1Char(','));
}
