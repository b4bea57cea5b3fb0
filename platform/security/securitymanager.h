#pragma once

#include "passwordhash.h"

#include "platform/db/hook.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace db {
class DataSet;
}

namespace security {

// The six tables the security manager works on; owned elsewhere (the data module).
struct SecurityDataSets {
    db::DataSet* users = nullptr;         // LoginName, Password, Enabled, AccessCount, ...
    db::DataSet* userAccess = nullptr;    // detail of users: UserName, Permission
    db::DataSet* groups = nullptr;        // GroupName
    db::DataSet* groupAccess = nullptr;   // detail of groups: GroupName, Permission
    db::DataSet* groupMembers = nullptr;  // GroupName, UserName
    db::DataSet* permissions = nullptr;   // the catalogue: Permission, Items, Action, FormName
};

// Something that secures controls according to the current user's permissions (a form policy);
// the manager re-applies every registered one at login and logout.
class FormPolicyListener {
public:
    virtual ~FormPolicyListener() = default;
    virtual void ApplySecurity() = 0;
};

// What a form-policy entry does to the controls it names while the user lacks its permission;
// the numbers are stored in the permission catalogue's Action column.
enum class PolicyAction : int { Disable = 0, Hide = 1, Custom = 2, ReadOnly = 3 };

// Checks user names and passwords against the users table, holds the logged-in user and the set
// of permissions granted to that user directly and through groups, and answers permission
// checks for the rest of the program.
class SecurityManager : public QObject {
    Q_OBJECT
public:
    explicit SecurityManager(const SecurityDataSets& dataSets, QObject* parent = nullptr);
    ~SecurityManager() override;

    // True when the user name (ignoring case) and the password (exactly) match an enabled
    // account. Every login starts with a logout, so a failed one leaves nobody logged in.
    bool Login(const QString& userName, const QString& password);
    void Logout();
    // Rebuilds the permission set for the row on which the users table currently stands. Empty
    // unless somebody is logged in and that row is the logged-in user's.
    void RefreshPermissions();
    // After the tables were read again: finds the logged-in user's row (by the name typed at
    // login, ignoring case), rebuilds the permission set and re-applies the form policies.
    // When the row is gone (deleted or renamed elsewhere) the user is logged out, the policies
    // secure everything and OnCurrentUserRemoved is raised; the result is then false. A failed
    // search leaves the user logged in without any permission and throws.
    bool RelocateCurrentUser();
    // While the manager is inactive every permission is granted; while it is active and nobody
    // is logged in, none.
    virtual bool HasPermission(const QString& permission) const;

    bool Active() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    bool LoggedIn() const { return loggedIn_; }
    // The name as typed at the successful login.
    const QString& CurrentUserName() const { return currentUserName_; }
    const QStringList& PermissionSet() const { return permissionSet_; }

    // Whether the account of that name (exactly) exists and still has that password; nobody
    // needs to be logged in.
    bool AccountHasPassword(const QString& userName, const QString& password) const;
    // Whether the text is the password given at the successful login, compared exactly.
    bool IsLoginPassword(const QString& password) const;
    // Stores a new password (hashed) on the logged-in user's row. Throws DatabaseError.
    void SetCurrentUserPassword(const QString& newPassword);
    // Shows the change-password dialog for the logged-in user; true when a password was stored.
    // The dialog is the one the program installed (ChangePasswordDlg::install()); without one
    // nothing is shown.
    bool ChangePassword(QWidget* parent = nullptr);
    using ChangePasswordDialog = std::function<bool(SecurityManager&, QWidget* parent)>;
    static void setChangePasswordDialog(ChangePasswordDialog dialog);

    void RegisterFormPolicy(FormPolicyListener* policy);
    void UnregisterFormPolicy(FormPolicyListener* policy);
    const QList<FormPolicyListener*>& FormPolicies() const { return formPolicies_; }
    void ApplyFormPolicies();

    // Cost of the hashes written for upgraded and changed passwords.
    void SetHashLimits(PasswordHashLimits limits) { hashLimits_ = limits; }
    // The clock of the access record (tests fix it).
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    const SecurityDataSets& DataSets() const { return dataSets_; }

    db::Hook<> OnBeforeLogin;
    db::Hook<> OnSuccessfulLogin;
    db::Hook<> OnFailedLogin;
    db::Hook<const QString&> OnDisabledLogin;
    // The logged-in user's account was found gone when the tables were read again; the user
    // (named as typed at login) has been logged out.
    db::Hook<const QString&> OnCurrentUserRemoved;

protected:
    // Raises OnSuccessfulLogin; derived managers read more of the user's row first.
    virtual void TriggerSuccessfulLoginEvent();
    // Called at the end of Logout.
    virtual void LoggedOut() {}

private:
    void ClearLogin();
    bool StandsOnCurrentUser() const;
    void ReadPermissions();
    void CurrentUserRemoved();
    void RecordAccess(bool upgradePassword, const QString& password);
    QByteArray PasswordDigest(const QString& password) const;

    SecurityDataSets dataSets_;
    bool active_ = true;
    bool loggedIn_ = false;
    QString currentUserName_;
    // A keyed digest of the login password instead of the password itself.
    QByteArray digestKey_;
    QByteArray loginPasswordDigest_;
    QStringList permissionSet_;
    QList<FormPolicyListener*> formPolicies_;
    PasswordHashLimits hashLimits_ = PasswordHashLimits::interactive();
    std::function<QDateTime()> clock_;
};

}  // namespace security
