/*
 * Reads and writes the security tables through six datasets: users, per-user grants, groups,
 * per-group grants, group members, and the permission catalogue. Rows are reached by moving
 * dataset cursors: LocateHolder puts the users or groups cursor on a row, and the matching access
 * dataset then shows only that holder's grants, so each write to grants locates its holder first.
 * Names are compared without case everywhere. The save methods guard their field writes with scope
 * guards, and GrantMove carries grants and memberships across a rename or puts them back if the
 * save fails.
 */
#include "permissionseditor.h"

#include "platform/db/dataset.h"
#include "platform/db/daynumber.h"
#include "platform/db/errors.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

const QString kLoginName = QStringLiteral("LoginName");
const QString kGroupName = QStringLiteral("GroupName");
const QString kUserName = QStringLiteral("UserName");
const QString kPermission = QStringLiteral("Permission");

// Every name comparison ignores case, which matches the caseInsensitive option used with locate.
bool sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// Opens any of the six datasets that is closed, so callers never have to open them.
void openAll(const security::SecurityDataSets& ds) {
    for (db::DataSet* d :
         {ds.users, ds.userAccess, ds.groups, ds.groupAccess, ds.groupMembers, ds.permissions})
        if (!d->isActive())
            d->open();
}

// Sorts a copy without regard to case; names that differ only in case have no fixed order between
// them.
QStringList sorted(QStringList names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

// Reads one field from every row the dataset shows and leaves the cursor at the end, so any later
// code that works on a particular row must locate it again.
QStringList column(db::DataSet* dataSet, const QString& field) {
    QStringList values;
    for (dataSet->first(); !dataSet->eof(); dataSet->next())
        values << dataSet->fieldByName(field).asString();
    return values;
}

// Posts the row being edited or appended, or cancels it when that fails.
void postOrCancel(db::DataSet* dataSet) {
    // The guard runs only when post throws. It cancels the pending row so the dataset is not left
    // in edit or insert state, and the exception still reaches the caller.
    auto cancel = qScopeGuard([dataSet] {
        if (dataSet->state() == db::DataSetState::Edit ||
            dataSet->state() == db::DataSetState::Insert)
            dataSet->cancel();
    });
    dataSet->post();
    cancel.dismiss();
}

}  // namespace

// clock_ supplies the creation stamp of new accounts.
PermissionsEditor::PermissionsEditor(const security::SecurityDataSets& dataSets,
                                     security::PasswordHashLimits hashLimits)
    : dataSets_(dataSets),
      hashLimits_(hashLimits),
      clock_([] { return QDateTime::currentDateTime(); }) {}

// Each Grants call locates the user, so by the end the users cursor rests on the last user listed.
QList<PermissionsEditor::Node> PermissionsEditor::Users() {
    openAll(dataSets_);
    QList<Node> nodes;
    for (const QString& name : sorted(column(dataSets_.users, kLoginName)))
        nodes.append({name, Grants(Holder::User, name)});
    return nodes;
}

QList<PermissionsEditor::Node> PermissionsEditor::Groups() {
    openAll(dataSets_);
    QList<Node> nodes;
    for (const QString& name : sorted(column(dataSets_.groups, kGroupName)))
        nodes.append({name, Grants(Holder::Group, name)});
    return nodes;
}

// Each group lists the users, in sorted order, that have a member row with it. Member rows naming
// a user absent from the users table are left out, and the break shows a duplicated row only once.
// The member table is scanned once per group and user pair.
QList<PermissionsEditor::Node> PermissionsEditor::Memberships() {
    openAll(dataSets_);
    const QStringList users = UserNames();
    QList<Node> nodes;
    db::DataSet* members = dataSets_.groupMembers;
    for (const QString& group : sorted(column(dataSets_.groups, kGroupName))) {
        Node node{group, {}};
        for (const QString& user : users) {
            for (members->first(); !members->eof(); members->next()) {
                if (sameName(members->fieldByName(kGroupName).asString(), group) &&
                    sameName(members->fieldByName(kUserName).asString(), user)) {
                    node.children << user;
                    break;
                }
            }
        }
        nodes.append(node);
    }
    return nodes;
}

QStringList PermissionsEditor::Catalogue() {
    openAll(dataSets_);
    return sorted(column(dataSets_.permissions, kPermission));
}

QStringList PermissionsEditor::UserNames() {
    openAll(dataSets_);
    return sorted(column(dataSets_.users, kLoginName));
}

// Moves the users or groups cursor to the named row without regard to case; returns false when
// there is no such row. Callers rely on where it leaves the cursor.
bool PermissionsEditor::LocateHolder(Holder holder, const QString& name) {
    openAll(dataSets_);
    return holder == Holder::User
               ? dataSets_.users->locate(kLoginName, name, {.caseInsensitive = true})
               : dataSets_.groups->locate(kGroupName, name, {.caseInsensitive = true});
}

// Returns an empty list when the holder does not exist.
QStringList PermissionsEditor::Grants(Holder holder, const QString& name) {
    if (!LocateHolder(holder, name))
        return {};
    // The access table follows its master row.
    return sorted(
        column(holder == Holder::User ? dataSets_.userAccess : dataSets_.groupAccess, kPermission));
}

// Returns false for an unknown holder or for a permission it already holds in any case. It returns
// true after posting the row; a failed post throws.
bool PermissionsEditor::Grant(Holder holder, const QString& name, const QString& permission) {
    if (!LocateHolder(holder, name))
        return false;
    db::DataSet* access = holder == Holder::User ? dataSets_.userAccess : dataSets_.groupAccess;
    for (access->first(); !access->eof(); access->next())
        if (sameName(access->fieldByName(kPermission).asString(), permission))
            return false;
    // The new row takes the holder's name from its master row.
    access->append();
    access->fieldByName(kPermission).setValue(permission);
    postOrCancel(access);
    return true;
}

// Returns how many grants were new. Example: for {a, b, c} when b is already held, it returns 2.
int PermissionsEditor::GrantAll(Holder holder, const QString& name,
                                const QStringList& permissions) {
    int added = 0;
    for (const QString& permission : permissions)
        if (Grant(holder, name, permission))
            ++added;
    return added;
}

// Deletes every matching row. The loop calls next only when it keeps a row, relying on
// deleteRecord to leave the cursor on the following row.
void PermissionsEditor::Revoke(Holder holder, const QString& name, const QString& permission) {
    if (!LocateHolder(holder, name))
        return;
    db::DataSet* access = holder == Holder::User ? dataSets_.userAccess : dataSets_.groupAccess;
    for (access->first(); !access->eof();) {
        if (sameName(access->fieldByName(kPermission).asString(), permission))
            access->deleteRecord();
        else
            access->next();
    }
}

// The member table is not tied to a selected row, so the whole table is scanned. New rows store
// the names exactly as they are passed in.
bool PermissionsEditor::AddMember(const QString& group, const QString& user) {
    openAll(dataSets_);
    db::DataSet* members = dataSets_.groupMembers;
    for (members->first(); !members->eof(); members->next())
        if (sameName(members->fieldByName(kGroupName).asString(), group) &&
            sameName(members->fieldByName(kUserName).asString(), user))
            return false;
    members->append();
    members->fieldByName(kGroupName).setValue(group);
    members->fieldByName(kUserName).setValue(user);
    postOrCancel(members);
    return true;
}

// Removes all matching rows, including duplicates.
void PermissionsEditor::RemoveMember(const QString& group, const QString& user) {
    openAll(dataSets_);
    db::DataSet* members = dataSets_.groupMembers;
    for (members->first(); !members->eof();) {
        if (sameName(members->fieldByName(kGroupName).asString(), group) &&
            sameName(members->fieldByName(kUserName).asString(), user))
            members->deleteRecord();
        else
            members->next();
    }
}

void PermissionsEditor::DeleteWhere(db::DataSet* dataSet, const QString& field,
                                    const QString& value) {
    for (dataSet->first(); !dataSet->eof();) {
        if (sameName(dataSet->fieldByName(field).asString(), value))
            dataSet->deleteRecord();
        else
            dataSet->next();
    }
}

// Rewrites the field on each matching row, posting one row at a time.
void PermissionsEditor::RenameIn(db::DataSet* dataSet, const QString& field, const QString& from,
                                 const QString& to) {
    for (dataSet->first(); !dataSet->eof(); dataSet->next()) {
        if (sameName(dataSet->fieldByName(field).asString(), from)) {
            dataSet->edit();
            dataSet->fieldByName(field).setValue(to);
            postOrCancel(dataSet);
        }
    }
}

// An unknown name does nothing. Grants and member rows for the user go first; the user row is then
// located again, because deleteRecord acts on whatever row is current.
void PermissionsEditor::DeleteUser(const QString& name) {
    if (!LocateHolder(Holder::User, name))
        return;
    DeleteWhere(dataSets_.userAccess, kUserName, name);
    DeleteWhere(dataSets_.groupMembers, kUserName, name);
    if (LocateHolder(Holder::User, name))
        dataSets_.users->deleteRecord();
}

// Same order as DeleteUser, for a group.
void PermissionsEditor::DeleteGroup(const QString& name) {
    if (!LocateHolder(Holder::Group, name))
        return;
    DeleteWhere(dataSets_.groupAccess, kGroupName, name);
    DeleteWhere(dataSets_.groupMembers, kGroupName, name);
    if (LocateHolder(Holder::Group, name))
        dataSets_.groups->deleteRecord();
}

// Returns a default record when the user does not exist; loginName is filled from the stored row,
// not from the argument.
PermissionsEditor::UserRecord PermissionsEditor::User(const QString& name) {
    UserRecord record;
    if (!LocateHolder(Holder::User, name))
        return record;
    db::DataSet* users = dataSets_.users;
    record.loginName = users->fieldByName(kLoginName).asString();
    record.fullName = users->fieldByName(QStringLiteral("FullName")).asString();
    record.enabled = users->fieldByName(QStringLiteral("Enabled")).asBool();
    record.accessCount = users->fieldByName(QStringLiteral("AccessCount")).asInt();
    // Date and time live in separate columns: only the date part of the date column and the time
    // part of the time column are used. A null date gives a null QDateTime, and a null time gives
    // midnight.
    const auto at = [users](const char* date, const char* time) {
        const db::Field& d = users->fieldByName(QString::fromLatin1(date));
        const db::Field& t = users->fieldByName(QString::fromLatin1(time));
        if (d.isNull())
            return QDateTime();
        return QDateTime(d.asDateTime().date(), t.isNull() ? QTime(0, 0) : t.asDateTime().time());
    };
    record.created = at("CreatedDate", "CreatedTime");
    record.lastAccess = at("LastAccess", "LastAccTime");
    return record;
}

PermissionsEditor::GroupRecord PermissionsEditor::Group(const QString& name) {
    GroupRecord record;
    if (!LocateHolder(Holder::Group, name))
        return record;
    record.groupName = dataSets_.groups->fieldByName(kGroupName).asString();
    record.description = dataSets_.groups->fieldByName(QStringLiteral("Description")).asString();
    return record;
}

// Returns the first problem found, or an empty string. Example: renaming "admin" to " Admin "
// trims to "Admin", which matches the original, so the duplicate check is skipped. An unset
// password counts as empty, so two empty boxes pass.
QString PermissionsEditor::UserProblem(const QString& original, const UserRecord& record,
                                       const QString& verifyPassword) {
    const QString name = record.loginName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Please enter a user name.");
    if (!sameName(name, original) && LocateHolder(Holder::User, name))
        return QStringLiteral("A user named \"%1\" already exists.").arg(name);
    if (record.password.value_or(QString()) != verifyPassword)
        return QStringLiteral("Passwords do not match.");
    return {};
}

// Same checks as UserProblem, without the password.
QString PermissionsEditor::GroupProblem(const QString& original, const GroupRecord& record) {
    const QString name = record.groupName.trimmed();
    if (name.isEmpty())
        return QStringLiteral("Please enter a group name.");
    if (!sameName(name, original) && LocateHolder(Holder::Group, name))
        return QStringLiteral("A group named \"%1\" already exists.").arg(name);
    return {};
}

// Moves the grants of a renamed user or group: they are detail rows of its row, so they are
// taken off the old name before the rename and given to the new name after it.
class PermissionsEditor::GrantMove {
public:
    // Does nothing for a new account (empty from) or an unchanged name, and the comparison is
    // exact, so a rename that only changes case still moves grants. Otherwise it snapshots and
    // deletes the old name's grants, then locates the holder again so the caller's edit() lands on
    // that row.
    GrantMove(PermissionsEditor& editor, Holder holder, const QString& from, const QString& to)
        : editor_(editor), holder_(holder), from_(from) {
        if (from_.isEmpty() || from_ == to)
            return;
        grants_ = editor_.Grants(holder_, from_);
        const bool user = holder_ == Holder::User;
        editor_.DeleteWhere(user ? editor_.dataSets_.userAccess : editor_.dataSets_.groupAccess,
                            user ? kUserName : kGroupName, from_);
        editor_.LocateHolder(holder_, from_);
    }
    // Runs when renamed was never reached. AgendixError is caught so the destructor does not throw
    // while the save's own exception is unwinding.
    ~GrantMove() {
        if (done_ || grants_.isEmpty())
            return;
        // The rename failed: the grants go back to the old name as far as they can.
        try {
            editor_.GrantAll(holder_, from_, grants_);
        } catch (const AgendixError&) {
        }
    }
    GrantMove(const GrantMove&) = delete;
    GrantMove& operator=(const GrantMove&) = delete;

    // The row was renamed: grants and memberships follow it.
    void renamed(const QString& to) {
        // done_ is set first, so a failure after this point does not give the grants back to the
        // old name.
        done_ = true;
        if (from_.isEmpty() || from_ == to)
            return;
        editor_.GrantAll(holder_, to, grants_);
        // Member rows follow the rename, using the user or group column according to the holder.
        editor_.RenameIn(editor_.dataSets_.groupMembers,
                         holder_ == Holder::User ? kUserName : kGroupName, from_, to);
    }

private:
    PermissionsEditor& editor_;
    Holder holder_;
    QString from_;
    QStringList grants_;
    bool done_ = false;
};

// Returns the name as it is spelled in the table and leaves the cursor on that row. A new account
// gives an empty string; a row that has disappeared throws DatabaseError.
QString PermissionsEditor::StoredName(Holder holder, const QString& original) {
    if (original.isEmpty())
        return {};
    if (!LocateHolder(holder, original))
        throw DatabaseError((holder == Holder::User
                                 ? QStringLiteral("The account \"%1\" no longer exists.")
                                 : QStringLiteral("The group \"%1\" no longer exists."))
                                .arg(original));
    return holder == Holder::User ? dataSets_.users->fieldByName(kLoginName).asString()
                                  : dataSets_.groups->fieldByName(kGroupName).asString();
}

void PermissionsEditor::SaveUser(const QString& original, const UserRecord& record) {
    openAll(dataSets_);
    db::DataSet* users = dataSets_.users;
    const QString name = record.loginName.trimmed();
    // StoredName locates the row and GrantMove moves the grants before edit(), which acts on the
    // current row, so this order must stay.
    GrantMove move(*this, Holder::User, StoredName(Holder::User, original), name);
    if (original.isEmpty()) {
        // New accounts get an access count of 0, the creation date at midnight, and the creation
        // time on the origin day.
        const QDateTime now = clock_();
        users->append();
        users->fieldByName(QStringLiteral("AccessCount")).setValue(0);
        users->fieldByName(QStringLiteral("CreatedDate"))
            .setValue(QDateTime(now.date(), QTime(0, 0)));
        // A time of day is kept on the first day of the date-time scale.
        users->fieldByName(QStringLiteral("CreatedTime"))
            .setValue(QDateTime(db::kDayNumberOrigin, now.time()));
    } else {
        // Edits the row that StoredName and GrantMove left current.
        users->edit();
    }
    {
        // Any throw while the fields are set, hashing included, cancels the row before the
        // exception leaves.
        auto cancel = qScopeGuard([users] { users->cancel(); });
        users->fieldByName(kLoginName).setValue(name);
        users->fieldByName(QStringLiteral("FullName")).setValue(record.fullName);
        // Stored as a number on every backend.
        users->fieldByName(QStringLiteral("Enabled")).setValue(record.enabled ? 1 : 0);
        // A new account always gets a hash, of an empty string when no password was entered. An
        // existing account keeps its stored hash unless a password was given.
        if (original.isEmpty() || record.password.has_value())
            users->fieldByName(QStringLiteral("Password"))
                .setValue(
                    security::PasswordHash::hash(record.password.value_or(QString()), hashLimits_));
        cancel.dismiss();
    }
    // If the post fails, the row is cancelled and the destructor of move gives the grants back to
    // the old name.
    postOrCancel(users);
    move.renamed(name);
}

void PermissionsEditor::SaveGroup(const QString& original, const GroupRecord& record) {
    openAll(dataSets_);
    db::DataSet* groups = dataSets_.groups;
    const QString name = record.groupName.trimmed();
    GrantMove move(*this, Holder::Group, StoredName(Holder::Group, original), name);
    // Follows the same order as SaveUser, with no stamps and no password.
    if (original.isEmpty())
        groups->append();
    else
        groups->edit();
    {
        auto cancel = qScopeGuard([groups] { groups->cancel(); });
        groups->fieldByName(kGroupName).setValue(name);
        groups->fieldByName(QStringLiteral("Description")).setValue(record.description);
        cancel.dismiss();
    }
    // A successful post is followed by moving grants and memberships to the new name.
    postOrCancel(groups);
    move.renamed(name);
}
