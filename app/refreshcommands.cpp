// The main window's refresh commands: reloading everything now, and the automatic refresh with
// its intervals.
#include "commandpictures.h"
#include "resourcesschedulerform.h"

#include "data/frmdm.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

// Adds two things to the View menu, before viewRefreshAnchor_: a Refresh command on F5 that
// reloads all data, and a "Refresh every" submenu. The submenu holds a checkable Enable item and
// five mutually exclusive interval items. Enable switches the data module's automatic refresh on
// or off by its check mark. An interval item restarts the refresh and sets the refresh timer to
// the interval stored in that item's data. The interval items are kept in refreshIntervals so
// their check marks can later be matched to a stored interval.
void TResourcesSchedulerForm::CreateRefreshCommands(QMenu* view) {
    QAction* refresh = new QAction(QStringLiteral("&Refresh"), this);
    view->insertAction(viewRefreshAnchor_, refresh);
    refresh->setObjectName(QStringLiteral("bbRefresh"));
    refresh->setStatusTip(QStringLiteral("Refresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    refresh->setIcon(commandIcon(CommandPicture::Refresh));
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setShortcutContext(Qt::ApplicationShortcut);
    connectCommand(refresh, [this] { bbRefreshClick(); });
    auto* every = new QMenu(QStringLiteral("Refresh every"), view);
    view->insertMenu(viewRefreshAnchor_, every);
    every->setObjectName(QStringLiteral("bsiAutoRefresh"));
    bbAutoRefresh = every->addAction(QStringLiteral("Enable"));
    bbAutoRefresh->setObjectName(QStringLiteral("bbAutoRefresh"));
    bbAutoRefresh->setStatusTip(QStringLiteral("Enable"));
    bbAutoRefresh->setCheckable(true);
    bbAutoRefresh->setChecked(true);
    connectCommand(bbAutoRefresh, [this] { bbAutoRefreshClick(); });
    every->addSeparator();
    // Radio items; each carries its interval in milliseconds.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    const QList<std::pair<int, QString>> intervals{{1, QStringLiteral("1 minute")},
                                                   {2, QStringLiteral("2 minutes")},
                                                   {5, QStringLiteral("5 minutes")},
                                                   {10, QStringLiteral("10 minutes")},
                                                   {15, QStringLiteral("15 minutes")}};
    for (const auto& entry : intervals) {
        const int minutes = entry.first;
        QAction* a = every->addAction(entry.second);
        a->setObjectName(QStringLiteral("bbRefreshEvery%1").arg(minutes));
        a->setStatusTip(QStringLiteral("Refresh every ") + entry.second);
        a->setCheckable(true);
        // Stored in milliseconds, the unit the refresh timer's setInterval takes; for example, the
        // 5-minute item holds 5 * 60000 = 300000.
        a->setData(minutes * 60000);
        // The 5-minute item is the checked one until another interval is chosen or checked.
        a->setChecked(minutes == 5);
        group->addAction(a);
        refreshIntervals << a;
        connectCommand(a, [this, a] { bbRefreshEveryClick(a); });
    }
}

void TResourcesSchedulerForm::bbRefreshClick() {
    frmDM_->RefreshAll();
}

void TResourcesSchedulerForm::bbAutoRefreshClick() {
    // Reads the check state after the toggle, so automatic refresh follows the check mark.
    frmDM_->SetAutoRefresh(bbAutoRefresh->isChecked());
}

void TResourcesSchedulerForm::bbRefreshEveryClick(QAction* action) {
    // On from now, counting anew; the check mark of "Enable" stays as it is.
    frmDM_->SetAutoRefresh(false);
    frmDM_->SetAutoRefresh(true);
    // toInt reads back the millisecond value set when the item was made, such as 600000 for 10
    // minutes.
    frmDM_->timerRefresh->setInterval(action->data().toInt());
}
