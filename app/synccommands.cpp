// The synchronisation commands: the synchronise menus of the resources the user may edit, a
// run of one resource with the personal calendar, and "Sync settings...".
#include "commandpictures.h"
#include "resourcesschedulerform.h"

#include "data/calendaraccount.h"
#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "data/schedulerdatamanager.h"
#include "platform/calendar/calendardata.h"
#include "platform/calendar/calendarsettings.h"
#include "platform/db/daynumber.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"
#include "security/plannersecuritymanager.h"
#include "sync/frmsynchronizeprogress.h"
#include "sync/frmsyncsettings.h"
#include "sync/outlooksynchronizer.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <QToolBar>

namespace {

// The data manager's key of a synchronisation run.
const char kSyncRangeKey = 0;

// The view whose events are marked as synchronised.
const QString kSyncTable = QStringLiteral("VW_SchedulerTable");

// A day of the synchronisation window; 0 (no limit) becomes the given open bound.
QDateTime windowBound(int dayNumber, QDate open) {
    return QDateTime(dayNumber == 0 ? open : db::kDayNumberOrigin.addDays(dayNumber), QTime(0, 0));
}

}  // namespace

void TResourcesSchedulerForm::CreateSyncCommands() {
    bbSyncSettings = new QAction(commandIcon(CommandPicture::SyncSettings),
                                 QStringLiteral("Sync settings..."), this);
    bbSyncSettings->setObjectName(QStringLiteral("bbSyncSettings"));
    bbSyncSettings->setStatusTip(QStringLiteral("Sync settings"));
    bbSyncSettings->setToolTip(QStringLiteral("Sync settings"));
    connectCommand(bbSyncSettings, [this] { bbSyncSettingsClick(); });

    bsiSync = new QMenu(QStringLiteral("&Synchronize"), menuBar());
    bsiSync->setObjectName(QStringLiteral("bsiSync"));
    bsiSync->setIcon(commandIcon(CommandPicture::Synchronize));
    connect(bsiSync, &QMenu::aboutToShow, this,
            [this] { ui::reportErrors([this] { FillSyncMenu(bsiSync); }); });
    pmResources = new QMenu(this);
    pmResources->setObjectName(QStringLiteral("pmResources"));
    connect(pmResources, &QMenu::aboutToShow, this,
            [this] { ui::reportErrors([this] { FillSyncMenu(pmResources); }); });

    bbSync =
        new QAction(commandIcon(CommandPicture::Synchronize), QStringLiteral("&Synchronize"), this);
    bbSync->setObjectName(QStringLiteral("bbSync"));
    bbSync->setStatusTip(QStringLiteral("Synchronize"));
    bbSync->setToolTip(QStringLiteral("Synchronize"));
    bbSync->setMenu(pmResources);
    // A click on the button opens its menu of resources.
    connect(bbSync, &QAction::triggered, this, [this] {
        ui::reportErrors([this] {
            if (auto* bar = findChild<QToolBar*>(QStringLiteral("barDefault"))) {
                if (QWidget* button = bar->widgetForAction(bbSync)) {
                    pmResources->popup(button->mapToGlobal(QPoint(0, button->height())));
                    return;
                }
            }
            pmResources->popup(QCursor::pos());
        });
    });
}

void TResourcesSchedulerForm::FillSyncMenu(QMenu* menu) {
    menu->clear();
    for (int i = 0; i < Storage->resourceCount(); ++i) {
        const scheduler::SchedulerResource& resource = Storage->resource(i);
        if (!securityManager_->HasPermission(TPlannerSecurityManager::ResourcePermissionName(
                TPlannerSecurityManager::EditResource, resource.name)))
            continue;
        QAction* entry = menu->addAction(commandIcon(CommandPicture::Resource), resource.name);
        const int id = resource.id.toInt();
        entry->setData(id);
        connectCommand(entry, [this, id] { SyncResource(id); });
    }
    menu->addSeparator();
    menu->addAction(bbSyncSettings);
}

bool TResourcesSchedulerForm::IsDebugArgument(const QString& argument) {
    const QString word = QStringLiteral("debug");
    const QString trimmed = argument.trimmed();
    return trimmed.compare(word, Qt::CaseInsensitive) == 0 ||
           trimmed.mid(1).compare(word, Qt::CaseInsensitive) == 0;
}

void TResourcesSchedulerForm::SyncResource(int resourceId) {
    // Nothing is written to a calendar the user never chose: the first run asks for one, and
    // cancelling that synchronises nothing.
    if (!calendar::syncCalendarChosen(*settingsFile_)) {
        TfrmSyncSettings dialog(this, frmDM_.get(), settingsFile_.get());
        if (dialog.exec() != QDialog::Accepted)
            return;
    }

    // The task pad is not repainted for every event the run writes.
    TaskPad->setUpdatesEnabled(false);
    const auto taskPad = qScopeGuard([this] { TaskPad->setUpdatesEnabled(true); });

    const QDateTime windowStart = windowBound(frmDM_->GetSyncStart(), QDate(1753, 1, 2));
    const QDateTime windowEnd = windowBound(frmDM_->GetSyncEnd(), QDate(9999, 12, 30));

    const auto field = [this](const char* name) {
        return Storage->customFieldIndex(QString::fromLatin1(name));
    };
    // Declared before the synchroniser: the calendar registry holds only weak references, so
    // the session keeps a CalDAV calendar open for the whole run.
    SyncCalendarSession session;
    std::unique_ptr<exchange::OutlookSynchronizer> synchronizer;
    try {
        const auto store = TfrmSyncSettings::openPasswordStore
                               ? TfrmSyncSettings::openPasswordStore()
                               : PasswordStore::keyring();
        // An open bound reads the calendar without a time range.
        session = openSyncCalendar(*settingsFile_, store.get(),
                                   frmDM_->GetSyncStart() == 0 ? QDateTime() : windowStart,
                                   frmDM_->GetSyncEnd() == 0 ? QDateTime() : windowEnd);
        const QString location = session.location;
        synchronizer = std::make_unique<exchange::OutlookSynchronizer>(
            Storage, location, field("OutlookID"), windowEnd, windowStart, QVariant(resourceId), 0,
            kSyncTable, field("IsSynced"), field("UpdateDate"), field("CreationDate"),
            field("OutlookDate"), frmDM_->myCon);
    } catch (const calendar::CalendarError& error) {
        // Nothing has been exchanged.
        ui::PromptService::error(error.message() +
                                 QStringLiteral("\n\nNothing has been synchronized."));
        return;
    }
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1 && IsDebugArgument(arguments.at(1))) {
        synchronizer->setLogOn(true);
        synchronizer->setLogFile(QStringLiteral("debug.log"));
    }

    // The storage holds every event of the resource in the window, and the series.
    SchedulerDataManager* manager = frmDM_->dataManager();
    const auto range = qScopeGuard([manager] { manager->RemoveRange(&kSyncRangeKey); });
    manager->SetRange(&kSyncRangeKey, true, windowStart, windowEnd, {resourceId});

    // Saves hold back their refresh; the events reload once when the batch ends.
    frmDM_->BeginPostBatch();
    bool ended = false;
    const auto failed = qScopeGuard([this, manager, &synchronizer, &ended] {
        if (ended)
            return;
        synchronizer.reset();
        manager->RemoveRange(&kSyncRangeKey);
        // The run's own error is the one reported.
        try {
            frmDM_->EndPostBatch();
        } catch (const std::exception&) {
        }
    });

    // The refresh timer must not reload the storage under the run.
    const bool timerWasActive = frmDM_->timerRefresh->isActive();
    frmDM_->timerRefresh->stop();
    const auto timer = qScopeGuard([this, timerWasActive] {
        if (timerWasActive && frmDM_->GetAutoRefresh())
            frmDM_->timerRefresh->start();
    });

    {
        auto progress = std::make_unique<TfrmSynchronizeProgress>(this, synchronizer.get());
        progress->show();
        setEnabled(false);
        // A window of its own stays usable while its owner is disabled.
        progress->setEnabled(true);
        const auto enable = qScopeGuard([this] { setEnabled(true); });
        QCoreApplication::processEvents();
        progress->Run();
    }
    ended = true;
    synchronizer.reset();
    manager->RemoveRange(&kSyncRangeKey);
    frmDM_->EndPostBatch();
}

void TResourcesSchedulerForm::bbSyncSettingsClick() {
    TfrmSyncSettings dialog(this, frmDM_.get(), settingsFile_.get());
    dialog.exec();
}
