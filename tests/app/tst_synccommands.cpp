// The synchronise command from the menus over the embedded database and a calendar in memory:
// the menus list the resources the user may edit, the chosen resource's events reach the
// calendar and the calendar's items come in, the events reload once at the end; a calendar
// that cannot be opened is reported once and nothing is exchanged.
#include "mainwindowfixture.h"

#include "data/calendaraccount.h"
#include "data/frmdm.h"
#include "data/passwordstore.h"
#include "platform/calendar/caldavclient.h"
#include "platform/calendar/calendarmodel.h"
#include "platform/calendar/calendarsettings.h"
#include "platform/calendar/memoryprovider.h"
#include "platform/db/dataset.h"
#include "platform/ui/inifile.h"
#include "sync/frmsynchronizeprogress.h"
#include "sync/frmsyncsettings.h"
#include "tests/support/caldavtestserver.h"
#include "tests/support/eventloopturn.h"
#include "tests/support/pressing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QToolBar>
#include <QUuid>

using namespace mainwindowtest;
using namespace Qt::StringLiterals;
using testsupport::whenReady;

namespace {

QDateTime today(int hour) {
    return QDateTime(QDate::currentDate(), QTime(hour, 0));
}

// Clicks a menu's entry where the menu paints it.
void clickEntry(QMenu* menu, const QString& text) {
    QVERIFY(menu->isVisible());
    for (QAction* a : menu->actions()) {
        if (a->text() == text) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    }
    QFAIL(qPrintable(u"no entry "_s + text));
}

// The SUMMARY lines of the calendar's events, read by a client of our own with a plain REPORT.
QStringList summariesOnServer(const testsupport::CalDavTestServer& server, const QUrl& collection) {
    calendar::CalDavClient client(server.user, server.password);
    const calendar::DavReply reply = client.report(
        collection, 1,
        "<C:calendar-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
        "<D:prop><C:calendar-data/></D:prop><C:filter><C:comp-filter name=\"VCALENDAR\">"
        "<C:comp-filter name=\"VEVENT\"/></C:comp-filter></C:filter></C:calendar-query>");
    if (reply.status != 207)
        return {u"REPORT answered %1"_s.arg(reply.status)};
    QStringList result;
    for (const calendar::DavResource& r :
         calendar::CalDavClient::parseMultiStatus(reply.body, collection).resources) {
        const QString data = r.text(u"{urn:ietf:params:xml:ns:caldav}calendar-data"_s);
        for (QString line : data.split(u'\n')) {
            line = line.trimmed();
            if (line.startsWith(u"SUMMARY:"_s))
                result << line.mid(8);
        }
    }
    result.sort();
    return result;
}

// Once the run shown in the progress window has ended: looks at the window, then closes it with
// its button where it is painted.
void whenRunEnds(TResourcesSchedulerForm* form,
                 const std::function<void(TfrmSynchronizeProgress*)>& inspect) {
    whenReady(
        form,
        [form] {
            auto* w = form->findChild<TfrmSynchronizeProgress*>();
            return w != nullptr && w->isVisible() && w->finished();
        },
        [form, inspect] {
            auto* w = form->findChild<TfrmSynchronizeProgress*>();
            inspect(w);
            testsupport::pressShown(w->btnCancel);
        });
}

QStringList entries(const QMenu* menu) {
    QStringList names;
    for (QAction* a : menu->actions())
        names << (a->isSeparator() ? u"/"_s : a->text());
    return names;
}

}  // namespace

class TestSyncCommands : public QObject {
    Q_OBJECT

    WindowTestFolder folder;
    int van = 0;
    int truck = 0;

    void setCalendar(const QString& location) {
        ui::IniFile settings(QDir(folder.dir->path()).filePath(u"Settings.ini"_s));
        calendar::writeSyncCalendar(settings, location);
    }

    // Opens the menu of resources the way the row names and returns it shown.
    QMenu* openSyncMenu(TResourcesSchedulerForm* form, const QString& way) {
        if (way == u"toolbar"_s) {
            auto* bar = form->findChild<QToolBar*>(u"barDefault"_s);
            testsupport::pressShown(bar->widgetForAction(form->bbSync));
            return form->pmResources;
        }
        QMenuBar* bar = form->menuBar();
        QMenu* file = form->findChild<QMenu*>(u"bsiFile"_s);
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(file->menuAction()).center());
        if (!file->isVisible())
            return nullptr;
        // Pointing at the entry makes it current; the arrow key opens its sub-menu.
        QTest::mouseMove(file, file->actionGeometry(form->bsiSync->menuAction()).center());
        if (file->activeAction() != form->bsiSync->menuAction())
            return nullptr;
        QTest::keyClick(file, Qt::Key_Right);
        return form->bsiSync;
    }

    // What choosing a resource to synchronise brought up.
    struct RunSeen {
        QString settingsTitle;  // empty: no settings dialog came up
        QString calendarShown;
        bool ran = false;
        QString summary;
    };

    // Chooses Van in the toolbar's menu and follows what comes up: the settings dialog, shown
    // to `answer` (which must close it), and the run's window, closed once its summary shows.
    RunSeen syncVan(TResourcesSchedulerForm* form,
                    const std::function<void(TfrmSyncSettings*)>& answer) {
        RunSeen seen;
        const auto runEnded = [form] {
            auto* w = form->findChild<TfrmSynchronizeProgress*>();
            return w != nullptr && w->isVisible() && w->finished();
        };
        const auto closeRun = [form, &seen] {
            auto* w = form->findChild<TfrmSynchronizeProgress*>();
            seen.ran = true;
            seen.summary = w->lblStatus->text();
            testsupport::pressShown(w->btnCancel);
        };
        whenReady(
            form,
            [runEnded] {
                return qobject_cast<TfrmSyncSettings*>(QApplication::activeModalWidget()) ||
                       runEnded();
            },
            [&, runEnded, closeRun] {
                auto* dialog = qobject_cast<TfrmSyncSettings*>(QApplication::activeModalWidget());
                if (dialog == nullptr) {
                    closeRun();
                    return;
                }
                seen.settingsTitle = dialog->windowTitle();
                seen.calendarShown = dialog->edtCalendar->text();
                whenReady(form, runEnded, closeRun);
                answer(dialog);
            });
        QMenu* menu = openSyncMenu(form, u"toolbar"_s);
        if (menu == nullptr)
            return seen;
        clickEntry(menu, u"Van"_s);
        QCoreApplication::processEvents();
        return seen;
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        folder.setUp();
        van = folder.station->addResource(u"Van"_s, 1);
        truck = folder.station->addResource(u"Truck"_s, 2);
        for (const QString& p : {u"View Van"_s, u"Edit Van"_s, u"View Truck"_s})
            folder.station->grant(u"wexor"_s, p);
    }

    void cleanup() { folder.tearDown(); }

    void synchroniseFromMenu_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("toolbar drop-down") << u"toolbar"_s;
        QTest::newRow("File > Synchronize") << u"file"_s;
    }

    void synchroniseFromMenu() {
        QFETCH(QString, way);
        const QString location = u"memory:"_s + QUuid::createUuid().toString(QUuid::Id128);
        setCalendar(location);
        auto app =
            calendar::Application::Start(std::make_unique<calendar::MemoryProvider>(location));
        {
            auto item = app->CreateItem(calendar::olAppointmentItem);
            item->setSubject(u"Calendar visit"_s);
            item->setStart(today(15));
            item->setEnd(today(16));
            item->Save();
        }
        folder.station->addEvent(van, today(9), 60, u"Van service"_s);
        folder.station->addEvent(van, today(11), 30, u"Van wash"_s);
        folder.station->addEvent(truck, today(10), 60, u"Truck tyres"_s);
        auto form = openForm(folder.dir->path(), kWexor);
        QVERIFY(form);
        folder.prompts.clear();

        int eventOpens = 0;
        int securityOpens = 0;
        form->frmDM()->SchedulerDataSet->afterOpen.connect(
            [&eventOpens](db::DataSet&) { ++eventOpens; });
        form->frmDM()->ADOUsers->afterOpen.connect(
            [&securityOpens](db::DataSet&) { ++securityOpens; });

        QMenu* menu = openSyncMenu(form.get(), way);
        QVERIFY(menu != nullptr);
        QVERIFY(menu->isVisible());
        // Truck may be seen but not edited: it is not offered.
        QCOMPARE(entries(menu), (QStringList{u"Van"_s, u"/"_s, u"Sync settings..."_s}));

        bool ownerDisabled = false;
        bool windowEnabled = false;
        bool centred = false;
        QString status;
        whenRunEnds(form.get(), [&](TfrmSynchronizeProgress* w) {
            ownerDisabled = !form->isEnabled();
            windowEnabled = w->isEnabled();
            centred =
                (w->frameGeometry().center() - form->frameGeometry().center()).manhattanLength() <=
                2;
            status = w->lblStatus->text();
        });
        clickEntry(menu, u"Van"_s);
        QCoreApplication::processEvents();

        QVERIFY(ownerDisabled);
        QVERIFY(windowEnabled);
        QVERIFY(centred);
        // A calendar in memory is called by its location.
        QCOMPARE(status, u"3 appointments synchronized with \"%1\""_s.arg(location));
        QVERIFY(form->isEnabled());
        QVERIFY(form->findChild<TfrmSynchronizeProgress*>() == nullptr);
        QCOMPARE(form->frmDM()->PostBatchCount(), 0);
        // The window loaded, the events reloaded once at the end; no full refresh per save.
        QCOMPARE(eventOpens, 2);
        QCOMPARE(securityOpens, 0);

        QStringList subjects;
        calendar::Items* items =
            app->GetNamespace(u"MAPI"_s)->GetDefaultFolder(calendar::olFolderCalendar)->items();
        items->Refresh();
        for (int i = 1; i <= items->Count(); ++i)
            subjects << items->Item(i)->Subject();
        subjects.sort();
        QCOMPARE(subjects, (QStringList{u"Calendar visit"_s, u"Van service"_s, u"Van wash"_s}));
        const QVariant visitResource = folder.station->other().scalar(
            u"SELECT \"ResourceID\" FROM \"VW_SchedulerTable\" WHERE \"Caption\" = :c"_s,
            {{u":c"_s, u"Calendar visit"_s}});
        QCOMPARE(visitResource.toInt(), van);
        QCOMPARE(folder.prompts, QStringList{});
    }

    // The command over a CalDAV calendar as the settings name it: the events reach the server,
    // another client reads them back, and the server's own event comes into the resource. The
    // summary calls the calendar by the name the server gives it.
    void synchroniseWithCalDavServer() {
        AGENDIX_CALDAV_TEST_SERVER(server, "AGENDIX_TEST_CALDAV_ENV");
        const QUrl collection = server->calendar.resolved(
            QUrl(u"../%1/"_s.arg(QUuid::createUuid().toString(QUuid::WithoutBraces))));
        calendar::CalDavClient maker(server->user, server->password);
        QCOMPARE(maker
                     .send("MKCALENDAR", collection,
                           "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                           "<C:mkcalendar xmlns:D=\"DAV:\" "
                           "xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop>"
                           "<D:displayname>Van bookings</D:displayname>"
                           "</D:prop></D:set></C:mkcalendar>",
                           {{"Content-Type", "application/xml; charset=utf-8"}})
                     .status,
                 201);

        TfrmSyncSettings::openPasswordStore = [] { return std::unique_ptr<PasswordStore>(); };
        const auto restore = qScopeGuard([] { TfrmSyncSettings::openPasswordStore = nullptr; });
        {
            ui::IniFile settings(QDir(folder.dir->path()).filePath(u"Settings.ini"_s));
            calendar::SyncCalendarSettings account;
            account.kind = calendar::SyncCalendarKind::CalDav;
            account.calDavUrl = collection.toString();
            account.calDavUser = server->user;
            calendar::writeSyncCalendarSettings(settings, account);
            writeCalDavPassword(settings, nullptr, account, server->password);
        }
        {
            // An event another client booked on the server.
            const QByteArray body =
                "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                "UID:phone-1\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" +
                today(17).toString(u"yyyyMMdd'T'hhmmss"_s).toLatin1() +
                "\r\nDTEND:" + today(18).toString(u"yyyyMMdd'T'hhmmss"_s).toLatin1() +
                "\r\nSUMMARY:Booked on the phone\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
            QVERIFY(maker.put(collection.resolved(QUrl(u"phone-1.ics"_s)), body, {}).ok());
        }
        folder.station->addEvent(van, today(9), 60, u"Van service"_s);
        folder.station->addEvent(truck, today(10), 60, u"Truck tyres"_s);
        auto form = openForm(folder.dir->path(), kWexor);
        QVERIFY(form);
        folder.prompts.clear();

        QString status;
        whenRunEnds(form.get(),
                    [&status](TfrmSynchronizeProgress* w) { status = w->lblStatus->text(); });
        QMenu* menu = openSyncMenu(form.get(), u"toolbar"_s);
        QVERIFY(menu != nullptr);
        clickEntry(menu, u"Van"_s);
        QCoreApplication::processEvents();

        QCOMPARE(folder.prompts, QStringList{});
        QCOMPARE(status, u"2 appointments synchronized with \"Van bookings\""_s);
        QCOMPARE(summariesOnServer(*server, collection),
                 (QStringList{u"Booked on the phone"_s, u"Van service"_s}));
        const QVariant phoneResource = folder.station->other().scalar(
            u"SELECT \"ResourceID\" FROM \"VW_SchedulerTable\" WHERE \"Caption\" = :c"_s,
            {{u":c"_s, u"Booked on the phone"_s}});
        QCOMPARE(phoneResource.toInt(), van);
        // The settings file holding the password is its owner's alone.
        const QFile::Permissions perms =
            QFileInfo(QDir(folder.dir->path()).filePath(u"Settings.ini"_s)).permissions();
        QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther)));
    }

    // A calendar that cannot be read: one message naming it, no window, nothing exchanged.
    void calendarCannotBeOpened() {
        const QString path = QDir(folder.dir->path()).filePath(u"broken.ics"_s);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("this is no calendar\n");
        }
        setCalendar(path);
        folder.station->addEvent(van, today(9), 60, u"Van service"_s);
        auto form = openForm(folder.dir->path(), kWexor);
        QVERIFY(form);
        folder.prompts.clear();
        QMenu* menu = openSyncMenu(form.get(), u"toolbar"_s);
        QVERIFY(menu != nullptr);
        clickEntry(menu, u"Van"_s);
        QCoreApplication::processEvents();
        QCOMPARE(folder.prompts.size(), 1);
        QVERIFY2(folder.prompts.first().contains(path), qPrintable(folder.prompts.first()));
        QVERIFY2(folder.prompts.first().endsWith(u"\n\nNothing has been synchronized."_s),
                 qPrintable(folder.prompts.first()));
        QVERIFY(form->isEnabled());
        QCOMPARE(form->frmDM()->PostBatchCount(), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("this is no calendar\n"));
    }

    void debugArgument_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("on");
        QTest::newRow("the word") << u"debug"_s << true;
        QTest::newRow("any case, blanks around") << u" DeBug "_s << true;
        QTest::newRow("after a dash") << u"-debug"_s << true;
        QTest::newRow("after a slash") << u"/DEBUG"_s << true;
        QTest::newRow("two dashes") << u"--debug"_s << false;
        QTest::newRow("longer word") << u"debugger"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void debugArgument() {
        QFETCH(QString, argument);
        QFETCH(bool, on);
        QCOMPARE(TResourcesSchedulerForm::IsDebugArgument(argument), on);
    }

    // A first synchronisation with no calendar ever chosen asks for one in "Sync settings"
    // before anything is exchanged: OK runs with the calendar shown there (the default one lies
    // beside the settings, as everything of a copy kept in one folder does) and the summary
    // names it; the next run asks no more. Cancel synchronises nothing and leaves nothing.
    void firstSynchronisation_data() {
        QTest::addColumn<QString>("answer");  // OK, Cancel
        QTest::addColumn<QString>("typed");   // a file name typed over the shown one
        QTest::addColumn<QString>("calendarFile");
        QTest::newRow("OK on the default calendar")
            << u"OK"_s << QString() << u"Agendix-calendar.ics"_s;
        QTest::newRow("OK on a file of one's own") << u"OK"_s << u"Team.ics"_s << u"Team.ics"_s;
        QTest::newRow("Cancel") << u"Cancel"_s << QString() << u"Agendix-calendar.ics"_s;
    }

    void firstSynchronisation() {
        QFETCH(QString, answer);
        QFETCH(QString, typed);
        QFETCH(QString, calendarFile);
        const QDir dir(folder.dir->path());
        folder.station->addEvent(van, today(9), 60, u"Van service"_s);
        auto form = openForm(folder.dir->path(), kWexor);
        QVERIFY(form);
        folder.prompts.clear();

        const RunSeen first = syncVan(form.get(), [&](TfrmSyncSettings* dialog) {
            if (!typed.isEmpty()) {
                QTest::mouseClick(dialog->edtCalendar, Qt::LeftButton, {},
                                  dialog->edtCalendar->rect().center());
                QTest::keyClick(dialog->edtCalendar, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(dialog->edtCalendar, dir.filePath(typed));
            }
            testsupport::pressShown(answer == u"OK"_s ? dialog->btnOk : dialog->btnCancel);
        });
        QCOMPARE(first.settingsTitle, u"Sync settings"_s);
        QCOMPARE(first.calendarShown, dir.filePath(u"Agendix-calendar.ics"_s));
        QCOMPARE(folder.prompts, QStringList{});
        QVERIFY(form->isEnabled());
        QCOMPARE(form->frmDM()->PostBatchCount(), 0);
        QVERIFY(form->findChild<TfrmSynchronizeProgress*>() == nullptr);
        if (answer == u"Cancel"_s) {
            QVERIFY(!first.ran);
            QVERIFY(!QFile::exists(dir.filePath(calendarFile)));
            QVERIFY(!ui::IniFile(dir.filePath(u"Settings.ini"_s))
                         .valueExists(u"Settings"_s, u"SyncCalendarKind"_s));
            return;
        }
        QVERIFY(first.ran);
        QCOMPARE(first.summary, u"1 appointment synchronized with \"%1\""_s.arg(calendarFile));
        QFile file(dir.filePath(calendarFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("SUMMARY:Van service"));

        // The calendar is chosen now: the next run goes straight ahead.
        const RunSeen second = syncVan(form.get(), [](TfrmSyncSettings* dialog) {
            testsupport::pressShown(dialog->btnCancel);
        });
        QCOMPARE(second.settingsTitle, QString());
        QVERIFY(second.ran);
        QCOMPARE(second.summary, u"0 appointments synchronized with \"%1\""_s.arg(calendarFile));
        QCOMPARE(folder.prompts, QStringList{});
    }

    // "Sync settings..." opens the dialog over the settings file.
    void syncSettingsCommand() {
        auto form = openForm(folder.dir->path(), kWexor);
        QVERIFY(form);
        folder.prompts.clear();
        QString title;
        whenReady(
            form.get(), [] { return QApplication::activeModalWidget() != nullptr; },
            [&title] {
                QWidget* dialog = QApplication::activeModalWidget();
                title = dialog->windowTitle();
                testsupport::pressShown(dialog->findChild<QPushButton*>(u"btnOk"_s));
            });
        form->bbSyncSettings->trigger();
        QCOMPARE(title, u"Sync settings"_s);
        QCOMPARE(form->frmDM()->GetSyncPastWeeks(), 4);
        QCOMPARE(form->frmDM()->GetSyncFutureWeeks(), -1);
    }
};

QTEST_MAIN(TestSyncCommands)
#include "tst_synccommands.moc"
