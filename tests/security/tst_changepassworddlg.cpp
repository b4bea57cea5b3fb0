// The change-password window: masked boxes, OK only for an exact current password and an
// exactly confirmed new one, and the new password stored on OK.
#include "securityfixture.h"

#include "platform/security/changepassworddlg.h"
#include "platform/security/passwordhash.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using security::ChangePasswordDlg;

class TestChangePasswordDlg : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QTest::failOnWarning(
            QRegularExpression(u"^(?!This plugin does not support propagateSizeHints).*"_s));
    }

    void okFollowsTheRules() {
        securitytest::SecurityFixture fx(db::Provider::SQLite);
        security::SecurityManager manager(fx.dataSets());
        manager.SetHashLimits(security::PasswordHashLimits::minimum());
        QVERIFY(manager.Login(u"wexor"_s, u"wexor"_s));

        ChangePasswordDlg dialog(manager);
        dialog.show();
        QPushButton* ok = dialog.Buttons()->button(QDialogButtonBox::Ok);
        for (QLineEdit* edit : {dialog.CurrentEdit(), dialog.NewEdit(), dialog.ConfirmEdit()})
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QVERIFY(!ok->isEnabled());
        QTest::keyClicks(dialog.CurrentEdit(), u"WEXOR"_s);
        QTest::keyClicks(dialog.NewEdit(), u"Neu2"_s);
        QTest::keyClicks(dialog.ConfirmEdit(), u"Neu2"_s);
        QVERIFY(!ok->isEnabled());
        dialog.CurrentEdit()->setText(u"wexor"_s);
        QVERIFY(ok->isEnabled());
        dialog.ConfirmEdit()->setText(u"neu2"_s);
        QVERIFY(!ok->isEnabled());
        dialog.ConfirmEdit()->setText(u"Neu2"_s);
        QVERIFY(ok->isEnabled());

        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QString stored = fx.userValue(u"wexor"_s, u"Password"_s).toString();
        QCOMPARE(security::PasswordHash::verify(stored, u"Neu2"_s), security::PasswordCheck::Match);
    }
};

QTEST_MAIN(TestChangePasswordDlg)

#include "tst_changepassworddlg.moc"
