// The database parameters dialog: what OK writes into the record, the connection test, keys.
#include "common/executescript.h"
#include "data/frmdatabaseparameters.h"
#include "data/schemacreator.h"
#include "data/schemascripts.h"
#include "platform/db/connection.h"
#include "platform/ui/promptservice.h"
#include "tests/support/pressing.h"
#include "tests/support/sqlitecopies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the whole file, or returns an empty array when it cannot be opened. A missing file and an
// empty file therefore compare equal, which the before/after byte checks rely on.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Every test runs with a prompt handler installed by init. Prompts are collected as text and
// answered at once instead of blocking in a modal box, so a test can assert exactly which messages
// the dialog showed.
class TestFrmDatabaseParameters : public QObject {
    Q_OBJECT

    QStringList prompts;
    // Kept in a unique_ptr so that cleanup can drop the handler and the next init can install a
    // fresh one.
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;

private Q_SLOTS:
    // Clears the collected texts so each data row starts with no prompts. The handler answers OK
    // to every prompt, so any question the dialog asks goes the OK way.
    void init() {
        prompts.clear();
        handler = std::make_unique<ui::PromptService::ScopedHandler>([this](const ui::Prompt& p) {
            prompts << p.text;
            return ui::PromptButton::Ok;
        });
    }
    void cleanup() { handler.reset(); }

    // Construction copies each field of the record into its widget. The password stays masked
    // until the show-password box is ticked, save-parameters starts ticked, and the status label
    // starts empty. The cancel caption is compared literally.
    void fillsFromRecordAndMasksPassword() {
        ConnectionParams p;
        p.SetProvider(QStringLiteral("PostgreSQL"));
        p.SetDataSource(QStringLiteral("db:5432"));
        p.SetDataBase(QStringLiteral("agendix"));
        p.SetUserID(QStringLiteral("planner"));
        p.SetPassWord(QStringLiteral("secret"));
        // The record is passed by reference; later tests show OK writing back into the same p.
        TfrmDatabaseParameters dlg(nullptr, p);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Database parameters"));
        QCOMPARE(dlg.cmbProvider->currentData().toString(), QStringLiteral("PostgreSQL"));
        QCOMPARE(dlg.editServer->text(), QStringLiteral("db:5432"));
        QCOMPARE(dlg.editPassword->echoMode(), QLineEdit::Password);
        // Ticking the box switches the echo mode straight away; no OK is needed.
        dlg.chkShowPassword->setChecked(true);
        QCOMPARE(dlg.editPassword->echoMode(), QLineEdit::Normal);
        QVERIFY(dlg.chkSaveParameters->isChecked());
        QVERIFY(dlg.lblStatus->text().isEmpty());
        QCOMPARE(dlg.btnCancel->text(), QStringLiteral("Annuleren"));
        // SQLite: a file, no server and no login.
        dlg.cmbProvider->setCurrentIndex(dlg.cmbProvider->findData(QStringLiteral("SQLite")));
        // The provider change alone disables the server and login fields, before any OK.
        QVERIFY(!dlg.editServer->isEnabled());
        QVERIFY(!dlg.editUsername->isEnabled());
        QVERIFY(!dlg.editPassword->isEnabled());
    }

    // Each row pairs a provider spelling as stored in the record with the combo item data it must
    // select. For example, " PostgreSql " is trimmed and matched without case to "PostgreSQL", and
    // "sql server" with a space maps to "SQLServer".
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
        // The constructor must already map the stored spelling to a combo item, or currentData
        // would not equal selected.
        TfrmDatabaseParameters dlg(nullptr, p);
        QCOMPARE(dlg.cmbProvider->currentData().toString(), selected);
        QString tested;
        // Replacing the tester keeps OK from opening a real connection. It records the provider
        // that OK passes to the test.
        dlg.setTester([&](const ConnectionParams& t) {
            tested = t.GetProvider();
            return true;
        });
        // The slot is called directly, so the dialog does not need to be shown.
        dlg.btnOkClick();
        // Both the parameters handed to the tester and the record itself carry the canonical name,
        // not the stored spelling.
        QCOMPARE(tested, selected);
        QCOMPARE(p.GetProvider(), selected);
    }

    // OK trims leading and trailing blanks, including a tab, from every text field, the password
    // as well. For example, " p;w} " becomes "p;w}", and the inner characters are kept as typed.
    void okWritesTrimmedValuesAndTests() {
        ConnectionParams p;
        TfrmDatabaseParameters dlg(nullptr, p);
        dlg.cmbProvider->setCurrentIndex(dlg.cmbProvider->findData(QStringLiteral("PostgreSQL")));
        dlg.editServer->setText(QStringLiteral("  db.example.org \t"));
        dlg.editDatabase->setText(QStringLiteral(" plan"));
        dlg.editUsername->setText(QStringLiteral("u "));
        dlg.editPassword->setText(QStringLiteral(" p;w} "));
        // Counts tester calls, to prove OK runs the connection test exactly once.
        int tests = 0;
        // The tester's result depends on the trimmed server value having reached it, so acceptance
        // proves the record was filled before the test.
        dlg.setTester([&](const ConnectionParams& tested) {
            ++tests;
            // The record holds the trimmed values before the test runs.
            return tested.GetDataSource() == u"db.example.org";
        });
        dlg.btnOkClick();
        QCOMPARE(tests, 1);
        // Accepted only because the tester returned true.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(p.GetProvider(), QStringLiteral("PostgreSQL"));
        QCOMPARE(p.GetDataSource(), QStringLiteral("db.example.org"));
        QCOMPARE(p.GetDataBase(), QStringLiteral("plan"));
        QCOMPARE(p.GetUserID(), QStringLiteral("u"));
        QCOMPARE(p.GetPassWord(), QStringLiteral("p;w}"));
        // A successful OK shows no prompt and leaves the status label empty.
        QVERIFY(prompts.isEmpty());
        QVERIFY(dlg.lblStatus->text().isEmpty());
    }

    // What an SQLite file chosen in the dialog may be: a database of this program (also one from
    // before the version table) or an empty file; anything else is refused with the reason and
    // left as it was.
    void sqliteFiles_data() {
        // content names how sqliteFiles prepares the chosen file. refusal is the expected prompt
        // with %1 for the path; an empty refusal means OK must accept.
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("refusal");
        // A path that does not exist is not created. It gets the general cannot-connect message
        // rather than a file-specific reason.
        const QString cannot = QStringLiteral(
            "The application cannot connect to the database with the parameters specified.");
        QTest::newRow("empty file") << QStringLiteral("empty") << QString();
        QTest::newRow("new path") << QStringLiteral("missing") << cannot;
        QTest::newRow("current database") << QStringLiteral("current") << QString();
        QTest::newRow("version 1 database") << QStringLiteral("version1") << QString();
        QTest::newRow("other program's database")
            << QStringLiteral("foreign")
            << QStringLiteral(
                   "The file '%1' is not an Agendix database: it holds the tables of another "
                   "program. Choose an Agendix database or an empty file.");
        QTest::newRow("text file")
            << QStringLiteral("text") << QStringLiteral("The file '%1' is not a database.");
    }
    // Prepares the file by its content key. "empty" and "text" are written with QFile. "missing"
    // is left absent. The remaining keys open an SQLite connection, which creates the file, and
    // fill it with the full schema, the version 1 baseline script, or one table of its own.
    void sqliteFiles() {
        QFETCH(QString, content);
        QFETCH(QString, refusal);
        // The temporary directory and everything in it are removed when the test returns.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("chosen.db"));
        if (content == u"empty" || content == u"text") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (content == u"text")
                f.write("Appointments for next week:\nMonday 9:00 dentist\n");
        } else if (content != u"missing") {
            db::Connection c;
            // Opening an SQLite connection on a path that does not exist creates the file.
            c.open({db::Provider::SQLite, {}, file, {}, {}, 5});
            if (content == u"current") {
                SchemaCreator::Options options;
                options.hashLimits = security::PasswordHashLimits::minimum();
                SchemaCreator::create(c, options);
            } else if (content == u"version1") {
                ExecuteScript(c, SchemaScripts::baseline(db::Provider::SQLite));
            } else {
                // A table outside the program's schema, given one row, so the file is a real
                // database of some other kind.
                c.execute(QStringLiteral("CREATE TABLE t (x INT)"));
                c.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
            }
        }
        // Snapshot of the bytes, so it can be proven that a refused file is left unchanged; for
        // "missing" this is an empty array.
        const QByteArray before = fileBytes(file);

        ConnectionParams p;
        TfrmDatabaseParameters dlg(nullptr, p);
        // Shown so that a refusal can be seen to keep the dialog open.
        dlg.show();
        dlg.cmbProvider->setCurrentIndex(dlg.cmbProvider->findData(QStringLiteral("SQLite")));
        dlg.editDatabase->setText(file);
        dlg.btnOkClick();
        // OK stores the typed values whatever the outcome.
        QCOMPARE(p.GetProvider(), QStringLiteral("SQLite"));
        QCOMPARE(p.GetDataBase(), file);
        QVERIFY(p.GetDataSource().isEmpty());
        // Accepted rows must raise no prompt; on failure the collected prompts are printed.
        if (refusal.isEmpty()) {
            QVERIFY2(prompts.isEmpty(), qPrintable(prompts.join(u'\n')));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            return;
        }
        // Refused: the reason, the dialog stays open, the file is not created nor touched.
        QCOMPARE(prompts, QStringList{QString(refusal).replace(QStringLiteral("%1"), file)});
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // The missing path must still not exist; every other file must still be there.
        QCOMPARE(QFile::exists(file), content != u"missing");
        QCOMPARE(fileBytes(file), before);
        // No SQLite write-ahead log file appears beside the database, so the check opened nothing
        // that writes one.
        QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    }

    // OK on the SQLite database the program has open: the check reads the file beside the
    // program's connection, whose locks last, so another copy of the program that writes and
    // ends leaves the log alone and what the program writes afterwards reaches the file.
    void okOnTheOpenDatabase() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Agendix.db"));
        db::Connection program;
        // This connection stays open for the whole test and holds the file's locks while the
        // dialog checks the same file.
        program.open({db::Provider::SQLite, {}, file, {}, {}, 5});
        SchemaCreator::Options options;
        options.hashLimits = security::PasswordHashLimits::minimum();
        SchemaCreator::create(program, options);
        // Precondition: before the dialog runs, the program's connection holds the locks on the
        // file.
        QVERIFY(testsupport::holdsSqliteLocks(file));

        ConnectionParams p;
        TfrmDatabaseParameters dlg(nullptr, p);
        dlg.show();
        // pressShown clicks a button on a shown window, so the dialog must be exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.cmbProvider->setCurrentIndex(dlg.cmbProvider->findData(QStringLiteral("SQLite")));
        dlg.editDatabase->setText(file);
        testsupport::pressShown(dlg.btnOk);
        QVERIFY2(prompts.isEmpty(), qPrintable(prompts.join(u'\n')));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // The check leaves the program connection's locks in place.
        QVERIFY(testsupport::holdsSqliteLocks(file));

        // One resources row, with Order 1, Color 255 and the name bound through :v1.
        const QString insert = QStringLiteral(
            "INSERT INTO \"ResourcesTable\" (\"Name\", \"Order\", \"Color\") VALUES (:v1, 1, 255)");
        // A separate program process writes a row and exits while the program's connection is
        // still open.
        const testsupport::CopyRun added =
            testsupport::runSqliteCopy(file, insert, {QStringLiteral("Second copy")});
        QVERIFY2(added.exitCode == 0, qPrintable(added.errors));
        // Then the program writes through its own connection, after the other process has ended.
        program.execute(insert, {{QStringLiteral(":v1"), QStringLiteral("First copy")}});
        // A third process reads the names sorted, so "First copy" comes before "Second copy". Both
        // rows must be in the file.
        const testsupport::CopyRun read = testsupport::runSqliteCopy(
            file, QStringLiteral("SELECT \"Name\" FROM \"ResourcesTable\" ORDER BY \"Name\""));
        QVERIFY2(read.exitCode == 0, qPrintable(read.errors));
        QCOMPARE(read.lines,
                 (QStringList{QStringLiteral("First copy"), QStringLiteral("Second copy")}));
    }

    // Return in a text field triggers OK: the tester runs once and the dialog is accepted. Escape
    // rejects a second dialog without running the tester, so the shared counter stays at 1.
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

        // Built on the same record and counter, so a tester call caused by Escape would show as
        // tests == 2.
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

// Creates the application object and runs each private slot as a test. The moc include is needed
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestFrmDatabaseParameters)
#include "tst_frmdatabaseparameters.moc"
