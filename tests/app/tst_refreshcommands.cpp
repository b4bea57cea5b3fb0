// The main window's refresh commands over a real SQLite database: the interval commands as
// radio items with their milliseconds, the check marks kept across starts, F5, and when the
// refresh timer leaves the user alone.
#include "app/agendixapplication.h"
#include "app/resourcesschedulerform.h"
#include "mainwindowfixture.h"

#include "data/frmdm.h"
#include "platform/scheduler/eventlabels.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerstorage.h"
#include "tests/scheduler/widgettestsetup.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

using mainwindowtest::centreOf;
using mainwindowtest::kWexor;

// Each test opens the main window on a database the fixture folder prepares, then checks the
// refresh timer, the menu check marks or the loaded event captions.
class TestRefreshCommands : public QObject {
    Q_OBJECT

    mainwindowtest::WindowTestFolder folder;
    // References into the fixture, so station and prompts show what folder.setUp created.
    std::unique_ptr<mainwindowtest::Workstation>& station = folder.station;
    QStringList& prompts = folder.prompts;
    int room = 0;
    const QDate today = QDate::currentDate();
    // The colour given to the "Review" event, also used to find that event's pixels in a
    // screenshot of the view.
    const QColor label = QColor(200, 30, 160);

    // Opens the main window on the fixture folder, logged in with the kWexor credentials.
    std::unique_ptr<TResourcesSchedulerForm> openForm() {
        return mainwindowtest::openForm(folder.dir->path(), kWexor);
    }

    // Chooses a command of the "Refresh every" sub-menu where the menus show it.
    static void choose(TResourcesSchedulerForm& form, QAction* action) {
        auto* view = form.menuBar()->findChild<QMenu*>(QStringLiteral("bbResources"));
        auto* every = form.findChild<QMenu*>(QStringLiteral("bsiAutoRefresh"));
        QTest::mouseClick(form.menuBar(), Qt::LeftButton, {},
                          form.menuBar()->actionGeometry(view->menuAction()).center());
        QVERIFY(QTest::qWaitForWindowExposed(view));
        // Down to the sub-menu's entry, then Right opens it.
        view->setActiveAction(every->menuAction());
        QTest::keyClick(view, Qt::Key_Right);
        QVERIFY(QTest::qWaitForWindowExposed(every));
        QTest::mouseClick(every, Qt::LeftButton, {}, every->actionGeometry(action).center());
    }

    // Sorted so the comparisons do not depend on the order in which the storage loaded the events.
    static QStringList captions(const TResourcesSchedulerForm& form) {
        QStringList list;
        for (int i = 0; i < form.Storage->eventCount(); ++i)
            list << form.Storage->event(i)->caption();
        list.sort();
        return list;
    }

private Q_SLOTS:
    void init() {
        // Any unexpected Qt warning during a test makes it fail.
        schedulertest::failOnUnexpectedWarnings();
        folder.setUp();
        room = station->addResource(QStringLiteral("Room"), 0);
        for (const char* p : {"View Room", "Edit Room"})
            station->grant(QStringLiteral("wexor"), QString::fromLatin1(p));
        // A two-hour event in the label colour, so timerTick can locate it on screen.
        station->addEvent(room, QDateTime(today, QTime(10, 0)), 120, QStringLiteral("Review"),
                          scheduler::colorValue(label));
        prompts.clear();
    }
    void cleanup() { folder.tearDown(); }

    // Each row pairs an action name with its interval in milliseconds, minutes × 60000; for
    // example 15 gives 900000.
    void intervalCommands_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("interval");
        QTest::newRow("1 minute") << QStringLiteral("bbRefreshEvery1") << 60000;
        QTest::newRow("2 minutes") << QStringLiteral("bbRefreshEvery2") << 120000;
        QTest::newRow("5 minutes") << QStringLiteral("bbRefreshEvery5") << 300000;
        QTest::newRow("10 minutes") << QStringLiteral("bbRefreshEvery10") << 600000;
        QTest::newRow("15 minutes, in milliseconds too")
            << QStringLiteral("bbRefreshEvery15") << 900000;
    }
    // An interval switches the refresh on at its interval and takes the check mark from the
    // others; "Enable" keeps its mark, which is what the next start reads.
    void intervalCommands() {
        QFETCH(QString, name);
        QFETCH(int, interval);
        auto form = openForm();
        QVERIFY(form);
        QVERIFY(!form->bbAutoRefresh->isChecked());
        QVERIFY(!form->frmDM()->timerRefresh->isActive());
        auto* action = form->findChild<QAction*>(name);
        QVERIFY(action);
        choose(*form, action);
        QCOMPARE(form->frmDM()->timerRefresh->interval(), interval);
        QVERIFY(form->frmDM()->timerRefresh->isActive());
        // Choosing an interval starts the timer without checking "Enable".
        QVERIFY(!form->bbAutoRefresh->isChecked());
        // Only the chosen interval keeps its check mark.
        for (QAction* a : form->refreshIntervals)
            QCOMPARE(a->isChecked(), a == action);
        // Closing and destroying the form makes the next openForm a new start, reading what the
        // first one kept.
        form->close();
        form.reset();

        form = openForm();
        QVERIFY(form);
        // On a new start the timer stays off, yet the interval and its check mark come back.
        QVERIFY(!form->bbAutoRefresh->isChecked());
        QVERIFY(!form->frmDM()->timerRefresh->isActive());
        QCOMPARE(form->frmDM()->timerRefresh->interval(), interval);
        QVERIFY(form->findChild<QAction*>(name)->isChecked());
        // "Enable" then runs the timer at the kept interval.
        choose(*form, form->bbAutoRefresh);
        QVERIFY(form->frmDM()->timerRefresh->isActive());
        QCOMPARE(form->frmDM()->timerRefresh->interval(), interval);
        QVERIFY(prompts.isEmpty());
    }

    // F5 reloads at once.
    void refreshKey() {
        auto form = openForm();
        QVERIFY(form);
        // Written straight to the database after the form loaded, so it only shows after a reload.
        station->addEvent(room, QDateTime(today, QTime(15, 0)), 30, QStringLiteral("Added"));
        QCOMPARE(captions(*form), QStringList{QStringLiteral("Review")});
        QTest::keyClick(form->Scheduler->viewArea(), Qt::Key_F5);
        QCOMPARE(captions(*form), (QStringList{QStringLiteral("Added"), QStringLiteral("Review")}));
    }

    void timerTick_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("refreshes");
        // The timer reloads only when the main window is active and the user is not working on a
        // selected event in the focused scheduler or typing in the in-place editor.
        QTest::newRow("another window active") << QStringLiteral("other window") << false;
        QTest::newRow("event selected in the focused scheduler")
            << QStringLiteral("event selected") << false;
        QTest::newRow("typing in the in-place editor") << QStringLiteral("in-place") << false;
        QTest::newRow("scheduler focused, nothing selected")
            << QStringLiteral("cells selected") << true;
        QTest::newRow("event selected, focus in the resource list")
            << QStringLiteral("list focused") << true;
    }
    void timerTick() {
        QFETCH(QString, situation);
        QFETCH(bool, refreshes);
        auto form = openForm();
        QVERIFY(form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QWidget* area = form->Scheduler->viewArea();
        // A negative x means no pixel of the label colour was found.
        const QPoint event = centreOf(area->grab().toImage(), label);
        QVERIFY(event.x() >= 0);
        // Local window that, when shown, takes activation away from the form; it goes away when
        // the test ends.
        QWidget other;
        if (situation == u"other window") {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else if (situation == u"event selected" || situation == u"list focused") {
            QTest::mouseClick(area, Qt::LeftButton, {}, event);
            QCOMPARE(form->Scheduler->selectedEvents().size(), 1);
            if (situation == u"list focused")
                form->ResourcesListView->setFocus();
        } else {
            // A free cell well below the event.
            QTest::mouseClick(area, Qt::LeftButton, {}, event + QPoint(0, area->height() / 3));
            QVERIFY(!form->Scheduler->hasSelectedEvents());
            if (situation == u"in-place") {
                // Typing on a selected free cell starts the in-place editor, which then holds the
                // focus.
                QTest::keyClicks(area, QStringLiteral("N"));
                QVERIFY(form->Scheduler->isEditingInPlace());
                QCOMPARE(QApplication::focusWidget(), form->Scheduler->inPlaceEditor());
            }
        }
        station->addEvent(room, QDateTime(today, QTime(15, 0)), 30, QStringLiteral("Added"));
        // The timer's slot is called directly, so the test does not wait for an interval.
        form->frmDM()->timerRefreshTimer();
        QCOMPARE(captions(*form).contains(QStringLiteral("Added")), refreshes);
        // Leaves the editor with Escape before the form is destroyed.
        if (form->Scheduler->isEditingInPlace())
            QTest::keyClick(form->Scheduler->inPlaceEditor(), Qt::Key_Escape);
        QVERIFY(prompts.isEmpty());
    }
};

// Builds the application's own application class before running the tests instead of using
// QTEST_MAIN.
int main(int argc, char** argv) {
    AgendixApplication app(argc, argv);
    TestRefreshCommands test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_refreshcommands.moc"
