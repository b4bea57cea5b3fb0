#pragma once

#include <QDateTime>
#include <QString>

#include <set>
#include <vector>

class SchedulerDataManager;

namespace scheduler {
class SchedulerEvent;
class SchedulerStorage;
}  // namespace scheduler

namespace search {

// What the user asked for: the text (already lower-cased and trimmed), the day range and the
// resources. Unused restrictions are filled in by FindEvents.
struct SearchCriteria {
    QString text;
    bool useDates = false;
    QDateTime start;  // first day at 00:00
    QDateTime end;    // the day after the last day at 00:00
    bool useResources = false;
    std::set<qint32> resourceIDs;
};

// The criteria of the search frame's controls: the text lower-cased, then trimmed; dates only
// when both are given, swapped when the end comes first, the last day counting whole.
SearchCriteria makeCriteria(const QString& text, bool between, const QDate& first,
                            const QDate& last, bool inResources,
                            const std::set<qint32>& checkedResources);

// The events of the storage that match, in storage order. Registers the wanted range and
// resources with the data manager under `rangeKey` (loading what is not held yet) and withdraws
// it before returning, also when the loading fails. The events belong to the storage.
std::vector<scheduler::SchedulerEvent*> FindEvents(scheduler::SchedulerStorage& storage,
                                                   SchedulerDataManager& dataManager,
                                                   const void* rangeKey, SearchCriteria criteria);

}  // namespace search
