#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QToolButton;
class CheckComboBox;
class SchedulerDataManager;

namespace scheduler {
class SchedulerStorage;
}
namespace ui {
class DateBox;
}

// The search panel: finds events by text, resources and days among everything the data
// manager can load, and writes them into the results grid's model.
class TEventSearchFrame : public QWidget {
    Q_OBJECT
public:
    // The columns of the results model, in this order.
    enum Column { ID, Caption, Resource, Start, Finish, Location, Message, ColumnCount };
    // The role that holds a cell's value where the display shows another text (the resource's
    // ID behind its name, the event's ID).
    static constexpr int kValueRole = Qt::UserRole + 1;

    explicit TEventSearchFrame(QWidget* parent = nullptr);

    void setStorage(scheduler::SchedulerStorage* storage, SchedulerDataManager* dataManager);
    // The results grid's rows; the frame sets its columns and replaces its rows at each search.
    void setResultModel(QStandardItemModel* model);

    void imSearchClick();
    void checkResourceClick();
    void checkDateClick();

    QLabel* cxLabel1;
    QLineEdit* editCaption;
    QToolButton* imSearch;
    QCheckBox* checkResource;
    CheckComboBox* cbResource;
    QCheckBox* checkDate;
    ui::DateBox* dateStart;
    ui::DateBox* dateEnd;

Q_SIGNALS:
    // The results were written.
    void OnSearchDone();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The box's date, read now; null when empty.
    static QDate dateOf(ui::DateBox* edit);

    scheduler::SchedulerStorage* storage_ = nullptr;
    SchedulerDataManager* dataManager_ = nullptr;
    QStandardItemModel* results_ = nullptr;
};
