// The search panel of the main window over a real SQLite database: the text, day and resource
// restrictions as the user sets them in the panel, the events loaded for the search beyond the
// shown week, and the results written into the results grid.
#include "app/agendixapplication.h"
#include "app/resourcesschedulerform.h"
#include "mainwindowfixture.h"

#include "data/frmdm.h"
#include "data/schedulerdatamanager.h"
#include "platform/scheduler/recurrenceinfo.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/ui/checkcombobox.h"
#include "platform/ui/datebox.h"
#include "search/eventsearchframe.h"
#include "tests/scheduler/widgettestsetup.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using mainwindowtest::kWexor;

// A single form serves every test function: it is opened in initTestCase and kept until
// cleanupTestCase. The search panel's text, check boxes and dates therefore carry over from one
// test to the next, so each test first sets the ones it relies on.
class TestEventSearch : public QObject {
    Q_OBJECT

    mainwindowtest::WindowTestFolder folder;
    std::unique_ptr<mainwindowtest::Workstation>& station = folder.station;
    QStringList& prompts = folder.prompts;
    // Opened after all rows are written and reset before the folder is torn down.
    std::unique_ptr<TResourcesSchedulerForm> form;
    // Far from the shown week: only the search loads these days.
    const QDate day = QDate::currentDate().addYears(3);

    // Example: at(1, 12) is 12:00 on the day after `day`, and at(10, 0, 30) is 00:30 ten days
    // after it.
    QDateTime at(int days, int hour, int minute = 0) const {
        return QDateTime(day.addDays(days), QTime(hour, minute));
    }

    // Writes the row straight into SchedulerTable through the second connection, so the form sees
    // it only by loading from the database. A non-empty recurrence string gives EventType 1 with
    // that string; otherwise EventType is 0 and RecurrenceInfo is null.
    void addEvent(const QVariant& resource, const QDateTime& start, const QDateTime& finish,
                  const QString& caption, const QString& location = {}, const QString& message = {},
                  const QString& recurrence = {}) {
        station->other().execute(
            QStringLiteral("INSERT INTO \"SchedulerTable\" (\"GUID\", \"ResourceID\", "
                           "\"Caption\", \"Location\", \"Message\", \"Start\", \"Finish\", "
                           "\"EventType\", \"RecurrenceInfo\", \"LabelColor\", \"Options\", "
                           "\"State\") VALUES (:g, :r, :c, :l, :m, :s, :f, :t, :i, 0, 0, 0)"),
            {{QStringLiteral(":g"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
             {QStringLiteral(":r"), resource},
             {QStringLiteral(":c"), caption},
             {QStringLiteral(":l"), location},
             {QStringLiteral(":m"), message},
             {QStringLiteral(":s"), start},
             {QStringLiteral(":f"), finish},
             {QStringLiteral(":t"), recurrence.isEmpty() ? 0 : 1},
             {QStringLiteral(":i"), recurrence.isEmpty() ? QVariant() : QVariant(recurrence)}});
    }

    TEventSearchFrame* frame() const { return form->eventSearchFrame; }

    // Sets a check box as the user does, with the space bar.
    static void tick(QCheckBox* box, bool on) {
        // Presses space only if the state differs, so a call with the current state changes
        // nothing; the QCOMPARE fails the test if the key did not toggle the box.
        if (box->isChecked() != on)
            QTest::keyClick(box, Qt::Key_Space);
        QCOMPARE(box->isChecked(), on);
    }

    // Ticks the named resources in the open drop-down list.
    static void checkResources(CheckComboBox* box, const QStringList& names) {
        // Clicks the centre of each row whose text is in `names`; names the box does not hold are
        // ignored, and an empty list ticks nothing.
        box->showPopup();
        QAbstractItemView* view = box->view();
        QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        for (int row = 0; row < box->count(); ++row) {
            if (names.contains(box->itemText(row)))
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                                  view->visualRect(view->model()->index(row, 0)).center());
        }
        box->hidePopup();
    }

    void search() {
        QToolButton* button = frame()->imSearch;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }

    // Sorted, so comparisons do not depend on the order in which the search writes its rows.
    QStringList resultCaptions() const {
        QStringList captions;
        const QStandardItemModel* model = form->searchResultsModel;
        for (int row = 0; row < model->rowCount(); ++row)
            captions << model->index(row, TEventSearchFrame::Caption).data().toString();
        captions.sort();
        return captions;
    }

private Q_SLOTS:
    // Two rooms are readable and editable by wexor, and every event lies days after `day`, so only
    // a search loads them.
    void initTestCase() {
        schedulertest::failOnUnexpectedWarnings();
        folder.setUp();
        const int room1 = station->addResource(QStringLiteral("Room 1"), 0);
        const int room2 = station->addResource(QStringLiteral("Room 2"), 1);
        for (const char* p : {"View Room 1", "View Room 2", "Edit Room 1", "Edit Room 2"})
            station->grant(QStringLiteral("wexor"), QString::fromLatin1(p));
        addEvent(room1, at(0, 10), at(0, 11), QStringLiteral("Team Meeting"));
        addEvent(room1, at(1, 12), at(1, 13), QStringLiteral("Lunch"),
                 QStringLiteral("meeting room B"));
        addEvent(room2, at(2, 9), at(2, 10), QStringLiteral("Call"), {},
                 QStringLiteral("prepare the MEETING notes"));
        addEvent(room2, at(3, 9), at(3, 10), QStringLiteral("Costs *all* items?"));
        addEvent(room2, at(3, 10), at(3, 11), QStringLiteral("Costs all items"));
        // A null integer as ResourceID stores this event without a resource.
        addEvent(QVariant(QMetaType(QMetaType::Int)), at(4, 9), at(4, 10),
                 QStringLiteral("Unassigned task"));
        // Runs from 00:00 to 00:30 on day 10, the day after the 9..9 range.
        addEvent(room1, at(10, 0), at(10, 0, 30), QStringLiteral("Starts at midnight"));
        // Runs from 23:00 on day 7 to 00:00 on day 8, so it finishes exactly at the start of day
        // 8.
        addEvent(room1, at(7, 23), at(8, 0), QStringLiteral("Ends at midnight"));
        scheduler::RecurrenceInfo daily;
        daily.recurrence = scheduler::TcxRecurrence::cxreDaily;
        daily.periodicity = 1;
        daily.dayType = scheduler::TcxDayType::cxdtDay;
        // The criteria rows expect this event within days 19 to 26 and not within days 25 to 27,
        // which fits five daily occurrences on days 20 to 24.
        daily.count = 5;
        daily.start = at(20, 9);
        addEvent(room2, at(20, 9), at(20, 10), QStringLiteral("Daily standup"), {}, {},
                 daily.encode());
        // Alone on day 30, so only searches without a date restriction reach it.
        addEvent(room1, at(30, 9), at(30, 10), QStringLiteral("Later"));

        form = mainwindowtest::openForm(folder.dir->path(), kWexor);
        QVERIFY(form);
        // At the start, the search panel is shown and the results panel is hidden; criteria hides
        // the results panel again before each row.
        QVERIFY(form->dpSearch->isVisible());
        QVERIFY(!form->dpSearchResults->isVisible());
        prompts.clear();
    }
    void cleanupTestCase() {
        form.reset();
        folder.tearDown();
    }

    void criteria_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("between");
        QTest::addColumn<int>("first");  // days after `day`; -1 leaves the box empty
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("inResources");
        QTest::addColumn<QStringList>("resources");
        QTest::addColumn<QStringList>("found");
        const QStringList none;
        // "MeeTing" matches Team Meeting by its caption, Lunch by its location "meeting room B"
        // and Call by its message.
        QTest::newRow("text in caption, location or message, any case, blanks trimmed")
            << QStringLiteral("  MeeTing ") << false << -1 << -1 << false << none
            << QStringList{QStringLiteral("Call"), QStringLiteral("Lunch"),
                           QStringLiteral("Team Meeting")};
        // The asterisks are matched literally, so "Costs all items" is not found.
        QTest::newRow("* is a character")
            << QStringLiteral("*all*") << false << -1 << -1 << false << none
            << QStringList{QStringLiteral("Costs *all* items?")};
        QTest::newRow("? is a character")
            << QStringLiteral("items?") << false << -1 << -1 << false << none
            << QStringList{QStringLiteral("Costs *all* items?")};
        // Days 3 to 1 are searched as days 1 to 3: Lunch on day 1, Call on day 2 and both Costs
        // events on day 3.
        QTest::newRow("end before start is swapped")
            << QString() << true << 3 << 1 << false << none
            << QStringList{QStringLiteral("Call"), QStringLiteral("Costs *all* items?"),
                           QStringLiteral("Costs all items"), QStringLiteral("Lunch")};
        QTest::newRow("one date filled searches all dates")
            << QStringLiteral("costs") << true << 1 << -1 << false << none
            << QStringList{QStringLiteral("Costs *all* items?"), QStringLiteral("Costs all items")};
        // Day 9 itself holds nothing; Starts at midnight begins at 00:00 on day 10 and is
        // therefore counted.
        QTest::newRow("the last day whole, and 00:00 of the day after it")
            << QString() << true << 9 << 9 << false << none
            << QStringList{QStringLiteral("Starts at midnight")};
        // Ends at midnight starts on day 7 but finishes at 00:00 on day 8, so a search for day 8
        // alone finds it.
        QTest::newRow("finish at 00:00 of the first day")
            << QString() << true << 8 << 8 << false << none
            << QStringList{QStringLiteral("Ends at midnight")};
        QTest::newRow("recurring event listed once")
            << QString() << true << 19 << 26 << false << none
            << QStringList{QStringLiteral("Daily standup")};
        QTest::newRow("recurring event without occurrence in the days")
            << QString() << true << 25 << 27 << false << none << QStringList();
        // An event without resource falls under no "View " permission: it is never loaded, so
        // no search finds it, also where only events without resource are asked for.
        QTest::newRow("no resource checked finds only events without resource: none loaded")
            << QString() << false << -1 << -1 << true << none << QStringList();
        // Room 2 holds Call, both Costs events and Daily standup; Unassigned task is left out, and
        // it was never loaded in any case.
        QTest::newRow("a resource checked leaves out events without resource")
            << QString() << false << -1 << -1 << true << QStringList{QStringLiteral("Room 2")}
            << QStringList{QStringLiteral("Call"), QStringLiteral("Costs *all* items?"),
                           QStringLiteral("Costs all items"), QStringLiteral("Daily standup")};
        // Only day 3 and Room 2 are searched, and the text "all" keeps both Costs events from that
        // day.
        QTest::newRow("text, resource and days together")
            << QStringLiteral("all") << true << 3 << 3 << true
            << QStringList{QStringLiteral("Room 2")}
            << QStringList{QStringLiteral("Costs *all* items?"), QStringLiteral("Costs all items")};
        // Nine captions: every event inserted above except Unassigned task.
        QTest::newRow("no restriction finds every loaded event")
            << QString() << false << -1 << -1 << false << none
            << QStringList{QStringLiteral("Call"),
                           QStringLiteral("Costs *all* items?"),
                           QStringLiteral("Costs all items"),
                           QStringLiteral("Daily standup"),
                           QStringLiteral("Ends at midnight"),
                           QStringLiteral("Later"),
                           QStringLiteral("Lunch"),
                           QStringLiteral("Starts at midnight"),
                           QStringLiteral("Team Meeting")};
    }
    void criteria() {
        QFETCH(QString, text);
        QFETCH(bool, between);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, inResources);
        QFETCH(QStringList, resources);
        QFETCH(QStringList, found);
        TEventSearchFrame* f = frame();
        // Hidden first, so that the check after the search shows the search brought the results
        // panel back.
        form->dpSearchResults->hide();
        f->editCaption->setFocus();
        f->editCaption->selectAll();
        // The old text is cleared with select-all and Backspace, so the box gets key events as it
        // would from a user.
        QTest::keyClick(f->editCaption, Qt::Key_Backspace);
        QTest::keyClicks(f->editCaption, text);
        // Unticked first, so that ticking rebuilds the list with nothing checked.
        tick(f->checkResource, false);
        // With the box unticked, the resource list is disabled.
        QVERIFY(!f->cbResource->isEnabled());
        tick(f->checkResource, inResources);
        if (inResources) {
            QVERIFY(f->cbResource->isEnabled());
            // Two entries, one for each room.
            QCOMPARE(f->cbResource->count(), 2);
            checkResources(f->cbResource, resources);
        }
        tick(f->checkDate, between);
        QCOMPARE(f->dateStart->isEnabled(), between);
        QCOMPARE(f->dateEnd->isEnabled(), between);
        // A negative offset sets a null date, which leaves the box empty.
        const auto setDate = [this](ui::DateBox* edit, int days) {
            edit->setDate(days < 0 ? QDate() : day.addDays(days));
        };
        setDate(f->dateStart, first);
        setDate(f->dateEnd, last);
        search();
        QCOMPARE(resultCaptions(), found);
        // The results panel comes up; the search's range is given back.
        QVERIFY(form->dpSearchResults->isVisible());
        QVERIFY(!form->frmDM()->dataManager()->HasRange(f));
        QVERIFY(prompts.isEmpty());
    }

    // The days typed into the date boxes in the user's format, ended with Enter, which
    // searches; text that is no date is refused with a message and left as typed.
    void typedDates() {
        TEventSearchFrame* f = frame();
        // Fixes the date boxes' locale, so that dd/MM/yyyy is the user's format whatever the
        // machine's locale is.
        const QLocale british(QLocale::English, QLocale::UnitedKingdom);
        f->dateStart->setLocale(british);
        f->dateEnd->setLocale(british);
        f->editCaption->clear();
        tick(f->checkResource, false);
        tick(f->checkDate, true);
        const auto type = [](ui::DateBox* box, const QString& text) {
            QLineEdit* edit = box->lineEdit();
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClicks(edit, text);
        };
        type(f->dateStart, day.addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
        // Typed with dots and a two-digit year, a different layout from the start box, and still
        // expected to be read as day + 2.
        type(f->dateEnd, day.addDays(2).toString(QStringLiteral("d.M.yy")));
        // Return both accepts the end date and searches: days 1 to 2 hold Lunch and Call.
        QTest::keyClick(f->dateEnd->lineEdit(), Qt::Key_Return);
        QCOMPARE(f->dateStart->date(), day.addDays(1));
        QCOMPARE(f->dateEnd->date(), day.addDays(2));
        QCOMPARE(resultCaptions(), (QStringList{QStringLiteral("Call"), QStringLiteral("Lunch")}));
        QVERIFY(prompts.isEmpty());

        // 31 February does not exist, so this text is refused.
        type(f->dateEnd, QStringLiteral("31/02/2030"));
        QTest::keyClick(f->dateEnd->lineEdit(), Qt::Key_Return);
        QCOMPARE(prompts, QStringList{QStringLiteral("\"31/02/2030\" is not a date.")});
        QCOMPARE(f->dateEnd->lineEdit()->text(), QStringLiteral("31/02/2030"));
        prompts.clear();
        // An emptied box opens its calendar at today.
        type(f->dateStart, QString());
        // Tab leaves the emptied box, which then holds a null date.
        QTest::keyClick(f->dateStart->lineEdit(), Qt::Key_Tab);
        QVERIFY(f->dateStart->date().isNull());
        f->dateStart->showCalendar();
        QCOMPARE(f->dateStart->calendar()->selectedDate(), QDate::currentDate());
        // Closes the calendar's popup window so it stays out of the rest of the test.
        f->dateStart->calendar()->window()->hide();
        // The refused text is still in the end box when dates are switched off.
        tick(f->checkDate, false);
        // Text left in switched-off boxes does not stop a search.
        f->editCaption->setText(QStringLiteral("lunch"));
        QTest::keyClick(f->editCaption, Qt::Key_Return);
        QCOMPARE(resultCaptions(), QStringList{QStringLiteral("Lunch")});
        QVERIFY(prompts.isEmpty());
    }

    // Each row carries the event's values; the resource shows its name over its ID.
    void resultColumns() {
        TEventSearchFrame* f = frame();
        tick(f->checkResource, false);
        tick(f->checkDate, false);
        f->editCaption->setText(QStringLiteral("lunch"));
        // Enter in the text box searches too.
        QTest::keyClick(f->editCaption, Qt::Key_Return);
        const QStandardItemModel* m = form->searchResultsModel;
        QCOMPARE(m->rowCount(), 1);
        // Seven columns, whose headers are checked in order below.
        QCOMPARE(m->columnCount(), 7);
        QStringList headers;
        for (int c = 0; c < m->columnCount(); ++c)
            headers << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{QStringLiteral("ID"), QStringLiteral("Caption"),
                                       QStringLiteral("Resource"), QStringLiteral("Start"),
                                       QStringLiteral("Finish"), QStringLiteral("Location"),
                                       QStringLiteral("Message")}));
        QCOMPARE(m->index(0, TEventSearchFrame::Resource).data().toString(),
                 QStringLiteral("Room 1"));
        // The column shows the resource's name, while kValueRole holds its ID, which is above
        // zero.
        QVERIFY(
            m->index(0, TEventSearchFrame::Resource).data(TEventSearchFrame::kValueRole).toInt() >
            0);
        QCOMPARE(m->index(0, TEventSearchFrame::Start).data().toDateTime(), at(1, 12));
        QCOMPARE(m->index(0, TEventSearchFrame::Finish).data().toDateTime(), at(1, 13));
        QCOMPARE(m->index(0, TEventSearchFrame::Location).data().toString(),
                 QStringLiteral("meeting room B"));
        QVERIFY(!m->index(0, TEventSearchFrame::ID)
                     .data(TEventSearchFrame::kValueRole)
                     .toUuid()
                     .isNull());
        // The ID column holds the event's UUID in kValueRole but is hidden in the grid.
        QVERIFY(form->gridSearchResults->isColumnHidden(TEventSearchFrame::ID));
    }

    // A second search replaces the rows of the first.
    void secondSearchReplacesRows() {
        TEventSearchFrame* f = frame();
        tick(f->checkResource, false);
        tick(f->checkDate, false);
        f->editCaption->setText(QStringLiteral("meeting"));
        search();
        // Team Meeting, Lunch and Call, as in the first criteria row.
        QCOMPARE(form->searchResultsModel->rowCount(), 3);
        f->editCaption->setText(QStringLiteral("standup"));
        search();
        QCOMPARE(resultCaptions(), QStringList{QStringLiteral("Daily standup")});
        // Enter on a check box searches too.
        f->editCaption->setText(QStringLiteral("no such thing"));
        f->checkDate->setFocus();
        // Return on the focused check box starts the search without ticking the box, as the next
        // check confirms.
        QTest::keyClick(f->checkDate, Qt::Key_Return);
        QCOMPARE(form->searchResultsModel->rowCount(), 0);
        QVERIFY(!f->checkDate->isChecked());
    }
};

// Builds AgendixApplication itself instead of using QTEST_MAIN, then runs the test object with the
// command-line arguments.
int main(int argc, char** argv) {
    AgendixApplication app(argc, argv);
    TestEventSearch test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_eventsearch.moc"
