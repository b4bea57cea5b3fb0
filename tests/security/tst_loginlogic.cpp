// The login dialog's rules without its window: attempts per opening, cancel, the prefilled name.
#include "securityfixture.h"

#include "platform/db/errors.h"
#include "platform/security/loginlogic.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace Qt::StringLiterals;
using security::LoginLogic;

// Runs the login rules with a scripted answer function instead of a window, counting the manager's
// failed and successful logins through its signals.
class TestLoginLogic : public QObject {
    Q_OBJECT

    std::unique_ptr<securitytest::SecurityFixture> fx;
    std::unique_ptr<security::SecurityManager> manager;
    int failed = 0;
    int successful = 0;

    // Answers each showing of the dialog from a script of (user, password) pairs; an empty user
    // name means "Cancel". Records the name each showing was prefilled with.
    struct Script {
        QList<std::pair<QString, QString>> answers;
        QStringList prefilled;
        // The returned function captures this, so the Script must outlive the Execute call that
        // uses it.
        LoginLogic::Ask ask() {
            return [this](QString& user, QString& password) {
                prefilled << user;
                // Throws when asked more often than scripted, so a test that keeps asking fails
                // and does not loop.
                if (answers.isEmpty())
                    throw std::logic_error("asked more often than scripted");
                // takeFirst consumes the answer, so the size left afterwards shows how many
                // showings happened.
                const auto [u, p] = answers.takeFirst();
                if (u.isEmpty())
                    return false;
                user = u;
                password = p;
                return true;
            };
        }
    };

    // The effective user's name as the system's own tool tells it.
    static QString accountFromSystem() {
        QProcess id;
        id.start(QStringLiteral("id"), {QStringLiteral("-un")});
        // Aborts the whole run if id fails or takes longer than ten seconds.
        if (!id.waitForFinished(10000) || id.exitCode() != 0)
            qFatal("id -un failed");
        const QString name = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed();
        if (name.isEmpty())
            qFatal("id -un gave no name");
        return name;
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<securitytest::SecurityFixture>(
            testsupport::selectedBackends().constFirst());
        manager = std::make_unique<security::SecurityManager>(fx->dataSets());
        failed = successful = 0;
        manager->OnFailedLogin.connect([this] { ++failed; });
        manager->OnSuccessfulLogin.connect([this] { ++successful; });
        // USER is fixed and USERNAME cleared so the prefilled name is predictable.
        qputenv("USER", "jdoe");
        qunsetenv("USERNAME");
    }
    void cleanup() {
        manager.reset();
        fx.reset();
    }

    void threeAttemptsPerOpening() {
        LoginLogic logic(manager.get());
        QCOMPARE(logic.Attempts(), 3);
        Script script;
        // Six wrong answers are scripted, enough for two openings of three attempts each.
        for (int i = 0; i < 6; ++i)
            script.answers << std::pair{u"wexor"_s, u"Wexor"_s};
        QVERIFY(!logic.Execute(script.ask()));
        // The first opening stops after three answers and returns false.
        QCOMPARE(script.answers.size(), 3);
        QCOMPARE(failed, 3);
        // A new opening has its three attempts again.
        QVERIFY(!logic.Execute(script.ask()));
        QVERIFY(script.answers.isEmpty());
        QCOMPARE(failed, 6);
        QCOMPARE(successful, 0);
    }

    void successEndsTheOpening() {
        LoginLogic logic(manager.get());
        Script script;
        // The unknown user fails once, then WEXOR in other letters logs in and the third answer is
        // left unused.
        script.answers << std::pair{u"nobody"_s, u"wexor"_s} << std::pair{u"WEXOR"_s, u"wexor"_s}
                       << std::pair{u"wexor"_s, u"wexor"_s};
        QVERIFY(logic.Execute(script.ask()));
        QCOMPARE(script.answers.size(), 1);
        QCOMPARE(failed, 1);
        QCOMPARE(successful, 1);
        QVERIFY(manager->LoggedIn());
        // The current user name keeps the letters as typed.
        QCOMPARE(manager->CurrentUserName(), u"WEXOR"_s);
    }

    void cancel_data() {
        QTest::addColumn<int>("failuresBefore");
        QTest::newRow("at once") << 0;
        QTest::newRow("after a failure") << 1;
        QTest::newRow("after two failures") << 2;
    }
    void cancel() {
        QFETCH(int, failuresBefore);
        LoginLogic logic(manager.get());
        Script script;
        for (int i = 0; i < failuresBefore; ++i)
            script.answers << std::pair{u"wexor"_s, u"nope"_s};
        // A cancel, then a valid answer that must never be reached.
        script.answers << std::pair{QString(), QString()} << std::pair{u"wexor"_s, u"wexor"_s};
        QVERIFY(!logic.Execute(script.ask()));
        QCOMPARE(script.answers.size(), 1);
        // Cancel ends the opening without counting as a failed login.
        QCOMPARE(failed, failuresBefore);
        QCOMPARE(successful, 0);
        QVERIFY(!manager->LoggedIn());
    }

    void prefilledName() {
        LoginLogic logic(manager.get());
        // USER gives jdoe; after it is unset, USERNAME gives winuser.
        QCOMPARE(logic.InitialUserName(), u"jdoe"_s);
        qunsetenv("USER");
        qputenv("USERNAME", "winuser");
        QCOMPARE(logic.InitialUserName(), u"winuser"_s);

        // The name typed last is offered at every later showing.
        Script script;
        script.answers << std::pair{u"anna"_s, u"x"_s} << std::pair{u"wexor"_s, u"x"_s}
                       << std::pair{QString(), QString()};
        QVERIFY(!logic.Execute(script.ask()));
        // The first showing gets the name from the environment; each later showing gets the name
        // typed at the one before.
        QCOMPARE(script.prefilled, (QStringList{u"winuser"_s, u"anna"_s, u"wexor"_s}));
        QCOMPARE(logic.InitialUserName(), u"wexor"_s);

        LoginLogic noPrefill(manager.get());
        noPrefill.SetPrefillAccountName(false);
        // With prefill turned off, the name starts empty.
        QCOMPARE(noPrefill.InitialUserName(), QString());
    }

    // USER first, then USERNAME, then the account database; an empty variable counts as unset.
    void accountName_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("expected");
        // Rows with no usable variable expect the same name that id -un gives.
        const QString account = accountFromSystem();
        QTest::newRow("both") << QStringList{u"USER=jdoe"_s, u"USERNAME=winuser"_s} << u"jdoe"_s;
        QTest::newRow("USERNAME only") << QStringList{u"USERNAME=winuser"_s} << u"winuser"_s;
        QTest::newRow("USER empty")
            << QStringList{u"USER="_s, u"USERNAME=winuser"_s} << u"winuser"_s;
        QTest::newRow("neither") << QStringList{u"HOME=/tmp"_s} << account;
        QTest::newRow("both empty") << QStringList{u"USER="_s, u"USERNAME="_s} << account;
    }
    void accountName() {
        QFETCH(QStringList, environment);
        QFETCH(QString, expected);
        QProcessEnvironment env;
        for (const QString& entry : environment)
            env.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        QCOMPARE(LoginLogic::AccountName(env), expected);
    }

    // Started without USER and USERNAME (a service, `su`), the box still gets the account name.
    void prefilledNameWithoutVariables() {
        const QString account = accountFromSystem();
        qunsetenv("USER");
        qunsetenv("USERNAME");
        QCOMPARE(LoginLogic::OperatingSystemAccountName(), account);
        LoginLogic logic(manager.get());
        QCOMPARE(logic.InitialUserName(), account);
    }

    void needsASecurityManager() {
        LoginLogic logic;
        Script script;
        // Without a security manager, Execute throws before it asks, so nothing is prefilled.
        QVERIFY_THROWS_EXCEPTION(AgendixError, logic.Execute(script.ask()));
        QVERIFY(script.prefilled.isEmpty());
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestLoginLogic)

#include "tst_loginlogic.moc"
