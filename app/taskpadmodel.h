#pragma once

#include <QAbstractItemModel>
#include <QUuid>

#include <vector>

namespace scheduler {
class SchedulerEvent;
class SchedulerStorage;
}  // namespace scheduler

// The task pad's rows: the storage's events under one group row per resource name, the groups
// in ascending order. It holds the storage's events by pointer, so it is rebuilt (or emptied)
// whenever the storage's events change; a hidden task pad keeps it empty.
class TaskPadModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { Caption, Start, Finish, ColumnCount };
    // The event's GUID on every cell of an event row.
    static constexpr int kGuidRole = Qt::UserRole + 1;

    explicit TaskPadModel(scheduler::SchedulerStorage* storage, QObject* parent = nullptr);

    // Reads the storage's events again; empties the model while `active` is false.
    void rebuild(bool active);
    // The index of the event's caption cell, invalid when it is not listed.
    QModelIndex indexOfEvent(const QUuid& id) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Group {
        QString name;
        std::vector<const scheduler::SchedulerEvent*> events;
    };
    scheduler::SchedulerStorage* storage_;
    std::vector<Group> groups_;
};
