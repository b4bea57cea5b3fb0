// The main window's dock panels besides the resources: the task pad, the search and its results,
// the commands that show them, and what a double click in their grids does.
#include "listviewfiller.h"
#include "resourcesschedulerform.h"
#include "taskpadmodel.h"

#include "common/raiibeginupdate.h"
#include "common/variants.h"
#include "data/frmdm.h"
#include "data/schedulerdatamanager.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/errorreport.h"
#include "search/eventsearchframe.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include <map>

namespace {

// The task pad: incremental search types into the captions of the event rows.
class TaskPadView : public QTableView {
public:
    using QTableView::QTableView;

    // Keys typed within the platform's key-input interval extend the prefix, and a longer pause
    // starts a new one. For example, typing "m" then "e" quickly moves to the first event row
    // whose caption starts with "me", ignoring case. The search always starts at row 0 and skips
    // group rows. Without a match, the current row stays where it is but the prefix is kept. The
    // model must be a TaskPadModel, as the cast assumes.
    void keyboardSearch(const QString& search) override {
        if (!typed_.isValid() || typed_.elapsed() > QApplication::keyboardInputInterval())
            prefix_.clear();
        typed_.start();
        prefix_ += search;
        const auto* m = static_cast<const TaskPadModel*>(model());
        for (int row = 0; row < m->rowCount(); ++row) {
            const QModelIndex caption = m->index(row, TaskPadModel::Caption);
            if (!m->isGroupRow(row) &&
                caption.data().toString().startsWith(prefix_, Qt::CaseInsensitive)) {
                setCurrentIndex(caption);
                scrollTo(caption);
                return;
            }
        }
    }

private:
    // The characters typed since the last pause.
    QString prefix_;
    // The timer is invalid until the first key, and that first key always starts a new prefix.
    QElapsedTimer typed_;
};

// A title bar with the caption and the buttons to fold the panel to its title, float it and
// close it. Clicks elsewhere reach the panel, which moves, docks and undocks as usual.
class PanelTitleBar : public QWidget {
public:
    // The panel owns the title bar. Folding hides only the panel's content, so the title bar stays
    // visible and can unfold it.
    explicit PanelTitleBar(QDockWidget* panel) : QWidget(panel), panel_(panel) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 1, 1, 1);
        layout->setSpacing(1);
        auto* caption = new QLabel(panel->windowTitle(), this);
        caption->setObjectName(QStringLiteral("caption"));
        layout->addWidget(caption, 1);
        collapse_ = button("collapse", QStyle::SP_TitleBarShadeButton, QStringLiteral("Collapse"));
        auto* floating = button("float", QStyle::SP_TitleBarNormalButton, QStringLiteral("Float"));
        auto* close = button("close", QStyle::SP_TitleBarCloseButton, QStringLiteral("Close"));
        layout->addWidget(collapse_);
        layout->addWidget(floating);
        layout->addWidget(close);
        connect(collapse_, &QToolButton::clicked, this, [this] { setCollapsed(!collapsed_); });
        connect(floating, &QToolButton::clicked, this,
                [this] { panel_->setFloating(!panel_->isFloating()); });
        // Closing hides the panel, and the View commands show it again through dockPanelViewClick.
        connect(close, &QToolButton::clicked, panel_, &QDockWidget::close);
        // Folding is for panels at the window's sides; a floating one unfolds.
        connect(panel_, &QDockWidget::dockLocationChanged, this, [this] { sync(); });
        connect(panel_, &QDockWidget::topLevelChanged, this, [this] { sync(); });
        // The first sync sets the collapse button for the panel's current place.
        sync();
    }

    // The button's picture and tooltip change with the state, so they always offer the opposite
    // action.
    void setCollapsed(bool collapsed) {
        collapsed_ = collapsed;
        if (QWidget* content = panel_->widget())
            content->setVisible(!collapsed);
        collapse_->setIcon(style()->standardIcon(collapsed ? QStyle::SP_TitleBarUnshadeButton
                                                           : QStyle::SP_TitleBarShadeButton));
        collapse_->setToolTip(collapsed ? QStringLiteral("Expand") : QStringLiteral("Collapse"));
    }

private:
    QToolButton* button(const char* name, QStyle::StandardPixmap picture, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoRaise(true);
        b->setIcon(style()->standardIcon(picture));
        b->setIconSize(QSize(12, 12));
        b->setToolTip(tip);
        return b;
    }
    // The collapse button is shown only for a panel docked at the left or right. A panel whose
    // parent is not a main window counts as not docked. A panel that is folded when it leaves the
    // sides is unfolded, so its content never stays hidden once the button is gone.
    void sync() {
        QMainWindow* window = qobject_cast<QMainWindow*>(panel_->parentWidget());
        const Qt::DockWidgetArea area =
            window != nullptr ? window->dockWidgetArea(panel_) : Qt::NoDockWidgetArea;
        const bool side = !panel_->isFloating() &&
                          (area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea);
        collapse_->setVisible(side);
        if (!side && collapsed_)
            setCollapsed(false);
    }

    QDockWidget* panel_;
    QToolButton* collapse_ = nullptr;
    bool collapsed_ = false;
};

// All three features are set explicitly, so the panels can be closed, moved and floated.
QDockWidget* dockPanel(QMainWindow* window, const char* name, const QString& caption) {
    auto* panel = new QDockWidget(caption, window);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                       QDockWidget::DockWidgetFloatable);
    return panel;
}

}  // namespace

// dpResources must exist before CreateDockPanels, which passes it here first.
void TResourcesSchedulerForm::addPanelTitleBar(QDockWidget* panel) {
    panel->setTitleBarWidget(new PanelTitleBar(panel));
}

void TResourcesSchedulerForm::CreateDockPanels(QMenu* view) {
    setDockOptions(AnimatedDocks | AllowTabbedDocks | AllowNestedDocks);
    addPanelTitleBar(dpResources);

    // The task pad: the loaded events grouped by their resource's name.
    dpTaskPad = dockPanel(this, "dpTaskPad", QStringLiteral("TaskPad"));
    TaskPad = new TaskPadView(dpTaskPad);
    TaskPad->setObjectName(QStringLiteral("TaskPad"));
    taskPadModel = new TaskPadModel(Storage, TaskPad);
    TaskPad->setModel(taskPadModel);
    TaskPad->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TaskPad->setSelectionBehavior(QAbstractItemView::SelectRows);
    TaskPad->setSelectionMode(QAbstractItemView::SingleSelection);
    TaskPad->verticalHeader()->hide();
    // With the header hidden, the Fixed mode keeps every row at the default height.
    TaskPad->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    TaskPad->setShowGrid(false);
    TaskPad->setColumnWidth(0, 103);
    TaskPad->setColumnWidth(1, 80);
    TaskPad->setColumnWidth(2, 80);
    connect(TaskPad, &QTableView::doubleClicked, this,
            [this] { ui::reportErrors([this] { TaskPadDBTableViewDblClick(); }); });
    dpTaskPad->setWidget(TaskPad);
    addPanelTitleBar(dpTaskPad);
    addDockWidget(Qt::RightDockWidgetArea, dpTaskPad);
    // The task pad holds pointers into the storage's events, so every change to events or
    // resources rebuilds it.
    for (auto signal : {&scheduler::SchedulerStorage::eventsChanged,
                        &scheduler::SchedulerStorage::resourcesChanged})
        connect(Storage, signal, this, [this] { ui::reportErrors([this] { RefillTaskPad(); }); });
    // The rebuild takes the panel's visibility, so it runs again when the panel is shown or
    // hidden.
    connect(dpTaskPad, &QDockWidget::visibilityChanged, this,
            [this] { ui::reportErrors([this] { RefillTaskPad(); }); });

    // The search, below the task pad.
    dpSearch = dockPanel(this, "dpSearch", QStringLiteral("Search"));
    eventSearchFrame = new TEventSearchFrame(dpSearch);
    dpSearch->setWidget(eventSearchFrame);
    addPanelTitleBar(dpSearch);
    addDockWidget(Qt::RightDockWidgetArea, dpSearch);
    // The split places the search under the task pad in the same right-hand area.
    splitDockWidget(dpTaskPad, dpSearch, Qt::Vertical);

    // Its results, along the bottom.
    dpSearchResults = dockPanel(this, "dpSearchResults", QStringLiteral("Search results"));
    gridSearchResults = new QTableView(dpSearchResults);
    gridSearchResults->setObjectName(QStringLiteral("gridSearchResults"));
    searchResultsModel = new QStandardItemModel(gridSearchResults);
    // The search frame fills this model, and the grid only shows it. The hidden ID column is still
    // read on a double click.
    eventSearchFrame->setResultModel(searchResultsModel);
    gridSearchResults->setModel(searchResultsModel);
    gridSearchResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridSearchResults->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridSearchResults->setSelectionMode(QAbstractItemView::SingleSelection);
    gridSearchResults->verticalHeader()->hide();
    gridSearchResults->setColumnHidden(TEventSearchFrame::ID, true);
    const std::pair<int, int> widths[] = {
        {TEventSearchFrame::Caption, 160},  {TEventSearchFrame::Resource, 120},
        {TEventSearchFrame::Start, 120},    {TEventSearchFrame::Finish, 120},
        {TEventSearchFrame::Location, 120}, {TEventSearchFrame::Message, 360}};
    for (const auto& w : widths)
        gridSearchResults->setColumnWidth(w.first, w.second);
    connect(gridSearchResults, &QTableView::doubleClicked, this,
            [this] { ui::reportErrors([this] { gridSearchResultsTableViewDblClick(); }); });
    dpSearchResults->setWidget(gridSearchResults);
    // This panel keeps the standard title bar, so it cannot be folded.
    addDockWidget(Qt::BottomDockWidgetArea, dpSearchResults);
    // A finished search shows and raises the results panel, number 3 in dockPanelViewClick.
    connect(eventSearchFrame, &TEventSearchFrame::OnSearchDone, this,
            [this] { dockPanelViewClick(3); });

    // The View commands after "Resources"; each only shows its panel.
    bbViewTaskPad = new QAction(QStringLiteral("&TaskPad"), this);
    bbViewTaskPad->setObjectName(QStringLiteral("bbViewTaskPad"));
    bbViewSearch = new QAction(QStringLiteral("S&earch"), this);
    bbViewSearch->setObjectName(QStringLiteral("bbViewSearch"));
    bbViewSearchResults = new QAction(QStringLiteral("Search resu&lts"), this);
    bbViewSearchResults->setObjectName(QStringLiteral("bbViewSearchResults"));
    const QList<QAction*> entries = view->actions();
    const qsizetype at = entries.indexOf(bbViewResources);
    // The new commands go right after "Resources". If "Resources" is missing or last, before stays
    // null and insertAction appends them at the end.
    QAction* before = at >= 0 && at + 1 < entries.size() ? entries[at + 1] : nullptr;
    int number = 1;
    // Each command is inserted before the same action, so they keep this order. Their numbers 1 to
    // 3 match the panel array in dockPanelViewClick.
    for (QAction* a : {bbViewTaskPad, bbViewSearch, bbViewSearchResults}) {
        QString hint = a->text();
        // The status tip is the caption without its mnemonic, for example "S&earch" becomes
        // "Search".
        hint.remove(u'&');
        a->setStatusTip(hint);
        view->insertAction(before, a);
        connectCommand(a, [this, number] { dockPanelViewClick(number); });
        ++number;
    }
}

void TResourcesSchedulerForm::ConnectSearchFrame() {
    // eventSearchFrame is created in CreateDockPanels, so this must come after it. The data module
    // must also be ready.
    eventSearchFrame->setStorage(Storage, frmDM_->dataManager());
}

// 0 is Resources, 1 TaskPad, 2 Search and 3 Search results. A number outside 0 to 3, or a panel
// not yet created, is ignored.
void TResourcesSchedulerForm::dockPanelViewClick(int number) {
    QDockWidget* panels[] = {dpResources, dpTaskPad, dpSearch, dpSearchResults};
    if (number < 0 || number > 3 || panels[number] == nullptr)
        return;
    panels[number]->show();
    panels[number]->raise();
}

void TResourcesSchedulerForm::RefillTaskPad() {
    // At once: the model holds the storage's events, which a reload has just replaced. The
    // focused event stays focused.
    const QUuid focused = TaskPad->currentIndex().data(TaskPadModel::kGuidRole).toUuid();
    // Spans from the old row layout would cover the wrong rows after the rebuild, so they are
    // cleared first.
    TaskPad->clearSpans();
    taskPadModel->rebuild(dpTaskPad->isVisible());
    // Each group row spans every column, so its resource name reads as a heading.
    for (int row : taskPadModel->groupRows())
        TaskPad->setSpan(row, 0, 1, TaskPadModel::ColumnCount);
    if (!focused.isNull()) {
        const int row = taskPadModel->rowOfEvent(focused);
        // If the focused event is no longer there, no row is made current.
        if (row >= 0)
            TaskPad->setCurrentIndex(taskPadModel->index(row, TaskPadModel::Caption));
    }
}

void TResourcesSchedulerForm::TaskPadDBTableViewDblClick() {
    // The row acted on is the current one, which the double click has just set.
    const QModelIndex index = TaskPad->currentIndex();
    // A group row has no event.
    if (!index.isValid() || taskPadModel->isGroupRow(index.row()))
        return;
    scheduler::SchedulerEvent* event =
        Storage->findEvent(index.data(TaskPadModel::kGuidRole).toUuid());
    if (event == nullptr)
        return;
    const std::optional<scheduler::SchedulerEventOccurrence> shown =
        GoToEvent(event->id(), VariantToInt(event->resourceId()), event->start().date());
    // The editor opens only if GoToEvent could show the event.
    if (shown)
        Scheduler->editEvent(*shown, true, false);
}

void TResourcesSchedulerForm::gridSearchResultsTableViewDblClick() {
    const QModelIndex index = gridSearchResults->currentIndex();
    if (!index.isValid())
        return;
    const auto value = [this, &index](int column) {
        // kValueRole holds the stored value rather than the displayed text, for example the
        // resource ID and a full date-time.
        return searchResultsModel->index(index.row(), column).data(TEventSearchFrame::kValueRole);
    };
    {
        SchedulerDataManager* manager = frmDM_->dataManager();
        // While the bracket is held, selecting resources and changing the date do not each reload,
        // and the reload runs once below.
        RaiiBeginUpdate<SchedulerDataManager> bracket(manager);
        const int resourceId = VariantToInt(value(TEventSearchFrame::Resource));
        for (int row = 0; row < ResourcesListView->count(); ++row) {
            QListWidgetItem* item = ResourcesListView->item(row);
            // Matching items are added to the selection, and resources that were already selected
            // stay selected.
            if (item->data(ListViewFiller::kIdRole).toInt() == resourceId)
                item->setSelected(true);
        }
        Scheduler->goToDate(value(TEventSearchFrame::Start).toDateTime().date(),
                            scheduler::SchedulerViewType::Day);
        // The events of a newly shown resource load here.
        bracket.Release();
        // The event of a newly selected resource exists in the storage only after this reload, so
        // the lookup below has to follow it.
        manager->ReloadIfPending();
    }
    // The ID comes from the hidden column. The event is looked up again because the reload may
    // have replaced it.
    scheduler::SchedulerEvent* event = Storage->findEvent(value(TEventSearchFrame::ID).toUuid());
    if (event != nullptr)
        GoToEvent(event->id(), VariantToInt(event->resourceId()), event->start().date());
}
