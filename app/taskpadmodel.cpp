#include "taskpadmodel.h"

#include "platform/scheduler/schedulerevent.h"
#include "platform/scheduler/schedulerstorage.h"

#include <map>

namespace {
// Group rows carry this internal ID; event rows carry their group's row + 1.
constexpr quintptr kGroupRow = 0;
}  // namespace

TaskPadModel::TaskPadModel(scheduler::SchedulerStorage* storage, QObject* parent)
    : QAbstractItemModel(parent), storage_(storage) {}

void TaskPadModel::rebuild(bool active) {
    beginResetModel();
    groups_.clear();
    if (active) {
        std::map<QString, std::vector<const scheduler::SchedulerEvent*>> byName;
        for (int i = 0; i < storage_->eventCount(); ++i) {
            const scheduler::SchedulerEvent* e = storage_->event(i);
            // A deleted occurrence is no event of its own.
            if (e->eventType() == scheduler::TcxEventType::etException)
                continue;
            QString name;
            if (e->hasResource()) {
                const int r = storage_->resourceIndexOf(e->resourceId());
                if (r >= 0)
                    name = storage_->resource(r).name;
            }
            byName[name].push_back(e);
        }
        groups_.reserve(byName.size());
        for (auto& [name, events] : byName)
            groups_.push_back({name, std::move(events)});
    }
    endResetModel();
}

QModelIndex TaskPadModel::indexOfEvent(const QUuid& id) const {
    for (size_t g = 0; g < groups_.size(); ++g) {
        const auto& events = groups_[g].events;
        for (size_t r = 0; r < events.size(); ++r) {
            if (events[r]->id() == id)
                return createIndex(int(r), Caption, quintptr(g + 1));
        }
    }
    return {};
}

QModelIndex TaskPadModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, kGroupRow);
    return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex TaskPadModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kGroupRow)
        return {};
    return createIndex(int(child.internalId() - 1), 0, kGroupRow);
}

int TaskPadModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(groups_.size());
    if (parent.internalId() == kGroupRow && parent.column() == 0)
        return int(groups_[size_t(parent.row())].events.size());
    return 0;
}

int TaskPadModel::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant TaskPadModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (index.internalId() == kGroupRow) {
        if (role == Qt::DisplayRole && index.column() == Caption)
            return groups_[size_t(index.row())].name;
        return {};
    }
    const scheduler::SchedulerEvent* e =
        groups_[size_t(index.internalId() - 1)].events[size_t(index.row())];
    if (role == kGuidRole)
        return e->id();
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
        case Caption:
            return e->caption();
        case Start:
            return e->start();
        case Finish:
            return e->finish();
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
