// The change-password window: masked boxes, OK only for an exact current password and an
// exactly confirmed new one, and the new password stored on OK.
#include "securityfixture.h"

#include "platform/security/changepassworddlg.h"
#include "platform/security/passwordhash.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using security::ChangePasswordDlg;

class TestChangePasswordDlg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Any warning fails the test, except the offscreen platform's note about size hints.
    void init() {
        QTest::failOnWarning(
            QRegularExpression(u"^(?!This plugin does not support propagateSizeHints).*"_s));
    }

    void okFollowsTheRules() {
        securitytest::SecurityFixture fx(db::Provider::SQLite);
        security::SecurityManager manager(fx.dataSets());
        manager.SetHashLimits(security::PasswordHashLimits::minimum());
        // Logs in as the fixture's initial account, whose password equals its login name.
        QVERIFY(manager.Login(u"wexor"_s, u"wexor"_s));

        ChangePasswordDlg dialog(manager);
        dialog.show();
        QPushButton* ok = dialog.Buttons()->button(QDialogButtonBox::Ok);
        // All three boxes must hide what is typed.
        for (QLineEdit* edit : {dialog.CurrentEdit(), dialog.NewEdit(), dialog.ConfirmEdit()})
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(!ok->isEnabled());
        // Typed in upper case, the current password does not match, so OK stays off even though
        // the new password and its confirmation agree.
        QTest::keyClicks(dialog.CurrentEdit(), u"WEXOR"_s);
        QTest::keyClicks(dialog.NewEdit(), u"Neu2"_s);
        QTest::keyClicks(dialog.ConfirmEdit(), u"Neu2"_s);
        QVERIFY(!ok->isEnabled());
        // setText emits textChanged but not textEdited, so OK turning on here shows that the
        // dialog reacts to textChanged.
        dialog.CurrentEdit()->setText(u"wexor"_s);
        QVERIFY(ok->isEnabled());
        // The confirmation must match in letter case as well.
        dialog.ConfirmEdit()->setText(u"neu2"_s);
        QVERIFY(!ok->isEnabled());
        dialog.ConfirmEdit()->setText(u"Neu2"_s);
        QVERIFY(ok->isEnabled());

        // Clicking OK accepts the dialog and writes the new password.
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Read back from the database through the seed connection, not through the data module.
        const QString stored = fx.userValue(u"wexor"_s, u"Password"_s).toString();
        QCOMPARE(security::PasswordHash::verify(stored, u"Neu2"_s), security::PasswordCheck::Match);
    }

    // While OK is grey, a line under the boxes says what is missing; it goes once OK can be
    // pressed.
    void hintSaysWhatIsMissing_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("hint");
        // With everything empty, only the first missing item, the current password, is named.
        QTest::newRow("nothing typed")
            << QString() << QString() << QString() << u"Enter your current password."_s;
        // A wrong current password is reported even though the other two boxes agree.
        QTest::newRow("current password wrong")
            << u"WEXOR"_s << u"Neu2"_s << u"Neu2"_s << u"The current password is not correct."_s;
        QTest::newRow("not confirmed")
            << u"wexor"_s << u"Neu2"_s << QString() << u"Confirm the new password."_s;
        QTest::newRow("confirmation differs") << u"wexor"_s << u"Neu2"_s << u"Neu3"_s
                                              << u"The new password and its confirmation differ."_s;
        QTest::newRow("all given") << u"wexor"_s << u"Neu2"_s << u"Neu2"_s << QString();
    }
    void hintSaysWhatIsMissing() {
        QFETCH(QString, current);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirmation);
        QFETCH(QString, hint);
        securitytest::SecurityFixture fx(db::Provider::SQLite);
        security::SecurityManager manager(fx.dataSets());
        manager.SetHashLimits(security::PasswordHashLimits::minimum());
        QVERIFY(manager.Login(u"wexor"_s, u"wexor"_s));

        ChangePasswordDlg dialog(manager);
        dialog.show();
        // Waits until the window is really shown, so label visibility reflects the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClicks(dialog.CurrentEdit(), current);
        QTest::keyClicks(dialog.NewEdit(), newPassword);
        QTest::keyClicks(dialog.ConfirmEdit(), confirmation);
        QCOMPARE(dialog.Buttons()->button(QDialogButtonBox::Ok)->isEnabled(), hint.isEmpty());
        // What the dialog shows in text: the hint's line, when there is one.
        QStringList shown;
        for (const QLabel* label : dialog.findChildren<QLabel*>()) {
            // Labels with a buddy are the captions of the edit boxes; what is left, visible and
            // non-empty, is the hint.
            if (label->isVisible() && label->buddy() == nullptr && !label->text().isEmpty())
                shown << label->text();
        }
        // There is at most one hint line, and none once OK is enabled.
        QCOMPARE(shown, hint.isEmpty() ? QStringList() : QStringList{hint});
    }
};

QTEST_MAIN(TestChangePasswordDlg)

#include "tst_changepassworddlg.moc"
