// The "Sync settings" dialog over a real settings file: what it shows for the stored weeks,
// what OK writes, and the calendar location.
#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "platform/calendar/calendarsettings.h"
#include "platform/ui/inifile.h"
#include "sync/frmsyncsettings.h"
#include "tests/support/pressing.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Group in the settings file that store() writes the week counts under, so the dialog and the data
// module must read them from this same group.
const QString kSettings = QStringLiteral("Settings");
// Passed to store() as the week count to leave the key out of the file entirely. It lies outside
// every value the rows store (-5 up to 30), so it cannot clash with a real setting.
constexpr int kAbsent = -100;  // the key is not in the file

}  // namespace

// Each test function, and each data row, gets its own temporary directory, settings file and data
// module from init(). cleanup() destroys them again, so no row sees what an earlier row wrote.
class TestFrmSyncSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ui::IniFile> ini;
    std::unique_ptr<TfrmDM> dm;

    // With kAbsent nothing is written. The dialog then opens on a file with the key missing, which
    // is what the "settings absent" row needs.
    void store(const char* key, int weeks) {
        if (weeks != kAbsent)
            ini->writeInteger(kSettings, QString::fromLatin1(key), weeks);
    }

    // The dialog shown, as the user sees it.
    std::unique_ptr<TfrmSyncSettings> open() {
        // The dialog works over the same data module and settings file that the test later reads
        // back, so whatever OK writes is visible through dm at once.
        auto dialog = std::make_unique<TfrmSyncSettings>(nullptr, dm.get(), ini.get());
        dialog->show();
        // An unexposed window yields nullptr. Every caller wraps the result in QVERIFY, so the
        // test fails cleanly instead of dereferencing a dialog that never showed.
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            return nullptr;
        return dialog;
    }

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so anything resolved from standard paths
    // (for example the default calendar location) stays away from the user's real files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The settings file is created inside the fresh temporary directory, so every row starts from
    // an empty file.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        ini = std::make_unique<ui::IniFile>(dir->filePath(QStringLiteral("Settings.ini")));
        dm = std::make_unique<TfrmDM>(ini.get());
    }

    // Teardown runs in reverse order of creation: dm holds the IniFile pointer, and the IniFile
    // lives inside dir, so neither may outlive the thing it depends on.
    void cleanup() {
        dm.reset();
        ini.reset();
        dir.reset();
    }

    // Each row gives the stored past and future weeks and the expected dialog state. For example
    // -1 and -5 are both negative, so "All" is chosen and both boxes are disabled; the past box
    // still shows "4", and the future box "All".
    void opening_data() {
        QTest::addColumn<int>("past");
        QTest::addColumn<int>("future");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QString>("pastText");
        QTest::addColumn<QString>("futureText");
        // With no keys stored, "Only" is chosen, and the dialog shows 4 past weeks and an
        // unlimited future.
        QTest::newRow("settings absent") << kAbsent << kAbsent << false << "4"
                                         << "All";
        QTest::newRow("both negative") << -1 << -5 << true << "4"
                                       << "All";
        QTest::newRow("past unlimited only") << -1 << 2 << false << "All"
                                             << "2";
        QTest::newRow("future unlimited only") << 12 << -1 << false << "12"
                                               << "All";
        QTest::newRow("today only") << 0 << 0 << false << "0"
                                    << "0";
        // 7 and 30 are shown as typed numbers even though the boxes do not list them.
        QTest::newRow("a number not offered") << 7 << 30 << false << "7"
                                              << "30";
    }

    void opening() {
        QFETCH(int, past);
        QFETCH(int, future);
        QFETCH(bool, all);
        QFETCH(QString, pastText);
        QFETCH(QString, futureText);
        store("SyncPastWeeks", past);
        store("SyncFutureWeeks", future);
        const auto dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Sync settings"));
        QCOMPARE(dialog->radAll->isChecked(), all);
        QCOMPARE(dialog->radOnly->isChecked(), !all);
        QCOMPARE(dialog->cmbPast->currentText(), pastText);
        QCOMPARE(dialog->cmbFuture->currentText(), futureText);
        QCOMPARE(dialog->cmbPast->isEnabled(), !all);
        QCOMPARE(dialog->cmbFuture->isEnabled(), !all);
        // Clicking the other option turns the boxes the other way.
        testsupport::pressShown(all ? dialog->radOnly : dialog->radAll);
        QCOMPARE(dialog->cmbPast->isEnabled(), all);
        QCOMPARE(dialog->cmbFuture->isEnabled(), all);
    }

    // Stored values before: 3 and 5 weeks. Texts are typed into the boxes, then OK is pressed.
    void okValues_data() {
        // A typed text becomes the stored count, and unusable input becomes -1. "All", an empty
        // box and "99999999999" (too large) all give -1. In "1x2" the letter is refused while
        // typing, which leaves "12"; "y" is refused entirely, which leaves an empty box and so -1.
        QTest::addColumn<bool>("chooseAll");
        QTest::addColumn<QString>("pastTyped");
        QTest::addColumn<QString>("futureTyped");
        QTest::addColumn<int>("past");
        QTest::addColumn<int>("future");
        QTest::newRow("all, whatever the boxes show") << true << "2"
                                                      << "26" << -1 << -1;
        QTest::newRow("today only") << false << "0"
                                    << "0" << 0 << 0;
        QTest::newRow("numbers") << false << "12"
                                 << "52" << 12 << 52;
        QTest::newRow("All typed") << false << "All"
                                   << "4" << -1 << 4;
        QTest::newRow("empty boxes") << false << ""
                                     << "" << -1 << -1;
        QTest::newRow("too large") << false << "99999999999"
                                   << "1" << -1 << 1;
        QTest::newRow("letters refused while typing") << false << "1x2"
                                                      << "y" << 12 << -1;
    }

    void okValues() {
        QFETCH(bool, chooseAll);
        QFETCH(QString, pastTyped);
        QFETCH(QString, futureTyped);
        QFETCH(int, past);
        QFETCH(int, future);
        store("SyncPastWeeks", 3);
        store("SyncFutureWeeks", 5);
        const auto dialog = open();
        QVERIFY(dialog);
        // Select-all plus backspace clears the stored 3 and 5 from each box first, so only the
        // typed text remains.
        for (QComboBox* box : {dialog->cmbPast, dialog->cmbFuture}) {
            const QString typed = box == dialog->cmbPast ? pastTyped : futureTyped;
            box->lineEdit()->selectAll();
            QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
            QTest::keyClicks(box->lineEdit(), typed);
        }
        // "All" is pressed after typing, which checks that it overrides whatever the boxes hold:
        // both values become -1.
        if (chooseAll)
            testsupport::pressShown(dialog->radAll);
        testsupport::pressShown(dialog->btnOk);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dm->GetSyncPastWeeks(), past);
        QCOMPARE(dm->GetSyncFutureWeeks(), future);
    }

    // "All" is pressed before Cancel to prove that the pressed state is not written. Past stays 3,
    // and the future key, never stored, still reads as -1.
    void cancelWritesNothing() {
        store("SyncPastWeeks", 3);
        const auto dialog = open();
        QVERIFY(dialog);
        testsupport::pressShown(dialog->radAll);
        testsupport::pressShown(dialog->btnCancel);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(dm->GetSyncPastWeeks(), 3);
        QCOMPARE(dm->GetSyncFutureWeeks(), -1);
    }

    // The calendar's location: shown, chosen with "Browse...", written on OK; a blank one
    // brings the default back.
    void calendarLocation() {
        const QString first = dir->filePath(QStringLiteral("first.ics"));
        calendar::writeSyncCalendar(*ini, first);
        const QString chosen = dir->filePath(QStringLiteral("chosen.ics"));
        QString offered;
        // A static hook stands in for the file dialog. It records the path offered as current and
        // returns a fixed choice.
        TfrmSyncSettings::chooseCalendarFile = [&](QWidget*, const QString& current) {
            offered = current;
            return chosen;
        };
        // The scope guard clears the static hook even when a QVERIFY returns early, so no later
        // test calls a lambda that captures this function's locals.
        const auto restore = qScopeGuard([] { TfrmSyncSettings::chooseCalendarFile = nullptr; });
        {
            // Each dialog lives in its own block and is destroyed before the settings file is read
            // back.
            const auto dialog = open();
            QVERIFY(dialog);
            QCOMPARE(dialog->edtCalendar->text(), first);
            // The calendar group lies below the weeks.
            QVERIFY(dialog->grpCalendar->geometry().top() >=
                    dialog->grpSynchronization->geometry().bottom());
            testsupport::pressShown(dialog->btnBrowseCalendar);
            QCOMPARE(offered, first);
            QCOMPARE(dialog->edtCalendar->text(), chosen);
            testsupport::pressShown(dialog->btnOk);
        }
        QCOMPARE(calendar::readSyncCalendar(*ini), chosen);
        {
            const auto dialog = open();
            QVERIFY(dialog);
            QCOMPARE(dialog->edtCalendar->text(), chosen);
            // A cleared location, accepted with OK, makes readSyncCalendar return the default
            // calendar again.
            dialog->edtCalendar->clear();
            testsupport::pressShown(dialog->btnOk);
        }
        QCOMPARE(calendar::readSyncCalendar(*ini), calendar::defaultSyncCalendar());
    }
};

// A plain QTest main is used, since this test needs no database backend.
QTEST_MAIN(TestFrmSyncSettings)
#include "tst_frmsyncsettings.moc"
