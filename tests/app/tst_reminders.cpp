// The main window's reminders over a real SQLite database: whose reminders a user gets, the
// View menu's command that shows the reminders window, and opening a reminder's event in the
// editor.
#include "app/agendixapplication.h"
#include "app/resourcesschedulerform.h"
#include "mainwindowfixture.h"

#include "platform/scheduler/reminderservice.h"
#include "platform/scheduler/reminderswindow.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerstorage.h"
#include "security/plannersecuritymanager.h"
#include "tests/scheduler/widgettestsetup.h"

#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using mainwindowtest::ScriptedLogin;

// Each test gets a fresh database from init: two rooms, one reminded event in each, and three
// users whose grants differ. A form is opened per test through openForm, which logs in and runs
// one reminder check at the fixed time now.
class TestReminders : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Builds the database in the temporary directory; other() is a second connection that the
    // tests use to write rows directly, outside the form.
    std::unique_ptr<mainwindowtest::Workstation> station;
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;
    // Filled through handler with the text of every prompt raised; the tests expect it to be empty
    // unless a prompt is the point of the test.
    QStringList prompts;
    // Read once, when the test object is built, so every test and every event uses the same day.
    const QDate today = QDate::currentDate();
    // When the reminders are checked: both events below are due then.
    const QDateTime now = QDateTime(today, QTime(10, 50));

    // Writes the reminder columns straight into SchedulerTable, matching the event by its GUID
    // written without braces. With the events at 11:00, 15 minutes gives 10:45 and 30 minutes
    // gives 10:30; both are no later than now at 10:50.
    void remindBefore(const QUuid& event, int minutes) {
        station->other().execute(
            QStringLiteral("UPDATE \"SchedulerTable\" SET \"Options\" = 6, "
                           "\"ReminderMinutesBeforeStart\" = :m WHERE \"GUID\" = :g"),
            {{QStringLiteral(":m"), minutes},
             {QStringLiteral(":g"), event.toString(QUuid::WithoutBraces)}});
    }

    // Logged in as the user, the reminders checked at `now`.
    std::unique_ptr<TResourcesSchedulerForm> openForm(const QString& user) {
        // Must exist before the form is built, because the form logs in while it is constructed;
        // it lives only for the rest of this function.
        ScriptedLogin login({{user, QStringLiteral("secret")}});
        auto form = std::make_unique<TResourcesSchedulerForm>(dir->path());
        // An aborted start gives nullptr, which makes the caller's QVERIFY(form) fail.
        if (form->Aborted())
            return nullptr;
        // Set before checkReminders so that the check compares against now, not the wall clock.
        // The lambda captures this, so the form must not outlive the test object.
        form->Storage->reminders()->setClock([this] { return now; });
        form->resize(1200, 800);
        form->Scheduler->goToDate(today, scheduler::SchedulerViewType::Day);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        // Called explicitly, so each test starts with exactly one check done at now.
        form->Storage->reminders()->checkReminders();
        return form;
    }

    // Captions in the order the reminders window holds them, compared as a whole list by the
    // tests.
    static QStringList listed(const TResourcesSchedulerForm& form) {
        QStringList captions;
        for (const scheduler::Reminder& r : form.remindersWindow()->reminders())
            captions << r.caption;
        return captions;
    }

private Q_SLOTS:
    void init() {
        schedulertest::failOnUnexpectedWarnings();
        dir = std::make_unique<QTemporaryDir>();
        // Installed before the Workstation is built, so prompts raised while it is set up are
        // recorded too; they are dropped again at the end of init.
        handler = mainwindowtest::recordPrompts(prompts);
        station = std::make_unique<mainwindowtest::Workstation>(dir->path());
        const int room1 = station->addResource(QStringLiteral("Room 1"), 0);
        const int room2 = station->addResource(QStringLiteral("Room 2"), 1);
        remindBefore(station->addEvent(room1, QDateTime(today, QTime(11, 0)), 60,
                                       QStringLiteral("Meeting in Room 1")),
                     15);
        remindBefore(station->addEvent(room2, QDateTime(today, QTime(11, 0)), 60,
                                       QStringLiteral("Meeting in Room 2")),
                     30);
        // Both may see both rooms; each receives the reminders of one.
        for (const char* user : {"anna", "bert"}) {
            const QString name = QString::fromLatin1(user);
            station->addUser(name, QStringLiteral("secret"));
            station->grant(name, QStringLiteral("View Room 1"));
            station->grant(name, QStringLiteral("View Room 2"));
        }
        station->grant(QStringLiteral("anna"), QStringLiteral("Reminders of Room 2"));
        station->grant(QStringLiteral("bert"), QStringLiteral("Reminders of Room 1"));
        station->grant(QStringLiteral("bert"), QStringLiteral("Edit Room 1"));
        // Reminders of a room she may not view: its events are never loaded.
        station->addUser(QStringLiteral("cleo"), QStringLiteral("secret"));
        station->grant(QStringLiteral("cleo"), QStringLiteral("View Room 2"));
        station->grant(QStringLiteral("cleo"), QStringLiteral("Reminders of Room 1"));
        // Anything set-up printed is discarded, so the tests' isEmpty checks cover only the form's
        // own prompts.
        prompts.clear();
    }
    // Tears down in the reverse order of init, so the database is closed before its directory is
    // removed.
    void cleanup() {
        station.reset();
        handler.reset();
        dir.reset();
    }

    void remindersByPermission_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("without Reminders of Room 1")
            << QStringLiteral("anna") << QStringList{QStringLiteral("Meeting in Room 2")};
        QTest::newRow("with Reminders of Room 1")
            << QStringLiteral("bert") << QStringList{QStringLiteral("Meeting in Room 1")};
        // cleo holds Reminders of Room 1 without View Room 1, so she gets no reminders at all.
        QTest::newRow("without View Room 1") << QStringLiteral("cleo") << QStringList();
    }
    void remindersByPermission() {
        QFETCH(QString, user);
        QFETCH(QStringList, shown);
        auto form = openForm(user);
        QVERIFY(form);
        QCOMPARE(listed(*form), shown);
        // The window is expected to be shown by the check only when it has something to list.
        QCOMPARE(form->remindersWindow()->isVisible(), !shown.isEmpty());
        QVERIFY(prompts.isEmpty());
    }

    // Another user logging in gets that user's reminders, none of the previous one's.
    void loginChangesReminders() {
        auto form = openForm(QStringLiteral("bert"));
        QVERIFY(form);
        QCOMPARE(listed(*form), QStringList{QStringLiteral("Meeting in Room 1")});
        ScriptedLogin login({{QStringLiteral("anna"), QStringLiteral("secret")}});
        // The re-login is answered by the ScriptedLogin above, which is created just before the
        // click.
        form->bbLoginClick();
        QCOMPARE(form->SecurityManager()->CurrentUserName(), QStringLiteral("anna"));
        // Right after the switch nothing is listed: bert's reminders are gone, and anna's appear
        // only at the next check.
        QVERIFY(listed(*form).isEmpty());
        form->Storage->reminders()->checkReminders();
        QCOMPARE(listed(*form), QStringList{QStringLiteral("Meeting in Room 2")});
    }

    // "Reminders W&indow", first of the panel group in the View menu, shows the window.
    void menuShowsWindow() {
        auto form = openForm(QStringLiteral("cleo"));
        QVERIFY(form);
        QVERIFY(!form->remindersWindow()->isVisible());
        // bbResources is the object name of the View menu; findChild returns nullptr if it is
        // missing.
        auto* view = form->menuBar()->findChild<QMenu*>(QStringLiteral("bbResources"));
        QVERIFY(view);
        const QList<QAction*> items = view->actions();
        const auto at = items.indexOf(form->btnReminders);
        QVERIFY(at > 0);
        // The expected order is bbControlBox, a separator, btnReminders, then bbViewResources.
        QVERIFY(items[at - 1]->isSeparator());
        QCOMPARE(items[at - 2], form->bbControlBox);
        QCOMPARE(items[at + 1], form->bbViewResources);
        QCOMPARE(form->btnReminders->text(), QStringLiteral("Reminders W&indow"));
        QCOMPARE(form->btnReminders->statusTip(), QStringLiteral("Reminders Window"));
        QVERIFY(!form->btnReminders->icon().isNull());

        // Pressed where the menu shows it.
        QTest::mouseClick(form->menuBar(), Qt::LeftButton, {},
                          form->menuBar()->actionGeometry(view->menuAction()).center());
        // actionGeometry is only meaningful once the popup is laid out and shown, so the item is
        // clicked after this wait.
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QTest::mouseClick(view, Qt::LeftButton, {},
                          view->actionGeometry(form->btnReminders).center());
        QVERIFY(form->remindersWindow()->isVisible());
        // cleo has no reminders, so the window opens empty.
        QVERIFY(form->remindersWindow()->reminders().isEmpty());
        QVERIFY(prompts.isEmpty());
    }

    // "Open Item" opens the reminder's event in the editor.
    void openOpensEditor() {
        auto form = openForm(QStringLiteral("bert"));
        QVERIFY(form);
        scheduler::RemindersWindow* window = form->remindersWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QString editorTitle;
        // With a delay of 0 this runs inside the event loop of the modal editor that the click
        // opens. It records the title and rejects the dialog, so the click returns once the editor
        // is closed.
        QTimer::singleShot(0, this, [&editorTitle] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // With no modal dialog, editorTitle stays empty, and QVERIFY2 prints that empty text.
            if (dialog == nullptr)
                return;
            editorTitle = dialog->windowTitle();
            dialog->reject();
        });
        QPushButton* open = window->openButton();
        QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
        QVERIFY2(editorTitle.contains(QStringLiteral("Meeting in Room 1")),
                 qPrintable(editorTitle));
        // Rejected: nothing changed, the reminder stays.
        QCOMPARE(listed(*form), QStringList{QStringLiteral("Meeting in Room 1")});
        QVERIFY(prompts.isEmpty());
    }
};

// An AgendixApplication is set up in place of QTEST_MAIN's plain application, before qExec runs
// the slots.
int main(int argc, char** argv) {
    AgendixApplication app(argc, argv);
    TestReminders test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_reminders.moc"
