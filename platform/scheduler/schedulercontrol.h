#pragma once

#include "eventdragcontroller.h"
#include "schedulereventactions.h"
#include "schedulerpainter.h"
#include "schedulerstorage.h"
#include "schedulerviewlayout.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QMenu;
class QScrollBar;
class QBoxLayout;

namespace ui {
class IniFile;
}

namespace scheduler {

class ControlBox;
class DateNavigator;
class SchedulerInPlaceEditor;
class SchedulerViewArea;

enum class SchedulerViewPosition : int { Left = 0, Right = 1 };

// The scheduler control: day, work-week, week and month views of a storage's events, grouped by
// resource or by date, with the date navigator and the control box beside the view. Every change
// the user makes is written through the storage at once.
class SchedulerControl : public QWidget {
    Q_OBJECT
public:
    explicit SchedulerControl(QWidget* parent = nullptr);
    ~SchedulerControl() override;

    void setStorage(SchedulerStorage* storage);
    SchedulerStorage* storage() const { return storage_; }

    // --- days and views ---
    // Ordered, never empty.
    QList<QDate> selectedDays() const { return days_; }
    // The day the user is on: the day a week or month was chosen by, kept while the views
    // switch. Always one of the selected days.
    QDate date() const { return date_; }
    // asSingleDays: exactly these days in the day view; otherwise the whole weeks holding them
    // (the week view for one week, the month view for more).
    void selectDays(QDate from, QDate to, bool asSingleDays);
    // The work days of the week holding the date, in the work-week view.
    void selectWorkDays(QDate date);
    // Day: that day; work week and week: its week; month: the weeks of its month.
    void goToDate(QDate date, SchedulerViewType mode);
    void activateDayView();
    void activateWeekView();
    // Switches the view around the current selection, as the view commands do.
    void setViewType(SchedulerViewType type);
    SchedulerViewType viewType() const { return viewType_; }

    void setGroupBy(SchedulerGroupBy groupBy);
    SchedulerGroupBy groupBy() const { return groupBy_; }

    void setDateNavigatorVisible(bool visible);
    bool isDateNavigatorVisible() const { return navigatorVisible_; }
    void setControlBoxVisible(bool visible);
    bool isControlBoxVisible() const { return controlBoxVisible_; }
    // Left: the view left of the date navigator and control box.
    void setViewPosition(SchedulerViewPosition position);
    SchedulerViewPosition viewPosition() const { return viewPosition_; }
    // The two-month calendar beside the view; its selection and the control's selected days
    // follow each other.
    DateNavigator* dateNavigator() const { return navigator_; }
    // Where the program docks its panels, below the date navigator.
    ControlBox* controlBox() const { return controlBox_; }

    void setWorkTime(QTime start, QTime finish);
    QTime workStart() const { return workStart_; }
    QTime workFinish() const { return workFinish_; }
    // Minutes per time slot: 5, 6, 10, 15, 20, 30 or 60.
    void setTimeScale(int minutes);
    int timeScale() const { return timeScale_; }
    void setFirstDayOfWeek(Qt::DayOfWeek day);
    Qt::DayOfWeek firstDayOfWeek() const { return firstDayOfWeek_; }
    void setWorkDays(const QList<Qt::DayOfWeek>& days);
    QList<Qt::DayOfWeek> workDays() const { return workDays_; }
    // Replaces the clock (an invalid value goes back to the system clock).
    void setCurrentDateTime(const QDateTime& now);
    QDateTime currentDateTime() const;

    // A batch of changes: the view is laid out and repainted once, at the outermost EndUpdate().
    void BeginUpdate();
    void EndUpdate();
    bool isUpdating() const { return updateCount_ > 0; }

    // --- events ---
    QList<SchedulerEventOccurrence> shownEvents() const { return shown_; }
    std::optional<SchedulerEventOccurrence> findShownEvent(const QUuid& id) const;
    // Scrolls the event into view and selects it, replacing the selection; false when the
    // event is not shown.
    bool makeEventVisible(const SchedulerEventOccurrence& event);
    QList<SchedulerEventOccurrence> selectedEvents() const;
    bool hasSelectedEvents() const { return !selection_.isEmpty(); }
    void clearEventSelection();

    // Selected time cells: one column, [start, finish) in wall milliseconds.
    void selectCells(int column, qint64 startWall, qint64 finishWall);
    int cellSelectionColumn() const { return cellColumn_; }
    qint64 cellSelectionStart() const { return cellStart_; }
    qint64 cellSelectionFinish() const { return cellFinish_; }

    // Opens the event editor. checkReadOnly: the editor is read-only for a read-only resource;
    // forcePatternEditing: an occurrence opens its series without asking. False when nothing
    // was saved.
    bool editEvent(const SchedulerEventOccurrence& event, bool checkReadOnly,
                   bool forcePatternEditing);
    // Whether the user may create events in the control; on by default.
    void setCreatingAllowed(bool allowed) { creatingAllowed_ = allowed; }
    bool isCreatingAllowed() const { return creatingAllowed_; }
    // A new event in the selected cells through the editor; false when refused or cancelled.
    bool newEvent(bool allDay, bool recurring);
    void deleteSelectedEvents();
    // The in-place caption editor of a new event in the selected cells or of the selected event.
    void startInPlaceEditing(const QString& text = {});
    bool isEditingInPlace() const;
    QLineEdit* inPlaceEditor() const;

    // The context menus as they open; the control runs them at the mouse position.
    std::unique_ptr<QMenu> createCellPopupMenu();
    std::unique_ptr<QMenu> createEventPopupMenu();

    // A line shown in the middle of the view while it is not empty: the program says there why
    // the view shows nothing (no resource selected, none the user may view).
    void setEmptyText(const QString& text);
    QString emptyText() const;

    const SchedulerViewLayout& viewLayout() const { return layout_; }
    QWidget* viewArea() const;
    SchedulerPaintOptions paintOptions() const;

Q_SIGNALS:
    // Every change of the selected days or of date(), once per batch.
    void selectedDaysChanged(QDate first, QDate last);
    // View type, grouping, days, side panels or position changed; once per batch.
    void viewChanged();
    void eventSelectionChanged();
    // The event menu has been built and is about to open: the program may add to it and to its
    // "Label" sub-menu.
    void eventPopupMenuPopup(QMenu* menu, QMenu* labelMenu);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SchedulerViewArea;

    friend class SchedulerMenus;
    friend class SchedulerInPlaceEditor;

    struct Key {
        QUuid id;
        int index = -1;
        bool operator==(const Key&) const = default;
    };

    static Key keyOf(const SchedulerEventOccurrence& o);
    // focus: the day the user is on when it is among the days; else the current one when it
    // is, else the first day.
    void setDays(QList<QDate> days, SchedulerViewType type, QDate focus);
    QDate weekStart(QDate date) const;
    void changed(bool viewChange);
    void apply();
    void reloadEvents();
    void collectEvents();
    void relayout();
    void updateScrollBar();
    void placeEmptyText();
    void rebuildSidePanel();
    void fitDateNavigator();
    qint64 slotMsecs() const;
    qint64 nowWall() const;
    int shownIndexOf(const Key& key) const;
    bool resourceReadOnly(const QVariant& id) const;
    QVariant columnResource(int column) const;

    // View area input.
    void paintView(QPainter& painter);
    void mousePress(QMouseEvent* event);
    void mouseMove(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    void mouseDoubleClick(QMouseEvent* event);
    void keyPress(QKeyEvent* event);
    void wheel(QWheelEvent* event);
    void contextMenu(QContextMenuEvent* event);
    void updateCellDrag(const SchedulerHit& hit);
    void updateGhost();
    void finishDrag(const EventDragController::Change& change, bool copy);
    void cancelDrag();
    // The current times of the dragged event; none when it is no longer shown.
    std::optional<EventDragController::EventTimes> dragEventTimes() const;
    void moveCellSelection(int key, bool extend);
    // Scrolls sideways until the column is wholly in sight.
    void ensureColumnVisible(int column);

    void navigatorSelectionChanged(QDate first, QDate last);

    QPointer<SchedulerStorage> storage_;
    QList<QMetaObject::Connection> storageConnections_;

    SchedulerViewType viewType_ = SchedulerViewType::Day;
    SchedulerGroupBy groupBy_ = SchedulerGroupBy::Resource;
    SchedulerViewPosition viewPosition_ = SchedulerViewPosition::Left;
    QList<QDate> days_;
    QDate date_;
    QList<QDate> reportedDays_;
    QDate reportedDate_;
    bool navigatorVisible_ = true;
    bool controlBoxVisible_ = true;
    QTime workStart_ = QTime(8, 0);
    QTime workFinish_ = QTime(17, 0);
    int timeScale_ = 30;
    Qt::DayOfWeek firstDayOfWeek_;
    QList<Qt::DayOfWeek> workDays_;
    QDateTime now_;

    int updateCount_ = 0;
    bool pendingView_ = false;
    bool pendingEvents_ = false;

    QList<SchedulerEventOccurrence> shown_;
    std::vector<SchedulerEventLook> looks_;
    std::vector<SchedulerLayoutResource> layoutResources_;
    std::vector<SchedulerLayoutEvent> layoutEvents_;
    QList<Key> selection_;
    SchedulerViewLayout layout_;
    int scrollY_ = -1;  // -1: scroll to the start of the working hours at the next layout
    int monthScrollY_ = 0;
    int scrollX_ = 0;

    int cellColumn_ = -1;
    qint64 cellStart_ = kNoWallTime;
    qint64 cellFinish_ = kNoWallTime;
    qint64 cellAnchor_ = kNoWallTime;

    SchedulerEventActions actions_;
    EventDragController drag_;
    bool selectingCells_ = false;
    SchedulerHit pressHit_;
    Key dragKey_;
    QList<QRect> ghost_;
    // The view's static part, rendered again only when what it shows changes.
    SchedulerBackgroundCache background_;

    QBoxLayout* mainLayout_ = nullptr;
    QWidget* viewPanel_ = nullptr;
    SchedulerViewArea* viewArea_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    QScrollBar* hScrollBar_ = nullptr;  // in scroll steps (resource groups or columns)
    QWidget* sidePanel_ = nullptr;
    DateNavigator* navigator_ = nullptr;
    ControlBox* controlBox_ = nullptr;
    bool syncingNavigator_ = false;
    bool creatingAllowed_ = true;
    SchedulerInPlaceEditor* inPlace_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
};

}  // namespace scheduler
