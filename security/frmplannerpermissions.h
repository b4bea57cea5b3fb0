#pragma once

#include "permissionseditor.h"

#include <QDialog>
#include <QStringList>
#include <QTreeWidget>

class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class TPlannerSecurityManager;

// A tree whose nodes can be dragged by name onto another tree of the security window.
class SecurityNameTree : public QTreeWidget {
    Q_OBJECT
public:
    static const QString MimeType;
    using QTreeWidget::QTreeWidget;
    // The names of the items, in the mime type above.
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

Q_SIGNALS:
    // A name from another tree was dropped on `target` (null: on no node).
    void nameDropped(QTreeWidgetItem* target, const QString& name);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// "Security Settings": accounts, groups, memberships and grants, each change written at once.
// It will not close while no enabled user holds "Manage users".
class TfrmPlannerPermissions : public QDialog {
    Q_OBJECT
public:
    TfrmPlannerPermissions(
        QWidget* parent, TPlannerSecurityManager* manager,
        security::PasswordHashLimits hashLimits = security::PasswordHashLimits::interactive());

    // Refuses to close (every way of closing) while no enabled user holds "Manage users".
    void done(int result) override;
    bool FormCloseQuery();
    // "Remove" on the membership page is enabled exactly while a member is selected.
    void tvMembershipGroupsChange();

    // One page: a tree of holders on the left, the names to give them on the right.
    struct Page {
        QWidget* sheet = nullptr;
        SecurityNameTree* holders = nullptr;
        SecurityNameTree* names = nullptr;
        QToolButton* add = nullptr;
        QToolButton* remove = nullptr;
        QMenu* menu = nullptr;
    };
    enum PageIndex { UsersPage = 0, GroupsPage = 1, MembershipPage = 2 };
    const Page& page(int index) const { return pages_[index]; }

    QTabWidget* pcPermissions;
    QWidget* tsUsers;
    QWidget* tsGroups;
    QWidget* tsMembership;
    SecurityNameTree* tvUsersUsers;
    SecurityNameTree* tvUsersPermissions;
    SecurityNameTree* tvGroupsGroups;
    SecurityNameTree* tvGroupsPermissions;
    SecurityNameTree* tvMembershipGroups;
    SecurityNameTree* tvMembershipUsers;
    QPushButton* BitBtn11;

    // The commands, as the buttons, menus, keys and drops reach them.
    // Gives the selected holder on the left the selected name on the right, then moves to the
    // root on the left and the next name on the right.
    void AddSelected(int page);
    // Gives the holder of `target` (or of its parent) the name.
    void AddTo(int page, QTreeWidgetItem* target, const QString& name);
    void RemoveSelected(int page);
    void AddUser();
    void EditUser();
    void AddGroup();
    void EditGroup();
    // Remembers the grants of the selected user or group; pasting gives them to the selected
    // user or group (of either page), skipping what it holds.
    void CopyPermissions(int page);
    void PastePermissions(int page);
    const QStringList& CopiedPermissions() const { return copied_; }

    // The trees filled again from the tables, keeping the selection by name.
    void FillUsers();
    void FillGroups();
    void FillMembership();

private:
    Page buildPage(int index, QWidget* sheet, const QString& leftCaption,
                   const QString& rightCaption, const QString& addHint, const QString& removeHint);
    QStringList pageButtons(int index);
    void fillHolders(SecurityNameTree* tree, const QList<PermissionsEditor::Node>& nodes,
                     int rootPicture, int childPicture);
    void fillNames(SecurityNameTree* tree, const QStringList& names, int picture);
    QString selectedRoot(int page) const;
    QIcon picture(int index) const;

    TPlannerSecurityManager* manager_;
    PermissionsEditor editor_;
    Page pages_[3];
    QStringList copied_;
};
