// Views and date navigation of the main window: the whole weeks a selection loads, the day,
// week and month steps, the date box, and the request put off while a range is handed over.
#include "app/agendixapplication.h"
#include "app/resourcesschedulerform.h"
#include "app/viewnavigation.h"
#include "mainwindowfixture.h"

#include "data/frmdm.h"
#include "data/schedulerdatamanager.h"
#include "platform/db/dataset.h"
#include "platform/scheduler/datenavigator.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/ui/datebox.h"
#include "platform/ui/promptservice.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using mainwindowtest::kWexor;
using mainwindowtest::ScriptedLogin;
using scheduler::SchedulerViewType;

// Drives a logged-in scheduler window through its navigation commands, then checks the view type,
// the selected days and the range of events the data manager has loaded. init builds a fresh
// temporary directory for each test, with one resource and view and edit rights for the scripted
// user; cleanup drops it, so state carries over only within a single test. openForm builds the
// window and gives its view and navigator the same week start, and shownForm also shows and
// activates it for tests that send real key presses. EventQueries hooks the connection's command
// signal to count event loads, and the free functions weekRange and middleDay are checked both
// directly and through the window.
class TestViewNavigation : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Returned by recordPrompts with prompts as its target; it is held for the whole test and
    // reset first in cleanup.
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;
    QStringList prompts;

    // The window, logged in, with weeks starting on `weekStart` in the view and the navigator.
    std::unique_ptr<TResourcesSchedulerForm> openForm(Qt::DayOfWeek weekStart = Qt::Monday) {
        // Scripted to answer as kWexor, the user init grants rights on Room; it goes out of scope
        // once the window is built.
        ScriptedLogin login({kWexor});
        auto form = std::make_unique<TResourcesSchedulerForm>(dir->path());
        // The view and its navigator get the same week start, because it moves where loaded ranges
        // begin: 16 January 2008 loads from the 14th with Monday weeks and from the 13th with
        // Sunday weeks.
        form->Scheduler->setFirstDayOfWeek(weekStart);
        form->Scheduler->dateNavigator()->setFirstDayOfWeek(weekStart);
        return form;
    }

    // Counts the loads of events.
    struct EventQueries {
        // Every command run on the window's connection after construction passes through here.
        // Only names that mention the stored procedure or the events data set raise count, while
        // names keeps every command so a failing check can print what actually ran. Create it
        // after any setup whose loads should not be counted, as nextDayLoadsOnlyNewWeeks and
        // nestedChangeIsPutOff do.
        explicit EventQueries(TResourcesSchedulerForm& form) {
            form.frmDM()->myCon->willExecute.connect([this](const db::CommandInfo& c) {
                if (c.name.contains(QStringLiteral("SP_GetSchedulerData")) ||
                    c.name.contains(QStringLiteral("SchedulerDataSet")))
                    ++count;
                names << c.name;
            });
        }
        int count = 0;
        QStringList names;
    };

    // Loaded ranges are held as date-times, so expected dates are compared at 00:00 of that day.
    static QDateTime midnight(QDate d) { return QDateTime(d, QTime(0, 0)); }

    // The window shown and active, so that its shortcuts work as for a user.
    std::unique_ptr<TResourcesSchedulerForm> shownForm() {
        auto form = openForm();
        form->resize(1200, 800);
        form->show();
        form->activateWindow();
        // Shortcuts such as Ctrl+G reach only an active window. If activation never happens, null
        // is returned and the caller's QVERIFY(form) fails the test, rather than keys being sent
        // to nothing.
        if (!QTest::qWaitForWindowActive(form.get()))
            return nullptr;
        return form;
    }

    // Indexes by the int value of the view, so it relies on Day, WorkWeek, Week and Month
    // converting to 0, 1, 2 and 3; view must be one of those four.
    static QAction* viewCommand(TResourcesSchedulerForm& form, int view) {
        const QAction* commands[] = {form.bbDay, form.bbWorkWeek, form.bbWeek, form.bbMonth};
        return const_cast<QAction*>(commands[view]);
    }

private Q_SLOTS:
    // Runs once before all tests. The default locale set here decides the day-first order when
    // typedDate parses 25/12/2027 and 3.1.27.
    void initTestCase() {
        // Dates are typed as a British user types them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void init() {
        // A new directory for every test, so whatever one test's window writes under this path
        // cannot be restored by the next.
        dir = std::make_unique<QTemporaryDir>();
        handler = mainwindowtest::recordPrompts(prompts);
        // The workstation is built in the new directory with one resource, Room, and rights for
        // wexor to view and edit it; the login in openForm relies on these.
        mainwindowtest::Workstation station(dir->path());
        station.addResource(QStringLiteral("Room"), 1);
        station.grant(QStringLiteral("wexor"), QStringLiteral("View Room"));
        station.grant(QStringLiteral("wexor"), QStringLiteral("Edit Room"));
        // Cleared only after setup, so prompts raised while the workstation is built are not
        // counted against a test.
        prompts.clear();
    }
    void cleanup() {
        // Reset in the reverse order of init.
        handler.reset();
        dir.reset();
    }

    void weekRange_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<int>("weekStart");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        // The end is exclusive: the first day after the last whole week. 31 January 2008 is a
        // Thursday, so with Monday weeks its week runs from 28 January to 3 February and the range
        // ends on 4 February; with Sunday weeks it ends on 3 February.
        QTest::newRow("Jan 2008, Monday")
            << QDate(2008, 1, 16) << QDate(2008, 1, 31) << int(Qt::Monday) << QDate(2008, 1, 14)
            << QDate(2008, 2, 4);
        QTest::newRow("Jan 2008, Sunday")
            << QDate(2008, 1, 16) << QDate(2008, 1, 31) << int(Qt::Sunday) << QDate(2008, 1, 13)
            << QDate(2008, 2, 3);
        // A one-day selection still loads its whole week: Thursday 10 December 2026 gives 7 to 14
        // December.
        QTest::newRow("single day") << QDate(2026, 12, 10) << QDate(2026, 12, 10) << int(Qt::Monday)
                                    << QDate(2026, 12, 7) << QDate(2026, 12, 14);
        // Both edges of a week give the same range, so neither the first nor the last day spills
        // into a neighbouring week.
        QTest::newRow("first day of a week")
            << QDate(2026, 12, 7) << QDate(2026, 12, 7) << int(Qt::Monday) << QDate(2026, 12, 7)
            << QDate(2026, 12, 14);
        QTest::newRow("last day of a week")
            << QDate(2026, 12, 13) << QDate(2026, 12, 13) << int(Qt::Monday) << QDate(2026, 12, 7)
            << QDate(2026, 12, 14);
        // With Sunday weeks, a Saturday is the last day, so 12 December gives 6 to 13 December.
        QTest::newRow("Sunday start, Saturday")
            << QDate(2026, 12, 12) << QDate(2026, 12, 12) << int(Qt::Sunday) << QDate(2026, 12, 6)
            << QDate(2026, 12, 13);
        // Wednesday 30 December to Saturday 2 January crosses the year end and still gives one
        // week, 28 December to 4 January.
        QTest::newRow("across a year")
            << QDate(2026, 12, 30) << QDate(2027, 1, 2) << int(Qt::Monday) << QDate(2026, 12, 28)
            << QDate(2027, 1, 4);
    }
    void weekRange() {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(int, weekStart);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        // The pair holds the inclusive start in first and the exclusive end in second.
        const auto range = viewnavigation::weekRange(first, last, Qt::DayOfWeek(weekStart));
        QCOMPARE(range.first, start);
        QCOMPARE(range.second, end);
    }

    // The selection rule through the window, as the navigator reports a selection.
    void selectionRegistersWholeWeeks_data() {
        QTest::addColumn<int>("weekStart");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::newRow("Monday") << int(Qt::Monday) << QDate(2008, 1, 14) << QDate(2008, 2, 4);
        QTest::newRow("Sunday") << int(Qt::Sunday) << QDate(2008, 1, 13) << QDate(2008, 2, 3);
    }
    void selectionRegistersWholeWeeks() {
        QFETCH(int, weekStart);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        auto form = openForm(Qt::DayOfWeek(weekStart));
        // Called directly, as the navigator would call it, with 16 to 31 January 2008. The
        // registered range is widened to whole weeks by the week start set in openForm.
        form->SchedulerDateNavigatorSelectionChanged(QDate(2008, 1, 16), QDate(2008, 1, 31));
        const auto& loaded = form->frmDM()->dataManager()->LoadedRange();
        QCOMPARE(loaded.StartDate, midnight(start));
        QCOMPARE(loaded.EndDate, midnight(end));
        // The date box shows the start of the selection.
        QCOMPARE(form->barDate->date(), QDate(2008, 1, 16));
    }

    // "Next day" inside a loaded week costs no query; past its end, one.
    void nextDayLoadsOnlyNewWeeks() {
        auto form = openForm();
        const QDate wednesday(2026, 12, 9);
        // Selecting Wednesday 9 December 2026 loads the week of 7 to 14 December before counting
        // starts.
        form->Scheduler->selectDays(wednesday, wednesday, true);
        // Counting starts only now, so the load for the first selection is left out.
        EventQueries queries(*form);
        form->bbNextDay->trigger();
        QCOMPARE(form->Scheduler->selectedDays(), QList<QDate>{wednesday.addDays(1)});
        QCOMPARE(form->Scheduler->viewType(), SchedulerViewType::Day);
        // Thursday lies inside the loaded week, so no query runs.
        QCOMPARE(queries.count, 0);
        const QDate sunday(2026, 12, 13);
        // Sunday 13 December is still inside 7 to 14 December, so again no query runs.
        form->Scheduler->selectDays(sunday, sunday, true);
        QCOMPARE(queries.count, 0);
        // Monday 14 December is the exclusive end and lies outside the loaded range, so exactly
        // one load runs and moves the end to 21 December, one week later.
        form->bbNextDay->trigger();
        QVERIFY2(queries.count == 1, qPrintable(queries.names.join(u',')));
        QCOMPARE(form->frmDM()->dataManager()->LoadedRange().EndDate,
                 midnight(QDate(2026, 12, 21)));
    }

    void steps_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("shows");
        QTest::addColumn<int>("view");
        // From Wednesday 9 December a week step moves seven days either way; the previous-day row
        // starts on 1 December so that it crosses into November.
        QTest::newRow("previous week") << QStringLiteral("bbPreviousWeek") << QDate(2026, 12, 9)
                                       << QDate(2026, 12, 2) << int(SchedulerViewType::Week);
        QTest::newRow("next week") << QStringLiteral("bbNextWeek") << QDate(2026, 12, 9)
                                   << QDate(2026, 12, 16) << int(SchedulerViewType::Week);
        QTest::newRow("previous day") << QStringLiteral("bbPreviousDay") << QDate(2026, 12, 1)
                                      << QDate(2026, 11, 30) << int(SchedulerViewType::Day);
    }
    void steps() {
        QFETCH(QString, command);
        QFETCH(QDate, from);
        QFETCH(QDate, shows);
        QFETCH(int, view);
        auto form = openForm();
        form->Scheduler->selectDays(from, from, true);
        // Actions are looked up by object name, so each row's string must match the object name of
        // an action on the window; an unknown name gives null here.
        form->findChild<QAction*>(command)->trigger();
        QCOMPARE(int(form->Scheduler->viewType()), view);
        QVERIFY2(form->Scheduler->selectedDays().contains(shows),
                 qPrintable(form->Scheduler->selectedDays().first().toString()));
        // What is shown is loaded.
        const auto& loaded = form->frmDM()->dataManager()->LoadedRange();
        // The loaded range must cover every shown day: it starts on or before the first day, and
        // its exclusive end comes after the last.
        QVERIFY(loaded.StartDate <= midnight(form->Scheduler->selectedDays().first()));
        QVERIFY(loaded.EndDate > midnight(form->Scheduler->selectedDays().last()));
    }

    // A month step is 30 days from the middle selected day, in the month view.
    void monthSteps() {
        auto form = openForm();
        // A week whose middle (fourth) day is 14 February.
        form->Scheduler->selectDays(QDate(2008, 2, 11), QDate(2008, 2, 17), false);
        QCOMPARE(viewnavigation::middleDay(form->Scheduler->selectedDays()), QDate(2008, 2, 14));
        // Thirty days before 14 February 2008 is 15 January (14 days back to 31 January, then 16
        // more), and the command also switches to the month view.
        form->bbPreviousMonth->trigger();
        QCOMPARE(form->Scheduler->viewType(), SchedulerViewType::Month);
        QVERIFY(form->Scheduler->selectedDays().contains(QDate(2008, 1, 15)));
        // The month view selects a different span, so the next step's middle is taken from what is
        // selected now, not from 15 January.
        const QDate middle = viewnavigation::middleDay(form->Scheduler->selectedDays());
        form->bbNextMonth->trigger();
        QCOMPARE(form->Scheduler->viewType(), SchedulerViewType::Month);
        QVERIFY(form->Scheduler->selectedDays().contains(middle.addDays(30)));
    }

    void viewModes() {
        auto form = openForm();
        const QDate thursday(2026, 12, 10);
        form->Scheduler->selectDays(thursday, thursday, true);
        // The work week that contains Thursday 10 December 2026 begins on Monday the 7th.
        form->bbWorkWeek->trigger();
        QCOMPARE(form->Scheduler->viewType(), SchedulerViewType::WorkWeek);
        QCOMPARE(form->Scheduler->selectedDays().first(), QDate(2026, 12, 7));
        form->bbWeek->trigger();
        QCOMPARE(form->Scheduler->viewType(), SchedulerViewType::Week);
        form->bbMonth->trigger();
        QCOMPARE(form->Scheduler->viewType(), SchedulerViewType::Month);
        // The month view's selection includes the day that was current before the switch.
        QVERIFY(form->Scheduler->selectedDays().contains(QDate(2026, 12, 10)));
        form->bbDay->trigger();
        QCOMPARE(form->Scheduler->viewType(), SchedulerViewType::Day);
        QCOMPARE(form->Scheduler->selectedDays().size(), 1);
        // Check items: grouping, position, side panels.
        form->bbDate->trigger();
        QCOMPARE(form->Scheduler->groupBy(), scheduler::SchedulerGroupBy::Date);
        QVERIFY(!form->bbResource->isChecked());
        form->bbAtLeft->trigger();  // "At &right"
        QCOMPARE(form->Scheduler->viewPosition(), scheduler::SchedulerViewPosition::Right);
        // Starting from a fresh directory, one trigger of each side-panel item hides that panel.
        form->bbDateNavigator->trigger();
        QVERIFY(!form->Scheduler->isDateNavigatorVisible());
        form->bbControlBox->trigger();
        QVERIFY(!form->Scheduler->isControlBoxVisible());
    }

    // The check marks follow the view restored from the layout file.
    void checksFollowRestoredLayout() {
        {
            // This first window is destroyed at the end of the block, before the second opens in
            // the same directory, so the second can see only what the first left behind there.
            auto form = openForm();
            form->bbDate->trigger();
            form->bbAtLeft->trigger();
            form->bbDateNavigator->trigger();
        }
        // Each check item must match the restored state: Date checked and Resource not, At left
        // checked, and the navigator item unchecked because its panel was hidden.
        auto form = openForm();
        QCOMPARE(form->Scheduler->groupBy(), scheduler::SchedulerGroupBy::Date);
        QVERIFY(form->bbDate->isChecked());
        QVERIFY(!form->bbResource->isChecked());
        QVERIFY(form->bbAtLeft->isChecked());
        QVERIFY(!form->bbDateNavigator->isChecked());
    }

    void today() {
        auto form = openForm();
        // Fixing the scheduler's current time makes today 15 May 2030, a Wednesday, whatever clock
        // the test runs under.
        form->Scheduler->setCurrentDateTime(QDateTime(QDate(2030, 5, 15), QTime(10, 0)));
        form->bbToday->trigger();
        QCOMPARE(form->Scheduler->selectedDays(), QList<QDate>{QDate(2030, 5, 15)});
        // The load starts on Monday 13 May, the first day of that week.
        QCOMPARE(form->frmDM()->dataManager()->LoadedRange().StartDate,
                 midnight(QDate(2030, 5, 13)));
        QCOMPARE(form->barDate->date(), QDate(2030, 5, 15));
    }

    // A date chosen in the date box shows that day; the box follows every new selection
    // without navigating again.
    void dateBox() {
        auto form = openForm();
        // Setting the box is enough to navigate: 3 March 2027 is shown in the day view and loads
        // from Monday 1 March.
        form->barDate->setDate(QDate(2027, 3, 3));
        QCOMPARE(form->Scheduler->viewType(), SchedulerViewType::Day);
        QCOMPARE(form->Scheduler->selectedDays(), QList<QDate>{QDate(2027, 3, 3)});
        QCOMPARE(form->frmDM()->dataManager()->LoadedRange().StartDate,
                 midnight(QDate(2027, 3, 1)));
        // A three-day selection moves the box to its first day, 7 April. The selection keeps all
        // three days, which shows that the box's change did not navigate back to a single day.
        form->Scheduler->selectDays(QDate(2027, 4, 7), QDate(2027, 4, 9), true);
        QCOMPARE(form->barDate->date(), QDate(2027, 4, 7));
        QCOMPARE(form->Scheduler->selectedDays().size(), 3);
    }

    // Ctrl+G and a typed date: the date is taken whole and shown in the view the user has.
    void typedDate_data() {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        const auto day = int(SchedulerViewType::Day);
        QTest::newRow("day, next year")
            << day << QStringLiteral("25/12/2027") << QDate(2027, 12, 25);
        QTest::newRow("day, this month")
            << day << QStringLiteral("21/12/2026") << QDate(2026, 12, 21);
        // Day-first parsing reads 3.1.27 as 3 January, and the two-digit year is taken as 2027.
        QTest::newRow("day, dots, short year")
            << day << QStringLiteral("3.1.27") << QDate(2027, 1, 3);
        QTest::newRow("work week") << int(SchedulerViewType::WorkWeek)
                                   << QStringLiteral("22/12/2027") << QDate(2027, 12, 22);
        QTest::newRow("week") << int(SchedulerViewType::Week) << QStringLiteral("25/12/2027")
                              << QDate(2027, 12, 25);
        QTest::newRow("month") << int(SchedulerViewType::Month) << QStringLiteral("25/12/2027")
                               << QDate(2027, 12, 25);
    }
    void typedDate() {
        QFETCH(int, view);
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        // Needs the shown, active window, because Ctrl+G and the typed keys arrive as real key
        // events.
        auto form = shownForm();
        QVERIFY(form);
        // Every row starts from 14 December 2026 in the day view, then switches to the row's view
        // before typing.
        form->Scheduler->goToDate(QDate(2026, 12, 14), SchedulerViewType::Day);
        viewCommand(*form, view)->trigger();
        QTest::keyClick(form.get(), Qt::Key_G, Qt::ControlModifier);
        QWidget* typing = QApplication::focusWidget();
        // Ctrl+G must put the focus in the date box's line edit, because the keys below go to
        // whatever widget has focus.
        QCOMPARE(typing, form->barDate->lineEdit());
        QTest::keyClicks(typing, typed);
        QTest::keyClick(typing, Qt::Key_Return);
        QCOMPARE(int(form->Scheduler->viewType()), view);
        // The scheduler's own date must be the typed day, not only one of its selected days.
        QCOMPARE(form->Scheduler->date(), date);
        QVERIFY(form->Scheduler->selectedDays().contains(date));
        QCOMPARE(form->barDate->date(), date);
        const auto& loaded = form->frmDM()->dataManager()->LoadedRange();
        QVERIFY(loaded.StartDate <= midnight(form->Scheduler->selectedDays().first()));
        QVERIFY(loaded.EndDate > midnight(form->Scheduler->selectedDays().last()));
        // Alt+Down in the box opens its calendar, not the window's "Next week".
        const QList<QDate> days = form->Scheduler->selectedDays();
        // Sent to the line edit itself. Comparing the selection before and after means a jump to
        // the next week would show up as a changed selection.
        QTest::keyClick(typing, Qt::Key_Down, Qt::AltModifier);
        QTRY_VERIFY(form->barDate->isCalendarVisible());
        QCOMPARE(form->Scheduler->selectedDays(), days);
    }

    // Switching views keeps the day the user is on: a month view's first cell lies in the
    // month before.
    void viewsKeepTheDay_data() {
        QTest::addColumn<int>("through");
        QTest::newRow("month") << int(SchedulerViewType::Month);
        QTest::newRow("week") << int(SchedulerViewType::Week);
        QTest::newRow("work week") << int(SchedulerViewType::WorkWeek);
    }
    void viewsKeepTheDay() {
        QFETCH(int, through);
        auto form = openForm();
        const QDate wednesday(2026, 12, 16);
        // Starts in the day view on Wednesday 16 December 2026. In the month view the selection
        // begins on 30 November, so the current day has to be kept apart from the first selected
        // cell.
        form->Scheduler->goToDate(wednesday, SchedulerViewType::Day);
        viewCommand(*form, through)->trigger();
        QCOMPARE(int(form->Scheduler->viewType()), through);
        QCOMPARE(form->Scheduler->date(), wednesday);
        QCOMPARE(form->barDate->date(), wednesday);
        // Back in the day view, the single selected day must be the Wednesday, not the first day
        // of the wider view.
        form->bbDay->trigger();
        QCOMPARE(form->Scheduler->selectedDays(), QList<QDate>{wednesday});
        // And on into the month and back through the week.
        form->bbMonth->trigger();
        form->bbWeek->trigger();
        form->bbDay->trigger();
        QCOMPARE(form->Scheduler->selectedDays(), QList<QDate>{wednesday});
    }

    // The month view: the date box and the navigator follow the month shown, and the view
    // names it.
    void monthViewFollowsItsMonth() {
        auto form = shownForm();
        QVERIFY(form);
        const scheduler::DateNavigator* navigator = form->Scheduler->dateNavigator();
        form->Scheduler->goToDate(QDate(2026, 12, 14), SchedulerViewType::Day);
        form->bbMonth->trigger();
        // 14 December 2026 in a month view with Monday weeks: the grid starts on Monday 30
        // November, while the box keeps 14 December and the layout reports December as the shown
        // month.
        QCOMPARE(form->Scheduler->selectedDays().first(), QDate(2026, 11, 30));
        QCOMPARE(form->barDate->date(), QDate(2026, 12, 14));
        QCOMPARE(form->Scheduler->viewLayout().shownMonth(), QDate(2026, 12, 1));
        QVERIFY(!form->Scheduler->viewLayout().titleArea().isEmpty());
        // Three next-month steps show January, February and March 2027. Each time, the box and the
        // scheduler agree on one date within that month, and the navigator must give a non-empty
        // rectangle for the 15th, meaning it has scrolled to show that month.
        for (int step = 1; step <= 3; ++step) {
            form->bbNextMonth->trigger();
            const QDate month = QDate(2026, 12, 1).addMonths(step);
            QCOMPARE(form->Scheduler->viewLayout().shownMonth(), month);
            const QDate shown = form->barDate->date();
            QCOMPARE(QDate(shown.year(), shown.month(), 1), month);
            QCOMPARE(form->Scheduler->date(), shown);
            QVERIFY2(!navigator->dayRect(QDate(month.year(), month.month(), 15)).isEmpty(),
                     qPrintable(navigator->firstMonth().toString()));
        }
        // Four steps back from March 2027 land on November 2026, one month before the starting
        // December.
        form->bbPreviousMonth->trigger();
        form->bbPreviousMonth->trigger();
        form->bbPreviousMonth->trigger();
        form->bbPreviousMonth->trigger();
        QCOMPARE(form->Scheduler->viewLayout().shownMonth(), QDate(2026, 11, 1));
        QVERIFY(!navigator->dayRect(QDate(2026, 11, 15)).isEmpty());
        // The title strip shows the month's name over the whole width of the view.
        QCoreApplication::processEvents();
        const QImage view = form->Scheduler->viewArea()->grab().toImage();
        const QRect title = form->Scheduler->viewLayout().titleArea();
        // The image is measured in device pixels, so dividing by the pixel ratio gives the logical
        // width; one pixel of slack allows for rounding.
        QVERIFY(title.width() >= view.width() / view.devicePixelRatio() - 1);
        // Samples the middle row of the title: an empty strip yields only one or two colours,
        // while drawn text adds more.
        QSet<QRgb> colours;
        for (int x = title.left(); x < title.right(); ++x)
            colours.insert(view.pixel(x, title.center().y()));
        QVERIFY2(colours.size() > 2, "nothing is written in the title strip");
    }

    // A selection reported while a range is handed over waits; a second after the last such
    // report the navigator's whole shown range is registered once.
    void nestedChangeIsPutOff() {
        auto form = openForm();
        // The events data set's afterOpen fires inside range registration, so a selection reported
        // from it arrives while a range is being handed over.
        db::DataSet* events = form->frmDM()->SchedulerDataSet;
        int nested = 0;
        const int hook = events->afterOpen.connect([&](db::DataSet&) {
            // Re-enters at most twice, when nested is 0 and when it is 1, each time reporting 1
            // January 2031; later opens only raise the count.
            if (nested++ < 2)
                form->SchedulerDateNavigatorSelectionChanged(QDate(2031, 1, 1), QDate(2031, 1, 1));
        });
        // The outer request, for Wednesday 5 June 2030, registers from Monday 3 June.
        form->SchedulerDateNavigatorSelectionChanged(QDate(2030, 6, 5), QDate(2030, 6, 5));
        // Disconnected before the timer fires, so the put-off load cannot re-enter the hook.
        events->afterOpen.disconnect(hook);
        QVERIFY(nested >= 1);
        // Once the outer call has returned, no handover is in progress, but the timer still holds
        // the put-off request for 1000 ms.
        QVERIFY(!form->RangeUpdateActive());
        QVERIFY(form->RangeUpdateTimer() != nullptr);
        QVERIFY(form->RangeUpdateTimer()->isActive());
        QCOMPARE(form->RangeUpdateTimer()->interval(), 1000);
        // Only the outer request is registered so far.
        QCOMPARE(form->frmDM()->dataManager()->LoadedRange().StartDate,
                 midnight(QDate(2030, 6, 3)));
        // Counting starts after the outer load, so only the put-off load is counted.
        EventQueries queries(*form);
        // Waits up to three seconds for the one-second timer to fire and stop.
        QTRY_VERIFY_WITH_TIMEOUT(!form->RangeUpdateTimer()->isActive(), 3000);
        const scheduler::DateNavigator* navigator = form->Scheduler->dateNavigator();
        const auto& loaded = form->frmDM()->dataManager()->LoadedRange();
        // The put-off load covers the navigator's whole shown range, not just the nested 2031 day:
        // from its first date to the day after its last.
        QVERIFY(loaded.StartDate <= midnight(navigator->firstDate()));
        QVERIFY(loaded.EndDate >= midnight(navigator->lastDate().addDays(1)));
        QCOMPARE(queries.count, 1);
    }
};

int main(int argc, char** argv) {
    // The tests run under the application's own object, and qExec receives the command line, so
    // single tests or rows can be chosen from it.
    AgendixApplication app(argc, argv);
    TestViewNavigation test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_viewnavigation.moc"
