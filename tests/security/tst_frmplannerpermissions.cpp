// The security window over real databases: the closing rule, granting by button, key, double
// click and drop, removing with its questions, the user dialog, and copying grants.
#include "securityfixture.h"

#include "security/frmplannerpermissions.h"
#include "security/plannersecuritymanager.h"
#include "tests/support/pressing.h"

#include "platform/security/passwordhash.h"
#include "platform/ui/promptservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

using securitytest::SecurityFixture;
using namespace Qt::StringLiterals;

namespace {

db::Provider backend() {
    return testsupport::selectedBackends().constFirst();
}

const QString kManageUsers = QStringLiteral("Manage users");
const QString kManageResources = QStringLiteral("Manage resources");
const QString kManageCustomFields = QStringLiteral("Manage custom fields");

QTreeWidgetItem* topNamed(QTreeWidget* tree, const QString& name) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == name)
            return tree->topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* childNamed(QTreeWidgetItem* root, const QString& name) {
    for (int i = 0; root != nullptr && i < root->childCount(); ++i)
        if (root->child(i)->text(0) == name)
            return root->child(i);
    return nullptr;
}

QStringList childTexts(QTreeWidgetItem* root) {
    QStringList texts;
    for (int i = 0; root != nullptr && i < root->childCount(); ++i)
        texts << root->child(i)->text(0);
    return texts;
}

// Clicks a node where it is drawn.
void clickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    // QVERIFY here only leaves this helper; the failure is recorded, but the calling test keeps
    // running past the call.
    QVERIFY(item != nullptr);
    // Scrolling first makes visualItemRect give an on-screen rectangle; for a node outside the
    // viewport the click would land on nothing.
    tree->scrollToItem(item);
    // A child of a collapsed parent has an empty visual rectangle, so its parent is expanded
    // before the position is taken.
    if (item->parent() != nullptr)
        item->parent()->setExpanded(true);
    // The click goes to the viewport at the node's centre, so it passes through the tree's own
    // mouse handling and the form's selection slots run as they would for a user.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    // Confirms that the click hit the intended node and not a neighbour that shifted after
    // scrolling or expanding.
    QCOMPARE(tree->currentItem(), item);
}

void doubleClickItem(QTreeWidget* tree, QTreeWidgetItem* item) {
    QVERIFY(item != nullptr);
    // The position is taken once and nothing is scrolled or expanded, so the node must already be
    // visible; every caller passes a top-level node.
    const QPoint at = tree->visualItemRect(item).center();
    // Apart from the click before, so that the two are not taken for one double click.
    QTest::mouseMove(tree->viewport(), at, QApplication::doubleClickInterval() + 50);
    // The plain click makes the node current, so the double click that follows acts on that node.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

// Searches every descendant button of the page and returns the first whose caption matches
// exactly, or nullptr. Searching one page picks that page's own Close or Remove among the buttons
// of the same caption on other pages.
QPushButton* pageButton(QWidget* page, const QString& text) {
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Runs `answer` on the next modal dialog once it is up.
void onNextModal(std::function<void(QWidget*)> answer) {
    // Parenting the timer to qApp keeps it alive after the calling scope returns, while the
    // dialog's exec() blocks the caller.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    // The lambda fires every 10 ms inside the modal dialog's own event loop, because the code that
    // opened the dialog cannot continue until the dialog closes.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer = std::move(answer)] {
        if (QWidget* modal = QApplication::activeModalWidget();
            modal != nullptr && modal->objectName() != QStringLiteral("frmPlannerPermissions")) {
            // Stopping and deferring deletion before calling answer means the handler runs only
            // once, even if answer spins the event loop; deleteLater keeps the timer valid until
            // this slot returns.
            timer->deleteLater();
            timer->stop();
            answer(modal);
        }
    });
    timer->start();
}

}  // namespace

// Each test function gets a new fixture, manager and form: init seeds the data and installs the
// prompt handler, open builds the manager and form, and cleanup tears them down.
class TestFrmPlannerPermissions : public QObject {
    Q_OBJECT

    std::unique_ptr<SecurityFixture> fx;
    std::unique_ptr<TPlannerSecurityManager> manager;
    std::unique_ptr<TfrmPlannerPermissions> form;
    // Text of every prompt raised while the handler is installed, in order; tests compare the
    // whole list to pin down exactly which questions were asked.
    QStringList prompts;
    // The button returned to a prompt when that prompt offers it; a prompt that does not offer it
    // gets Ok.
    ui::PromptButton answer = ui::PromptButton::Yes;
    // Prompts are intercepted only while this object lives.
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;

    TfrmPlannerPermissions& open() {
        // The manager reads the fixture's data sets, so the form works on the same database that
        // userGrants and countWhere query.
        manager = std::make_unique<TPlannerSecurityManager>(fx->dataSets());
        form = std::make_unique<TfrmPlannerPermissions>(nullptr, manager.get(),
                                                        security::PasswordHashLimits::minimum());
        form->show();
        form->activateWindow();
        // Clicks use painted geometry, so the window must be exposed; qFatal aborts the whole run,
        // since every click would miss otherwise.
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("window not shown");
        return *form;
    }

    // Counts rows in PlannerUserAccess through the seed connection and not through the form, so it
    // shows what was actually written. Names go through fx->quoted and fx->column for the
    // backend's quoting, and the values are bound as :u and :p.
    int userGrants(const QString& user, const QString& permission) {
        return fx->seed
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :u AND %3 = :p")
                         .arg(fx->quoted(QStringLiteral("PlannerUserAccess")),
                              fx->column(QStringLiteral("UserName")),
                              fx->column(QStringLiteral("Permission"))),
                     {{QStringLiteral(":u"), user}, {QStringLiteral(":p"), permission}})
            .toInt();
    }

private Q_SLOTS:
    void init() {
        // Besides the users added here, the fixture has wexor, holding all three permissions, as
        // the opening test shows.
        fx = std::make_unique<SecurityFixture>(backend());
        fx->addHashedUser(QStringLiteral("anna"), QStringLiteral("a"));
        // bob is added with false as the third argument; closeRule treats him as the disabled
        // user.
        fx->addHashedUser(QStringLiteral("bob"), QStringLiteral("b"), false);
        fx->addGroup(QStringLiteral("Admins"));
        fx->addMember(QStringLiteral("Admins"), QStringLiteral("anna"));
        fx->grantUser(QStringLiteral("anna"), kManageCustomFields);
        // Data-driven rows reuse this object, so the recorded prompts and the chosen answer are
        // reset for each row.
        prompts.clear();
        answer = ui::PromptButton::Yes;
        // Records the prompt text and returns answer when the prompt offers it, Ok otherwise, so a
        // confirmation defaults to Yes.
        handler = std::make_unique<ui::PromptService::ScopedHandler>([this](const ui::Prompt& p) {
            prompts << p.text;
            return p.buttons.testFlag(answer) ? answer : ui::PromptButton::Ok;
        });
    }
    void cleanup() {
        // The form holds a pointer to the manager, so it goes first; the fixture and its database
        // go last.
        form.reset();
        manager.reset();
        handler.reset();
        fx.reset();
    }

    void opensWithTheTablesSorted() {
        TfrmPlannerPermissions& f = open();
        QCOMPARE(f.windowTitle(), QStringLiteral("Security Settings"));
        QCOMPARE(f.pcPermissions->currentWidget(), f.tsUsers);
        QCOMPARE(f.pcPermissions->tabText(2), QStringLiteral("Membership"));
        // Three users sorted by name: anna, bob, wexor.
        QCOMPARE(f.tvUsersUsers->topLevelItemCount(), 3);
        QCOMPARE(f.tvUsersUsers->topLevelItem(0)->text(0), QStringLiteral("anna"));
        QCOMPARE(f.tvUsersUsers->topLevelItem(2)->text(0), QStringLiteral("wexor"));
        QCOMPARE(childTexts(topNamed(f.tvUsersUsers, QStringLiteral("wexor"))),
                 (QStringList{kManageCustomFields, kManageResources, kManageUsers}));
        QCOMPARE(childTexts(topNamed(f.tvMembershipGroups, QStringLiteral("Admins"))),
                 QStringList{QStringLiteral("anna")});
        // The permission list is sorted too, so Manage custom fields comes first.
        QCOMPARE(f.tvUsersPermissions->topLevelItem(0)->text(0), kManageCustomFields);
        // The membership Remove button stays disabled until a member node under a group is
        // selected.
        QVERIFY(!f.BitBtn11->isEnabled());
        f.pcPermissions->setCurrentWidget(f.tsMembership);
        clickItem(f.tvMembershipGroups,
                  childNamed(topNamed(f.tvMembershipGroups, QStringLiteral("Admins")),
                             QStringLiteral("anna")));
        QVERIFY(f.BitBtn11->isEnabled());
    }

    // Who holds "Manage users" when the only holder lost it, and whether Close then closes.
    void closeRule_data() {
        QTest::addColumn<QString>("newHolder");
        QTest::addColumn<bool>("closes");
        QTest::newRow("nobody") << QString() << false;
        QTest::newRow("a disabled user") << QStringLiteral("bob") << false;
        QTest::newRow("a group with an enabled member") << QStringLiteral("Admins") << true;
        QTest::newRow("an enabled user") << QStringLiteral("anna") << true;
    }
    void closeRule() {
        // newHolder is empty, a user name, or the group Admins, and closes says whether Close
        // should then succeed.
        QFETCH(QString, newHolder);
        QFETCH(bool, closes);
        TfrmPlannerPermissions& f = open();
        // The only holder loses it: the grant node and the Remove button of the page.
        clickItem(f.tvUsersUsers,
                  childNamed(topNamed(f.tvUsersUsers, QStringLiteral("wexor")), kManageUsers));
        // Removing a single grant node asks nothing, unlike removing a user.
        testsupport::pressShown(pageButton(f.tsUsers, QStringLiteral("Remove")));
        QCOMPARE(userGrants(QStringLiteral("wexor"), kManageUsers), 0);
        QVERIFY(prompts.isEmpty());
        // The Admins row grants to the group, which has anna as an enabled member, so the rule
        // must count group grants through membership.
        if (newHolder == QStringLiteral("Admins")) {
            f.pcPermissions->setCurrentWidget(f.tsGroups);
            clickItem(f.tvGroupsGroups, topNamed(f.tvGroupsGroups, newHolder));
            doubleClickItem(f.tvGroupsPermissions, topNamed(f.tvGroupsPermissions, kManageUsers));
            QCOMPARE(fx->countWhere(QStringLiteral("PlannerGroupAccess"),
                                    QStringLiteral("Permission"), kManageUsers),
                     1);
        } else if (!newHolder.isEmpty()) {
            clickItem(f.tvUsersUsers, topNamed(f.tvUsersUsers, newHolder));
            // A double click on a permission node grants it to the current user without a prompt.
            doubleClickItem(f.tvUsersPermissions, topNamed(f.tvUsersPermissions, kManageUsers));
            QCOMPARE(prompts, QStringList{});
            QCOMPARE(userGrants(newHolder, kManageUsers), 1);
        }
        // Each page has its own Close button, so the one on the page now showing is pressed.
        testsupport::pressShown(
            pageButton(f.pcPermissions->currentWidget(), QStringLiteral("Close")));
        // When Close is refused, the window stays visible and the refusal prompt is the only one
        // recorded.
        QCOMPARE(!f.isVisible(), closes);
        const QString message =
            QStringLiteral("At least one user must have the permission 'Manage users'.");
        QCOMPARE(prompts, closes ? QStringList{} : QStringList{message});
        if (closes)
            return;
        // Escape and the window's own close are refused the same way.
        QTest::keyClick(&f, Qt::Key_Escape);
        QVERIFY(f.isVisible());
        f.close();
        QVERIFY(f.isVisible());
        QCOMPARE(prompts.size(), 3);
    }

    void grantingTwiceAddsNothing() {
        TfrmPlannerPermissions& f = open();
        QTreeWidgetItem* anna = topNamed(f.tvUsersUsers, QStringLiteral("anna"));
        clickItem(f.tvUsersUsers, anna);
        // The second double click on the same permission must not add a row or a node.
        for (int i = 0; i < 2; ++i)
            doubleClickItem(f.tvUsersPermissions, topNamed(f.tvUsersPermissions, kManageResources));
        // Written in other letters, it is the same permission.
        f.AddTo(TfrmPlannerPermissions::UsersPage, anna, QStringLiteral("manage RESOURCES"));
        // Three grant attempts, one of them differing only in letter case, leave one row and one
        // child node.
        QCOMPARE(userGrants(QStringLiteral("anna"), kManageResources), 1);
        QCOMPARE(childTexts(anna), (QStringList{kManageCustomFields, kManageResources}));
    }

    void dropOnAPermissionNodeGrantsToItsUser() {
        TfrmPlannerPermissions& f = open();
        QTreeWidgetItem* anna = topNamed(f.tvUsersUsers, QStringLiteral("anna"));
        // Expanded so that the permission node under anna has a rectangle to drop on.
        anna->setExpanded(true);
        QTreeWidgetItem* target = childNamed(anna, kManageCustomFields);
        std::unique_ptr<QMimeData> data(
            f.tvUsersPermissions->mimeData({topNamed(f.tvUsersPermissions, kManageUsers)}));
        const QPoint at = f.tvUsersUsers->visualItemRect(target).center();
        // The drop event is built here but sent last, after the enter and move events.
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        // The drag comes in, moves over the node and is let go there.
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.tvUsersUsers->viewport(), &enter);
        // The view must accept the enter and move events, or a real drag would never reach the
        // drop.
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.tvUsersUsers->viewport(), &move);
        QVERIFY(move.isAccepted());
        // Dropped on a permission node, the grant goes to that node's user, anna.
        QApplication::sendEvent(f.tvUsersUsers->viewport(), &drop);
        QCOMPARE(userGrants(QStringLiteral("anna"), kManageUsers), 1);
        QVERIFY(childNamed(anna, kManageUsers) != nullptr);
        // wexor keeps his own grant, so dropping copies the permission and does not move it.
        QCOMPARE(userGrants(QStringLiteral("wexor"), kManageUsers), 1);
    }

    void ctrlAGrantsConsecutivePermissions() {
        TfrmPlannerPermissions& f = open();
        clickItem(f.tvUsersUsers, topNamed(f.tvUsersUsers, QStringLiteral("bob")));
        clickItem(f.tvUsersPermissions, topNamed(f.tvUsersPermissions, kManageCustomFields));
        // With bob current and Manage custom fields current, each Ctrl+A grants the current
        // permission and moves to the next one: the first press grants custom fields, the second
        // resources.
        QTest::keyClick(f.tvUsersUsers, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f.tvUsersUsers, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(childTexts(topNamed(f.tvUsersUsers, QStringLiteral("bob"))),
                 (QStringList{kManageCustomFields, kManageResources}));
        // After two presses the permission list points at Manage users, the third entry.
        QCOMPARE(f.tvUsersPermissions->currentItem()->text(0), kManageUsers);
        // Ctrl+R takes the selected grant away again, without asking.
        clickItem(f.tvUsersUsers,
                  childNamed(topNamed(f.tvUsersUsers, QStringLiteral("bob")), kManageResources));
        // Ctrl+R removes the selected grant node with no confirmation, as Remove does for grants.
        QTest::keyClick(f.tvUsersUsers, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(userGrants(QStringLiteral("bob"), kManageResources), 0);
        QVERIFY(prompts.isEmpty());
    }

    void removingAsks_data() {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void removingAsks() {
        QFETCH(bool, yes);
        // The handler answers the deletion question with this button.
        answer = yes ? ui::PromptButton::Yes : ui::PromptButton::No;
        TfrmPlannerPermissions& f = open();
        clickItem(f.tvUsersUsers, topNamed(f.tvUsersUsers, QStringLiteral("anna")));
        // Removing a top-level user node, unlike a grant node, asks first.
        testsupport::pressShown(pageButton(f.tsUsers, QStringLiteral("Remove")));
        QCOMPARE(prompts, QStringList{QStringLiteral("Are you sure you want to delete anna?")});
        // No leaves the account and everything tied to it in place.
        QCOMPARE(fx->countWhere(QStringLiteral("PlannerUsers"), QStringLiteral("LoginName"),
                                QStringLiteral("anna")),
                 yes ? 0 : 1);
        // Her grants and memberships go with her account.
        QCOMPARE(userGrants(QStringLiteral("anna"), kManageCustomFields), yes ? 0 : 1);
        QCOMPARE(childTexts(topNamed(f.tvMembershipGroups, QStringLiteral("Admins"))),
                 yes ? QStringList{} : QStringList{QStringLiteral("anna")});

        // Cleared so the membership check below sees only its own prompt.
        prompts.clear();
        if (!yes)
            return;
        // A member added on the membership page, then removed.
        f.pcPermissions->setCurrentWidget(f.tsMembership);
        clickItem(f.tvMembershipGroups, topNamed(f.tvMembershipGroups, QStringLiteral("Admins")));
        clickItem(f.tvMembershipUsers, topNamed(f.tvMembershipUsers, QStringLiteral("wexor")));
        // The membership page's add button makes the selected user a member of the selected group.
        testsupport::pressShown(f.page(TfrmPlannerPermissions::MembershipPage).add);
        QCOMPARE(fx->countWhere(QStringLiteral("PlannerGroupMembers"), QStringLiteral("UserName"),
                                QStringLiteral("wexor")),
                 1);
        clickItem(f.tvMembershipGroups,
                  childNamed(topNamed(f.tvMembershipGroups, QStringLiteral("Admins")),
                             QStringLiteral("wexor")));
        // Removing a member asks, naming both the user and the group.
        testsupport::pressShown(f.BitBtn11);
        QCOMPARE(prompts,
                 QStringList{QStringLiteral("Are you sure you want to remove wexor from Admins?")});
        QVERIFY(childTexts(topNamed(f.tvMembershipGroups, QStringLiteral("Admins"))).isEmpty());
    }

    void userDialogChecksThePasswords() {
        TfrmPlannerPermissions& f = open();
        bool mismatchSeen = false;
        // Registered before the button is pressed, because the press blocks inside the dialog's
        // exec() until it closes.
        onNextModal([&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit User"));
            dialog->findChild<QLineEdit*>(QStringLiteral("edtLoginName"))->setText(u"carl"_s);
            dialog->findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(u"one"_s);
            // The passwords differ only in letter case, which must count as a mismatch.
            dialog->findChild<QLineEdit*>(QStringLiteral("edtVerifyPassword"))->setText(u"One"_s);
            QTest::keyClick(dialog, Qt::Key_Return);
            // Return must leave the dialog open, with the mismatch prompt as the only prompt so
            // far.
            mismatchSeen = dialog->isVisible() &&
                           prompts == QStringList{QStringLiteral("Passwords do not match.")};
            dialog->findChild<QLineEdit*>(QStringLiteral("edtVerifyPassword"))->setText(u"one"_s);
            // With matching passwords, Return should accept and close the dialog.
            QTest::keyClick(dialog, Qt::Key_Return);
            // Refused for another reason: the test fails on the prompts, it does not hang.
            if (dialog->isVisible())
                static_cast<QDialog*>(dialog)->reject();
        });
        // Returns only after the dialog has closed.
        testsupport::pressShown(pageButton(f.tsUsers, QStringLiteral("Add User...")));
        QVERIFY(mismatchSeen);
        QCOMPARE(prompts, QStringList{QStringLiteral("Passwords do not match.")});
        const QString stored = fx->userValue(u"carl"_s, u"Password"_s).toString();
        // The stored value is a hash that verifies against the typed password.
        QVERIFY(security::PasswordHash::isHash(stored));
        QCOMPARE(security::PasswordHash::verify(stored, u"one"_s), security::PasswordCheck::Match);
        // A new user is stored enabled.
        QCOMPARE(fx->userValue(u"carl"_s, u"Enabled"_s).toInt(), 1);
        // The user just added becomes the current node.
        QCOMPARE(f.tvUsersUsers->currentItem()->text(0), u"carl"_s);

        // Renaming keeps the grants and memberships; empty password boxes keep the password.
        clickItem(f.tvUsersUsers, topNamed(f.tvUsersUsers, u"anna"_s));
        // Only the login name changes; the password boxes stay empty.
        onNextModal([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("edtLoginName"))->setText(u"annie"_s);
            QTest::keyClick(dialog, Qt::Key_Return);
            if (dialog->isVisible())
                static_cast<QDialog*>(dialog)->reject();
        });
        testsupport::pressShown(pageButton(f.tsUsers, QStringLiteral("Edit User...")));
        // The grants move to the new name and none stay under the old one.
        QCOMPARE(userGrants(u"annie"_s, kManageCustomFields), 1);
        QCOMPARE(userGrants(u"anna"_s, kManageCustomFields), 0);
        QCOMPARE(childTexts(topNamed(f.tvMembershipGroups, u"Admins"_s)), QStringList{u"annie"_s});
        // With the password boxes left empty, anna's old password a still verifies.
        QCOMPARE(security::PasswordHash::verify(fx->userValue(u"annie"_s, u"Password"_s).toString(),
                                                u"a"_s),
                 security::PasswordCheck::Match);
    }

    void copyAndPastePermissions() {
        TfrmPlannerPermissions& f = open();
        clickItem(f.tvUsersUsers, topNamed(f.tvUsersUsers, u"wexor"_s));
        // The grants of the current user, wexor, are copied.
        f.CopyPermissions(TfrmPlannerPermissions::UsersPage);
        clickItem(f.tvUsersUsers, topNamed(f.tvUsersUsers, u"anna"_s));
        f.PastePermissions(TfrmPlannerPermissions::UsersPage);
        // anna ends with all three grants, without a second row for the one she had.
        QCOMPARE(childTexts(topNamed(f.tvUsersUsers, u"anna"_s)),
                 (QStringList{kManageCustomFields, kManageResources, kManageUsers}));
        QCOMPARE(userGrants(u"anna"_s, kManageCustomFields), 1);
        // Onto a group.
        f.pcPermissions->setCurrentWidget(f.tsGroups);
        clickItem(f.tvGroupsGroups, topNamed(f.tvGroupsGroups, u"Admins"_s));
        // Admins had no grants, so pasting gives it all three.
        f.PastePermissions(TfrmPlannerPermissions::GroupsPage);
        QCOMPARE(childTexts(topNamed(f.tvGroupsGroups, u"Admins"_s)).size(), 3);
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestFrmPlannerPermissions)
#include "tst_frmplannerpermissions.moc"
