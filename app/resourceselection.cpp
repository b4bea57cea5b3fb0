// The resource panel of the main window: which resources the scheduler shows, the user's
// permissions on them, and going to an event.
#include "listviewfiller.h"
#include "resourcesschedulerform.h"

#include "common/datasetguards.h"
#include "common/raiibeginupdate.h"
#include "common/variants.h"
#include "data/frmdm.h"
#include "data/schedulerdatamanager.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"
#include "security/plannersecuritymanager.h"

#include <QListWidget>
#include <QScopeGuard>

#include <algorithm>
#include <map>

namespace {

// The storage's update bracket held by a guard: the reload its close may start reports its error
// once the current command has finished, never from the guard's destructor.
struct ViewsBracket {
    // Not owned. Each bracket is built on the stack around Storage for the length of one change.
    scheduler::SchedulerStorage* storage;
    void BeginUpdate() { storage->BeginUpdate(); }
    void EndUpdate() { storage->EndUpdate(); }
    void ReleaseUpdate() noexcept {
        ui::reportErrorsLater([this] { storage->EndUpdate(); });
    }
};

// Reads the resource ID the list filler stored under ListViewFiller::kIdRole; an item without that
// data yields 0 from toInt.
int itemId(const QListWidgetItem* item) {
    return item->data(ListViewFiller::kIdRole).toInt();
}

}  // namespace

void TResourcesSchedulerForm::ResourceSelectionChanged(const QItemSelection& selected,
                                                       const QItemSelection& deselected) {
    // One call per item whose selection changed, as a list view reports them: the items left
    // first, then the ones taken.
    // The views lay out once for the whole change.
    ViewsBracket views{Storage};
    RaiiBeginUpdate<ViewsBracket> storage(&views);
    // Rows are taken from the model indexes; a row with no list item is skipped.
    const auto each = [this](const QItemSelection& range, bool state) {
        for (const QModelIndex& index : range.indexes()) {
            if (QListWidgetItem* item = ResourcesListView->item(index.row()))
                ResourcesListViewSelectItem(item, state);
        }
    };
    each(deselected, false);
    each(selected, true);
}

// Keeps three records of one choice in step: selectedResourceIDs, the data manager's resource set
// for Scheduler, and the storage's visible flag. Nothing happens while resourceListLocked is set,
// so rebuilding the list under that lock does not feed back into the selection.
void TResourcesSchedulerForm::ResourcesListViewSelectItem(QListWidgetItem* item, bool selected) {
    if (resourceListLocked || item == nullptr)
        return;
    const int id = itemId(item);
    // The selection as it was before this item's change, copied so the queued restore can bring it
    // back.
    std::vector<int> before(selectedResourceIDs.begin(), selectedResourceIDs.end());
    if (selected)
        selectedResourceIDs.insert(id);
    else
        selectedResourceIDs.erase(id);
    SchedulerDataManager* manager = frmDM_->dataManager();
    // Starts from the resources currently set for Scheduler rather than from selectedResourceIDs,
    // then adds or removes only this ID.
    SchedulerDataManager::ResourceIDSet shown = manager->GetResources(Scheduler);
    if (selected)
        shown.insert(id);
    else
        shown.erase(id);
    const int index = Storage->resourceIndexOf(id);
    // Visibility follows the item's actual selected state rather than the argument; a resource
    // missing from storage (index -1) is skipped.
    if (index >= 0)
        Storage->setResourceVisible(index, item->isSelected());
    // Handled after this change and the ones that come with it: a change that leaves no
    // resource shown is undone then.
    QMetaObject::invokeMethod(
        this,
        [this, before = std::move(before)] {
            // If no resource is visible once all changes are done, the items listed in before are
            // selected again; otherwise the restore returns at once.
            ui::reportErrors([&] { RestoreResourceSelection(before); });
        },
        Qt::QueuedConnection);
    manager->SetResources(Scheduler, false, shown);
}

// For example, the user deselects the only shown resource 7, so before holds {7}. When this runs
// no resource is visible, so item 7 is selected again, which goes back through the selection
// handler and shows it.
void TResourcesSchedulerForm::RestoreResourceSelection(const std::vector<int>& ids) {
    if (ResourcesListView == nullptr)
        return;
    // Any visible resource means the change left something shown, so nothing is restored.
    for (int i = 0; i < Storage->resourceCount(); ++i) {
        if (Storage->resource(i).visible)
            return;
    }
    // Held around the reselection and released before ReloadIfPending, so the reload runs after
    // the loop rather than once per item.
    RaiiBeginUpdate<SchedulerDataManager> bracket(frmDM_->dataManager());
    for (int row = 0; row < ResourcesListView->count(); ++row) {
        QListWidgetItem* item = ResourcesListView->item(row);
        if (std::find(ids.begin(), ids.end(), itemId(item)) != ids.end())
            item->setSelected(true);
    }
    bracket.Release();
    frmDM_->dataManager()->ReloadIfPending();
}

void TResourcesSchedulerForm::SetAllResourcesSelected() {
    // Selects every item with list repainting off, inside two brackets: the storage views inside
    // and the data manager outside. The scope guard turns repainting back on even if selecting
    // throws.
    ResourcesListView->setUpdatesEnabled(false);
    const auto updates = qScopeGuard([this] { ResourcesListView->setUpdatesEnabled(true); });
    RaiiBeginUpdate<SchedulerDataManager> bracket(frmDM_->dataManager());
    {
        // Ends at the close of this block, before the data manager's bracket is released.
        ViewsBracket views{Storage};
        RaiiBeginUpdate<ViewsBracket> storage(&views);
        for (int row = 0; row < ResourcesListView->count(); ++row)
            ResourcesListView->item(row)->setSelected(true);
    }
    bracket.Release();
    frmDM_->dataManager()->ReloadIfPending();
}

// Rebuilds the shown set from selectedResourceIDs. A wanted resource is selected through its list
// item, which makes it visible through ResourcesListViewSelectItem; every other resource is hidden
// directly. Storage index i is taken as list row i, as GoToEvent also does.
void TResourcesSchedulerForm::ApplyResourceSelection() {
    SchedulerDataManager* manager = frmDM_->dataManager();
    RaiiBeginUpdate<SchedulerDataManager> bracket(manager);
    {
        // The views lay out once for the whole change.
        ViewsBracket views{Storage};
        RaiiBeginUpdate<ViewsBracket> storage(&views);
        for (int i = 0; i < Storage->resourceCount(); ++i) {
            const int id = VariantToInt(Storage->resource(i).id);
            if (selectedResourceIDs.contains(id) && ResourcesListView != nullptr &&
                i < ResourcesListView->count())
                ResourcesListView->item(i)->setSelected(true);
            else
                Storage->setResourceVisible(i, false);
        }
    }
    // Recomputed from what is now visible, so IDs that are missing, not viewable or not listed
    // drop out; for example, {1, 2, 9} with no resource 9 becomes {1, 2}.
    selectedResourceIDs.clear();
    for (int i = 0; i < Storage->resourceCount(); ++i) {
        if (Storage->resource(i).visible)
            selectedResourceIDs.insert(VariantToInt(Storage->resource(i).id));
    }
    manager->SetResources(Scheduler, false,
                          SchedulerDataManager::ResourceIDSet(selectedResourceIDs.begin(),
                                                              selectedResourceIDs.end()));
    bracket.Release();
    manager->ReloadIfPending();
}

// Returns at once if called again while the lock is held. The lock also keeps the list refill from
// changing the selection through ResourcesListViewSelectItem.
void TResourcesSchedulerForm::ApplyResourcePermissions() {
    if (resourceListLocked)
        return;
    // Copied before the rebuild, to find IDs that stop being viewable.
    const std::set<int> before = viewableResourceIDs_;
    {
        RaiiLock lock(resourceListLocked);
        applyResourcePermissionsLocked();
    }
    // Events of a resource no longer viewable are dropped from memory at once, unless the
    // reload running now loads the events after this anyway.
    const bool lost = std::any_of(before.begin(), before.end(),
                                  [this](int id) { return !viewableResourceIDs_.contains(id); });
    // For example, viewable was {1, 2} and is now {1}: resource 2 is lost, so the data is
    // refreshed unless a reload is already running.
    if (lost && !frmDM_->reloading())
        frmDM_->RefreshData();
    UpdateEmptySchedulerText();
}

// Clears the empty text as soon as any resource is visible. Otherwise it picks the first reason
// that holds, in this order: nobody logged in, no resource known, none viewable, none selected.
void TResourcesSchedulerForm::UpdateEmptySchedulerText() {
    for (int i = 0; i < Storage->resourceCount(); ++i) {
        if (Storage->resource(i).visible) {
            Scheduler->setEmptyText({});
            return;
        }
    }
    QString why;
    if (securityManager_ && securityManager_->Active() && !securityManager_->LoggedIn())
        why = QStringLiteral("Nobody is logged in.");
    else if (knownResourceNames_.empty())
        why = QStringLiteral("No resources have been created yet.");
    else if (viewableResourceIDs_.empty())
        why = QStringLiteral("You do not have permission to view any resource.");
    else
        why = QStringLiteral("No resource is selected. Select one in the Resources panel.");
    Scheduler->setEmptyText(why);
}

// Runs under resourceListLocked. The order is: drop the resource filter, reread the security
// tables if resources changed, compute the viewable IDs, set the filter, refill the list, set the
// read-only flags, and finally reapply the selection.
void TResourcesSchedulerForm::applyResourcePermissionsLocked() {
    SchedulerDataManager* manager = frmDM_->dataManager();
    db::DataSet* resources = frmDM_->ResourcesDataSet;
    manager->ClearResourceFilter();
    // A resource renamed or added elsewhere comes with its permissions under the new name:
    // read those too, or the user would lose sight of it until the next full refresh.
    if (resourcesChangedElsewhere())
        frmDM_->RefreshSecurityTables();
    SchedulerDataManager::ResourceIDSet viewable;
    {
        RaiiDisableControls controls(resources);
        RaiiGetBookmark bookmark(resources);
        // Nobody logged in: nothing is viewable.
        const bool anyone = !securityManager_->Active() || securityManager_->LoggedIn();
        if (resources->isActive() && anyone) {
            const db::Field& id = resources->fieldByName(QStringLiteral("ID"));
            const db::Field& name = resources->fieldByName(QStringLiteral("Name"));
            for (int row = 0; row < resources->recordCount(); ++row) {
                if (securityManager_->HasPermission(TPlannerSecurityManager::ResourcePermissionName(
                        TPlannerSecurityManager::ViewResource,
                        resources->valueAt(row, name).toString())))
                    viewable.insert(VariantToInt(resources->valueAt(row, id)));
            }
        }
    }
    // The set that CanViewResource and ApplyResourcePermissions compare against.
    viewableResourceIDs_ = std::set<int>(viewable.begin(), viewable.end());
    manager->SetResourceFilter(viewable);
    // A refill can return names of pictures it could not read; each of these is warned about once.
    if (resourceListFiller)
        ReportUnreadablePictures(resourceListFiller->Fill());
    {
        ViewsBracket views{Storage};
        RaiiBeginUpdate<ViewsBracket> storage(&views);
        for (int i = 0; i < Storage->resourceCount(); ++i) {
            const bool edit =
                securityManager_->HasPermission(TPlannerSecurityManager::ResourcePermissionName(
                    TPlannerSecurityManager::EditResource, Storage->resource(i).name));
            const bool anyone = !securityManager_->Active() || securityManager_->LoggedIn();
            // Read-only unless the user has edit permission under the resource's name and either
            // someone is logged in or security is inactive.
            Storage->setResourceReadOnly(i, !(edit && anyone));
        }
    }
    // Runs last, so the freshly filled list items get selected for the remembered IDs.
    ApplyResourceSelection();
}

// Compares the data set's ID-to-name map with the map kept from the last call. It returns true
// when an ID is new or renamed; removed IDs do not count, and the first call, with an empty map,
// returns false. For example, known {1:A, 2:B} and now {1:A, 2:C} gives true, while now {1:A}
// gives false. An inactive data set returns false and keeps the old map.
bool TResourcesSchedulerForm::resourcesChangedElsewhere() {
    db::DataSet* resources = frmDM_->ResourcesDataSet;
    if (!resources->isActive())
        return false;
    // emplace keeps the first row's name when an ID appears twice.
    std::map<int, QString> names;
    const db::Field& id = resources->fieldByName(QStringLiteral("ID"));
    const db::Field& name = resources->fieldByName(QStringLiteral("Name"));
    for (int row = 0; row < resources->recordCount(); ++row)
        names.emplace(VariantToInt(resources->valueAt(row, id)),
                      resources->valueAt(row, name).toString());
    bool changed = false;
    if (!knownResourceNames_.empty()) {
        for (const auto& [key, value] : names) {
            const auto it = knownResourceNames_.find(key);
            if (it == knownResourceNames_.end() || it->second != value) {
                changed = true;
                break;
            }
        }
    }
    knownResourceNames_ = std::move(names);
    return changed;
}

// Warns only about names not reported before. reportedPictures_ is not cleared here, so a picture
// that is still unreadable at a later refill is not reported again.
void TResourcesSchedulerForm::ReportUnreadablePictures(const QStringList& names) {
    QStringList fresh;
    for (const QString& name : names) {
        if (!reportedPictures_.contains(name)) {
            reportedPictures_.insert(name);
            fresh << name;
        }
    }
    if (fresh.isEmpty())
        return;
    ui::PromptService::warning(
        fresh.size() == 1
            ? QStringLiteral("The picture of the resource \"%1\" cannot be read; it is shown "
                             "without one.")
                  .arg(fresh.first())
            : QStringLiteral("The pictures of these resources cannot be read; they are shown "
                             "without one:\n%1")
                  .arg(fresh.join(u'\n')));
}

// Makes the resource visible and switches to the day view of start. It returns the shown
// occurrence with eventId, or nullopt when that occurrence is not shown or cannot be made visible.
// An unknown resourceId still moves to the day.
std::optional<scheduler::SchedulerEventOccurrence> TResourcesSchedulerForm::GoToEvent(
    const QUuid& eventId, int resourceId, QDate start) {
    const int index = Storage->resourceIndexOf(resourceId);
    if (index >= 0) {
        // Through the list, so that the resource's events are loaded and its item selected.
        if (ResourcesListView != nullptr && index < ResourcesListView->count())
            ResourcesListView->item(index)->setSelected(true);
        // Also set directly, for a resource with no list row or an item that was already selected.
        Storage->setResourceVisible(index, true);
    }
    Scheduler->goToDate(start, scheduler::SchedulerViewType::Day);
    const std::optional<scheduler::SchedulerEventOccurrence> shown =
        Scheduler->findShownEvent(eventId);
    if (!shown || !Scheduler->makeEventVisible(*shown))
        return std::nullopt;
    return shown;
}
