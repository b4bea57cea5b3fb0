/*
 * Builds the three-tab security window (users with their grants, groups with their grants, groups
 * with their members) and routes every button, menu item, key, double click and drop to one set of
 * commands. Each page pairs a holders tree on the left with a names tree on the right, and names
 * are dragged from right to left. The commands call the PermissionsEditor, which writes each
 * change at once, and then either patch the affected tree item or refill the trees, keeping the
 * selection by name. Every close goes through done, which asks the security manager whether a
 * "Manage users" holder still exists.
 */
#include "frmplannerpermissions.h"

#include "dlgeditaccount.h"
#include "plannersecuritymanager.h"

#include "platform/ui/errorreport.h"
#include "platform/ui/promptservice.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Drags are accepted only in this format, so a drag that carries no security names is refused by
// every SecurityNameTree.
const QString SecurityNameTree::MimeType = QStringLiteral("application/x-agendix-security-name");

// Packs the first-column texts of the dragged items into one UTF-8 string, one name per line;
// dropEvent splits it back into one signal per line.
QMimeData* SecurityNameTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
    auto* data = new QMimeData;
    QStringList names;
    for (const QTreeWidgetItem* item : items)
        names << item->text(0);
    data->setData(MimeType, names.join(u'\n').toUtf8());
    return data;
}

// Accepts only this format and only from a different tree, so items cannot be dropped back onto
// the tree they came from.
void SecurityNameTree::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasFormat(MimeType) && event->source() != this)
        event->acceptProposedAction();
    else
        event->ignore();
}

// Repeats the enter test because Qt asks again on every move of the pointer over the tree.
void SecurityNameTree::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasFormat(MimeType) && event->source() != this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void SecurityNameTree::dropEvent(QDropEvent* event) {
    // The format is checked again here; without it the payload would be read as names whatever it
    // held.
    if (!event->mimeData()->hasFormat(MimeType)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // This is null when the drop lands on empty space, and AddTo then does nothing.
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    const QStringList names =
        QString::fromUtf8(event->mimeData()->data(MimeType)).split(u'\n', Qt::SkipEmptyParts);
    // Every name dropped in one drag goes to the same target.
    for (const QString& name : names)
        Q_EMIT nameDropped(target, name);
}

namespace {

// Indices for picture(); its default branch serves PermissionPicture and any other number.
enum Picture { UserPicture = 0, GroupPicture = 1, PermissionPicture = 2 };

// Walks up to the top-level item, so a grant or member item resolves to its holder; null stays
// null.
QTreeWidgetItem* rootOf(QTreeWidgetItem* item) {
    while (item != nullptr && item->parent() != nullptr)
        item = item->parent();
    return item;
}

// Case-insensitive, and the first match wins; used to select the saved name after a dialog.
QTreeWidgetItem* topLevelNamed(QTreeWidget* tree, const QString& name) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (QString::compare(tree->topLevelItem(i)->text(0), name, Qt::CaseInsensitive) == 0)
            return tree->topLevelItem(i);
    return nullptr;
}

// Yes/No confirmation with No as the default button, so pressing Enter declines; returns true only
// on Yes.
bool ask(const QString& text) {
    ui::Prompt prompt;
    prompt.text = text;
    prompt.icon = ui::PromptIcon::Confirmation;
    prompt.buttons = ui::PromptButton::Yes | ui::PromptButton::No;
    prompt.defaultButton = ui::PromptButton::No;
    return ui::PromptService::show(prompt) == ui::PromptButton::Yes;
}

}  // namespace

// The pages are built first and the named tree pointers are then taken from pages_, so both refer
// to the same widgets. The fills run last, once every tree exists and BitBtn11 has been looked up.
TfrmPlannerPermissions::TfrmPlannerPermissions(QWidget* parent, TPlannerSecurityManager* manager,
                                               security::PasswordHashLimits hashLimits)
    : QDialog(parent), manager_(manager), editor_(manager->DataSets(), hashLimits) {
    setObjectName(QStringLiteral("frmPlannerPermissions"));
    setWindowTitle(QStringLiteral("Security Settings"));
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    pcPermissions = new QTabWidget(this);
    pcPermissions->setObjectName(QStringLiteral("pcPermissions"));
    layout->addWidget(pcPermissions);
    tsUsers = new QWidget;
    tsUsers->setObjectName(QStringLiteral("tsUsers"));
    tsGroups = new QWidget;
    tsGroups->setObjectName(QStringLiteral("tsGroups"));
    tsMembership = new QWidget;
    tsMembership->setObjectName(QStringLiteral("tsMembership"));
    pcPermissions->addTab(tsUsers, QStringLiteral("Users"));
    pcPermissions->addTab(tsGroups, QStringLiteral("Groups"));
    pcPermissions->addTab(tsMembership, QStringLiteral("Membership"));

    // The & in each caption marks the mnemonic that moves focus to the buddy tree below it; the
    // last two strings are the tooltips of the arrow buttons.
    pages_[UsersPage] = buildPage(
        UsersPage, tsUsers, QStringLiteral("&Users:"), QStringLiteral("&Permissions:"),
        QStringLiteral("Add permission (Ctrl+A)"), QStringLiteral("Remove Permission (Ctrl+R)"));
    pages_[GroupsPage] = buildPage(
        GroupsPage, tsGroups, QStringLiteral("&Groups:"), QStringLiteral("P&ermissions:"),
        QStringLiteral("Add permission (Ctrl+A)"), QStringLiteral("Remove Permission (Ctrl+R)"));
    pages_[MembershipPage] = buildPage(
        MembershipPage, tsMembership, QStringLiteral("G&roups:"), QStringLiteral("U&sers:"),
        QStringLiteral("Add user (Ctrl+A)"), QStringLiteral("Remove User (Ctrl+R)"));
    tvUsersUsers = pages_[UsersPage].holders;
    tvUsersUsers->setObjectName(QStringLiteral("tvUsersUsers"));
    tvUsersPermissions = pages_[UsersPage].names;
    tvUsersPermissions->setObjectName(QStringLiteral("tvUsersPermissions"));
    tvGroupsGroups = pages_[GroupsPage].holders;
    tvGroupsGroups->setObjectName(QStringLiteral("tvGroupsGroups"));
    tvGroupsPermissions = pages_[GroupsPage].names;
    tvGroupsPermissions->setObjectName(QStringLiteral("tvGroupsPermissions"));
    tvMembershipGroups = pages_[MembershipPage].holders;
    tvMembershipGroups->setObjectName(QStringLiteral("tvMembershipGroups"));
    tvMembershipUsers = pages_[MembershipPage].names;
    tvMembershipUsers->setObjectName(QStringLiteral("tvMembershipUsers"));
    // Keeps the membership Remove button in step with the selected item.
    connect(tvMembershipGroups, &QTreeWidget::currentItemChanged, this,
            [this] { tvMembershipGroupsChange(); });
    // buildPage gave the membership page's Remove button this object name, and findChild searches
    // every widget below the dialog. The button stays disabled until a member is selected.
    BitBtn11 = findChild<QPushButton*>(QStringLiteral("BitBtn11"));
    BitBtn11->setEnabled(false);

    // The Users tab opens first; the three fills then load every tree from the tables.
    pcPermissions->setCurrentWidget(tsUsers);
    FillUsers();
    FillGroups();
    FillMembership();
}

// Theme icons, so what shows depends on the desktop's icon theme; a name the theme lacks gives an
// empty icon.
QIcon TfrmPlannerPermissions::picture(int index) const {
    switch (index) {
        case UserPicture:
            return QIcon::fromTheme(QStringLiteral("user-identity"));
        case GroupPicture:
            return QIcon::fromTheme(QStringLiteral("system-users"));
        default:
            return QIcon::fromTheme(QStringLiteral("dialog-password"));
    }
}

// Assembles one page: two captioned trees, the arrow buttons between them, the row of page
// buttons, the keys, the double-click and drop routes, and, on the users and groups pages only, a
// context menu. Every command runs inside ui::reportErrors.
TfrmPlannerPermissions::Page TfrmPlannerPermissions::buildPage(int index, QWidget* sheet,
                                                               const QString& leftCaption,
                                                               const QString& rightCaption,
                                                               const QString& addHint,
                                                               const QString& removeHint) {
    Page p;
    p.sheet = sheet;
    p.holders = new SecurityNameTree(sheet);
    p.names = new SecurityNameTree(sheet);
    // Single selection, because every command reads only currentItem.
    for (SecurityNameTree* tree : {p.holders, p.names}) {
        tree->setHeaderHidden(true);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    // The left tree only receives drops and the right tree only starts drags, so names move from
    // right to left.
    p.holders->setAcceptDrops(true);
    p.holders->setDragDropMode(QAbstractItemView::DropOnly);
    p.names->setRootIsDecorated(false);
    p.names->setDragEnabled(true);
    p.names->setDragDropMode(QAbstractItemView::DragOnly);

    // Puts the caption above its tree; the buddy link makes the caption's mnemonic focus the tree.
    const auto column = [sheet](const QString& caption, QTreeWidget* tree) {
        auto* box = new QVBoxLayout;
        auto* label = new QLabel(caption, sheet);
        label->setBuddy(tree);
        box->addWidget(label);
        box->addWidget(tree);
        return box;
    };
    // The left-pointing arrow gives a name to a holder and the right-pointing one removes. Object
    // names carry the page index, for example btnAdd2 and btnRemove2 on the membership page.
    p.add = new QToolButton(sheet);
    p.add->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
    p.add->setToolTip(addHint);
    p.add->setObjectName(QStringLiteral("btnAdd%1").arg(index));
    p.remove = new QToolButton(sheet);
    p.remove->setIcon(QIcon::fromTheme(QStringLiteral("go-next")));
    p.remove->setToolTip(removeHint);
    p.remove->setObjectName(QStringLiteral("btnRemove%1").arg(index));
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(p.add);
    middle->addWidget(p.remove);
    middle->addStretch();
    auto* trees = new QHBoxLayout;
    trees->addLayout(column(leftCaption, p.holders), 1);
    trees->addLayout(middle);
    trees->addLayout(column(rightCaption, p.names), 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Buttons are dispatched by their caption text: "Close", "Remove", anything starting with
    // "Add", and everything else as Edit. Changing a caption in pageButtons therefore changes what
    // the button does.
    const QStringList captions = pageButtons(index);
    for (const QString& caption : captions) {
        auto* button = new QPushButton(caption, sheet);
        buttons->addWidget(button);
        if (caption == QStringLiteral("Close")) {
            // Close goes through done, so it meets the same close check as every other way out.
            connect(button, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
        } else if (caption == QStringLiteral("Remove")) {
            // Only the membership Remove gets a name, so the constructor can find it and
            // tvMembershipGroupsChange can toggle it.
            if (index == MembershipPage)
                button->setObjectName(QStringLiteral("BitBtn11"));
            connect(button, &QPushButton::clicked, this,
                    [this, index] { ui::reportErrors([&] { RemoveSelected(index); }); });
        } else if (caption.startsWith(QStringLiteral("Add"))) {
            // The membership page has only Remove and Close, so these branches are reached only on
            // the users and groups pages; any index other than UsersPage means groups.
            connect(button, &QPushButton::clicked, this, [this, index] {
                ui::reportErrors([&] { index == UsersPage ? AddUser() : AddGroup(); });
            });
        } else {
            connect(button, &QPushButton::clicked, this, [this, index] {
                ui::reportErrors([&] { index == UsersPage ? EditUser() : EditGroup(); });
            });
        }
    }
    auto* pageLayout = new QVBoxLayout(sheet);
    pageLayout->addLayout(trees, 1);
    pageLayout->addLayout(buttons);

    // The arrow buttons run the same commands as Ctrl+A and Ctrl+R.
    connect(p.add, &QToolButton::clicked, this,
            [this, index] { ui::reportErrors([&] { AddSelected(index); }); });
    connect(p.remove, &QToolButton::clicked, this,
            [this, index] { ui::reportErrors([&] { RemoveSelected(index); }); });
    // The keys work anywhere on the page.
    const auto key = [this, sheet](const QKeySequence& sequence, std::function<void()> command) {
        // The shortcut belongs to the page and fires only while focus is inside it, so the three
        // pages' identical keys never compete.
        auto* shortcut = new QShortcut(sequence, sheet);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this,
                [command = std::move(command)] { ui::reportErrors(command); });
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_A), [this, index] { AddSelected(index); });
    key(QKeySequence(Qt::CTRL | Qt::Key_R), [this, index] { RemoveSelected(index); });
    // Ctrl+Delete is a second key for removal.
    key(QKeySequence(Qt::CTRL | Qt::Key_Delete), [this, index] { RemoveSelected(index); });
    // A double click on a name gives it; a drop gives it to the node's holder.
    connect(p.names, &QTreeWidget::itemDoubleClicked, this, [this, index](QTreeWidgetItem* item) {
        // The holder is the current item on the left; AddTo resolves it to its root and does
        // nothing when nothing is selected there.
        ui::reportErrors([&] {
            if (item != nullptr)
                AddTo(index, pages_[index].holders->currentItem(), item->text(0));
        });
    });
    // The target may be null or a child item; AddTo handles both.
    connect(p.holders, &SecurityNameTree::nameDropped, this,
            [this, index](QTreeWidgetItem* target, const QString& name) {
                ui::reportErrors([&] { AddTo(index, target, name); });
            });

    // The membership page ends here, with no context menu and no double-click editing of its
    // groups.
    if (index == MembershipPage)
        return p;
    // The context menu of the holders.
    p.menu = new QMenu(p.holders);
    const bool users = index == UsersPage;
    QAction* add =
        p.menu->addAction(users ? QStringLiteral("Add User...") : QStringLiteral("Add Group..."));
    QAction* edit =
        p.menu->addAction(users ? QStringLiteral("Edit User...") : QStringLiteral("Edit Group..."));
    // Edit is the default action, so the menu shows it in bold.
    p.menu->setDefaultAction(edit);
    QAction* remove = p.menu->addAction(QStringLiteral("Remove"));
    p.menu->addSeparator();
    QAction* copy = p.menu->addAction(QStringLiteral("&Copy Permissions"));
    QAction* paste = p.menu->addAction(QStringLiteral("&Paste Permissions"));
    connect(add, &QAction::triggered, this,
            [this, users] { ui::reportErrors([&] { users ? AddUser() : AddGroup(); }); });
    connect(edit, &QAction::triggered, this,
            [this, users] { ui::reportErrors([&] { users ? EditUser() : EditGroup(); }); });
    connect(remove, &QAction::triggered, this,
            [this, index] { ui::reportErrors([&] { RemoveSelected(index); }); });
    connect(copy, &QAction::triggered, this,
            [this, index] { ui::reportErrors([&] { CopyPermissions(index); }); });
    connect(paste, &QAction::triggered, this,
            [this, index] { ui::reportErrors([&] { PastePermissions(index); }); });
    SecurityNameTree* holders = p.holders;
    QMenu* menu = p.menu;
    holders->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(holders, &QWidget::customContextMenuRequested, this,
            [this, holders, menu, edit, remove, copy, paste](const QPoint& at) {
                // A right click first selects the item under the pointer, so the menu acts on that
                // item. On empty space the previous selection stays.
                if (QTreeWidgetItem* item = holders->itemAt(at))
                    holders->setCurrentItem(item);
                const bool selected = holders->currentItem() != nullptr;
                edit->setEnabled(selected);
                remove->setEnabled(selected);
                copy->setEnabled(selected);
                // Paste needs a previous copy. copied_ is shared by both pages, so grants copied
                // from a user can be pasted onto a group.
                paste->setEnabled(selected && !copied_.isEmpty());
                // The requested position is in viewport coordinates, so it is mapped through the
                // viewport to get a screen position.
                menu->popup(holders->viewport()->mapToGlobal(at));
            });
    // A double click on a holder edits it.
    connect(holders, &QTreeWidget::itemDoubleClicked, this, [this, users](QTreeWidgetItem* item) {
        ui::reportErrors([&] {
            // Only top-level items open the dialog; double-clicking a grant item does nothing.
            if (item != nullptr && item->parent() == nullptr)
                users ? EditUser() : EditGroup();
        });
    });
    return p;
}

// These captions must match the dispatch in buildPage.
QStringList TfrmPlannerPermissions::pageButtons(int index) {
    switch (index) {
        case UsersPage:
            return {QStringLiteral("Add User..."), QStringLiteral("Edit User..."),
                    QStringLiteral("Remove"), QStringLiteral("Close")};
        case GroupsPage:
            return {QStringLiteral("Add Group..."), QStringLiteral("Edit Group..."),
                    QStringLiteral("Remove"), QStringLiteral("Close")};
        default:
            return {QStringLiteral("Remove"), QStringLiteral("Close")};
    }
}

// Rebuilds a two-level tree and restores the selection by exact text: first the root with the old
// root's text, then, inside that root, the child with the old child's text. Example: with "read"
// under "admin" selected, the refill makes "admin" current and then its "read" child. With no
// match, the first root is selected.
void TfrmPlannerPermissions::fillHolders(SecurityNameTree* tree,
                                         const QList<PermissionsEditor::Node>& nodes,
                                         int rootPicture, int childPicture) {
    QString current;
    QString currentChild;
    // The names are read before clear, which deletes the items.
    if (QTreeWidgetItem* item = tree->currentItem()) {
        current = rootOf(item)->text(0);
        if (item->parent() != nullptr)
            currentChild = item->text(0);
    }
    tree->clear();
    for (const PermissionsEditor::Node& node : nodes) {
        auto* root = new QTreeWidgetItem(tree, {node.name});
        root->setIcon(0, picture(rootPicture));
        for (const QString& child : node.children)
            (new QTreeWidgetItem(root, {child}))->setIcon(0, picture(childPicture));
        // The comparison is case-sensitive, so a holder whose case changed loses the selection and
        // falls back to the first root.
        if (node.name == current) {
            tree->setCurrentItem(root);
            for (int i = 0; i < root->childCount(); ++i)
                if (root->child(i)->text(0) == currentChild)
                    tree->setCurrentItem(root->child(i));
        }
    }
    // Guarantees a selection whenever the tree has any items.
    if (tree->currentItem() == nullptr && tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
}

// Same selection rule as fillHolders, for a flat list.
void TfrmPlannerPermissions::fillNames(SecurityNameTree* tree, const QStringList& names,
                                       int pictureIndex) {
    const QString current = tree->currentItem() ? tree->currentItem()->text(0) : QString();
    tree->clear();
    for (const QString& name : names) {
        auto* item = new QTreeWidgetItem(tree, {name});
        item->setIcon(0, picture(pictureIndex));
        if (name == current)
            tree->setCurrentItem(item);
    }
    if (tree->currentItem() == nullptr && tree->topLevelItemCount() > 0)
        tree->setCurrentItem(tree->topLevelItem(0));
}

// Also refreshes the membership page's user list, which is read from the same table.
void TfrmPlannerPermissions::FillUsers() {
    fillHolders(tvUsersUsers, editor_.Users(), UserPicture, PermissionPicture);
    fillNames(tvUsersPermissions, editor_.Catalogue(), PermissionPicture);
    fillNames(tvMembershipUsers, editor_.UserNames(), UserPicture);
}

// Only the groups page is refilled here; callers that add, rename or delete groups also call
// FillMembership.
void TfrmPlannerPermissions::FillGroups() {
    fillHolders(tvGroupsGroups, editor_.Groups(), GroupPicture, PermissionPicture);
    fillNames(tvGroupsPermissions, editor_.Catalogue(), PermissionPicture);
}

// After the refill, the Remove button is set for whatever is now selected.
void TfrmPlannerPermissions::FillMembership() {
    fillHolders(tvMembershipGroups, editor_.Memberships(), GroupPicture, UserPicture);
    tvMembershipGroupsChange();
}

void TfrmPlannerPermissions::tvMembershipGroupsChange() {
    // Returns early when the button was not found, so nothing is dereferenced.
    if (BitBtn11 == nullptr)
        return;
    const QTreeWidgetItem* item = tvMembershipGroups->currentItem();
    // Enabled only for a child item, that is, a member. A group root or an empty selection
    // disables it.
    BitBtn11->setEnabled(item != nullptr && item->parent() != nullptr);
}

// Returns the holder at the root of the current left item, or an empty string when nothing is
// selected.
QString TfrmPlannerPermissions::selectedRoot(int index) const {
    const QTreeWidgetItem* root = rootOf(pages_[index].holders->currentItem());
    return root != nullptr ? root->text(0) : QString();
}

void TfrmPlannerPermissions::AddTo(int index, QTreeWidgetItem* target, const QString& name) {
    QTreeWidgetItem* root = rootOf(target);
    // A null target (a drop on empty space) or an empty name does nothing.
    if (root == nullptr || name.isEmpty())
        return;
    const QString holder = root->text(0);
    // On the membership page the holder is a group and the name is a user; on the other pages the
    // name is a permission granted to the holder.
    const bool added = index == MembershipPage
                           ? editor_.AddMember(holder, name)
                           : editor_.Grant(index == UsersPage ? PermissionsEditor::Holder::User
                                                              : PermissionsEditor::Holder::Group,
                                           holder, name);
    // A child item is added only when the editor posted a new row and no child already shows that
    // exact text. The editor returns false for a grant that already exists in any letter case.
    bool shown = false;
    for (int i = 0; i < root->childCount(); ++i)
        shown = shown || root->child(i)->text(0) == name;
    if (added && !shown) {
        auto* child = new QTreeWidgetItem(root, {name});
        child->setIcon(0, picture(index == MembershipPage ? UserPicture : PermissionPicture));
        // The children are sorted and the root expanded so the new item is visible.
        root->sortChildren(0, Qt::AscendingOrder);
        root->setExpanded(true);
    }
}

void TfrmPlannerPermissions::AddSelected(int index) {
    const Page& p = pages_[index];
    // Both selections are needed; with either one missing nothing happens.
    QTreeWidgetItem* name = p.names->currentItem();
    QTreeWidgetItem* root = rootOf(p.holders->currentItem());
    if (name == nullptr || root == nullptr)
        return;
    AddTo(index, root, name->text(0));
    // Repeated Ctrl+A gives consecutive names.
    p.holders->setCurrentItem(root);
    // Moves the right-hand selection down one row; at the last name it stays where it is.
    if (QTreeWidgetItem* next = p.names->itemBelow(name))
        p.names->setCurrentItem(next);
}

void TfrmPlannerPermissions::RemoveSelected(int index) {
    const Page& p = pages_[index];
    QTreeWidgetItem* item = p.holders->currentItem();
    if (item == nullptr)
        return;
    if (index == MembershipPage) {
        // Only a member item can be removed here; a selected group root is ignored.
        if (item->parent() == nullptr)
            return;
        const QString user = item->text(0);
        const QString group = item->parent()->text(0);
        // Removes only on Yes, but both trees are refilled whatever the answer.
        if (ask(QStringLiteral("Are you sure you want to remove ") + user +
                QStringLiteral(" from ") + group + QStringLiteral("?")))
            editor_.RemoveMember(group, user);
        FillGroups();
        FillMembership();
        return;
    }
    const auto holder =
        index == UsersPage ? PermissionsEditor::Holder::User : PermissionsEditor::Holder::Group;
    // A grant item is revoked without confirmation. Its tree item is deleted directly instead of
    // refilling the page, and it is not touched afterwards.
    if (item->parent() != nullptr) {
        editor_.Revoke(holder, item->parent()->text(0), item->text(0));
        delete item;
        return;
    }
    // A root item is a whole user or group. After confirmation it is deleted together with its
    // grants and memberships, and its page is refilled.
    const QString name = item->text(0);
    if (!ask(QStringLiteral("Are you sure you want to delete ") + name + QStringLiteral("?")))
        return;
    if (index == UsersPage) {
        editor_.DeleteUser(name);
        FillUsers();
    } else {
        editor_.DeleteGroup(name);
        FillGroups();
    }
    // The membership tree lists users and groups, so it is refilled after either kind of delete.
    FillMembership();
}

namespace {

// Runs a user or group dialog over `original` (empty: a new one); on OK refills the page and
// selects what was saved.
template <typename Dialog>
bool runAccountDialog(QWidget* parent, PermissionsEditor& editor, const QString& original,
                      QTreeWidget* tree, const std::function<void()>& refill) {
    // The dialog is modal and writes to the tables itself on OK, so this code only refills the
    // page and selects.
    Dialog dialog(parent, editor, original);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    refill();
    // SavedName is the trimmed name that was written; the case-insensitive lookup finds its row
    // after the refill.
    if (QTreeWidgetItem* item = topLevelNamed(tree, dialog.SavedName()))
        tree->setCurrentItem(item);
    return true;
}

}  // namespace

// After a successful dialog the membership tree is refilled too, because a rename moves
// memberships.
void TfrmPlannerPermissions::AddUser() {
    if (runAccountDialog<TdlgEditUser>(this, editor_, QString(), tvUsersUsers,
                                       [this] { FillUsers(); }))
        FillMembership();
}

void TfrmPlannerPermissions::EditUser() {
    // The root name is used, so a user is edited even when one of its grant items is the current
    // item.
    const QString name = selectedRoot(UsersPage);
    if (!name.isEmpty() &&
        runAccountDialog<TdlgEditUser>(this, editor_, name, tvUsersUsers, [this] { FillUsers(); }))
        FillMembership();
}

void TfrmPlannerPermissions::AddGroup() {
    if (runAccountDialog<TdlgEditGroup>(this, editor_, QString(), tvGroupsGroups,
                                        [this] { FillGroups(); }))
        FillMembership();
}

void TfrmPlannerPermissions::EditGroup() {
    // Same as EditUser, for the selected group.
    const QString name = selectedRoot(GroupsPage);
    if (!name.isEmpty() && runAccountDialog<TdlgEditGroup>(this, editor_, name, tvGroupsGroups,
                                                           [this] { FillGroups(); }))
        FillMembership();
}

void TfrmPlannerPermissions::CopyPermissions(int index) {
    const QString name = selectedRoot(index);
    if (name.isEmpty() || index == MembershipPage)
        return;
    // Takes a snapshot of the holder's grants at this moment; later changes to that holder do not
    // alter copied_.
    copied_ = editor_.Grants(
        index == UsersPage ? PermissionsEditor::Holder::User : PermissionsEditor::Holder::Group,
        name);
}

void TfrmPlannerPermissions::PastePermissions(int index) {
    const QString name = selectedRoot(index);
    if (name.isEmpty() || index == MembershipPage || copied_.isEmpty())
        return;
    // GrantAll skips grants the holder already has, compared without case. Its count is not used
    // here.
    editor_.GrantAll(
        index == UsersPage ? PermissionsEditor::Holder::User : PermissionsEditor::Holder::Group,
        name, copied_);
    if (index == UsersPage)
        FillUsers();
    else
        FillGroups();
}

bool TfrmPlannerPermissions::FormCloseQuery() {
    // The window may close only when the manager reports at least one holder of the permission.
    if (manager_->ManageUsersHolderExists())
        return true;
    ui::Prompt prompt;
    prompt.text = QStringLiteral("At least one user must have the permission '") +
                  TPlannerSecurityManager::ManageUsers + QStringLiteral("'.");
    prompt.icon = ui::PromptIcon::Error;
    ui::PromptService::show(prompt);
    return false;
}

void TfrmPlannerPermissions::done(int result) {
    // mayClose starts false, so the dialog closes only when the check ran to the end and returned
    // true.
    bool mayClose = false;
    ui::reportErrors([&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        QDialog::done(result);
}
