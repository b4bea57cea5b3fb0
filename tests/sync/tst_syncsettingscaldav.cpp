// The calendar kind of the "Sync settings" dialog: a CalDAV calendar chosen with the "Test"
// button against the Radicale server of the run, written to the settings and shown again.
#include "data/calendaraccount.h"
#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "platform/calendar/caldavsettingsframe.h"
#include "platform/calendar/calendarsettings.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"
#include "sync/frmsyncsettings.h"
#include "tests/support/caldavtestserver.h"
#include "tests/support/pressing.h"

#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

using calendar::SyncCalendarKind;

class TestSyncSettingsCalDav : public QObject {
    Q_OBJECT

private:
    // One temporary directory serves every test; init removes its Settings.ini so each test starts
    // from a missing file.
    QTemporaryDir dir_;
    std::unique_ptr<ui::IniFile> settings_;
    // Built over the raw pointer from settings_, so cleanup resets it before settings_.
    std::unique_ptr<TfrmDM> dm_;
    // Every prompt the handler receives during a test, cleared in init so counts and texts belong
    // to the current test only.
    QList<ui::Prompt> prompts_;
    // Installed once for the whole run; answering Ok to each prompt keeps message boxes from
    // blocking the test.
    std::unique_ptr<ui::PromptService::ScopedHandler> handler_;

    // Returns nullptr when the window never becomes exposed, which is why every caller QVERIFYs
    // the result; the dialog has no parent and dies with the returned pointer.
    std::unique_ptr<TfrmSyncSettings> openDialog() {
        auto dialog = std::make_unique<TfrmSyncSettings>(nullptr, dm_.get(), settings_.get());
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            return nullptr;
        return dialog;
    }
    // Picks the kind as a keyboard user does: the label's mnemonic, then the arrow keys.
    static void chooseKind(TfrmSyncSettings& dialog, int index) {
        QTest::keyClick(&dialog, Qt::Key_K, Qt::AltModifier);
        // Confirms the Alt+K mnemonic moved focus to the kind combo before any arrow key is sent.
        QCOMPARE(QApplication::focusWidget(), dialog.cmbCalendarKind);
        // Each key press moves one step toward the wanted index and nothing is sent when it
        // already matches; from index 0 to 1 this is a single Key_Down.
        while (dialog.cmbCalendarKind->currentIndex() != index)
            QTest::keyClick(dialog.cmbCalendarKind, dialog.cmbCalendarKind->currentIndex() < index
                                                        ? Qt::Key_Down
                                                        : Qt::Key_Up);
    }
    static void type(QWidget* root, const char* name, const QString& text) {
        auto* edit = root->findChild<QLineEdit*>(QString::fromLatin1(name));
        QVERIFY(edit);
        // Clearing first makes the typed text replace any value the dialog loaded from the
        // settings.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    QString value(const char* key) const {
        return settings_->readString(QStringLiteral("Settings"), QString::fromLatin1(key),
                                     QStringLiteral("<none>"));
    }

private Q_SLOTS:
    void initTestCase() {
        // The factory returns an empty pointer, so no keyring is offered and the password lands in
        // the ini file; cleanupTestCase drops the factory again.
        TfrmSyncSettings::openPasswordStore = [] { return std::unique_ptr<PasswordStore>(); };
        handler_ = std::make_unique<ui::PromptService::ScopedHandler>([this](const ui::Prompt& p) {
            prompts_.append(p);
            return ui::PromptButton::Ok;
        });
    }
    void cleanupTestCase() { TfrmSyncSettings::openPasswordStore = nullptr; }

    void init() {
        prompts_.clear();
        // The file is deleted before IniFile opens it, so nothing written by an earlier test can
        // be read back.
        const QString path = dir_.filePath(QStringLiteral("Settings.ini"));
        QFile::remove(path);
        settings_ = std::make_unique<ui::IniFile>(path);
        dm_ = std::make_unique<TfrmDM>(settings_.get());
    }
    void cleanup() {
        // dm_ goes first because it holds a pointer into settings_.
        dm_.reset();
        settings_.reset();
    }

    void calDavCalendarChosenAndShownAgain() {
        AGENDIX_CALDAV_TEST_SERVER(server, "AGENDIX_TEST_CALDAV_ENV");
        {
            // The inner scope destroys the first dialog before the settings are read back below.
            const auto dialog = openDialog();
            QVERIFY(dialog);
            // Index 1 of the kind combo is the CalDAV entry: its frame appears only after choosing
            // it, and the file edit disappears.
            QVERIFY(!dialog->frmCalDav->isVisible());
            chooseKind(*dialog, 1);
            QVERIFY(dialog->frmCalDav->isVisible());
            QVERIFY(!dialog->edtCalendar->isVisible());
            type(dialog->frmCalDav, "edCalDavAddress", server->calendar.toString());
            type(dialog->frmCalDav, "edCalDavUser", server->user);
            type(dialog->frmCalDav, "edCalDavPassword", server->password);
            testsupport::pressShown(dialog->frmCalDav->testButton());
            // On failure the message carries the first prompt's text, so an error from the Test
            // button shows in the log.
            QVERIFY2(prompts_.isEmpty(), prompts_.isEmpty() ? "" : qPrintable(prompts_[0].text));
            QCOMPARE(dialog->frmCalDav->calendarUrl(), server->calendar.toString());
            testsupport::pressShown(dialog->btnOk);
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
        }
        QCOMPARE(value("SyncCalendarKind"), QStringLiteral("caldav"));
        QCOMPARE(value("SyncCalDavUrl"), server->calendar.toString());
        QCOMPARE(value("SyncCalDavUser"), server->user);
        // No keyring here: the password is in the file, which only its owner may read.
        const calendar::SyncCalendarSettings account =
            calendar::readSyncCalendarSettings(*settings_);
        QCOMPARE(readCalDavPassword(*settings_, nullptr, account), server->password);
        // Masking leaves only the group and other read bits, which must both be clear.
        QCOMPARE(QFile::permissions(settings_->fileName()) &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        // A fresh dialog over the same settings must show the stored kind and the whole account
        // again.
        const auto again = openDialog();
        QVERIFY(again);
        QCOMPARE(again->cmbCalendarKind->currentIndex(), 1);
        QVERIFY(again->frmCalDav->isVisible());
        QCOMPARE(again->frmCalDav->userName(), server->user);
        QCOMPARE(again->frmCalDav->password(), server->password);
        QCOMPARE(again->frmCalDav->calendarUrl(), server->calendar.toString());
    }

    // Every mnemonic shown with the CalDAV page leads to one place.
    void calDavMnemonicsUnique() {
        const auto dialog = openDialog();
        QVERIFY(dialog);
        chooseKind(*dialog, 1);
        QMap<QChar, QString> seen;
        const auto visit = [&seen](const QString& text) {
            // For a text such as "&Kind" this gives "Alt+K"; its last character lowercased, 'k',
            // is the key compared, and texts without a mnemonic are skipped.
            const QString mnemonic = QKeySequence::mnemonic(text).toString();
            if (mnemonic.isEmpty())
                return true;
            const QChar key = mnemonic.back().toLower();
            // A second text with the same key is logged together with the first one and makes the
            // QVERIFY fail.
            if (seen.contains(key)) {
                qWarning("%s and %s share a mnemonic", qPrintable(seen[key]), qPrintable(text));
                return false;
            }
            seen.insert(key, text);
            return true;
        };
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->isVisible())
                QVERIFY(visit(label->text()));
        }
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            if (button->isVisible())
                QVERIFY(visit(button->text()));
        }
        // Requiring at least eight distinct keys guards against the loops passing because few
        // visible widgets were found.
        QVERIFY(seen.size() >= 8);
    }

    void calDavWithoutCalendarRefused() {
        const auto dialog = openDialog();
        QVERIFY(dialog);
        chooseKind(*dialog, 1);
        // Only the user is typed, so no calendar URL is chosen and OK must be refused with a
        // single prompt.
        type(dialog->frmCalDav, "edCalDavUser", QStringLiteral("anna"));
        testsupport::pressShown(dialog->btnOk);
        QCOMPARE(prompts_.size(), 1);
        QVERIFY2(prompts_[0].text.contains(QLatin1String("Choose the CalDAV calendar")),
                 qPrintable(prompts_[0].text));
        QVERIFY(dialog->isVisible());
        // Nothing was written, the weeks neither.
        QCOMPARE(value("SyncCalendarKind"), QStringLiteral("<none>"));
        QCOMPARE(value("SyncPastWeeks"), QStringLiteral("<none>"));
    }

    void backToFileKeepsTheAccount() {
        // The second member, the file, stays empty; only the CalDAV address and user are stored.
        calendar::writeSyncCalendarSettings(*settings_, {SyncCalendarKind::CalDav,
                                                         {},
                                                         QStringLiteral("http://h/anna/c/"),
                                                         QStringLiteral("anna")});
        const auto dialog = openDialog();
        QVERIFY(dialog);
        // The dialog opens on the stored CalDAV kind before being switched back to File.
        QCOMPARE(dialog->cmbCalendarKind->currentIndex(), 1);
        chooseKind(*dialog, 0);
        QVERIFY(dialog->edtCalendar->isVisible());
        const QString file = dir_.filePath(QStringLiteral("mine.ics"));
        type(dialog.get(), "edtCalendar", file);
        testsupport::pressShown(dialog->btnOk);
        QVERIFY(prompts_.isEmpty());
        const calendar::SyncCalendarSettings stored =
            calendar::readSyncCalendarSettings(*settings_);
        QCOMPARE(stored.kind, SyncCalendarKind::File);
        QCOMPARE(stored.file, file);
        // Switching to File keeps the CalDAV address and user stored alongside the new file.
        QCOMPARE(stored.calDavUrl, QStringLiteral("http://h/anna/c/"));
        QCOMPARE(stored.calDavUser, QStringLiteral("anna"));
    }
};

QTEST_MAIN(TestSyncSettingsCalDav)
#include "tst_syncsettingscaldav.moc"
