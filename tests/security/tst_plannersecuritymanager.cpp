// The security manager over real databases: logins, the permission set, the access record,
// the upkeep of resource permissions with the database's cascades, and the "Manage users" rule.
#include "securityfixture.h"

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/security/passwordhash.h"
#include "security/plannersecuritymanager.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using security::PasswordCheck;
using security::PasswordHash;
using securitytest::SecurityFixture;

namespace {

// Only the first selected backend is used, so every test runs against one database kind;
// constFirst requires that at least one backend is selected.
db::Provider backend() {
    return testsupport::selectedBackends().constFirst();
}

// Counts the events a manager raises.
struct EventCounts {
    // Raised by a login that finds the user and matches the password.
    int successful = 0;
    // Raised by a wrong password or an unknown name, and not by a disabled account whose password
    // matched (see disabledAccount).
    int failed = 0;
    // Names as the caller typed them, in raise order, so a test can check both the count and the
    // spelling.
    QStringList disabled;
    QStringList removed;

    // Each connection captures this, so the counts only stay meaningful while the instance lives
    // in the test function that made it.
    explicit EventCounts(security::SecurityManager& manager) {
        manager.OnSuccessfulLogin.connect([this] { ++successful; });
        manager.OnFailedLogin.connect([this] { ++failed; });
        manager.OnDisabledLogin.connect([this](const QString& user) { disabled << user; });
        manager.OnCurrentUserRemoved.connect([this](const QString& user) { removed << user; });
    }
};

// Counts calls to ApplySecurity; tests compare the count before and after a step rather than its
// absolute value.
class CountingPolicy : public security::FormPolicyListener {
public:
    void ApplySecurity() override { ++applied; }
    int applied = 0;
};

// Handles a date-time column that comes back either as a QDateTime or as an ISO 8601 string, so
// the comparison in accessIsRecorded works for both.
QDateTime asDateTime(const QVariant& v) {
    return v.typeId() == QMetaType::QDateTime ? v.toDateTime()
                                              : QDateTime::fromString(v.toString(), Qt::ISODate);
}

}  // namespace

// init gives each test function and each data row a fresh fixture, and start builds the manager
// only after the test has seeded its rows. The tests rely on a seeded user wexor, password wexor,
// who holds Manage users (see failedReloginLeavesNobodyLoggedIn).
class TestPlannerSecurityManager : public QObject {
    Q_OBJECT

    std::unique_ptr<SecurityFixture> fx;
    // Reset before the fixture in cleanup, because the manager is built from the fixture's data
    // sets.
    std::unique_ptr<TPlannerSecurityManager> manager;

    // Builds the manager once the database has been seeded.
    TPlannerSecurityManager& start() {
        manager = std::make_unique<TPlannerSecurityManager>(fx->dataSets());
        // The minimum hash limits keep the hashing done by logins and password upgrades cheap.
        manager->SetHashLimits(security::PasswordHashLimits::minimum());
        return *manager;
    }

    // Counts the rows of table whose Permission column equals permission. It works both for the
    // catalogue (PlannerPermissions) and for the user and group grant tables.
    int grants(const QString& table, const QString& permission) {
        return fx->countWhere(table, QStringLiteral("Permission"), permission);
    }

private Q_SLOTS:
    void init() {
        // anna is stored with a hashed password; clearTextPasswordIsUpgraded adds a clear-text
        // user of its own.
        fx = std::make_unique<SecurityFixture>(backend());
        fx->addHashedUser(QStringLiteral("anna"), QStringLiteral("Secret1"));
    }
    void cleanup() {
        manager.reset();
        fx.reset();
    }

    void login_data() {
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("success");
        // The login name is matched without regard to case, but the password must match exactly: a
        // change of case or a trailing blank makes it fail.
        QTest::newRow("exact") << u"anna"_s << u"Secret1"_s << true;
        QTest::newRow("name in other case") << u"ANNA"_s << u"Secret1"_s << true;
        QTest::newRow("password in lower case") << u"anna"_s << u"secret1"_s << false;
        QTest::newRow("password in upper case") << u"Anna"_s << u"SECRET1"_s << false;
        QTest::newRow("password with a blank") << u"anna"_s << u"Secret1 "_s << false;
        QTest::newRow("unknown user") << u"annabel"_s << u"Secret1"_s << false;
        QTest::newRow("empty password") << u"anna"_s << QString() << false;
    }
    void login() {
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(bool, success);
        TPlannerSecurityManager& m = start();
        EventCounts events(m);
        // Login's result and LoggedIn agree, and exactly one of the two events is raised, once.
        QCOMPARE(m.Login(userName, password), success);
        QCOMPARE(m.LoggedIn(), success);
        QCOMPARE(events.successful, success ? 1 : 0);
        QCOMPARE(events.failed, success ? 0 : 1);
        QVERIFY(events.disabled.isEmpty());
        if (success) {
            // The name as typed, the ID of the row found.
            QCOMPARE(m.CurrentUserName(), userName);
            QCOMPARE(m.CurrentUserId(),
                     fx->userValue(QStringLiteral("anna"), QStringLiteral("UserID")).toInt());
            QVERIFY(m.CurrentUserId() > 0);
        } else {
            // A failed login leaves the user ID at 0, which no real row has (see the check above
            // that it is positive).
            QCOMPARE(m.CurrentUserId(), 0);
        }
    }

    // A failed login after a successful one does not keep the earlier session. The logout that
    // starts each login clears the previous user's permissions.
    void failedReloginLeavesNobodyLoggedIn() {
        TPlannerSecurityManager& m = start();
        QVERIFY(m.Login(QStringLiteral("wexor"), QStringLiteral("wexor")));
        QVERIFY(m.HasPermission(QStringLiteral("Manage users")));
        // The stored password is lower case, so this upper-case try fails.
        QVERIFY(!m.Login(QStringLiteral("wexor"), QStringLiteral("WEXOR")));
        QVERIFY(!m.LoggedIn());
        QVERIFY(m.PermissionSet().isEmpty());
        QVERIFY(!m.HasPermission(QStringLiteral("Manage users")));
    }

    // The set is anna's direct grants joined with the grants of the groups she belongs to. Group
    // and permission names are matched without regard to case. Manage resources arrives both
    // directly and through Planners, yet the set holds it once.
    void groupGrants() {
        for (const QString& p : {u"View Room 1"_s, u"Edit Room 1"_s, u"Reminders of Room 1"_s})
            fx->addPermission(p);
        fx->grantUser(QStringLiteral("anna"), QStringLiteral("Manage resources"));
        fx->grantUser(QStringLiteral("anna"), QStringLiteral("View Room 1"));
        fx->addGroup(QStringLiteral("Planners"));
        fx->grantGroup(QStringLiteral("Planners"), QStringLiteral("manage RESOURCES"));
        fx->grantGroup(QStringLiteral("Planners"), QStringLiteral("Edit Room 1"));
        fx->addMember(QStringLiteral("PLANNERS"), QStringLiteral("Anna"));
        // A group anna is not in, and a member of Planners that is someone else.
        fx->addGroup(QStringLiteral("Others"));
        fx->grantGroup(QStringLiteral("Others"), QStringLiteral("Reminders of Room 1"));
        fx->addMember(QStringLiteral("Others"), QStringLiteral("wexor"));
        // annabel merely starts like anna; her membership must not give anna anything, and neither
        // must the grant of Others.
        fx->addMember(QStringLiteral("Planners"), QStringLiteral("annabel"));

        TPlannerSecurityManager& m = start();
        QVERIFY(m.Login(QStringLiteral("anna"), QStringLiteral("Secret1")));
        QStringList held = m.PermissionSet();
        // The set's order is not fixed, so it is sorted before the comparison.
        held.sort(Qt::CaseInsensitive);
        QCOMPARE(held, (QStringList{u"Edit Room 1"_s, u"Manage resources"_s, u"View Room 1"_s}));
        QVERIFY(m.HasPermission(QStringLiteral("MANAGE RESOURCES")));
        QVERIFY(m.HasPermission(QStringLiteral("edit room 1")));
        QVERIFY(!m.HasPermission(QStringLiteral("Reminders of Room 1")));
        QVERIFY(!m.HasPermission(QStringLiteral("Manage users")));

        // Inactive, everything is granted; active again, the set answers.
        m.SetActive(false);
        QVERIFY(m.HasPermission(QStringLiteral("Manage users")));
        m.SetActive(true);
        QVERIFY(!m.HasPermission(QStringLiteral("Manage users")));
    }

    // A grant written to the database is not held until the tables are reloaded and
    // RelocateCurrentUser runs. That step finds the user's row again and rebuilds the set. It also
    // applies the form policies once.
    void permissionsFollowAReload() {
        fx->addPermission(QStringLiteral("View Room 1"));
        TPlannerSecurityManager& m = start();
        CountingPolicy policy;
        m.RegisterFormPolicy(&policy);
        QVERIFY(m.Login(QStringLiteral("ANNA"), QStringLiteral("Secret1")));
        QVERIFY(!m.HasPermission(QStringLiteral("View Room 1")));
        EventCounts events(m);
        // Granted on another workstation; seen after the next reload of the tables.
        fx->grantUser(QStringLiteral("anna"), QStringLiteral("View Room 1"));
        fx->dataModule().RefreshSecurityTables();
        // The users table is moved to wexor on purpose: relocation must search for anna's row, not
        // read whichever row the table stands on.
        fx->dataModule().ADOUsers->locate(QStringLiteral("LoginName"), QStringLiteral("wexor"));
        const int applied = policy.applied;
        QVERIFY(m.RelocateCurrentUser());
        QVERIFY(m.HasPermission(QStringLiteral("View Room 1")));
        QCOMPARE(policy.applied, applied + 1);
        QCOMPARE(fx->dataModule().ADOUsers->fieldByName(QStringLiteral("LoginName")).asString(),
                 QStringLiteral("anna"));
        QVERIFY(m.LoggedIn());
        // The name is kept as typed at login, not as stored.
        QCOMPARE(m.CurrentUserName(), QStringLiteral("ANNA"));
        QVERIFY(events.removed.isEmpty());
    }

    // The account of the logged-in user disappears on another workstation. The users table then
    // stands on bob, who holds a grant anna lacks.
    void currentUserGoneElsewhere_data() {
        // An empty name stands for deleting the row; zanna renames it. In both cases no row named
        // anna remains.
        QTest::addColumn<QString>("renameTo");
        QTest::newRow("deleted") << QString();
        QTest::newRow("renamed") << u"zanna"_s;
    }
    void currentUserGoneElsewhere() {
        QFETCH(QString, renameTo);
        for (const QString& p : {u"View Room 1"_s, u"Edit Room 1"_s})
            fx->addPermission(p);
        fx->grantUser(QStringLiteral("anna"), QStringLiteral("Manage resources"));
        fx->addHashedUser(QStringLiteral("bob"), QStringLiteral("Pw"));
        fx->grantUser(QStringLiteral("bob"), QStringLiteral("View Room 1"));
        fx->addGroup(QStringLiteral("Planners"));
        fx->grantGroup(QStringLiteral("Planners"), QStringLiteral("Edit Room 1"));
        fx->addMember(QStringLiteral("Planners"), QStringLiteral("anna"));

        TPlannerSecurityManager& m = start();
        CountingPolicy policy;
        m.RegisterFormPolicy(&policy);
        EventCounts events(m);
        QVERIFY(m.Login(QStringLiteral("Anna"), QStringLiteral("Secret1")));
        QVERIFY(m.HasPermission(QStringLiteral("Manage resources")));
        QVERIFY(m.HasPermission(QStringLiteral("Edit Room 1")));
        QVERIFY(!m.HasPermission(QStringLiteral("View Room 1")));

        // The state a handler sees when it tells the user.
        bool loggedInWhenRaised = true;
        bool grantedWhenRaised = true;
        m.OnCurrentUserRemoved.connect([&](const QString&) {
            loggedInWhenRaised = m.LoggedIn();
            grantedWhenRaised = !m.PermissionSet().isEmpty();
        });

        // The fixture's seed connection writes outside the manager's data module, as another
        // workstation would.
        db::Connection& other = *fx->seed;
        const QString table = fx->quoted(u"PlannerUsers"_s);
        const QString login = fx->column(u"LoginName"_s);
        if (renameTo.isEmpty())
            other.execute(u"DELETE FROM %1 WHERE %2 = :l"_s.arg(table, login),
                          {{QStringLiteral(":l"), QStringLiteral("anna")}});
        else
            other.execute(u"UPDATE %1 SET %2 = :n WHERE %2 = :l"_s.arg(table, login),
                          {{QStringLiteral(":n"), renameTo}, {QStringLiteral(":l"), u"anna"_s}});
        // After the reload the users table stands on bob; relocation must not take his row for
        // anna's.
        fx->dataModule().RefreshSecurityTables();
        QCOMPARE(fx->dataModule().ADOUsers->fieldByName(QStringLiteral("LoginName")).asString(),
                 QStringLiteral("bob"));
        const int applied = policy.applied;
        // The row is not found, so relocation fails: the manager logs out, raises
        // OnCurrentUserRemoved and applies the form policies.
        QVERIFY(!m.RelocateCurrentUser());

        // Neither bob's grant nor anna's own (directly or through her group) is held.
        for (const QString& p :
             {u"View Room 1"_s, u"Manage resources"_s, u"Edit Room 1"_s, u"Manage users"_s})
            QVERIFY2(!m.HasPermission(p), qPrintable(p));
        // One event, with the name as typed at login (Anna).
        QCOMPARE(events.removed, QStringList{QStringLiteral("Anna")});
        QVERIFY(!loggedInWhenRaised);
        QVERIFY(!grantedWhenRaised);
        QVERIFY(!m.LoggedIn());
        QVERIFY(m.CurrentUserName().isEmpty());
        QCOMPARE(m.CurrentUserId(), 0);
        QVERIFY(m.PermissionSet().isEmpty());
        QVERIFY(policy.applied > applied);

        // Rebuilding the set or another reload neither grants anything nor tells it again.
        m.RefreshPermissions();
        QVERIFY(m.PermissionSet().isEmpty());
        fx->dataModule().RefreshSecurityTables();
        QVERIFY(!m.RelocateCurrentUser());
        QVERIFY(!m.HasPermission(QStringLiteral("View Room 1")));
        // The event was raised once: once logged out there is no current user to lose again. The
        // later relocation and refresh changed none of the login counts either.
        QCOMPARE(events.removed.size(), 1);
        QCOMPARE(events.successful, 1);
        QCOMPARE(events.failed, 0);
    }

    // The users table moved away from the logged-in user's row (a walk over all users): the
    // rebuilt set never holds that other row's grants.
    void refreshOnAnotherUsersRow() {
        fx->grantUser(QStringLiteral("anna"), QStringLiteral("Manage resources"));
        TPlannerSecurityManager& m = start();
        QVERIFY(m.Login(QStringLiteral("anna"), QStringLiteral("Secret1")));
        QVERIFY(!m.HasPermission(QStringLiteral("Manage users")));
        QVERIFY(fx->dataModule().ADOUsers->locate(QStringLiteral("LoginName"),
                                                  QStringLiteral("wexor")));
        m.RefreshPermissions();
        QVERIFY(!m.HasPermission(QStringLiteral("Manage users")));
        // Rebuilding the set leaves the login itself untouched.
        QVERIFY(m.LoggedIn());

        // After a logout nothing is read, wherever the table stands.
        m.Logout();
        m.RefreshPermissions();
        QVERIFY(m.PermissionSet().isEmpty());
        QVERIFY(!m.HasPermission(QStringLiteral("Manage users")));
        QVERIFY(!m.HasPermission(QStringLiteral("Manage resources")));
    }

    // The search for the user's row fails half way (here: the move to the row is refused).
    void failedSearchHoldsNothing() {
        fx->grantUser(QStringLiteral("anna"), QStringLiteral("Manage resources"));
        TPlannerSecurityManager& m = start();
        EventCounts events(m);
        QVERIFY(m.Login(QStringLiteral("anna"), QStringLiteral("Secret1")));
        db::DataSet* users = fx->dataModule().ADOUsers;
        QVERIFY(users->locate(QStringLiteral("LoginName"), QStringLiteral("wexor")));
        // refuse is captured by reference, so the handler stays connected but stops throwing once
        // the flag is cleared at the end.
        bool refuse = true;
        users->beforeScroll.connect([&refuse](db::DataSet&) {
            if (refuse)
                throw DatabaseError(QStringLiteral("The connection to the database was lost."));
        });
        // The error leaves RelocateCurrentUser instead of being taken as a missing row.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m.RelocateCurrentUser());
        // The set is already empty when the search fails, so neither wexor's grant nor anna's is
        // held.
        QVERIFY(!m.HasPermission(QStringLiteral("Manage users")));
        QVERIFY(!m.HasPermission(QStringLiteral("Manage resources")));
        // The account may still be there: no logout, nothing told.
        QVERIFY(m.LoggedIn());
        QVERIFY(events.removed.isEmpty());

        refuse = false;
        // With scrolling allowed again the same call finds anna and restores her own grants only.
        QVERIFY(m.RelocateCurrentUser());
        QVERIFY(m.HasPermission(QStringLiteral("Manage resources")));
        QVERIFY(!m.HasPermission(QStringLiteral("Manage users")));
    }

    // An inactive manager answers yes for any name, even one not in the catalogue, without anyone
    // logged in.
    void inactiveManagerGrantsWithoutLogin() {
        TPlannerSecurityManager& m = start();
        QVERIFY(!m.HasPermission(QStringLiteral("Manage users")));
        m.SetActive(false);
        QVERIFY(m.HasPermission(QStringLiteral("Manage users")));
        QVERIFY(m.HasPermission(QStringLiteral("anything at all")));
    }

    void clearTextPasswordIsUpgraded() {
        // addUser stores the password in clear text, unlike addHashedUser.
        fx->addUser(QStringLiteral("old"), QStringLiteral("Pass1"));
        TPlannerSecurityManager& m = start();
        // A wrong password changes nothing.
        QVERIFY(!m.Login(QStringLiteral("old"), QStringLiteral("pass1")));
        QCOMPARE(fx->userValue(QStringLiteral("old"), QStringLiteral("Password")).toString(),
                 QStringLiteral("Pass1"));

        // The name in upper case still finds the row; a successful check of a clear-text password
        // replaces it with a hash.
        QVERIFY(m.Login(QStringLiteral("OLD"), QStringLiteral("Pass1")));
        const QString stored =
            fx->userValue(QStringLiteral("old"), QStringLiteral("Password")).toString();
        QVERIFY(PasswordHash::isHash(stored));
        // The hash must not embed the clear text, and it must still verify against the old
        // password.
        QVERIFY(!stored.contains(QStringLiteral("Pass1")));
        QCOMPARE(PasswordHash::verify(stored, QStringLiteral("Pass1")), PasswordCheck::Match);

        // The next login, also after the tables were read again, works with the hash.
        m.Logout();
        QVERIFY(m.Login(QStringLiteral("old"), QStringLiteral("Pass1")));
        // After the tables are read again the manager sees the hash from the database, and login
        // still works.
        fx->dataModule().RefreshSecurityTables();
        QVERIFY(m.Login(QStringLiteral("old"), QStringLiteral("Pass1")));
        QVERIFY(!m.Login(QStringLiteral("old"), QStringLiteral("PASS1")));
        // Later logins leave the stored hash unchanged, so it is not hashed again.
        QCOMPARE(fx->userValue(QStringLiteral("old"), QStringLiteral("Password")).toString(),
                 stored);
    }

    void disabledAccount() {
        // The third argument false makes bob's account disabled; his Manage users grant must then
        // give nothing.
        fx->addHashedUser(QStringLiteral("bob"), QStringLiteral("Pw"), false);
        fx->grantUser(QStringLiteral("bob"), QStringLiteral("Manage users"));
        TPlannerSecurityManager& m = start();
        EventCounts events(m);
        QVERIFY(!m.Login(QStringLiteral("BOB"), QStringLiteral("Pw")));
        // A disabled account raises OnDisabledLogin with the name as typed (BOB) instead of
        // OnFailedLogin, and no access is recorded.
        QCOMPARE(events.disabled, QStringList{QStringLiteral("BOB")});
        QCOMPARE(events.failed, 0);
        QCOMPARE(events.successful, 0);
        QVERIFY(!m.LoggedIn());
        QVERIFY(m.PermissionSet().isEmpty());
        QCOMPARE(m.CurrentUserId(), 0);
        QCOMPARE(fx->userValue(QStringLiteral("bob"), QStringLiteral("AccessCount")).toInt(), 0);

        // The password is checked before the account's state is told.
        QVERIFY(!m.Login(QStringLiteral("bob"), QStringLiteral("pw")));
        // With a wrong password the account is reported as a failed login; the disabled event
        // stays at one.
        QCOMPARE(events.failed, 1);
        QCOMPARE(events.disabled.size(), 1);
    }

    void accessIsRecorded() {
        const QDateTime now(QDate(2026, 3, 4), QTime(15, 16, 17));
        TPlannerSecurityManager& m = start();
        // The fixed clock makes the stored date and time predictable.
        m.SetClock([now] { return now; });
        QVERIFY(m.Login(QStringLiteral("anna"), QStringLiteral("Secret1")));
        QVERIFY(!m.Login(QStringLiteral("anna"), QStringLiteral("wrong")));
        QVERIFY(m.Login(QStringLiteral("anna"), QStringLiteral("Secret1")));
        // Two successful logins count 2; the failed one in between adds nothing.
        QCOMPARE(fx->userValue(QStringLiteral("anna"), QStringLiteral("AccessCount")).toInt(), 2);
        // LastAccess keeps only the date, at 00:00, while LastAccTime keeps only the time of day,
        // on the fixed date 1899-12-30.
        QCOMPARE(asDateTime(fx->userValue(QStringLiteral("anna"), QStringLiteral("LastAccess"))),
                 QDateTime(QDate(2026, 3, 4), QTime(0, 0)));
        QCOMPARE(asDateTime(fx->userValue(QStringLiteral("anna"), QStringLiteral("LastAccTime"))),
                 QDateTime(QDate(1899, 12, 30), QTime(15, 16, 17)));
        // Only the logged-in user's row changed.
        QCOMPARE(fx->userValue(QStringLiteral("wexor"), QStringLiteral("AccessCount")).toInt(), 0);
    }

    void formPoliciesFollowLoginAndLogout() {
        TPlannerSecurityManager& m = start();
        CountingPolicy policy;
        m.RegisterFormPolicy(&policy);
        // Registering the same policy twice keeps one entry, so it is applied once per step.
        m.RegisterFormPolicy(&policy);
        QCOMPARE(m.FormPolicies().size(), 1);
        bool grantedWhenApplied = false;
        m.OnSuccessfulLogin.connect(
            [&] { grantedWhenApplied = m.HasPermission(QStringLiteral("Manage users")); });
        // The logout at the start of the login applies the policy once and the successful login
        // once more, giving 2. The handler sees Manage users already held, so the set is built
        // before OnSuccessfulLogin is raised.
        QVERIFY(m.Login(QStringLiteral("wexor"), QStringLiteral("wexor")));
        // Secured by the logout that starts the login, released after it.
        QCOMPARE(policy.applied, 2);
        QVERIFY(grantedWhenApplied);
        m.Logout();
        QCOMPARE(policy.applied, 3);
        QVERIFY(!m.LoggedIn());
        QCOMPARE(m.CurrentUserId(), 0);
        QVERIFY(!m.HasPermission(QStringLiteral("Manage users")));
        m.UnregisterFormPolicy(&policy);
        // After unregistering, a further logout no longer reaches the policy; the count stays at
        // 3.
        m.Logout();
        QCOMPARE(policy.applied, 3);
    }

    void resourcePermissionName_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // Kinds 0, 1 and 2 give the View, Edit and Reminders of prefixes followed by the resource
        // name.
        QTest::newRow("view") << 0 << u"View Room 1"_s;
        QTest::newRow("edit") << 1 << u"Edit Room 1"_s;
        QTest::newRow("reminders") << 2 << u"Reminders of Room 1"_s;
        // Any kind outside 0 to 2 gives an empty string, on either side.
        QTest::newRow("above") << 3 << QString();
        QTest::newRow("below") << -1 << QString();
    }
    void resourcePermissionName() {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QCOMPARE(TPlannerSecurityManager::ResourcePermissionName(kind, QStringLiteral("Room 1")),
                 expected);
    }

    // Each resource permission is made once in the catalogue, under the manager's FormName, and
    // granted only to the logged-in user. The stored UserName is the row's spelling, wexor, not
    // the typed WEXOR.
    void createGrantsToCurrentUserOnly() {
        TPlannerSecurityManager& m = start();
        QVERIFY(m.Login(QStringLiteral("WEXOR"), QStringLiteral("wexor")));
        m.CreateResourcePermissions(QStringLiteral("Room 9"));
        // Again: the rows are updated, the grants not doubled.
        m.CreateResourcePermissions(QStringLiteral("Room 9"));
        const QString table = QStringLiteral("PlannerUserAccess");
        for (int kind = 0; kind < 3; ++kind) {
            const QString name = TPlannerSecurityManager::ResourcePermissionName(kind, u"Room 9"_s);
            QCOMPARE(grants(QStringLiteral("PlannerPermissions"), name), 1);
            QCOMPARE(grants(table, name), 1);
            QCOMPARE(fx->seed
                         ->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :p")
                                      .arg(fx->column(u"UserName"_s), fx->quoted(table),
                                           fx->column(u"Permission"_s)),
                                  {{QStringLiteral(":p"), name}})
                         .toString(),
                     QStringLiteral("wexor"));
            QCOMPARE(fx->seed
                         ->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :p")
                                      .arg(fx->column(u"FormName"_s),
                                           fx->quoted(u"PlannerPermissions"_s),
                                           fx->column(u"Permission"_s)),
                                  {{QStringLiteral(":p"), name}})
                         .toString(),
                     TPlannerSecurityManager::FormName);
        }
        // The creator holds them now, once the set is rebuilt.
        m.RefreshPermissions();
        QVERIFY(m.HasPermission(QStringLiteral("Reminders of Room 9")));
    }

    void renameAndDeleteCascadeToGrants() {
        for (int kind = 0; kind < 3; ++kind) {
            const QString name = TPlannerSecurityManager::ResourcePermissionName(kind, u"A"_s);
            fx->addPermission(name);
            fx->grantUser(QStringLiteral("anna"), name);
        }
        fx->addGroup(QStringLiteral("Planners"));
        // A group grant of one permission shows that the rename and the delete reach group grants
        // too.
        fx->grantGroup(QStringLiteral("Planners"), QStringLiteral("View A"));
        TPlannerSecurityManager& m = start();
        const QString users = QStringLiteral("PlannerUserAccess");
        const QString groups = QStringLiteral("PlannerGroupAccess");

        // The same name: no statement at all.
        int statements = 0;
        // connect returns an ID that is used to disconnect the counter before the real rename
        // runs.
        const int id = fx->dataModule().myCon->willExecute.connect(
            [&statements](const db::CommandInfo&) { ++statements; });
        // Renaming to the same name must issue no statement at all.
        m.RenameResourcePermissions(QStringLiteral("A"), QStringLiteral("A"));
        QCOMPARE(statements, 0);
        fx->dataModule().myCon->willExecute.disconnect(id);

        m.RenameResourcePermissions(QStringLiteral("A"), QStringLiteral("B"));
        for (const QString& prefix : {u"View "_s, u"Edit "_s, u"Reminders of "_s}) {
            QCOMPARE(grants(QStringLiteral("PlannerPermissions"), prefix + u"A"_s), 0);
            QCOMPARE(grants(QStringLiteral("PlannerPermissions"), prefix + u"B"_s), 1);
            QCOMPARE(grants(users, prefix + u"A"_s), 0);
            QCOMPARE(grants(users, prefix + u"B"_s), 1);
        }
        QCOMPARE(grants(groups, QStringLiteral("View A")), 0);
        QCOMPARE(grants(groups, QStringLiteral("View B")), 1);
        // Other catalogue rows and their grants are untouched.
        QCOMPARE(grants(users, QStringLiteral("Manage users")), 1);

        // A user logging in now holds the renamed permissions.
        fx->dataModule().RefreshSecurityTables();
        QVERIFY(m.Login(QStringLiteral("anna"), QStringLiteral("Secret1")));
        QVERIFY(m.HasPermission(QStringLiteral("Edit B")));
        QVERIFY(!m.HasPermission(QStringLiteral("Edit A")));

        // Deleting removes the three catalogue rows, and with them the user and group grants of B.
        m.DeleteResourcePermissions(QStringLiteral("B"));
        for (const QString& prefix : {u"View "_s, u"Edit "_s, u"Reminders of "_s}) {
            QCOMPARE(grants(QStringLiteral("PlannerPermissions"), prefix + u"B"_s), 0);
            QCOMPARE(grants(users, prefix + u"B"_s), 0);
        }
        QCOMPARE(grants(groups, QStringLiteral("View B")), 0);
        QCOMPARE(grants(users, QStringLiteral("Manage users")), 1);
    }

    // The rename and the delete only touch catalogue rows of the manager's own FormName; a View C
    // row of OtherForm and its grant stay as they are.
    void catalogueRowOfAnotherWindowIsLeftAlone() {
        fx->addPermission(QStringLiteral("View C"), QStringLiteral("OtherForm"));
        fx->grantUser(QStringLiteral("anna"), QStringLiteral("View C"));
        TPlannerSecurityManager& m = start();
        m.RenameResourcePermissions(QStringLiteral("C"), QStringLiteral("D"));
        m.DeleteResourcePermissions(QStringLiteral("C"));
        QCOMPARE(grants(QStringLiteral("PlannerPermissions"), QStringLiteral("View C")), 1);
        QCOMPARE(grants(QStringLiteral("PlannerUserAccess"), QStringLiteral("View C")), 1);
    }

    void manageUsersHolderExists_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<bool>("expected");
        QTest::newRow("nobody") << u"nobody"_s << false;
        QTest::newRow("enabled user") << u"enabled user"_s << true;
        QTest::newRow("disabled user") << u"disabled user"_s << false;
        QTest::newRow("enabled member") << u"enabled member"_s << true;
        QTest::newRow("disabled member") << u"disabled member"_s << false;
        // Membership of O'Brien must not count for O'Brien's team, although one name starts the
        // other. The apostrophes also test that names are quoted correctly.
        QTest::newRow("member of a like-named group") << u"like-named group"_s << false;
    }
    void manageUsersHolderExists() {
        QFETCH(QString, scenario);
        QFETCH(bool, expected);
        const QString manage = TPlannerSecurityManager::ManageUsers;
        const QString team = QStringLiteral("O'Brien's team");
        // Removes the seeded users' Manage users grants, so only what the scenario adds can make
        // the answer true.
        fx->seed->execute(QStringLiteral("DELETE FROM %1 WHERE %2 = :p")
                              .arg(fx->quoted(u"PlannerUserAccess"_s), fx->column(u"Permission"_s)),
                          {{QStringLiteral(":p"), manage}});
        fx->addHashedUser(QStringLiteral("off"), QStringLiteral("x"), false);
        fx->addGroup(team);
        fx->addGroup(QStringLiteral("O'Brien"));
        fx->addMember(QStringLiteral("O'Brien"), QStringLiteral("anna"));
        if (scenario == u"enabled user")
            fx->grantUser(QStringLiteral("Anna"), QStringLiteral("MANAGE USERS"));
        if (scenario == u"disabled user")
            fx->grantUser(QStringLiteral("off"), manage);
        // endsWith matches both enabled member and disabled member; the like-named scenario grants
        // to the team without making anna a member of it.
        if (scenario.endsWith(u"member") || scenario == u"like-named group")
            fx->grantGroup(team, manage);
        if (scenario == u"enabled member")
            fx->addMember(QStringLiteral("o'brien's TEAM"), QStringLiteral("ANNA"));
        if (scenario == u"disabled member")
            fx->addMember(team, QStringLiteral("off"));
        TPlannerSecurityManager& m = start();
        QCOMPARE(m.ManageUsersHolderExists(), expected);
        // The memberships come back unfiltered.
        QVERIFY(!fx->dataModule().ADOGroupMembers->isFiltered());
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestPlannerSecurityManager)

#include "tst_plannersecuritymanager.moc"
