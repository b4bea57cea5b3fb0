#pragma once

#include <QAbstractTableModel>
#include <QUuid>

#include <vector>

namespace scheduler {
class SchedulerEvent;
class SchedulerStorage;
}  // namespace scheduler

// The task pad's rows: the storage's events under one group row per resource name, the groups
// in ascending order, as one flat list (a tree view lays out a large list row by row, which
// takes minutes once a search without days has loaded every event). It holds the storage's
// events by pointer, so it is rebuilt (or emptied) whenever the storage's events change; a
// hidden task pad keeps it empty.
class TaskPadModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Caption, Start, Finish, ColumnCount };
    // The event's GUID on every cell of an event row; nothing on a group row.
    static constexpr int kGuidRole = Qt::UserRole + 1;

    explicit TaskPadModel(scheduler::SchedulerStorage* storage, QObject* parent = nullptr);

    // Reads the storage's events again; empties the model while `active` is false.
    void rebuild(bool active);
    bool isGroupRow(int row) const;
    // The rows that head a group.
    const std::vector<int>& groupRows() const { return groupRows_; }
    // The row of the event, -1 when it is not listed.
    int rowOfEvent(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        const scheduler::SchedulerEvent* event = nullptr;  // null on a group row
        int group = 0;
    };
    scheduler::SchedulerStorage* storage_;
    std::vector<QString> groupNames_;
    std::vector<int> groupRows_;
    std::vector<Row> rows_;
};
