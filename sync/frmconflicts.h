#pragma once

#include <QDialog>
#include <QIcon>

#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolBar;
namespace calendar {
class AppointmentItem;
}
namespace scheduler {
class SchedulerEvent;
}
namespace exchange {
class EventConflictList;
class OutlookSynchronizer;
}  // namespace exchange

// "Resolve conflicts": each pair of event and calendar item changed on both sides, with the
// action the user chooses for it; closing writes the actions back into the list.
class TfrmConflicts : public QDialog {
    Q_OBJECT
public:
    TfrmConflicts(QWidget* owner, const QString& applicationName,
                  exchange::OutlookSynchronizer* synchronizer,
                  exchange::EventConflictList& conflicts);

    // Sets every row's action to the button's tag (1, 2 or 0).
    void ReplaceAllClick(int tag);

    // The pictures of the actions: 0 the event replaces the item (towards the calendar
    // column), 1 the item replaces the event, 2 skip.
    static QIcon actionPicture(int picture);
    // A series' description, or the start (the date alone at 00:00); then the caption.
    static QString eventDescription(const scheduler::SchedulerEvent& event);
    QString itemDescription(calendar::AppointmentItem& item) const;

    // The action shown in a row.
    int rowAction(int row) const;

    static constexpr int colDatabase = 0;
    static constexpr int colAction = 1;
    static constexpr int colOutlook = 2;

    QLabel* lblExplanation;
    QToolBar* barActions;
    QAction* btnReplaceAllItems;
    QAction* btnReplaceAllEvents;
    QAction* btnSkipAll;
    QTableView* grid;
    QStandardItemModel* model;
    QPushButton* btnSync;
    QPushButton* btnCancel;

    void done(int result) override;

private:
    void fill();

    exchange::OutlookSynchronizer* synchronizer_;
    exchange::EventConflictList& conflicts_;
};
