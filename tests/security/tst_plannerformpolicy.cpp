// The form policy over a real security manager: secure-then-release at load, login and logout,
// the four actions on actions, widgets and tab pages, SetActive, and table mode reading the
// window's catalogue rows.
#include "securityfixture.h"

#include "security/plannerformpolicy.h"
#include "security/plannersecuritymanager.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace Qt::StringLiterals;
using security::PolicyAction;
using securitytest::SecurityFixture;

namespace {

db::Provider backend() {
    return testsupport::selectedBackends().constFirst();
}

}  // namespace

// Builds a window with an action, a button, a line edit and a second tab page named so that policy
// entries can find them, then checks their states through load, login, logout and the active
// switches.
class TestPlannerFormPolicy : public QObject {
    Q_OBJECT

    std::unique_ptr<SecurityFixture> fx;
    std::unique_ptr<TPlannerSecurityManager> manager;
    // The window owns every component made in init; the second page passes to the tab widget
    // through addTab.
    std::unique_ptr<QWidget> window;
    QAction* command = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* edit = nullptr;
    QTabWidget* tabs = nullptr;
    QWidget* page = nullptr;

private Q_SLOTS:
    void init() {
        fx = std::make_unique<SecurityFixture>(backend());
        fx->addHashedUser(u"anna"_s, u"a"_s);
        fx->addPermission(u"Open"_s);
        fx->grantUser(u"anna"_s, u"Open"_s);
        manager = std::make_unique<TPlannerSecurityManager>(fx->dataSets());
        window = std::make_unique<QWidget>();
        // In table mode only catalogue rows for this form apply, so a permission added for another
        // form stays out.
        window->setObjectName(u"ResourcesSchedulerForm"_s);
        command = new QAction(window.get());
        command->setObjectName(u"bbCommand"_s);
        button = new QPushButton(window.get());
        button->setObjectName(u"btnButton"_s);
        edit = new QLineEdit(window.get());
        edit->setObjectName(u"edtEdit"_s);
        tabs = new QTabWidget(window.get());
        page = new QWidget;
        page->setObjectName(u"tsPage"_s);
        // The first tab is never named by a policy, so it must stay enabled.
        tabs->addTab(new QWidget, u"First"_s);
        tabs->addTab(page, u"Second"_s);
    }
    void cleanup() {
        window.reset();
        manager.reset();
        fx.reset();
    }

    // Each action on each kind of component: secured before the login and after a logout,
    // released while the user holds the permission.
    void actions_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("permission");
        QTest::newRow("disable, held") << int(PolicyAction::Disable) << u"Open"_s;
        QTest::newRow("disable, held in other letters") << int(PolicyAction::Disable) << u"OPEN"_s;
        QTest::newRow("disable, not held") << int(PolicyAction::Disable) << u"Closed"_s;
        QTest::newRow("hide, held") << int(PolicyAction::Hide) << u"Open"_s;
        QTest::newRow("hide, not held") << int(PolicyAction::Hide) << u"Closed"_s;
        QTest::newRow("read-only, held") << int(PolicyAction::ReadOnly) << u"Open"_s;
        QTest::newRow("read-only, not held") << int(PolicyAction::ReadOnly) << u"Closed"_s;
    }
    void actions() {
        QFETCH(int, action);
        QFETCH(QString, permission);
        // Permission names compare without regard to case, so OPEN counts as held.
        const bool held = permission.compare(u"open"_s, Qt::CaseInsensitive) == 0;
        TPlannerFormPolicy policy(window.get(), manager.get());
        policy.AddEntry(permission,
                        {u"bbCommand"_s, u"btnButton"_s, u"edtEdit"_s, u"tsPage"_s, u"bbMissing"_s},
                        PolicyAction(action));
        // isVisible stays false for a hidden window, so it is shown before the hide checks.
        window->show();
        // For ReadOnly, only the edit changes and the button stays enabled.
        const auto secured = [&](bool expected) {
            switch (PolicyAction(action)) {
                case PolicyAction::Disable:
                    QCOMPARE(command->isEnabled(), !expected);
                    QCOMPARE(button->isEnabled(), !expected);
                    QCOMPARE(tabs->isTabEnabled(1), !expected);
                    QVERIFY(tabs->isTabEnabled(0));
                    break;
                case PolicyAction::Hide:
                    QCOMPARE(command->isVisible(), !expected);
                    QCOMPARE(button->isVisible(), !expected);
                    QCOMPARE(tabs->isTabVisible(1), !expected);
                    break;
                case PolicyAction::ReadOnly:
                    QCOMPARE(edit->isReadOnly(), expected);
                    QVERIFY(button->isEnabled());
                    break;
                default:
                    break;
            }
        };
        // Loaded secures everything before anyone logs in.
        policy.Loaded(TPlannerFormPolicy::CatalogueMode::Form);
        secured(true);
        QVERIFY(manager->Login(u"anna"_s, u"a"_s));
        secured(!held);
        manager->Logout();
        secured(true);
        // Inactive: released where granted; an inactive manager grants everything.
        QVERIFY(manager->Login(u"anna"_s, u"a"_s));
        // With the policy inactive, components stay as they were last applied.
        policy.SetActive(false);
        QVERIFY(!policy.GetActive());
        secured(!held);
        policy.SetActive(true);
        secured(!held);
        // An inactive manager grants every permission, so after ApplyFormPolicies nothing stays
        // secured.
        manager->SetActive(false);
        manager->ApplyFormPolicies();
        secured(false);
    }

    void customAction() {
        TPlannerFormPolicy policy(window.get(), manager.get());
        policy.AddEntry(u"Open"_s, {u"bbCommand"_s}, PolicyAction::Custom);
        // A custom action emits OnCustomSecure with the component and whether to secure it, and
        // does not change the component itself.
        QSignalSpy custom(&policy, &TPlannerFormPolicy::OnCustomSecure);
        policy.Loaded(TPlannerFormPolicy::CatalogueMode::Form);
        QCOMPARE(custom.size(), 1);
        QCOMPARE(custom.at(0).at(0).value<QObject*>(), command);
        QCOMPARE(custom.at(0).at(1).toBool(), true);
        custom.clear();
        QVERIFY(manager->Login(u"anna"_s, u"a"_s));
        // Secured, then released last.
        QVERIFY(custom.size() >= 2);
        QCOMPARE(custom.last().at(1).toBool(), false);
        // The custom action leaves the command enabled throughout.
        QVERIFY(command->isEnabled());
    }

    // Table mode: the entries are the catalogue rows of the window, whatever was defined.
    void tableMode() {
        // The Open row of the catalogue gets two items and an action value through the seed
        // connection.
        fx->seed->execute(u"UPDATE %1 SET %2 = :i, %3 = 1 WHERE %4 = :p"_s.arg(
                              fx->quoted(u"PlannerPermissions"_s), fx->column(u"Items"_s),
                              fx->column(u"Action"_s), fx->column(u"Permission"_s)),
                          {{u":i"_s, u"btnButton, edtEdit"_s}, {u":p"_s, u"Open"_s}});
        fx->addPermission(u"Elsewhere"_s, u"OtherForm"_s);
        db::DataSet* catalogue = fx->dataSets().permissions;
        // Closed and reopened so the data set reads the rows just written.
        catalogue->close();
        catalogue->open();
        TPlannerFormPolicy policy(window.get(), manager.get());
        // This entry is defined in code; table mode drops it.
        policy.AddEntry(u"Closed"_s, {u"bbCommand"_s});
        policy.Loaded(TPlannerFormPolicy::CatalogueMode::Table, catalogue);
        QStringList permissions;
        for (const TPlannerFormPolicy::Entry& e : policy.Entries())
            permissions << e.permission;
        QVERIFY(permissions.contains(u"Open"_s));
        QVERIFY(!permissions.contains(u"Elsewhere"_s));
        QVERIFY(!permissions.contains(u"Closed"_s));
        // The bbCommand entry was dropped, so nothing secures the command.
        QVERIFY(command->isEnabled());
        window->show();
        // The catalogue row secures the button before login, and login releases both it and the
        // edit.
        QVERIFY(!button->isVisible());
        QVERIFY(manager->Login(u"anna"_s, u"a"_s));
        QVERIFY(button->isVisible());
        QVERIFY(edit->isVisible());
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestPlannerFormPolicy)
#include "tst_plannerformpolicy.moc"
