#pragma once

#include "platform/security/passwordhash.h"
#include "platform/security/securitymanager.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The changes the security window makes to the six security tables: accounts, groups, grants
// and memberships, each written at once, row by row. No window: the security window shows
// what this reads and calls this for every change.
class PermissionsEditor {
public:
    // Who receives a grant.
    enum class Holder { User, Group };

    // A user or group with the names under it (its grants, or a group's members).
    struct Node {
        QString name;
        QStringList children;
    };

    // One account as the user dialog shows and edits it.
    struct UserRecord {
        QString loginName;
        QString fullName;
        // The new password; none keeps the stored one (an existing account).
        std::optional<QString> password;
        bool enabled = true;
        int accessCount = 0;
        QDateTime created;
        QDateTime lastAccess;
    };

    struct GroupRecord {
        QString groupName;
        QString description;
    };

    explicit PermissionsEditor(
        const security::SecurityDataSets& dataSets,
        security::PasswordHashLimits hashLimits = security::PasswordHashLimits::interactive());

    // Users sorted by login name, each with its grants sorted by permission name.
    QList<Node> Users();
    // Groups sorted by name, each with its grants sorted.
    QList<Node> Groups();
    // Groups sorted by name, each with its members in the order of the users.
    QList<Node> Memberships();
    // The catalogue, sorted.
    QStringList Catalogue();
    QStringList UserNames();

    // Grants a permission to a user or group; false when it is held already (names compared
    // without regard to case) or the holder is gone.
    bool Grant(Holder holder, const QString& name, const QString& permission);
    void Revoke(Holder holder, const QString& name, const QString& permission);
    // The grants of a user or group, sorted.
    QStringList Grants(Holder holder, const QString& name);
    // Grants every one of the permissions the holder does not hold yet; returns how many.
    int GrantAll(Holder holder, const QString& name, const QStringList& permissions);

    // False when the user is a member already.
    bool AddMember(const QString& group, const QString& user);
    void RemoveMember(const QString& group, const QString& user);

    // Deleting an account or group also deletes its grants and memberships, so that a later
    // account or group of the same name does not inherit them.
    void DeleteUser(const QString& name);
    void DeleteGroup(const QString& name);

    UserRecord User(const QString& name);
    GroupRecord Group(const QString& name);
    // What is wrong with the values of the user dialog, or empty. `original` is the edited
    // account's name, empty for a new one.
    QString UserProblem(const QString& original, const UserRecord& record,
                        const QString& verifyPassword);
    QString GroupProblem(const QString& original, const GroupRecord& record);
    // Writes a new account (original empty) or changes one; a renamed account keeps its grants
    // and memberships. The password is stored hashed.
    void SaveUser(const QString& original, const UserRecord& record);
    void SaveGroup(const QString& original, const GroupRecord& record);

    // The clock of new accounts (tests fix it).
    void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

private:
    class GrantMove;
    // The stored name of the user or group being edited (empty for a new one); throws when the
    // row is gone.
    QString StoredName(Holder holder, const QString& original);
    bool LocateHolder(Holder holder, const QString& name);
    void RenameIn(db::DataSet* dataSet, const QString& field, const QString& from,
                  const QString& to);
    void DeleteWhere(db::DataSet* dataSet, const QString& field, const QString& value);

    security::SecurityDataSets dataSets_;
    security::PasswordHashLimits hashLimits_;
    std::function<QDateTime()> clock_;
};
