#pragma once

#include "platform/security/securitymanager.h"

#include <QString>

#include <array>

// The program's security manager: adds the numeric ID of the logged-in user and the upkeep of
// the per-resource permissions in the catalogue.
class TPlannerSecurityManager : public security::SecurityManager {
    Q_OBJECT
public:
    // The window on whose behalf catalogue rows are looked up and written.
    static const QString FormName;
    static const QString ManageUsers;

    explicit TPlannerSecurityManager(const security::SecurityDataSets& dataSets,
                                     QObject* parent = nullptr);

    // `UserID` of the logged-in user's row; 0 after logout.
    int CurrentUserId() const { return currentUserId; }

    // The permissions every resource has, by their stored kind numbers.
    enum ResourcePermissionKind : int { ViewResource = 0, EditResource = 1, ResourceReminders = 2 };
    static constexpr std::array kResourcePermissionKinds{ViewResource, EditResource,
                                                         ResourceReminders};

    // "View ", "Edit " or "Reminders of " (kinds 0, 1, 2) followed by the resource name; empty
    // for any other kind.
    static QString ResourcePermissionName(int kind, const QString& resourceName);
    // Writes the three catalogue rows of a resource and grants them to the logged-in user.
    void CreateResourcePermissions(const QString& resourceName);
    // Renames the three rows; the database carries the new names into every grant.
    void RenameResourcePermissions(const QString& oldName, const QString& newName);
    // Deletes the three rows; the database deletes their grants.
    void DeleteResourcePermissions(const QString& resourceName);
    // Whether at least one enabled user holds "Manage users", directly or through a group.
    bool ManageUsersHolderExists();

protected:
    void TriggerSuccessfulLoginEvent() override;
    void LoggedOut() override;

private:
    // Moves the catalogue to the row of this permission and window; false when there is none.
    bool LocateCatalogueRow(const QString& permission);
    // Reads the grants again after the database renamed or deleted some of them.
    void RereadGrants();

    int currentUserId = 0;
};
