// The change-password rules: exact comparisons for the current password and the confirmation,
// and a hashed new password that the next login accepts.
#include "securityfixture.h"

#include "platform/security/changepasswordlogic.h"
#include "platform/security/passwordhash.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;
using security::ChangePasswordLogic;
using security::PasswordHash;

class TestChangePasswordLogic : public QObject {
    Q_OBJECT

    std::unique_ptr<securitytest::SecurityFixture> fx;
    std::unique_ptr<security::SecurityManager> manager;

private Q_SLOTS:
    void init() {
        // Each test gets a fresh database on the first selected backend, so a password changed in
        // one test cannot leak into the next.
        fx = std::make_unique<securitytest::SecurityFixture>(
            testsupport::selectedBackends().constFirst());
        fx->addHashedUser(u"anna"_s, u"Secret1"_s);
        manager = std::make_unique<security::SecurityManager>(fx->dataSets());
        manager->SetHashLimits(security::PasswordHashLimits::minimum());
        // The login name is given as Anna although it is stored as anna, and it must still be
        // accepted; the password is compared exactly.
        QVERIFY(manager->Login(u"Anna"_s, u"Secret1"_s));
    }
    void cleanup() {
        // The manager is released first because it works on datasets owned by the fixture's data
        // module.
        manager.reset();
        fx.reset();
    }

    // Whether OK may be pressed and, when not, the hint saying why.
    void okEnabled_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("hint");
        const QString wrong = u"The current password is not correct."_s;
        const QString differ = u"The new password and its confirmation differ."_s;
        QTest::newRow("all exact") << u"Secret1"_s << u"Neu2"_s << u"Neu2"_s << true << QString();
        // A difference in letter case makes the current password wrong.
        QTest::newRow("current in other case")
            << u"secret1"_s << u"Neu2"_s << u"Neu2"_s << false << wrong;
        QTest::newRow("current wrong") << u"Secret2"_s << u"Neu2"_s << u"Neu2"_s << false << wrong;
        // An empty current password draws a request for it rather than a report that it is wrong.
        QTest::newRow("current empty")
            << QString() << u"Neu2"_s << u"Neu2"_s << false << u"Enter your current password."_s;
        QTest::newRow("confirmation in other case")
            << u"Secret1"_s << u"Neu2"_s << u"neu2"_s << false << differ;
        // A trailing blank is not trimmed, so the confirmation differs.
        QTest::newRow("confirmation with a blank")
            << u"Secret1"_s << u"Neu2"_s << u"Neu2 "_s << false << differ;
        QTest::newRow("confirmation missing")
            << u"Secret1"_s << u"Neu2"_s << QString() << false << u"Confirm the new password."_s;
    }
    void okEnabled() {
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(bool, enabled);
        QFETCH(QString, hint);
        ChangePasswordLogic logic(*manager);
        QCOMPARE(logic.OkEnabled(current, newPassword, confirmation), enabled);
        QCOMPARE(logic.Hint(current, newPassword, confirmation), hint);
    }

    void notLoggedIn() {
        // Without a logged-in user, OK stays off even for otherwise correct input.
        manager->Logout();
        ChangePasswordLogic logic(*manager);
        QVERIFY(!logic.OkEnabled(u"Secret1"_s, u"Neu2"_s, u"Neu2"_s));
    }

    void storesAHash() {
        ChangePasswordLogic logic(*manager);
        logic.Accept(u"Neu2"_s);
        const QString stored = fx->userValue(u"anna"_s, u"Password"_s).toString();
        QVERIFY(PasswordHash::isHash(stored));
        // The clear text must not appear inside the stored value.
        QVERIFY(!stored.contains(u"Neu2"_s));
        QCOMPARE(PasswordHash::verify(stored, u"Neu2"_s), security::PasswordCheck::Match);
        // A second change in the same session starts from the new password.
        QVERIFY(logic.OkEnabled(u"Neu2"_s, u"Drei3"_s, u"Drei3"_s));
        // The old password no longer counts as the current one.
        QVERIFY(!logic.OkEnabled(u"Secret1"_s, u"Drei3"_s, u"Drei3"_s));

        // The manager sees the change without a reload: the old password fails at once.
        QVERIFY(!manager->Login(u"anna"_s, u"Secret1"_s));
        QVERIFY(manager->Login(u"anna"_s, u"Neu2"_s));
        // Reloading the tables from the database shows the change was stored, not only kept in
        // memory.
        fx->dataModule().RefreshSecurityTables();
        QVERIFY(manager->Login(u"anna"_s, u"Neu2"_s));
        // The new password is case-sensitive at login too.
        QVERIFY(!manager->Login(u"anna"_s, u"neu2"_s));
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestChangePasswordLogic)

#include "tst_changepasswordlogic.moc"
