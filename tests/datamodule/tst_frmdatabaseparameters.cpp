// The database parameters dialog: what OK writes into the record, the connection test, keys.
#include "data/frmdatabaseparameters.h"
#include "data/schemacreator.h"
#include "platform/db/connection.h"
#include "platform/ui/promptservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TestFrmDatabaseParameters : public QObject {
    Q_OBJECT

    QStringList prompts;
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;

private Q_SLOTS:
    void init() {
        prompts.clear();
        handler = std::make_unique<ui::PromptService::ScopedHandler>([this](const ui::Prompt& p) {
            prompts << p.text;
            return ui::PromptButton::Ok;
        });
    }
    void cleanup() { handler.reset(); }

    void fillsFromRecordAndMasksPassword() {
        ConnectionParams p;
        p.SetProvider(QStringLiteral("PostgreSQL"));
        p.SetDataSource(QStringLiteral("db:5432"));
        p.SetDataBase(QStringLiteral("agendix"));
        p.SetUserID(QStringLiteral("planner"));
        p.SetPassWord(QStringLiteral("secret"));
        TfrmDatabaseParameters dlg(nullptr, p);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Database parameters"));
        QCOMPARE(dlg.cmbProvider->currentData().toString(), QStringLiteral("PostgreSQL"));
        QCOMPARE(dlg.editServer->text(), QStringLiteral("db:5432"));
        QCOMPARE(dlg.editPassword->echoMode(), QLineEdit::Password);
        dlg.chkShowPassword->setChecked(true);
        QCOMPARE(dlg.editPassword->echoMode(), QLineEdit::Normal);
        QVERIFY(dlg.chkSaveParameters->isChecked());
        QVERIFY(dlg.lblStatus->text().isEmpty());
        QCOMPARE(dlg.btnCancel->text(), QStringLiteral("Annuleren"));
        // SQLite: a file, no server and no login.
        dlg.cmbProvider->setCurrentIndex(dlg.cmbProvider->findData(QStringLiteral("SQLite")));
        QVERIFY(!dlg.editServer->isEnabled());
        QVERIFY(!dlg.editUsername->isEnabled());
        QVERIFY(!dlg.editPassword->isEnabled());
    }

    void providerNameWithoutCase_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selected");
        QTest::newRow("lower case") << QStringLiteral("postgresql") << QStringLiteral("PostgreSQL");
        QTest::newRow("upper case") << QStringLiteral("SQLITE") << QStringLiteral("SQLite");
        QTest::newRow("blank around")
            << QStringLiteral(" PostgreSql ") << QStringLiteral("PostgreSQL");
        QTest::newRow("spelt with a space")
            << QStringLiteral("sql server") << QStringLiteral("SQLServer");
    }
    void providerNameWithoutCase() {
        // The connection reads the name without case; the dialog preselects and stores the same
        // provider, not another one.
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        ConnectionParams p;
        p.SetProvider(stored);
        p.SetDataSource(QStringLiteral("db"));
        p.SetDataBase(QStringLiteral("plan"));
        TfrmDatabaseParameters dlg(nullptr, p);
        QCOMPARE(dlg.cmbProvider->currentData().toString(), selected);
        QString tested;
        dlg.setTester([&](const ConnectionParams& t) {
            tested = t.GetProvider();
            return true;
        });
        dlg.btnOkClick();
        QCOMPARE(tested, selected);
        QCOMPARE(p.GetProvider(), selected);
    }

    void okWritesTrimmedValuesAndTests() {
        ConnectionParams p;
        TfrmDatabaseParameters dlg(nullptr, p);
        dlg.cmbProvider->setCurrentIndex(dlg.cmbProvider->findData(QStringLiteral("PostgreSQL")));
        dlg.editServer->setText(QStringLiteral("  db.example.org \t"));
        dlg.editDatabase->setText(QStringLiteral(" plan"));
        dlg.editUsername->setText(QStringLiteral("u "));
        dlg.editPassword->setText(QStringLiteral(" p;w} "));
        int tests = 0;
        dlg.setTester([&](const ConnectionParams& tested) {
            ++tests;
            // The record holds the trimmed values before the test runs.
            return tested.GetDataSource() == u"db.example.org";
        });
        dlg.btnOkClick();
        QCOMPARE(tests, 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(p.GetProvider(), QStringLiteral("PostgreSQL"));
        QCOMPARE(p.GetDataSource(), QStringLiteral("db.example.org"));
        QCOMPARE(p.GetDataBase(), QStringLiteral("plan"));
        QCOMPARE(p.GetUserID(), QStringLiteral("u"));
        QCOMPARE(p.GetPassWord(), QStringLiteral("p;w}"));
        QVERIFY(prompts.isEmpty());
        QVERIFY(dlg.lblStatus->text().isEmpty());
    }

    void sqliteFiles() {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.db"));
        {
            db::Connection c;
            c.open({db::Provider::SQLite, {}, good, {}, {}, 5});
            c.execute(QStringLiteral("CREATE TABLE t (x INT)"));
        }
        ConnectionParams p;
        TfrmDatabaseParameters dlg(nullptr, p);
        dlg.show();
        dlg.cmbProvider->setCurrentIndex(dlg.cmbProvider->findData(QStringLiteral("SQLite")));
        dlg.editDatabase->setText(dir.filePath(QStringLiteral("missing.db")));
        dlg.btnOkClick();
        // The failing path: the message, the dialog stays open with the typed values.
        QCOMPARE(
            prompts,
            QStringList{QStringLiteral(
                "The application cannot connect to the database with the parameters specified.")});
        QVERIFY(dlg.isVisible());
        QCOMPARE(p.GetDataBase(), dir.filePath(QStringLiteral("missing.db")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing.db"))));  // not created
        dlg.editDatabase->setText(good);
        dlg.btnOkClick();
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(p.GetProvider(), QStringLiteral("SQLite"));
        QCOMPARE(p.GetDataBase(), good);
        QVERIFY(p.GetDataSource().isEmpty());
    }

    void enterAndEscape() {
        ConnectionParams p;
        TfrmDatabaseParameters dlg(nullptr, p);
        int tests = 0;
        dlg.setTester([&](const ConnectionParams&) {
            ++tests;
            return true;
        });
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.editUsername->setFocus();
        QTest::keyClick(dlg.editUsername, Qt::Key_Return);
        QCOMPARE(tests, 1);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        TfrmDatabaseParameters other(nullptr, p);
        other.setTester([&](const ConnectionParams&) {
            ++tests;
            return true;
        });
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTest::keyClick(other.editServer, Qt::Key_Escape);
        QCOMPARE(other.result(), int(QDialog::Rejected));
        QCOMPARE(tests, 1);
    }
};

QTEST_MAIN(TestFrmDatabaseParameters)
#include "tst_frmdatabaseparameters.moc"
