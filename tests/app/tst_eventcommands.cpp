// The main window's "New event" command: where it is, and that Ctrl+N, the File menu and the
// toolbar button each open the event editor in the selected cells and save what is typed.
#include "app/resourcesschedulerform.h"
#include "mainwindowfixture.h"

#include "platform/scheduler/eventeditorform.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulertime.h"
#include "platform/ui/promptservice.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using mainwindowtest::kWexor;
using mainwindowtest::ScriptedLogin;

class TestEventCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Holds what mainwindowtest::recordPrompts returns for `prompts`; cleanup resets it first,
    // then the station, then the folder, the reverse of the order init creates them.
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;
    std::unique_ptr<mainwindowtest::Workstation> station;
    // Cleared at the end of init so that nothing gathered while setting up is counted; newEvent
    // expects it empty after the command, whether or not creating is allowed.
    QStringList prompts;
    // The ID returned for "Room"; newEvent counts the saved "Dentist" rows against it.
    int roomId = 0;
    // Read once per test object, so the day shown, the selected cells and the expected start all
    // use the same date.
    const QDate today = QDate::currentDate();

    // Opens the main window on the test folder at 1200 by 800, showing today's day view, and
    // returns null if the window is never exposed; every caller checks that with QVERIFY(form).
    std::unique_ptr<TResourcesSchedulerForm> openForm() {
        // A local, so the scripted login lasts only while the form below is built and shown.
        ScriptedLogin login({kWexor});
        auto form = std::make_unique<TResourcesSchedulerForm>(dir->path());
        form->resize(1200, 800);
        form->Scheduler->goToDate(today, scheduler::SchedulerViewType::Day);
        form->show();
        // Returns null instead of using QVERIFY, because QVERIFY returns from the function and can
        // only be used in a function that returns void.
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        // Both calls make the form the active window, so that the key and mouse events QTest sends
        // next reach it.
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
        return form;
    }

    // Looks only at the menu bar's top-level actions and picks the one whose menu has the object
    // name "bsiFile"; returns null if there is none, which commandPlaces checks.
    static QAction* fileMenuAction(TResourcesSchedulerForm& form) {
        for (QAction* a : form.menuBar()->actions()) {
            if (a->menu() && a->menu()->objectName() == QStringLiteral("bsiFile"))
                return a;
        }
        return nullptr;
    }

private Q_SLOTS:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        handler = mainwindowtest::recordPrompts(prompts);
        station = std::make_unique<mainwindowtest::Workstation>(dir->path());
        roomId = station->addResource(QStringLiteral("Room"), 1);
        station->grant(QStringLiteral("wexor"), QStringLiteral("View Room"));
        station->grant(QStringLiteral("wexor"), QStringLiteral("Edit Room"));
        prompts.clear();
    }
    void cleanup() {
        handler.reset();
        station.reset();
        dir.reset();
    }

    void commandPlaces() {
        auto form = openForm();
        QVERIFY(form);
        auto* action = form->findChild<QAction*>(QStringLiteral("bbNewEvent"));
        QVERIFY(action);
        QCOMPARE(action->text(), QStringLiteral("&New event"));
        QCOMPARE(action->statusTip(), QStringLiteral("New event"));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        // With Qt::ApplicationShortcut, Ctrl+N triggers the action from any window of the
        // application, not only from the widget that has focus.
        QCOMPARE(action->shortcutContext(), Qt::ApplicationShortcut);
        QVERIFY(!action->icon().isNull());
        QAction* file = fileMenuAction(*form);
        QVERIFY(file);
        QCOMPARE(file->menu()->actions().front(), action);
        auto* bar = form->findChild<QToolBar*>(QStringLiteral("barDefault"));
        QVERIFY(bar);
        // The size is checked first so that at(1) below is never called out of range.
        QVERIFY(bar->actions().size() >= 2);
        QCOMPARE(bar->actions().at(0), action);
        QCOMPARE(bar->actions().at(1)->objectName(), QStringLiteral("bbRefresh"));
        // Large, as on the rest of the bar.
        QCOMPARE(bar->iconSize(), QSize(32, 32));
    }

    // In the first three rows, each way of giving the command expects the editor and one saved
    // row. In the last row, Ctrl+N is pressed with creating switched off and expects neither.
    void newEvent_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("Ctrl+N") << QStringLiteral("shortcut") << true;
        QTest::newRow("File menu") << QStringLiteral("menu") << true;
        QTest::newRow("toolbar button") << QStringLiteral("toolbar") << true;
        QTest::newRow("Ctrl+N, creating not allowed") << QStringLiteral("shortcut") << false;
    }
    void newEvent() {
        QFETCH(QString, way);
        QFETCH(bool, allowed);
        auto form = openForm();
        QVERIFY(form);
        scheduler::SchedulerControl* control = form->Scheduler;
        // Set in every row, so the allowed rows do not depend on the control's default.
        control->setCreatingAllowed(allowed);
        // One resource, one day: the first column is the room today.
        control->selectCells(0, scheduler::wallMsecs(today, QTime(14, 0)),
                             scheduler::wallMsecs(today, QTime(14, 30)));

        // Becomes true only inside the timer's slot, once an editor has been found.
        bool editorShown = false;
        // The editor is modal, so the command below is expected not to return until the editor
        // closes. A timer with an interval of zero fires inside that wait, finds the editor, types
        // the subject and presses OK.
        QTimer answer;
        answer.setInterval(0);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* editor =
                qobject_cast<scheduler::EventEditorForm*>(QApplication::activeModalWidget());
            // Ticks before the editor is up, and every tick in the row where creating is not
            // allowed, return here and leave the timer running.
            if (!editor)
                return;
            // Stopped before typing, so that the slot answers one editor only once.
            answer.stop();
            editorShown = true;
            QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("teSubject")),
                             QStringLiteral("Dentist"));
            QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("btnOk")),
                              Qt::LeftButton);
        });
        answer.start();

        if (way == QStringLiteral("shortcut")) {
            // Sent to the view area; the application-wide shortcut context lets it reach the
            // action from there.
            QTest::keyClick(control->viewArea(), Qt::Key_N, Qt::ControlModifier);
        } else if (way == QStringLiteral("menu")) {
            QAction* file = fileMenuAction(*form);
            QTest::mouseClick(form->menuBar(), Qt::LeftButton, {},
                              form->menuBar()->actionGeometry(file).center());
            QMenu* menu = file->menu();
            // Waits, because the popup becomes visible only after the click's events are
            // processed.
            QTRY_VERIFY(menu->isVisible());
            // The first entry, which commandPlaces shows is the New event action.
            QAction* first = menu->actions().front();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(first).center());
        } else {
            auto* bar = form->findChild<QToolBar*>(QStringLiteral("barDefault"));
            QWidget* button = bar->widgetForAction(bar->actions().front());
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        }
        // Also stops the timer in the row where creating is not allowed, because no editor ever
        // stopped it there.
        answer.stop();

        QCOMPARE(editorShown, allowed);
        db::Connection& other = station->other();
        // Read through the station's second connection, so the count comes from what was written
        // to the database, not from the form's storage.
        const int rows =
            other
                .scalar(QStringLiteral("SELECT count(*) FROM \"SchedulerTable\" WHERE "
                                       "\"Caption\" = 'Dentist' AND \"ResourceID\" = :r"),
                        {{QStringLiteral(":r"), roomId}})
                .toInt();
        QCOMPARE(rows, allowed ? 1 : 0);
        if (allowed) {
            const QVariant stored = other.scalar(QStringLiteral(
                "SELECT \"Start\" FROM \"SchedulerTable\" WHERE \"Caption\" = 'Dentist'"));
            // The stored Start value is turned back into a QDateTime through the dialect before it
            // is compared with 14:00 of the selected cells.
            const QDateTime start =
                other.dialect().fromDatabase(stored, QMetaType(QMetaType::QDateTime)).toDateTime();
            QCOMPARE(start, QDateTime(today, QTime(14, 0)));
        }
        QCOMPARE(prompts, QStringList());
    }
};

QTEST_MAIN(TestEventCommands)
#include "tst_eventcommands.moc"
