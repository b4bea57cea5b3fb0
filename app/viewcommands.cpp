// The main window's view and navigation commands, and the rule that turns every change of the
// shown days into whole weeks to load.
#include "commandpictures.h"
#include "listviewfiller.h"
#include "resourcesschedulerform.h"
#include "viewnavigation.h"

#include "data/frmdm.h"
#include "data/schedulerdatamanager.h"
#include "platform/scheduler/datenavigator.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/ui/datebox.h"
#include "platform/ui/errorreport.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using scheduler::SchedulerViewType;

// Makes an action owned by owner, which deletes it, with the same text as status tip and tooltip;
// an empty shortcut leaves the action without one.
QAction* command(QObject* owner, const char* name, const QString& caption, const QString& hint,
                 const QKeySequence& shortcut = {}) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setStatusTip(hint);
    a->setToolTip(hint);
    if (!shortcut.isEmpty())
        a->setShortcut(shortcut);
    return a;
}

}  // namespace

// Builds the view, grouping, position and navigation actions and the date box, and adds them to
// the given menus. These members are read later by SyncViewChecks and the click handlers, so this
// must run before them.
void TResourcesSchedulerForm::CreateViewCommands(QMenu* view, QMenu* navigation) {
    // View modes.
    const auto viewMode = [this](const char* name, const QString& caption, const QString& hint,
                                 CommandPicture picture, int number, const QKeySequence& key) {
        // The number given to ViewModeClick selects the mode: 0 day, 1 work week, 2 week, 3 month.
        QAction* a = command(this, name, caption, hint, key);
        a->setIcon(commandIcon(picture));
        connectCommand(a, [this, number] { ViewModeClick(number); });
        return a;
    };
    // Ctrl+Alt+1 to Ctrl+Alt+4 follow the same order as the mode numbers.
    bbDay = viewMode("bbDay", QStringLiteral("&Day"), QStringLiteral("Day"),
                     CommandPicture::DayView, 0, QKeySequence(QStringLiteral("Ctrl+Alt+1")));
    bbWorkWeek =
        viewMode("bbWorkWeek", QStringLiteral("W&ork week"), QStringLiteral("Work week"),
                 CommandPicture::WorkWeekView, 1, QKeySequence(QStringLiteral("Ctrl+Alt+2")));
    bbWeek = viewMode("bbWeek", QStringLiteral("&Week"), QStringLiteral("Week"),
                      CommandPicture::WeekView, 2, QKeySequence(QStringLiteral("Ctrl+Alt+3")));
    bbMonth = viewMode("bbMonth", QStringLiteral("&Month"), QStringLiteral("Month"),
                       CommandPicture::MonthView, 3, QKeySequence(QStringLiteral("Ctrl+Alt+4")));
    view->addActions({bbDay, bbWorkWeek, bbWeek, bbMonth});

    bbDateNavigator = command(this, "bbDateNavigator", QStringLiteral("Date &navigator"),
                              QStringLiteral("Date navigator"));
    bbControlBox = command(this, "bbControlBox", QStringLiteral("&Control box"),
                           QStringLiteral("Control box"));
    // ViewClick reads the action's checked state after the toggle; 0 is the date navigator and 1
    // the control box.
    for (const auto& [action, value] :
         {std::pair{bbDateNavigator, 0}, std::pair{bbControlBox, 1}}) {
        QAction* a = action;
        const int number = value;
        a->setCheckable(true);
        // Both start checked; SyncViewChecks later aligns them with the scheduler.
        a->setChecked(true);
        connectCommand(a, [this, number] { ViewClick(number); });
    }
    view->addActions({bbDateNavigator, bbControlBox});

    bbViewResources =
        command(this, "bbViewResources", QStringLiteral("Re&sources"), QStringLiteral("Resources"));
    connectCommand(bbViewResources, [this] {
        dockPanelViewClick(0);
        ResourcesListView->setFocus();
    });
    view->addAction(bbViewResources);

    // Grouping and position: two exclusive groups of check items.
    QMenu* groupBy = view->addMenu(QStringLiteral("&Group by"));
    // The object names give these menus stable names that other code can look them up by.
    groupBy->setObjectName(QStringLiteral("bsiGroupBy"));
    groupBy->setIcon(commandIcon(CommandPicture::GroupByResource));
    bbResource = command(this, "bbResource", QStringLiteral("&Resource"),
                         QStringLiteral("Group by resource"));
    bbDate = command(this, "bbDate", QStringLiteral("&Date"), QStringLiteral("Group by date"));
    bbResource->setIcon(commandIcon(CommandPicture::GroupByResource));
    bbDate->setIcon(commandIcon(CommandPicture::GroupByDate));
    // A QActionGroup is exclusive by default, so checking one grouping unchecks the other.
    auto* groups = new QActionGroup(this);
    for (const auto& [action, value] : {std::pair{bbResource, 0}, std::pair{bbDate, 1}}) {
        QAction* a = action;
        const int number = value;
        a->setCheckable(true);
        groups->addAction(a);
        groupBy->addAction(a);
        connectCommand(a, [this, number] { GroupByClick(number); });
    }
    bbResource->setChecked(true);

    QMenu* position = view->addMenu(QStringLiteral("Scheduler &position"));
    position->setObjectName(QStringLiteral("bsiViewPosition"));
    // bbAtRight carries number 0, which ViewPositionClick turns into Left, and SyncViewChecks
    // checks it when the position is Left.
    bbAtRight =
        command(this, "bbAtRight", QStringLiteral("At &left"), QStringLiteral("Scheduler at left"));
    bbAtLeft = command(this, "bbAtLeft", QStringLiteral("At &right"),
                       QStringLiteral("Scheduler at right"));
    auto* positions = new QActionGroup(this);
    for (const auto& [action, value] : {std::pair{bbAtRight, 0}, std::pair{bbAtLeft, 1}}) {
        QAction* a = action;
        const int number = value;
        a->setCheckable(true);
        positions->addAction(a);
        position->addAction(a);
        connectCommand(a, [this, number] { ViewPositionClick(number); });
    }
    bbAtRight->setChecked(true);

    // Navigation.
    const auto step = [this](const char* name, const QString& caption, CommandPicture picture,
                             const QKeySequence& key, void (TResourcesSchedulerForm::*handler)()) {
        // The hint is the caption without its mnemonic marker: "&Today" gives "Today".
        QString hint = caption;
        hint.remove(u'&');
        QAction* a = command(this, name, caption, hint, key);
        a->setIcon(commandIcon(picture));
        // The handler is a member-function pointer, called on this form when the action fires.
        connectCommand(a, [this, handler] { (this->*handler)(); });
        return a;
    };
    bbPreviousMonth = step("bbPreviousMonth", QStringLiteral("Previous month"),
                           CommandPicture::PreviousMonth, QKeySequence(Qt::ALT | Qt::Key_PageUp),
                           &TResourcesSchedulerForm::bbPreviousMonthClick);
    bbPreviousWeek =
        step("bbPreviousWeek", QStringLiteral("Previous week"), CommandPicture::PreviousWeek,
             QKeySequence(Qt::ALT | Qt::Key_Up), &TResourcesSchedulerForm::bbPreviousWeekClick);
    bbPreviousDay =
        step("bbPreviousDay", QStringLiteral("Previous day"), CommandPicture::PreviousDay,
             QKeySequence(Qt::ALT | Qt::Key_Left), &TResourcesSchedulerForm::bbPreviousDayClick);
    bbToday = step("bbToday", QStringLiteral("&Today"), CommandPicture::Today,
                   QKeySequence(Qt::ALT | Qt::Key_Home), &TResourcesSchedulerForm::bbTodayClick);
    bbNextDay =
        step("bbNextDay", QStringLiteral("Next day"), CommandPicture::NextDay,
             QKeySequence(Qt::ALT | Qt::Key_Right), &TResourcesSchedulerForm::bbNextDayClick);
    bbNextWeek =
        step("bbNextWeek", QStringLiteral("Next week"), CommandPicture::NextWeek,
             QKeySequence(Qt::ALT | Qt::Key_Down), &TResourcesSchedulerForm::bbNextWeekClick);
    bbNextMonth =
        step("bbNextMonth", QStringLiteral("Next month"), CommandPicture::NextMonth,
             QKeySequence(Qt::ALT | Qt::Key_PageDown), &TResourcesSchedulerForm::bbNextMonthClick);
    // The menu order, with today first, is independent of the order in which the actions were
    // created.
    navigation->addActions({bbToday, bbNextDay, bbPreviousDay, bbNextWeek, bbPreviousWeek,
                            bbNextMonth, bbPreviousMonth});

    // The date box: a date chosen or typed (once the typing is finished) shows that day.
    barDate = new ui::DateBox(this);
    barDate->setObjectName(QStringLiteral("barDate"));
    // The box is set to refuse an empty entry.
    barDate->setEmptyAllowed(false);
    barDate->setToolTip(QStringLiteral("Date"));
    barDate->setStatusTip(QStringLiteral("Date"));
    barDate->setMinimumWidth(100);
    // The box starts on the scheduler's current day.
    barDate->setDate(Scheduler->date());
    // reportErrors reports an error from the handler instead of letting it escape into Qt's signal
    // dispatch.
    connect(barDate, &ui::DateBox::dateChanged, this,
            [this] { ui::reportErrors([this] { barDateChange(); }); });
    // The date box's entry in the menu: it takes the user to the box.
    QAction* goToDate = command(this, "barDate", QStringLiteral("&Date"), QStringLiteral("Date"),
                                QKeySequence(Qt::CTRL | Qt::Key_G));
    // Ctrl+G focuses the box and selects its text, so typing replaces the shown date.
    connectCommand(goToDate, [this] {
        barDate->setFocus(Qt::ShortcutFocusReason);
        barDate->selectAll();
    });
    navigation->addAction(goToDate);
}

void TResourcesSchedulerForm::CreateResourcePanel() {
    // Builds the resources dock: a fixed toolbar with "Select all" above an icon list of the
    // resources.
    dpResources = new QDockWidget(QStringLiteral("Resources"), this);
    dpResources->setObjectName(QStringLiteral("dpResources"));
    auto* content = new QWidget(dpResources);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Its own small toolbar, fixed at the top of the panel.
    auto* bar = new QToolBar(QStringLiteral("Resources"), content);
    bar->setObjectName(QStringLiteral("barResources"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Stops the toolbar from opening its own context menu over the panel.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bbAllResources = command(this, "bbAllResources", QStringLiteral("Select all"),
                             QStringLiteral("Select all resources"));
    bbAllResources->setIcon(commandIcon(CommandPicture::SelectAllResources));
    connectCommand(bbAllResources, [this] { SetAllResourcesSelected(); });
    bar->addAction(bbAllResources);
    layout->addWidget(bar);

    ResourcesListView = new QListWidget(content);
    ResourcesListView->setObjectName(QStringLiteral("ResourcesListView"));
    // Icon mode with wrapping and Adjust lays the resources out in a grid that reflows when the
    // dock is resized; Static stops items from being dragged.
    ResourcesListView->setViewMode(QListView::IconMode);
    ResourcesListView->setResizeMode(QListView::Adjust);
    ResourcesListView->setMovement(QListView::Static);
    ResourcesListView->setWrapping(true);
    ResourcesListView->setWordWrap(true);
    // Extended selection lets Ctrl and Shift pick several resources.
    ResourcesListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ResourcesListView->setIconSize(QSize(64, 64));
    // The selection stays visible when the list has no focus.
    QPalette palette = ResourcesListView->palette();
    // The inactive highlight colours are copied from the active ones, so a selection looks the
    // same with or without focus.
    for (auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    ResourcesListView->setPalette(palette);
    // QListWidget supplies its own model, so its selection model already exists here.
    connect(ResourcesListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // Capturing by reference is enough here, because the call runs while the signal's
                // arguments are still alive.
                ui::reportErrors([&] { ResourceSelectionChanged(selected, deselected); });
            });
    layout->addWidget(ResourcesListView, 1);
    dpResources->setWidget(content);
    addDockWidget(Qt::LeftDockWidgetArea, dpResources);
}

// --- views ---

void TResourcesSchedulerForm::SyncViewChecks() {
    // Brings every check mark in line with the scheduler's current state, whatever changed it.
    bbDateNavigator->setChecked(Scheduler->isDateNavigatorVisible());
    bbControlBox->setChecked(Scheduler->isControlBoxVisible());
    const bool left = Scheduler->viewPosition() == scheduler::SchedulerViewPosition::Left;
    bbAtRight->setChecked(left);
    bbAtLeft->setChecked(!left);
    const bool byResource = Scheduler->groupBy() == scheduler::SchedulerGroupBy::Resource;
    bbResource->setChecked(byResource);
    bbDate->setChecked(!byResource);
}

void TResourcesSchedulerForm::ViewModeClick(int number) {
    // The scope guard pairs BeginUpdate with EndUpdate even if a call below throws, so the
    // scheduler redraws once.
    Scheduler->BeginUpdate();
    const auto end = qScopeGuard([this] { Scheduler->EndUpdate(); });
    // Every view shows the day the user is on (a month view's first day is mostly in the month
    // before, so "the first selected day" would leave it).
    const QDate day = Scheduler->date();
    // The numbers match those given in CreateViewCommands; any other value changes nothing.
    switch (number) {
        case 0:
            // The day view shows only the current day.
            Scheduler->selectDays(day, day, true);
            Scheduler->activateDayView();
            break;
        case 1:
            Scheduler->selectWorkDays(day);
            break;
        case 2:
            Scheduler->activateWeekView();
            break;
        case 3:
            Scheduler->goToDate(day, SchedulerViewType::Month);
            break;
        default:
            break;
    }
}

void TResourcesSchedulerForm::ViewClick(int number) {
    // 0 is the date navigator and 1 the control box; other numbers are ignored.
    if (number == 0)
        Scheduler->setDateNavigatorVisible(bbDateNavigator->isChecked());
    else if (number == 1)
        Scheduler->setControlBoxVisible(bbControlBox->isChecked());
}

void TResourcesSchedulerForm::ViewPositionClick(int number) {
    // 0 gives Left and every other number Right.
    Scheduler->setViewPosition(number == 0 ? scheduler::SchedulerViewPosition::Left
                                           : scheduler::SchedulerViewPosition::Right);
}

void TResourcesSchedulerForm::GroupByClick(int number) {
    // 0 gives Resource and every other number Date.
    Scheduler->setGroupBy(number == 0 ? scheduler::SchedulerGroupBy::Resource
                                      : scheduler::SchedulerGroupBy::Date);
}

// --- navigation ---

void TResourcesSchedulerForm::bbTodayClick() {
    // Today is taken from the scheduler's current date-time.
    const QDate today = Scheduler->currentDateTime().date();
    Scheduler->selectDays(today, today, true);
    // The day steps call the range handler directly, so the loaded weeks follow the new day.
    SchedulerDateNavigatorSelectionChanged(today, today);
}

void TResourcesSchedulerForm::bbPreviousDayClick() {
    // Steps back one day from the first selected day.
    const QDate day = Scheduler->selectedDays().first().addDays(-1);
    Scheduler->selectDays(day, day, true);
    SchedulerDateNavigatorSelectionChanged(day, day);
}

void TResourcesSchedulerForm::bbNextDayClick() {
    const QDate day = Scheduler->selectedDays().first().addDays(1);
    Scheduler->selectDays(day, day, true);
    SchedulerDateNavigatorSelectionChanged(day, day);
}

void TResourcesSchedulerForm::bbPreviousWeekClick() {
    const QDate day = Scheduler->selectedDays().first().addDays(-7);
    // The week steps select the day but, unlike the day steps, do not call the range handler
    // themselves.
    Scheduler->selectDays(day, day, false);
}

void TResourcesSchedulerForm::bbNextWeekClick() {
    const QDate day = Scheduler->selectedDays().first().addDays(7);
    Scheduler->selectDays(day, day, false);
}

void TResourcesSchedulerForm::bbPreviousMonthClick() {
    // Steps from the middle of the selection rather than its first day, which in a month view lies
    // in the month before.
    Scheduler->goToDate(viewnavigation::middleDay(Scheduler->selectedDays())
                            .addDays(-viewnavigation::kMonthStepDays),
                        SchedulerViewType::Month);
}

void TResourcesSchedulerForm::bbNextMonthClick() {
    Scheduler->goToDate(viewnavigation::middleDay(Scheduler->selectedDays())
                            .addDays(viewnavigation::kMonthStepDays),
                        SchedulerViewType::Month);
}

// Goes to the typed or chosen day and keeps the current view type.
void TResourcesSchedulerForm::barDateChange() {
    // The typed or chosen day in the view the user has.
    Scheduler->goToDate(barDate->date(), Scheduler->viewType());
}

// --- the loaded range ---

void TResourcesSchedulerForm::SchedulerDateNavigatorSelectionChanged(QDate first, QDate last) {
    {
        // The day the user is on, which a month view's first day is not.
        const QDate shown = Scheduler->date();
        // Blocking the box's signals keeps setDate from firing dateChanged, which would run
        // barDateChange and move the view again.
        const QSignalBlocker quiet(barDate);
        // Keeps the current day when it lies inside the new selection; otherwise the first day is
        // shown. For example, selecting 1 to 30 April while on 15 April keeps the 15th.
        barDate->setDate(shown >= first && shown <= last ? shown : first);
    }
    // The week starts on the weekday of the navigator's first date.
    const Qt::DayOfWeek weekStart =
        Qt::DayOfWeek(Scheduler->dateNavigator()->firstDate().dayOfWeek());
    // The selected days are widened to whole weeks, and that range is what gets loaded.
    const auto [start, end] = viewnavigation::weekRange(first, last, weekStart);
    // SetDates can report a selection change while it runs; such a change is postponed instead of
    // starting a second load.
    if (rangeUpdateActive) {
        // A change reported while a range is being handed over: once it has settled.
        if (rangeUpdateTimer == nullptr) {
            rangeUpdateTimer = new QTimer(this);
            // A one-second single-shot timer; starting it again on every report means it fires one
            // second after the last change.
            rangeUpdateTimer->setInterval(1000);
            rangeUpdateTimer->setSingleShot(true);
            connect(rangeUpdateTimer, &QTimer::timeout, this,
                    [this] { ui::reportErrors([this] { rangeUpdateTimerTick(); }); });
        }
        rangeUpdateTimer->start();
        return;
    }
    // A load that runs now makes any pending tick unnecessary.
    if (rangeUpdateTimer != nullptr)
        rangeUpdateTimer->stop();
    rangeUpdateActive = true;
    // The guard clears the flag even if SetDates throws, so later changes are not postponed for
    // good.
    const auto done = qScopeGuard([this] { rangeUpdateActive = false; });
    frmDM_->dataManager()->SetDates(Scheduler, false, QDateTime(start, QTime(0, 0)),
                                    QDateTime(end, QTime(0, 0)));
}

void TResourcesSchedulerForm::rangeUpdateTimerTick() {
    // The timer is stopped here as well, so the tick cannot fire twice for one burst of changes.
    rangeUpdateTimer->stop();
    const scheduler::DateNavigator* navigator = Scheduler->dateNavigator();
    // Loads the navigator's shown dates without rounding to weeks; the end is midnight after the
    // last day, so 1 to 31 March loads up to 1 April 00:00.
    frmDM_->dataManager()->SetDates(Scheduler, false,
                                    QDateTime(navigator->firstDate(), QTime(0, 0)),
                                    QDateTime(navigator->lastDate().addDays(1), QTime(0, 0)));
}
