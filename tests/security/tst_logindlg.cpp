// The login window on screen: its captions, the prefilled name, the masked password, and a
// login through it.
#include "securityfixture.h"

#include "platform/security/logindlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using security::LoginWindow;

// Each test shows the real login window and drives it from a timer, because Execute blocks in the
// window's own event loop.
class TestLoginDlg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Any warning fails, except the offscreen platform's note about size hints.
    void init() {
        // The negative lookahead matches every warning except those beginning with that note, so
        // only the note is allowed.
        QTest::failOnWarning(
            QRegularExpression(u"^(?!This plugin does not support propagateSizeHints).*"_s));
    }

    void showsCaptionsAndMasksThePassword() {
        // USER is set so the name box is prefilled with wexor, the name the test then logs in as.
        qputenv("USER", "wexor");
        securitytest::SecurityFixture fx(db::Provider::SQLite);
        security::SecurityManager manager(fx.dataSets());
        security::LoginDlg dialog;
        dialog.SetSecurityManager(&manager);

        QStringList seen;
        int shown = 0;
        QLineEdit::EchoMode echoMode = QLineEdit::Normal;
        QString typed, displayed;
        bool passwordFocused = false;
        // Runs inside the dialog's event loop and retries itself every 10 ms until a LoginWindow
        // is the active modal widget; it calls itself through the captured reference.
        std::function<void()> answer = [&] {
            auto* window = qobject_cast<LoginWindow*>(QApplication::activeModalWidget());
            if (window == nullptr) {
                QTimer::singleShot(10, answer);
                return;
            }
            ++shown;
            seen = {window->windowTitle(),           window->UserNameLabel()->text(),
                    window->PasswordLabel()->text(), window->LoginButton()->text(),
                    window->CancelButton()->text(),  window->UserNameEdit()->text()};
            echoMode = window->PasswordEdit()->echoMode();
            passwordFocused = window->focusWidget() == window->PasswordEdit();
            QTest::keyClicks(window->PasswordEdit(), u"wexor"_s);
            typed = window->Password();
            // The displayed text is masked: as long as the typed text but different from it.
            displayed = window->PasswordEdit()->displayText();
            QTest::mouseClick(window->LoginButton(), Qt::LeftButton);
        };
        QTimer::singleShot(0, answer);
        // Execute returns true only when the login succeeds.
        QVERIFY(dialog.Execute());
        QCOMPARE(shown, 1);
        QCOMPARE(seen, (QStringList{u"Login"_s, u"Username:"_s, u"Password:"_s, u"Login"_s,
                                    u"Cancel"_s, u"wexor"_s}));
        QCOMPARE(echoMode, QLineEdit::Password);
        // With a name given, the password box has the focus.
        QVERIFY(passwordFocused);
        QCOMPARE(typed, u"wexor"_s);
        QCOMPARE(displayed.size(), typed.size());
        QVERIFY(displayed != typed);
        QVERIFY(manager.LoggedIn());
    }

    // Cancel closes the window at once: one showing, no retry, nobody logged in.
    void cancelEndsAtOnce() {
        qputenv("USER", "wexor");
        securitytest::SecurityFixture fx(db::Provider::SQLite);
        security::SecurityManager manager(fx.dataSets());
        security::LoginDlg dialog;
        dialog.SetSecurityManager(&manager);
        int shown = 0;
        std::function<void()> answer = [&] {
            auto* window = qobject_cast<LoginWindow*>(QApplication::activeModalWidget());
            if (window == nullptr) {
                QTimer::singleShot(10, answer);
                return;
            }
            ++shown;
            QTest::mouseClick(window->CancelButton(), Qt::LeftButton);
        };
        QTimer::singleShot(0, answer);
        QVERIFY(!dialog.Execute());
        QCOMPARE(shown, 1);
        QVERIFY(!manager.LoggedIn());
    }
};

QTEST_MAIN(TestLoginDlg)

#include "tst_logindlg.moc"
