/*
 * Extends the base security manager with the logged-in user's numeric ID and with the three
 * catalogue rows each resource owns. Create, rename and delete go through LocateCatalogueRow,
 * which moves the shared catalogue cursor to the row matching both permission and FormName without
 * regard to case. The caller then edits or deletes the row at that cursor. Rename and delete
 * reopen any open access tables afterwards so that later checks see the changes the database made.
 * ManageUsersHolderExists walks users, groups and memberships looking for an enabled holder of
 * Manage users.
 */
#include "plannersecuritymanager.h"

#include "common/datasetguards.h"
#include "platform/db/dataset.h"
#include "platform/db/errors.h"

#include <array>

namespace {

const QString kPermission = QStringLiteral("Permission");
const QString kFormName = QStringLiteral("FormName");
const QString kLoginName = QStringLiteral("LoginName");
const QString kEnabled = QStringLiteral("Enabled");
const QString kGroupName = QStringLiteral("GroupName");
const QString kUserName = QStringLiteral("UserName");

bool sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Whether the rows of a dataset (an access table's detail rows) hold the permission.
bool holdsPermission(db::DataSet* access, const QString& permission) {
    // Scans from the first row and leaves the cursor on the match or at the end. The comparison
    // ignores case, so "view room" matches "View Room".
    for (access->first(); !access->eof(); access->next())
        if (sameName(access->fieldByName(kPermission).asString(), permission))
            return true;
    return false;
}

}  // namespace

const QString TPlannerSecurityManager::FormName = QStringLiteral("ResourcesSchedulerForm");
const QString TPlannerSecurityManager::ManageUsers = QStringLiteral("Manage users");

TPlannerSecurityManager::TPlannerSecurityManager(const security::SecurityDataSets& dataSets,
                                                 QObject* parent)
    : SecurityManager(dataSets, parent) {}

void TPlannerSecurityManager::TriggerSuccessfulLoginEvent() {
    // Reads UserID from the users dataset's current row, and does so before the base event runs so
    // that anything it triggers already sees the new ID.
    currentUserId = DataSets().users->fieldByName(QStringLiteral("UserID")).asInt();
    SecurityManager::TriggerSuccessfulLoginEvent();
}

void TPlannerSecurityManager::LoggedOut() {
    currentUserId = 0;
}

QString TPlannerSecurityManager::ResourcePermissionName(int kind, const QString& resourceName) {
    switch (kind) {
        case ViewResource:
            // Kind 0 with "Room A" gives "View Room A".
            return QStringLiteral("View ") + resourceName;
        case EditResource:
            return QStringLiteral("Edit ") + resourceName;
        case ResourceReminders:
            return QStringLiteral("Reminders of ") + resourceName;
        default:
            return {};
    }
}

bool TPlannerSecurityManager::LocateCatalogueRow(const QString& permission) {
    db::DataSet* catalogue = DataSets().permissions;
    if (!catalogue->isActive())
        catalogue->open();
    for (catalogue->first(); !catalogue->eof(); catalogue->next())
        if (sameName(catalogue->fieldByName(kPermission).asString(), permission) &&
            sameName(catalogue->fieldByName(kFormName).asString(), FormName))
            return true;
    return false;
}

void TPlannerSecurityManager::CreateResourcePermissions(const QString& resourceName) {
    db::DataSet* catalogue = DataSets().permissions;
    for (int kind : kResourcePermissionKinds) {
        const QString name = ResourcePermissionName(kind, resourceName);
        // An existing row is overwritten rather than duplicated; only a new row needs its
        // permission name set. Both kinds get their items cleared, the custom action and this
        // window's name.
        if (LocateCatalogueRow(name)) {
            catalogue->edit();
        } else {
            catalogue->append();
            catalogue->fieldByName(kPermission).setValue(name);
        }
        catalogue->fieldByName(QStringLiteral("Items")).setValue(QString());
        catalogue->fieldByName(QStringLiteral("Action"))
            .setValue(int(security::PolicyAction::Custom));
        catalogue->fieldByName(kFormName).setValue(FormName);
        catalogue->post();
    }

    db::DataSet* users = DataSets().users;
    // Grants are written only while a user is logged in and that user's row is found; locate
    // leaves the users cursor on it.
    if (!Active() || !users->isActive() ||
        !users->locate(kLoginName, CurrentUserName(), {.caseInsensitive = true}))
        return;
    db::DataSet* access = DataSets().userAccess;
    if (!access->isActive())
        access->open();
    const QString loginName = users->fieldByName(kLoginName).asString();
    for (int kind : kResourcePermissionKinds) {
        const QString name = ResourcePermissionName(kind, resourceName);
        // Permissions already held are skipped, so calling this again for the same resource adds
        // no duplicate grants.
        if (holdsPermission(access, name))
            continue;
        access->append();
        access->fieldByName(kPermission).setValue(name);
        access->fieldByName(kUserName).setValue(loginName);
        access->post();
    }
}

void TPlannerSecurityManager::RenameResourcePermissions(const QString& oldName,
                                                        const QString& newName) {
    // The comparison is exact, so a rename that changes only case still goes ahead.
    if (oldName == newName)
        return;
    db::DataSet* catalogue = DataSets().permissions;
    bool renamed = false;
    for (int kind : kResourcePermissionKinds) {
        if (!LocateCatalogueRow(ResourcePermissionName(kind, oldName)))
            continue;
        // Edits the row LocateCatalogueRow left the cursor on.
        catalogue->edit();
        catalogue->fieldByName(kPermission).setValue(ResourcePermissionName(kind, newName));
        catalogue->post();
        renamed = true;
    }
    // Access tables are reread only when at least one row changed.
    if (renamed)
        RereadGrants();
}

void TPlannerSecurityManager::DeleteResourcePermissions(const QString& resourceName) {
    db::DataSet* catalogue = DataSets().permissions;
    bool deleted = false;
    for (int kind : kResourcePermissionKinds) {
        if (LocateCatalogueRow(ResourcePermissionName(kind, resourceName))) {
            catalogue->deleteRecord();
            deleted = true;
        }
    }
    if (deleted)
        RereadGrants();
}

void TPlannerSecurityManager::RereadGrants() {
    // The database carried the change into the grants; the access tables read before hold the
    // old names, and a resource created next under such a name would count as granted already.
    for (db::DataSet* access : {DataSets().userAccess, DataSets().groupAccess}) {
        // Closed tables are skipped; they read current data whenever they are next opened.
        if (access->isActive()) {
            access->close();
            access->open();
        }
    }
}

bool TPlannerSecurityManager::ManageUsersHolderExists() {
    const security::SecurityDataSets& ds = DataSets();
    // All five tables are opened because both the direct check and the group check below read
    // them.
    for (db::DataSet* d : {ds.users, ds.userAccess, ds.groups, ds.groupAccess, ds.groupMembers})
        if (!d->isActive())
            d->open();

    for (ds.users->first(); !ds.users->eof(); ds.users->next())
        if (ds.users->fieldByName(kEnabled).asBool() && holdsPermission(ds.userAccess, ManageUsers))
            return true;

    for (ds.groups->first(); !ds.groups->eof(); ds.groups->next()) {
        if (!holdsPermission(ds.groupAccess, ManageUsers))
            continue;
        const QString group = ds.groups->fieldByName(kGroupName).asString();
        // The group name is held by the predicate, never written into an expression, so any
        // character in it is just a character.
        RaiiClearFilter filterGuard(ds.groupMembers);
        // The filter guard removes this filter when the scope ends, including on the early return
        // inside the member loop.
        ds.groupMembers->setFilter(QStringLiteral("GroupName = (the group)"),
                                   [group](const db::Record& r) {
                                       return sameName(r.value(kGroupName).toString(), group);
                                   });
        ds.groupMembers->setFiltered(true);
        for (ds.groupMembers->first(); !ds.groupMembers->eof(); ds.groupMembers->next()) {
            bool found = false;
            // A failed lookup counts as not found, so one bad member row does not abort the whole
            // check.
            try {
                found =
                    ds.users->locate(kLoginName, ds.groupMembers->fieldByName(kUserName).asString(),
                                     {.caseInsensitive = true});
            } catch (const DatabaseError&) {
                found = false;
            }
            if (found && ds.users->fieldByName(kEnabled).asBool())
                return true;
        }
    }
    // Reached when no enabled user holds the permission directly or through any group, including
    // when members name accounts that no longer exist.
    return false;
}
