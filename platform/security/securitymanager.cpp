/*
 * Logs users in against the users table and keeps the logged-in user's name, a keyed digest of the
 * login password, and a permission list built from direct and group grants. Login resets
 * everything through ClearLogin, then searches the users table, verifies the password and checks
 * Enabled. After that it records the access and builds the permissions. RefreshPermissions and
 * RelocateCurrentUser rebuild the list later, and every change of login state ends in
 * ApplyFormPolicies, so registered listeners re-secure their controls. The users table is shared,
 * and its current row is meant to be the logged-in user's.
 */
#include "securitymanager.h"

#include "platform/db/daynumber.h"

#include "platform/db/dataset.h"
#include "platform/db/errors.h"

#include <QScopeGuard>

#include <sodium.h>

namespace security {

namespace {

const QString kLoginName = QStringLiteral("LoginName");
const QString kPassword = QStringLiteral("Password");
const QString kEnabled = QStringLiteral("Enabled");
const QString kPermission = QStringLiteral("Permission");
const QString kGroupName = QStringLiteral("GroupName");
const QString kUserName = QStringLiteral("UserName");

// Names compare ignoring case everywhere here, so "Anna" and "ANNA" name the same account, group
// or grant owner.
bool sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

void openIfClosed(db::DataSet* dataSet) {
    if (!dataSet->isActive())
        dataSet->open();
}

// Closes the users table on leaving when it was closed on entering.
class RestoreClosed {
public:
    // Notes whether the table was open at construction. The destructor closes it only when it was
    // closed then and keepOpen was not called, so a table the caller had open stays open whatever
    // happens.
    explicit RestoreClosed(db::DataSet* dataSet)
        : dataSet_(dataSet), wasOpen_(dataSet->isActive()) {}
    ~RestoreClosed() {
        if (!wasOpen_ && !keep_)
            dataSet_->close();
    }
    RestoreClosed(const RestoreClosed&) = delete;
    RestoreClosed& operator=(const RestoreClosed&) = delete;
    void keepOpen() { keep_ = true; }

private:
    db::DataSet* dataSet_;
    bool wasOpen_;
    bool keep_ = false;
};

}  // namespace

// Each manager draws a fresh random key, so its password digests are comparable only within this
// object's lifetime. Throwing when sodium_init fails means no manager exists without a working
// library.
SecurityManager::SecurityManager(const SecurityDataSets& dataSets, QObject* parent)
    : QObject(parent), dataSets_(dataSets), clock_([] { return QDateTime::currentDateTime(); }) {
    if (sodium_init() < 0)
        throw AgendixError(QStringLiteral("The cryptography library could not be initialised."));
    digestKey_.resize(crypto_generichash_KEYBYTES);
    randombytes_buf(digestKey_.data(), static_cast<size_t>(digestKey_.size()));
}

SecurityManager::~SecurityManager() {
    // The key is wiped before its buffer is released.
    sodium_memzero(digestKey_.data(), static_cast<size_t>(digestKey_.size()));
}

// crypto_generichash with the per-manager key gives a digest of fixed length, so IsLoginPassword
// can compare two equal-length digests without the password itself being kept.
QByteArray SecurityManager::PasswordDigest(const QString& password) const {
    const QByteArray text = password.toUtf8();
    QByteArray digest(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()),
                       static_cast<size_t>(digest.size()),
                       reinterpret_cast<const unsigned char*>(text.constData()),
                       static_cast<unsigned long long>(text.size()),
                       reinterpret_cast<const unsigned char*>(digestKey_.constData()),
                       static_cast<size_t>(digestKey_.size()));
    return digest;
}

bool SecurityManager::IsLoginPassword(const QString& password) const {
    // Before any login, or after ClearLogin emptied the digest, no text counts as the login
    // password.
    if (!loggedIn_ || loginPasswordDigest_.isEmpty())
        return false;
    const QByteArray digest = PasswordDigest(password);
    return sodium_memcmp(digest.constData(), loginPasswordDigest_.constData(),
                         static_cast<size_t>(digest.size())) == 0;
}

bool SecurityManager::AccountHasPassword(const QString& userName, const QString& password) const {
    // A null result means no row or no stored password. Only Mismatch is refused, so a matching
    // old clear-text password also counts.
    const QVariant stored = dataSets_.users->lookup(kLoginName, userName, kPassword);
    return !stored.isNull() &&
           PasswordHash::verify(stored.toString(), password) != PasswordCheck::Mismatch;
}

void SecurityManager::ClearLogin() {
    loggedIn_ = false;
    permissionSet_.clear();
    loginPasswordDigest_.clear();
    ApplyFormPolicies();
}

bool SecurityManager::Login(const QString& userName, const QString& password) {
    db::DataSet* users = dataSets_.users;
    RestoreClosed restore(users);
    openIfClosed(users);
    // Clearing before the search means that a failed attempt leaves nobody logged in and the
    // policies already re-applied.
    ClearLogin();
    OnBeforeLogin();

    bool found = false;
    try {
        // A database error during the search counts as an unknown name, so the caller sees an
        // ordinary failed login and OnFailedLogin rather than an exception.
        found = users->locate(kLoginName, userName, {.caseInsensitive = true});
    } catch (const DatabaseError&) {
        found = false;
    }
    if (!found) {
        OnFailedLogin();
        return false;
    }

    const PasswordCheck check =
        PasswordHash::verify(users->fieldByName(kPassword).asString(), password);
    if (check == PasswordCheck::Mismatch) {
        OnFailedLogin();
        return false;
    }

    // Enabled is checked only after the password matched, so OnDisabledLogin is raised only for a
    // correct password; the table stays open on that row.
    if (!users->fieldByName(kEnabled).asBool()) {
        restore.keepOpen();
        OnDisabledLogin(userName);
        return false;
    }

    // Order matters here. loggedIn_ and the name must be set before RefreshPermissions, which
    // reads nothing unless the row left by the successful locate belongs to that name.
    // RecordAccess then edits that same row.
    restore.keepOpen();
    loggedIn_ = true;
    currentUserName_ = userName;
    loginPasswordDigest_ = PasswordDigest(password);
    RefreshPermissions();
    RecordAccess(check == PasswordCheck::MatchNeedsUpgrade, password);
    ApplyFormPolicies();
    TriggerSuccessfulLoginEvent();
    return true;
}

void SecurityManager::RecordAccess(bool upgradePassword, const QString& password) {
    db::DataSet* users = dataSets_.users;
    const QDateTime now = clock_();
    // Any AgendixError from editing, hashing or posting cancels the pending edit and is swallowed;
    // if the hash upgrade fails, the clear-text password simply stays until the next login.
    try {
        users->edit();
        users->fieldByName(QStringLiteral("LastAccess"))
            .setValue(QDateTime(now.date(), QTime(0, 0)));
        // A time of day is kept on the first day of the date-time scale.
        users->fieldByName(QStringLiteral("LastAccTime"))
            .setValue(QDateTime(db::kDayNumberOrigin, now.time()));
        db::Field& count = users->fieldByName(QStringLiteral("AccessCount"));
        // A null count starts at 1, so a first recorded login gives 1.
        count.setValue(count.isNull() ? 1 : count.asInt() + 1);
        // A password stored in clear text from before hashing is replaced by its hash now
        // that it has been proven.
        if (upgradePassword)
            users->fieldByName(kPassword).setValue(PasswordHash::hash(password, hashLimits_));
        users->post();
    } catch (const AgendixError&) {
        // The login stands even when its record cannot be written.
        if (users->state() == db::DataSetState::Edit)
            users->cancel();
    }
}

void SecurityManager::TriggerSuccessfulLoginEvent() {
    OnSuccessfulLogin();
}

void SecurityManager::Logout() {
    ClearLogin();
    LoggedOut();
}

void SecurityManager::RefreshPermissions() {
    // Cleared first, so every early return leaves an empty list rather than an earlier user's
    // grants.
    permissionSet_.clear();
    // Whatever row the users table stands on, only the logged-in user's own grants count: the
    // table may have been moved (a walk over all users, a failed search) since the login.
    if (!loggedIn_ || !StandsOnCurrentUser())
        return;
    // A set half built when reading fails is no set at all.
    auto clearOnFailure = qScopeGuard([this] { permissionSet_.clear(); });
    ReadPermissions();
    clearOnFailure.dismiss();
}

bool SecurityManager::StandsOnCurrentUser() const {
    const db::DataSet* users = dataSets_.users;
    // A closed or empty table, or one standing on another user's row, yields no grants at all.
    return users->isActive() && !users->isEmpty() &&
           sameName(users->fieldByName(kLoginName).asString(), currentUserName_);
}

void SecurityManager::ReadPermissions() {
    for (db::DataSet* ds :
         {dataSets_.userAccess, dataSets_.groups, dataSets_.groupAccess, dataSets_.groupMembers})
        openIfClosed(ds);

    // The detail rows of the current user row; a row of anybody else is never a grant of ours.
    db::DataSet* userAccess = dataSets_.userAccess;
    // Walks every userAccess row and keeps Permission where UserName matches the logged-in name,
    // ignoring case; duplicates from this table are kept as they come.
    for (userAccess->first(); !userAccess->eof(); userAccess->next())
        if (sameName(userAccess->fieldByName(kUserName).asString(), currentUserName_))
            permissionSet_.append(userAccess->fieldByName(kPermission).asString());

    // The groups the user belongs to, read once from the memberships.
    QStringList memberOf;
    db::DataSet* members = dataSets_.groupMembers;
    // A database error while reading memberships leaves the user in no groups, so only direct
    // grants remain. Errors on the other tables propagate, and RefreshPermissions's guard then
    // empties the list.
    try {
        for (members->first(); !members->eof(); members->next())
            if (sameName(members->fieldByName(kUserName).asString(), currentUserName_))
                memberOf.append(members->fieldByName(kGroupName).asString());
    } catch (const DatabaseError&) {
        memberOf.clear();
    }

    const auto isMember = [&memberOf](const QString& group) {
        return std::any_of(memberOf.cbegin(), memberOf.cend(),
                           [&group](const QString& g) { return sameName(g, group); });
    };
    db::DataSet* groups = dataSets_.groups;
    db::DataSet* groupAccess = dataSets_.groupAccess;
    // For each group the user belongs to, every row groupAccess yields while groups stands on it
    // is added once, compared ignoring case. For example, a direct grant "Edit" and a group grant
    // "edit" give one entry.
    for (groups->first(); !groups->eof(); groups->next()) {
        if (!isMember(groups->fieldByName(kGroupName).asString()))
            continue;
        for (groupAccess->first(); !groupAccess->eof(); groupAccess->next()) {
            const QString permission = groupAccess->fieldByName(kPermission).asString();
            if (!permissionSet_.contains(permission, Qt::CaseInsensitive))
                permissionSet_.append(permission);
        }
    }
}

bool SecurityManager::RelocateCurrentUser() {
    if (!loggedIn_)
        return false;
    db::DataSet* users = dataSets_.users;
    openIfClosed(users);
    bool found = false;
    try {
        found = users->locate(kLoginName, currentUserName_, {.caseInsensitive = true});
    } catch (const AgendixError&) {
        // Where the table stands is unknown: hold nothing until the next search succeeds, but
        // stay logged in, as the account may well still be there.
        permissionSet_.clear();
        ApplyFormPolicies();
        throw;
    }
    if (!found) {
        // The account is gone, so the user is logged out through CurrentUserRemoved, which also
        // re-applies the policies.
        CurrentUserRemoved();
        return false;
    }
    try {
        // A failed rebuild leaves the list empty through RefreshPermissions's guard, and the
        // policies are applied to that before the error goes on.
        RefreshPermissions();
    } catch (const AgendixError&) {
        ApplyFormPolicies();
        throw;
    }
    ApplyFormPolicies();
    return true;
}

void SecurityManager::CurrentUserRemoved() {
    // Copied before clearing, so the hook still receives the name typed at login; LoggedOut runs
    // before the hook.
    const QString userName = currentUserName_;
    currentUserName_.clear();
    ClearLogin();
    LoggedOut();
    OnCurrentUserRemoved(userName);
}

bool SecurityManager::HasPermission(const QString& permission) const {
    // With the manager switched off, every check passes, even with nobody logged in.
    if (!active_)
        return true;
    if (!loggedIn_)
        return false;
    // Permission names compare ignoring case, so "Reports" matches a grant stored as "REPORTS".
    return permissionSet_.contains(permission, Qt::CaseInsensitive);
}

void SecurityManager::SetCurrentUserPassword(const QString& newPassword) {
    db::DataSet* users = dataSets_.users;
    RestoreClosed restore(users);
    openIfClosed(users);
    // Searched by the name typed at login, ignoring case, so the row edited is the one Login
    // found.
    if (!users->locate(kLoginName, currentUserName_, {.caseInsensitive = true}))
        throw DatabaseError(
            QStringLiteral("The account \"%1\" no longer exists.").arg(currentUserName_));
    users->edit();
    // Any failure, including a hashing error, cancels the pending edit and rethrows; the table
    // does not stay in Edit state, and the session digest keeps the old password.
    try {
        users->fieldByName(kPassword).setValue(PasswordHash::hash(newPassword, hashLimits_));
        users->post();
    } catch (...) {
        if (users->state() == db::DataSetState::Edit)
            users->cancel();
        throw;
    }
    // The next change in this session is checked against the new password.
    loginPasswordDigest_ = PasswordDigest(newPassword);
}

namespace {

// A function-local static built on first use and shared by every manager, so
// setChangePasswordDialog replaces the dialog for all of them.
SecurityManager::ChangePasswordDialog& changePasswordDialog() {
    static SecurityManager::ChangePasswordDialog dialog;
    return dialog;
}

}  // namespace

void SecurityManager::setChangePasswordDialog(ChangePasswordDialog dialog) {
    changePasswordDialog() = std::move(dialog);
}

bool SecurityManager::ChangePassword(QWidget* parent) {
    // An empty std::function counts as no dialog installed.
    if (!loggedIn_ || !changePasswordDialog())
        return false;
    return changePasswordDialog()(*this, parent);
}

void SecurityManager::RegisterFormPolicy(FormPolicyListener* policy) {
    // Null and already-registered pointers are ignored, so each listener runs once per
    // ApplyFormPolicies; listeners are not owned here.
    if (policy != nullptr && !formPolicies_.contains(policy))
        formPolicies_.append(policy);
}

void SecurityManager::UnregisterFormPolicy(FormPolicyListener* policy) {
    formPolicies_.removeAll(policy);
}

void SecurityManager::ApplyFormPolicies() {
    // Copy: a policy may unregister itself while being applied.
    const QList<FormPolicyListener*> policies = formPolicies_;
    for (FormPolicyListener* policy : policies)
        policy->ApplySecurity();
}

}  // namespace security
