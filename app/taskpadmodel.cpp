/*
 * Turns the storage's events into a flat table. rebuild groups the events by resource name, then
 * lays out one bold group row followed by that group's event rows. rows_ holds raw pointers into
 * the storage, so the model stays valid only until the storage's events change; rebuild, inside a
 * model reset, replaces them. Events with no resource, or whose resource id is not found, fall
 * under the empty name, which sorts before every other name. data answers Caption, Start and
 * Finish text and the GUID role for event rows; a group row shows only its name, in bold.
 */
#include "taskpadmodel.h"

#include "platform/scheduler/schedulerevent.h"
#include "platform/scheduler/schedulerstorage.h"

#include <QFont>

#include <map>

TaskPadModel::TaskPadModel(scheduler::SchedulerStorage* storage, QObject* parent)
    : QAbstractTableModel(parent), storage_(storage) {}

void TaskPadModel::rebuild(bool active) {
    // The reset brackets clearing and refilling, so views never see the old pointers mixed with
    // the new rows.
    beginResetModel();
    groupNames_.clear();
    groupRows_.clear();
    rows_.clear();
    if (active) {
        // std::map keeps the names in ascending order, which gives the group order; each vector
        // keeps the storage's event order.
        std::map<QString, std::vector<const scheduler::SchedulerEvent*>> byName;
        for (int i = 0; i < storage_->eventCount(); ++i) {
            const scheduler::SchedulerEvent* e = storage_->event(i);
            // A deleted occurrence is no event of its own.
            if (e->eventType() == scheduler::TcxEventType::etException)
                continue;
            QString name;
            if (e->hasResource()) {
                // A negative index means the resource id is unknown, and the event stays under the
                // empty name.
                const int r = storage_->resourceIndexOf(e->resourceId());
                if (r >= 0)
                    name = storage_->resource(r).name;
            }
            byName[name].push_back(e);
        }
        // One row per event plus one header per group; it is an upper bound, because exceptions
        // were skipped.
        rows_.reserve(size_t(storage_->eventCount()) + byName.size());
        for (const auto& [name, events] : byName) {
            // A group's number is its position in groupNames_, which data uses to fetch the name.
            const int group = int(groupNames_.size());
            groupNames_.push_back(name);
            // Records the header's row before it is added. For example, "A" with two events and
            // "B" with one gives rows A, e, e, B, e and groupRows_ {0, 3}.
            groupRows_.push_back(int(rows_.size()));
            rows_.push_back({nullptr, group});
            for (const scheduler::SchedulerEvent* e : events)
                rows_.push_back({e, group});
        }
    }
    endResetModel();
}

bool TaskPadModel::isGroupRow(int row) const {
    // Rows outside the list count as no group row.
    return row >= 0 && row < int(rows_.size()) && rows_[size_t(row)].event == nullptr;
}

int TaskPadModel::rowOfEvent(const QUuid& id) const {
    // Linear scan over every row, so its cost grows with the number of loaded events.
    for (size_t r = 0; r < rows_.size(); ++r) {
        if (rows_[r].event != nullptr && rows_[r].event->id() == id)
            return int(r);
    }
    return -1;
}

int TaskPadModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TaskPadModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TaskPadModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid indexes and those outside the rows and columns.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row& row = rows_[size_t(index.row())];
    if (row.event == nullptr) {
        if (index.column() == Caption && role == Qt::DisplayRole)
            return groupNames_[size_t(row.group)];
        // Bold is returned for every column of a group row, so the whole row reads as a header.
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    // The GUID comes before the display check, so any column of an event row answers it.
    if (role == kGuidRole)
        return row.event->id();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
        case Caption:
            return row.event->caption();
        case Start:
            return row.event->start();
        case Finish:
            return row.event->finish();
        default:
            return {};
    }
}

QVariant TaskPadModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case Caption:
            return QStringLiteral("Caption");
        case Start:
            return QStringLiteral("Start");
        case Finish:
            return QStringLiteral("Finish");
        default:
            return {};
    }
}

Qt::ItemFlags TaskPadModel::flags(const QModelIndex& index) const {
    // Read-only: rows may be chosen, never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
