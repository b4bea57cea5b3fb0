/*
 * Filters the events held by the scheduler storage by text, resource and day range. makeCriteria
 * turns the search panel's raw values into a SearchCriteria; FindEvents fills in the restrictions
 * that are switched off, registers the resulting range and resources with the data manager, and
 * withdraws that registration on every exit through a scope guard. When a day range is set,
 * changed and deleted occurrences are first grouped by their series' parent ID, so that each
 * series pattern is tested by computing its occurrences against those members, while other events
 * are tested by overlapping start and finish.
 */
#include "eventsearch.h"

#include "common/variants.h"
#include "data/schedulerdatamanager.h"
#include "platform/scheduler/occurrencecalculator.h"
#include "platform/scheduler/schedulerevent.h"
#include "platform/scheduler/schedulerstorage.h"

#include <QHash>
#include <QList>
#include <QScopeGuard>
#include <QUuid>

namespace search {

namespace {

using scheduler::SchedulerEvent;
using scheduler::TcxEventType;

// The text is expected already lower-cased, as makeCriteria does it; each field is lower-cased
// here too, and a hit in any one of the three fields is enough.
bool textMatches(const SchedulerEvent& e, const QString& text) {
    // Plain substrings: '*' and '?' are characters like any other.
    return e.caption().toLower().contains(text) || e.location().toLower().contains(text) ||
           e.message().toLower().contains(text);
}

bool resourceMatches(const SchedulerEvent& e, const std::set<qint32>& ids) {
    // An event without a resource passes only when no resource is checked, so ticking "In
    // resources" with nothing checked finds only unassigned events.
    if (!e.hasResource())
        return ids.empty();
    return ids.contains(VariantToInt(e.resourceId()));
}

// A series passes when one of its occurrences, deleted ones left out, falls in the range.
bool seriesMatches(const SchedulerEvent& pattern, const QList<SchedulerEvent*>& members,
                   const QDateTime& start, const QDateTime& end) {
    if (!pattern.hasValidRecurrence() || !pattern.start().isValid())
        return false;
    // Each member is passed with its type, recurrence index and times, so the calculator can
    // account for the changed and deleted occurrences of the series.
    std::vector<scheduler::ChainEntry> chain;
    chain.reserve(size_t(members.size()));
    for (const SchedulerEvent* m : members)
        chain.push_back({m->eventType(), m->recurrenceIndex(), m->start(), m->finish()});
    try {
        const scheduler::OccurrenceCalculator calculator(pattern.recurrenceInfo(), pattern.start(),
                                                         pattern.finish(), chain);
        bool any = false;
        // Only whether an occurrence exists matters: the first one sets the flag and the callback
        // returns false instead of collecting anything.
        calculator.forEachOccurrence(start, end, [&any](const scheduler::Occurrence&) {
            any = true;
            return false;
        });
        return any;
    } catch (const scheduler::RecurrenceError&) {
        // A pattern that describes no series has no occurrence to find.
        return false;
    }
}

}  // namespace

// Example: first is 10 March and last is 8 March; they are swapped, start becomes 8 March 00:00
// and end 11 March 00:00, so all of 10 March counts. If either date is invalid, or between is
// false, useDates stays false and no day filter applies.
SearchCriteria makeCriteria(const QString& text, bool between, const QDate& first,
                            const QDate& last, bool inResources,
                            const std::set<qint32>& checkedResources) {
    SearchCriteria c;
    c.text = text.toLower().trimmed();
    c.useResources = inResources;
    if (inResources)
        c.resourceIDs = checkedResources;
    if (between && first.isValid() && last.isValid()) {
        QDate from = first;
        QDate to = last;
        if (to < from)
            std::swap(from, to);
        c.useDates = true;
        c.start = QDateTime(from, QTime(0, 0));
        c.end = QDateTime(to.addDays(1), QTime(0, 0));
    }
    return c;
}

std::vector<SchedulerEvent*> FindEvents(scheduler::SchedulerStorage& storage,
                                        SchedulerDataManager& dataManager, const void* rangeKey,
                                        SearchCriteria criteria) {
    std::vector<SchedulerEvent*> result;
    // With the resource filter off, every storage resource ID is put into the set for the data
    // manager's range; resourceMatches is still skipped because useResources stays false.
    if (!criteria.useResources) {
        criteria.resourceIDs.clear();
        for (int i = 0; i < storage.resourceCount(); ++i)
            criteria.resourceIDs.insert(VariantToInt(storage.resource(i).id));
    }
    if (!criteria.useDates) {
        criteria.start = QDateTime(QDate(1753, 1, 2), QTime(0, 0));
        criteria.end = QDateTime(QDate(9999, 12, 30), QTime(0, 0));
    }
    // The guard is created before SetRange, so a throwing SetRange still has its range removed.
    const auto withdraw = qScopeGuard([&] { dataManager.RemoveRange(rangeKey); });
    dataManager.SetRange(rangeKey, false, criteria.start, criteria.end, criteria.resourceIDs);

    // The changed and deleted occurrences of each series, gathered once.
    QHash<QUuid, QList<SchedulerEvent*>> chains;
    // Series members are needed only for the day test, so they are gathered only then.
    if (criteria.useDates) {
        for (int i = 0; i < storage.eventCount(); ++i) {
            SchedulerEvent* e = storage.event(i);
            if (e->isChainMember() && !e->parentId().isNull())
                chains[e->parentId()] << e;
        }
    }
    for (int i = 0; i < storage.eventCount(); ++i) {
        SchedulerEvent* e = storage.event(i);
        // A deleted occurrence is no event the user could find or open.
        if (e->eventType() == TcxEventType::etException)
            continue;
        if (!criteria.text.isEmpty() && !textMatches(*e, criteria.text))
            continue;
        if (criteria.useResources && !resourceMatches(*e, criteria.resourceIDs))
            continue;
        if (criteria.useDates) {
            if (e->eventType() == TcxEventType::etPattern) {
                if (!seriesMatches(*e, chains.value(e->id()), criteria.start, criteria.end))
                    continue;
            } else if (e->start() > criteria.end || e->finish() < criteria.start) {
                continue;
            }
        }
        result.push_back(e);
    }
    return result;
}

}  // namespace search
