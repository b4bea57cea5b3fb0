// The synchronised calendar's settings: the keys written and read back, and where the CalDAV
// password is kept.
#include "data/calendaraccount.h"
#include "data/passwordstore.h"
#include "platform/calendar/calendarmodel.h"
#include "platform/calendar/calendarsettings.h"
#include "platform/ui/inifile.h"
#include "tests/support/caldavtestserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using calendar::SyncCalendarKind;
using calendar::SyncCalendarSettings;

// Needed for SyncCalendarSettings to be a column type in the data tables and to be read with
// QFETCH.
Q_DECLARE_METATYPE(SyncCalendarSettings)

class TestCalendarAccount : public QObject {
    Q_OBJECT

private:
    // Each test's settings file lives here and goes away with the directory.
    QTemporaryDir dir_;
    QString path() const { return dir_.filePath(QStringLiteral("Settings.ini")); }
    QByteArray fileText() const {
        QFile file(path());
        // A missing file reads as empty, so the contains checks fail cleanly instead of erroring.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    // Removing the file gives each test a start with no stored settings.
    void init() { QFile::remove(path()); }

    void keysRoundTrip_data() {
        QTest::addColumn<SyncCalendarSettings>("values");
        QTest::addColumn<QByteArray>("kindLine");
        // Kind File with the default path; the check below expects the path not to be written.
        QTest::newRow("default file")
            << SyncCalendarSettings{SyncCalendarKind::File, calendar::defaultSyncCalendar(), {}, {}}
            << QByteArray("SyncCalendarKind=file");
        QTest::newRow("own file") << SyncCalendarSettings{SyncCalendarKind::File,
                                                          QStringLiteral("/tmp/Mine.ics"),
                                                          {},
                                                          {}}
                                  << QByteArray("SyncCalendarKind=file");
        QTest::newRow("caldav") << SyncCalendarSettings{SyncCalendarKind::CalDav,
                                                        calendar::defaultSyncCalendar(),
                                                        QStringLiteral(
                                                            "https://dav.example.org/u/work/"),
                                                        QStringLiteral("anna")}
                                << QByteArray("SyncCalendarKind=caldav");
    }
    void keysRoundTrip() {
        QFETCH(SyncCalendarSettings, values);
        QFETCH(QByteArray, kindLine);
        ui::IniFile ini(path());
        calendar::writeSyncCalendarSettings(ini, values);
        // The comparison relies on operator== for SyncCalendarSettings; the raw text is checked
        // after it, since read-back alone would not show how the kind is spelled in the file.
        QCOMPARE(calendar::readSyncCalendarSettings(ini), values);
        QVERIFY(fileText().contains(kindLine));
        // The default file follows the data folder: it is not written down.
        QCOMPARE(ini.valueExists(QStringLiteral("Settings"), QStringLiteral("SyncCalendar")),
                 values.file != calendar::defaultSyncCalendar());
    }

    // Files with no kind key, or with a kind that is not recognised, are read as a file calendar
    // that keeps the stored path.
    void olderSettingsReadAsFile_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::newRow("nothing") << QString() << calendar::defaultSyncCalendar();
        QTest::newRow("file only") << QStringLiteral("[Settings]\nSyncCalendar=/data/a.ics\n")
                                   << QStringLiteral("/data/a.ics");
        QTest::newRow("unknown kind")
            << QStringLiteral("[Settings]\nSyncCalendarKind=exchange\nSyncCalendar=/b.ics\n")
            << QStringLiteral("/b.ics");
    }
    void olderSettingsReadAsFile() {
        QFETCH(QString, text);
        QFETCH(QString, file);
        {
            // The inner scope closes the file, so the text is on disk before IniFile reads it.
            QFile out(path());
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(text.toUtf8());
        }
        ui::IniFile ini(path());
        const SyncCalendarSettings values = calendar::readSyncCalendarSettings(ini);
        QCOMPARE(values.kind, SyncCalendarKind::File);
        QCOMPARE(values.file, file);
        QVERIFY(values.calDavUrl.isEmpty());
    }

    // The stored value has spaces and mixed case, and it must still read as CalDav.
    void kindReadWithoutRegardToCase() {
        ui::IniFile ini(path());
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("SyncCalendarKind"),
                        QStringLiteral(" CalDAV "));
        QCOMPARE(calendar::readSyncCalendarSettings(ini).kind, SyncCalendarKind::CalDav);
    }

    // The real keyring when the session has one; under the tests there is usually none, and
    // then the password must be in a file only its owner can read.
    void passwordKeptOutOfSightOfOthers() {
        ui::IniFile ini(path());
        // An unrelated key is in the file first, so the password is written into a settings file
        // that already exists.
        ini.writeString(QStringLiteral("Settings"), QStringLiteral("Other"), QStringLiteral("1"));
        const SyncCalendarSettings account{SyncCalendarKind::CalDav,
                                           {},
                                           QStringLiteral("http://127.0.0.1:1/agendix-test/"),
                                           QStringLiteral("tst-calendaraccount")};
        // The = and ; have meaning in INI syntax, so the round trip also tests that they are kept
        // intact.
        const QString password = QStringLiteral("s3cret=;word");
        const std::unique_ptr<PasswordStore> keyring = PasswordStore::keyring();
        calendar::writeSyncCalendarSettings(ini, account);
        writeCalDavPassword(ini, keyring.get(), account, password);
        QCOMPARE(readCalDavPassword(ini, keyring.get(), account), password);
        // A fresh IniFile reads from disk, so this shows the password was stored and not only held
        // in memory.
        QCOMPARE(readCalDavPassword(ui::IniFile(path()), keyring.get(), account), password);
        // Whether the password shows up in the file decides which storage branch is checked.
        const bool inFile = fileText().contains(password.toUtf8());
        if (inFile) {
            // Stored in the file: no group or other read or write bit may be set.
            QCOMPARE(
                QFile::permissions(path()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                              QFileDevice::WriteGroup | QFileDevice::WriteOther),
                QFileDevice::Permissions());
        } else {
            // Stored in the keyring: it must be found under the account's keyring name, and it is
            // then cleared so no entry outlives the test.
            QVERIFY(keyring->read(calDavPasswordAccount(account)).has_value());
            writeCalDavPassword(ini, keyring.get(), account, QString());
        }
    }

    void passwordInFileWithoutKeyring() {
        ui::IniFile ini(path());
        const SyncCalendarSettings account{
            SyncCalendarKind::CalDav, {}, QStringLiteral("http://h/c/"), QStringLiteral("u")};
        // A null keyring makes the file the only place for the password.
        writeCalDavPassword(ini, nullptr, account, QStringLiteral("pw1"));
        QCOMPARE(readCalDavPassword(ini, nullptr, account), QStringLiteral("pw1"));
        QCOMPARE(QFile::permissions(path()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        // A cleared password leaves no key behind.
        writeCalDavPassword(ini, nullptr, account, QString());
        // Clearing removes the key itself, not just its value.
        QVERIFY(!fileText().contains("SyncCalDavPassword"));
        QCOMPARE(readCalDavPassword(ini, nullptr, account), QString());
    }

    void fileCalendarLeftToTheEngine() {
        ui::IniFile ini(path());
        calendar::writeSyncCalendarSettings(
            ini, {SyncCalendarKind::File, dir_.filePath(QStringLiteral("c.ics")), {}, {}});
        // For the file kind a null keyring and empty dates are enough; the session only carries
        // the location.
        const SyncCalendarSession session = openSyncCalendar(ini, nullptr, {}, {});
        QCOMPARE(session.location, dir_.filePath(QStringLiteral("c.ics")));
        // No application is started: the engine opens the file itself.
        QVERIFY(!session.application);
    }

    void calDavWithoutCalendarRefused() {
        ui::IniFile ini(path());
        calendar::writeSyncCalendarSettings(
            ini, {SyncCalendarKind::CalDav, {}, {}, QStringLiteral("anna")});
        try {
            openSyncCalendar(ini, nullptr, {}, {});
            // Reached only if opening does not throw.
            QFAIL("opened without a calendar");
        } catch (const calendar::CalendarError& e) {
            QCOMPARE(e.message(), QStringLiteral("No CalDAV calendar is chosen. Choose one in the "
                                                 "synchronization settings."));
        }
    }

    // The run's calendar is started over the server with the stored credentials, and the
    // engine finds it running at the location it is given.
    void calDavCalendarStartedForTheRun() {
        AGENDIX_CALDAV_TEST_SERVER(server, "AGENDIX_TEST_CALDAV_ENV");
        ui::IniFile ini(path());
        const SyncCalendarSettings account{
            SyncCalendarKind::CalDav, {}, server->calendar.toString(), server->user};
        calendar::writeSyncCalendarSettings(ini, account);
        // A null keyring keeps the password in the settings file, where openSyncCalendar reads it.
        writeCalDavPassword(ini, nullptr, account, server->password);
        // The window runs from a week back to three weeks ahead (28 days in all).
        const QDateTime from = QDateTime::currentDateTime().addDays(-7);
        const SyncCalendarSession session = openSyncCalendar(ini, nullptr, from, from.addDays(28));
        QVERIFY(session.application);
        // The engine finds the running calendar by looking up the session's location.
        QCOMPARE(calendar::Application::GetActiveObject(session.location), session.application);
        // Reading the items needs the password from the settings.
        calendar::MAPIFolder* folder = session.application->GetNamespace(QStringLiteral("MAPI"))
                                           ->GetDefaultFolder(calendar::olFolderCalendar);
        // Any count passes; the point is that the read reaches the server with the stored
        // password.
        QVERIFY(folder->items()->Count() >= 0);
        // With a wrong password the same reading is refused.
        writeCalDavPassword(ini, nullptr, account, server->password + u'x');
        // Opening with the wrong password still succeeds; the refusal comes only when the items
        // are read.
        const SyncCalendarSession refused = openSyncCalendar(ini, nullptr, from, from.addDays(28));
        QVERIFY_THROWS_EXCEPTION(calendar::CalendarError,
                                 refused.application->GetNamespace(QStringLiteral("MAPI"))
                                     ->GetDefaultFolder(calendar::olFolderCalendar)
                                     ->items()
                                     ->Count());
    }
};

QTEST_GUILESS_MAIN(TestCalendarAccount)
#include "tst_calendaraccount.moc"
