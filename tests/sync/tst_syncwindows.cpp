// The progress observer, the "Progress" window and the "Resolve conflicts" window over a real
// database and a calendar in memory: cancelling and closing during a run, the summary at the
// end, the conflicts' rows and descriptions, the actions chosen and applied or not.
#include "platform/calendar/calendarmodel.h"
#include "platform/calendar/icalendarprovider.h"
#include "platform/calendar/memoryprovider.h"
#include "platform/scheduler/recurrencedescription.h"
#include "sync/frmconflicts.h"
#include "sync/frmsynchronizeprogress.h"
#include "sync/outlooksynchronizer.h"
#include "sync/progressbarobserver.h"
#include "tests/scheduler/storagefixture.h"
#include "tests/support/eventdatafixture.h"
#include "tests/support/eventloopturn.h"
#include "tests/support/pressing.h"
#include "tests/support/testdatabase.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace calendar;
using namespace exchange;
using testsupport::whenReady;

namespace {

QDateTime today(int hour) {
    return QDateTime(QDate::currentDate(), QTime(hour, 0));
}

// A subject whose values the test sets.
class Subject : public ProgressObservable {
public:
    int position = 0;
    int minimum = 0;
    int maximum = 0;
    int GetPosition() const override { return position; }
    int GetMinimum() const override { return minimum; }
    int GetMaximum() const override { return maximum; }
};

// Notes what it is told; may act once at a position.
class Watcher : public ProgressObserver {
public:
    explicit Watcher(QString name = {}, QStringList* log = nullptr)
        : name_(std::move(name)), log_(log) {}
    int actAt = -1;
    std::function<void()> action;

    void PositionChanged(ProgressObservable*, int position) override {
        note(QStringLiteral("pos %1").arg(position));
        if (position == actAt && action)
            std::exchange(action, nullptr)();
    }
    void MinimumChanged(ProgressObservable*, int minimum) override {
        note(QStringLiteral("min %1").arg(minimum));
    }
    void MaximumChanged(ProgressObservable*, int maximum) override {
        note(QStringLiteral("max %1").arg(maximum));
    }

private:
    void note(const QString& what) {
        if (log_ != nullptr)
            *log_ << name_ + QLatin1Char(' ') + what;
    }
    QString name_;
    QStringList* log_;
};

struct Fixture {
    testsupport::EventDataFixture data;
    QString location;
    std::shared_ptr<Application> app;
    int runKey = 0;

    QTemporaryDir calendarFolder;

    // A calendar in memory, or an iCalendar file of that name.
    explicit Fixture(db::Provider p, const QString& calendarFile = {}) {
        data.syncFields = true;
        data.setUpDatabase(p);
        if (calendarFile.isEmpty()) {
            location = QStringLiteral("memory:") + QUuid::createUuid().toString(QUuid::Id128);
            app = Application::Start(std::make_unique<MemoryProvider>(location));
        } else {
            location = calendarFolder.filePath(calendarFile);
            app = Application::Start(std::make_unique<ICalendarProvider>(location));
        }
    }

    int field(const char* name) const {
        return data.storage->customFieldIndex(QString::fromLatin1(name));
    }

    std::shared_ptr<AppointmentItem> addItem(const QString& subject, const QDateTime& start,
                                             bool recurring = false) {
        std::shared_ptr<AppointmentItem> item = app->CreateItem(olAppointmentItem);
        item->setSubject(subject);
        item->setStart(start);
        item->setEnd(start.addSecs(1800));
        if (recurring)
            item->GetRecurrencePattern();  // weekly on the day of its start
        item->Save();
        return item;
    }

    // An event of the room paired with the item and never synchronised: both sides count as
    // changed, so the pair is a conflict.
    QString addPairedEvent(const QString& caption, const QDateTime& start,
                           const std::shared_ptr<AppointmentItem>& item, bool recurring = false) {
        const QString guid = data.addEvent(start, caption);
        data.other->execute(
            QStringLiteral("UPDATE %1 SET %2 = :o, %3 = :t, %4 = :r WHERE %5 = :g")
                .arg(data.table(QStringLiteral("SchedulerTable")),
                     data.q(QStringLiteral("OutlookId")), data.q(QStringLiteral("EventType")),
                     data.q(QStringLiteral("RecurrenceInfo")), data.q(QStringLiteral("GUID"))),
            {{QStringLiteral(":o"), item->EntryID()},
             {QStringLiteral(":t"), recurring ? 1 : 0},
             {QStringLiteral(":r"), recurring ? QVariant(schedulertest::dailyRule(start, 20))
                                              : QVariant(QMetaType::fromType<QString>())},
             {QStringLiteral(":g"), guid}});
        return guid;
    }

    QString caption(const QString& guid) {
        return data.storedColumn(guid, QStringLiteral("Caption")).toString();
    }

    int eventsCaptioned(const QString& caption) {
        return data.other
            ->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :c")
                         .arg(data.table(QStringLiteral("VW_SchedulerTable")),
                              data.q(QStringLiteral("Caption"))),
                     {{QStringLiteral(":c"), caption}})
            .toInt();
    }

    int itemCount() const {
        Items* all =
            app->GetNamespace(QStringLiteral("MAPI"))->GetDefaultFolder(olFolderCalendar)->items();
        all->Refresh();
        return all->Count();
    }

    // As the synchronise command does, for the room and four weeks either side.
    std::unique_ptr<OutlookSynchronizer> begin() {
        const QDateTime start(QDate::currentDate().addDays(-28), QTime(0, 0));
        const QDateTime end(QDate::currentDate().addDays(29), QTime(0, 0));
        data.dm->dataManager()->SetRange(&runKey, true, start, end, {1});
        data.dm->BeginPostBatch();
        return std::make_unique<OutlookSynchronizer>(
            data.storage.get(), location, field("OutlookID"), end, start, 1, 0,
            QStringLiteral("VW_SchedulerTable"), field("IsSynced"), field("UpdateDate"),
            field("CreationDate"), field("OutlookDate"), data.dm->myCon);
    }

    void end(std::unique_ptr<OutlookSynchronizer> sync) {
        sync.reset();
        data.dm->dataManager()->RemoveRange(&runKey);
        data.dm->EndPostBatch();
    }

    // A run in the shown progress window: `during` acts when the run reaches position 1,
    // `atEnd` once it has ended (it must close the window).
    // `conflicts` answers the conflicts window when one comes up.
    void runShown(const std::function<void(TfrmSynchronizeProgress&, OutlookSynchronizer&)>& during,
                  const std::function<void(TfrmSynchronizeProgress&)>& atEnd,
                  const std::function<void(TfrmConflicts&)>& conflicts = {}) {
        std::unique_ptr<OutlookSynchronizer> sync = begin();
        {
            TfrmSynchronizeProgress window(nullptr, sync.get());
            QCOMPARE(window.windowTitle(), QStringLiteral("Progress"));
            QCOMPARE(window.lblStatus->text(), QStringLiteral("Preparing..."));
            QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            Watcher watcher;
            watcher.actAt = 1;
            watcher.action = [&] { during(window, *sync); };
            sync->Attach(&watcher);
            whenReady(
                &window,
                [&window] {
                    return window.conflictsWindow() != nullptr &&
                           window.conflictsWindow()->isVisible();
                },
                [&window, conflicts] {
                    if (conflicts)
                        conflicts(*window.conflictsWindow());
                });
            whenReady(
                &window, [&window] { return window.finished(); }, [&] { atEnd(window); });
            window.Run();
            sync->Detach(&watcher);
            QVERIFY(window.isHidden());
        }
        end(std::move(sync));
    }

    // A whole run in the progress window; `conflicts` answers the conflicts window when one
    // comes up. Returns the number of rows the conflicts window listed (0: none shown).
    int runWindow(const std::function<void(TfrmConflicts&)>& conflicts = {}) {
        int rows = 0;
        const auto answer = [&rows, conflicts](TfrmConflicts& shown) {
            rows = shown.model->rowCount();
            if (conflicts)
                conflicts(shown);
            else
                testsupport::pressShown(shown.btnCancel);
        };
        runShown([](TfrmSynchronizeProgress&, OutlookSynchronizer&) {},
                 [&rows, answer](TfrmSynchronizeProgress& window) {
                     // The conflicts window has come and gone before the run ends.
                     if (window.conflictsWindow() == nullptr)
                         rows = 0;
                     testsupport::pressShown(window.btnCancel);
                 },
                 answer);
        return rows;
    }
};

// Chooses an action in a row's drop-down: opened where it is painted, the entry taken with the
// keyboard.
void chooseAction(TfrmConflicts& window, int row, int entry) {
    const QRect cell = window.grid->visualRect(window.model->index(row, TfrmConflicts::colAction));
    auto* box = qobject_cast<QComboBox*>(window.grid->viewport()->childAt(cell.center()));
    QVERIFY(box != nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    QAbstractItemView* list = box->view();
    QVERIFY(list->isVisible());
    list->setCurrentIndex(list->model()->index(entry, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(!list->isVisible());
}

void pressTool(TfrmConflicts& window, QAction* action) {
    testsupport::pressShown(window.barActions->widgetForAction(action));
}

QList<int> actions(const TfrmConflicts& window) {
    QList<int> result;
    for (int i = 0; i < window.model->rowCount(); ++i)
        result << window.rowAction(i);
    return result;
}

}  // namespace

class TestSyncWindows : public QObject {
    Q_OBJECT

    static void backends() {
        QTest::addColumn<db::Provider>("provider");
        testsupport::addBackendRows();
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Every observer is told in the order attached; a detached one hears nothing more; the bar
    // follows.
    void observerAndBar() {
        Subject subject;
        QStringList log;
        Watcher first(QStringLiteral("a"), &log);
        Watcher second(QStringLiteral("b"), &log);
        QProgressBar bar;
        TcxProgressBarObserver onBar(&bar);
        subject.Attach(&first);
        subject.Attach(&onBar);
        subject.Attach(&second);
        subject.Attach(&first);
        subject.minimum = 2;
        subject.maximum = 40;
        subject.position = 7;
        subject.NotifyMinimum();
        subject.NotifyMaximum();
        subject.NotifyPosition();
        QCOMPARE(log, (QStringList{QStringLiteral("a min 2"), QStringLiteral("b min 2"),
                                   QStringLiteral("a min 2"), QStringLiteral("a max 40"),
                                   QStringLiteral("b max 40"), QStringLiteral("a max 40"),
                                   QStringLiteral("a pos 7"), QStringLiteral("b pos 7"),
                                   QStringLiteral("a pos 7")}));
        QCOMPARE(bar.minimum(), 2);
        QCOMPARE(bar.maximum(), 40);
        QCOMPARE(bar.value(), 7);
        log.clear();
        subject.Detach(&first);
        subject.position = 9;
        subject.NotifyPosition();
        QCOMPARE(log, QStringList{QStringLiteral("b pos 9")});
        QCOMPARE(bar.value(), 9);
        // A position beyond the maximum told before still shows, as a full bar.
        subject.position = 45;
        subject.NotifyPosition();
        QCOMPARE(bar.value(), 45);
        QCOMPARE(bar.maximum(), 45);
    }

    // What the user does during the run, and what the window shows then and at the end.
    void duringRun_data() {
        QTest::addColumn<db::Provider>("provider");
        QTest::addColumn<QString>("gesture");  // none, cancel, close
        QTest::addColumn<QString>("statusAfter");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("imported");
        for (db::Provider p : testsupport::selectedBackends()) {
            const QString name = db::providerName(p) + QLatin1Char(' ');
            // The event in hand goes out; the other events and the calendar's items stay.
            QTest::newRow(qPrintable(name + QStringLiteral("Cancel pressed")))
                << p << QStringLiteral("cancel") << QStringLiteral("Cancelling...")
                << QStringLiteral("1 appointment synchronized with \"%1\"") << 3 << 0;
            QTest::newRow(qPrintable(name + QStringLiteral("closing attempted")))
                << p << QStringLiteral("close") << QStringLiteral("Cancelling...")
                << QStringLiteral("1 appointment synchronized with \"%1\"") << 3 << 0;
            QTest::newRow(qPrintable(name + QStringLiteral("left to run")))
                << p << QStringLiteral("none") << QStringLiteral("Synchronizing...")
                << QStringLiteral("5 appointments synchronized with \"%1\"") << 5 << 2;
        }
    }

    // Cancel pressed where it is shown, or the window's closing, during the first pass cancels:
    // the window stays, nothing more of that pass after the event in hand, no second pass. At
    // the end the summary is shown, the button reads "Close" and the window waits for it.
    void duringRun() {
        QFETCH(db::Provider, provider);
        QFETCH(QString, gesture);
        QFETCH(QString, statusAfter);
        QFETCH(QString, summary);
        QFETCH(int, items);
        QFETCH(int, imported);
        Fixture f(provider);
        for (int hour : {9, 10, 11})
            f.data.addEvent(today(hour), QStringLiteral("Event %1").arg(hour));
        f.addItem(QStringLiteral("From the calendar"), today(14));
        f.addItem(QStringLiteral("Also from the calendar"), today(15));
        f.data.start();
        QString statusBefore;
        QString statusAtGesture;
        bool stayed = false;
        bool cancelled = false;
        QString statusAtEnd;
        QString button;
        bool progressFull = false;
        f.runShown(
            [&](TfrmSynchronizeProgress& window, OutlookSynchronizer& sync) {
                statusBefore = window.lblStatus->text();
                if (gesture == QStringLiteral("cancel"))
                    testsupport::pressShown(window.btnCancel);
                else if (gesture == QStringLiteral("close"))
                    window.close();
                statusAtGesture = window.lblStatus->text();
                stayed = window.isVisible();
                cancelled = sync.cancelRequested();
            },
            [&](TfrmSynchronizeProgress& window) {
                statusAtEnd = window.lblStatus->text();
                button = window.btnCancel->text();
                progressFull = window.progressBar->value() == window.progressBar->maximum();
                testsupport::pressShown(window.btnCancel);
            });
        QCOMPARE(statusBefore, QStringLiteral("Synchronizing..."));
        QCOMPARE(statusAtGesture, statusAfter);
        QVERIFY(stayed);
        QCOMPARE(cancelled, gesture != QStringLiteral("none"));
        // A calendar in memory is called by its location.
        QCOMPARE(statusAtEnd, summary.arg(f.location));
        QCOMPARE(button, QStringLiteral("Close"));
        QVERIFY(progressFull);
        QCOMPARE(f.itemCount(), items);
        QCOMPARE(f.eventsCaptioned(QStringLiteral("From the calendar")), imported / 2);
        QCOMPARE(f.eventsCaptioned(QStringLiteral("Also from the calendar")), imported / 2);
    }

    void conflictRows_data() {
        QTest::addColumn<db::Provider>("provider");
        QTest::addColumn<QString>("calendarFile");  // empty: a calendar in memory
        for (db::Provider p : testsupport::selectedBackends()) {
            const QString name = db::providerName(p);
            QTest::newRow(qPrintable(name + QStringLiteral(" memory"))) << p << QString();
            QTest::newRow(qPrintable(name + QStringLiteral(" file")))
                << p << QStringLiteral("Team calendar.ics");
        }
    }
    // The rows: the program's side under the application's name, the calendar's side under the
    // calendar's (a file by its name, a calendar in memory by its location), the series
    // described for a recurring event and a recurring item; every row starts with the event
    // replacing the item. The explanation and the toolbar name both sides the same way.
    void conflictRows() {
        QFETCH(db::Provider, provider);
        QFETCH(QString, calendarFile);
        Fixture f(provider, calendarFile);
        const QString calendarName = calendarFile.isEmpty() ? f.location : calendarFile;
        const auto dentist = f.addItem(QStringLiteral("Dentist, moved"), today(14));
        f.addPairedEvent(QStringLiteral("Dentist"), today(10), dentist);
        const auto standUp = f.addItem(QStringLiteral("Stand-up"), today(9), true);
        f.addPairedEvent(QStringLiteral("Daily stand-up"), today(9), standUp, true);
        f.data.start();
        QString header;
        QString calendarHeader;
        QString explanation;
        QStringList hints;
        QStringList database;
        QStringList outlook;
        QList<int> initial;
        const int rows = f.runWindow([&](TfrmConflicts& window) {
            QCOMPARE(window.windowTitle(), QStringLiteral("Resolve conflicts"));
            header =
                window.model->headerData(TfrmConflicts::colDatabase, Qt::Horizontal).toString();
            calendarHeader =
                window.model->headerData(TfrmConflicts::colOutlook, Qt::Horizontal).toString();
            explanation = window.lblExplanation->text();
            for (QAction* a : {window.btnReplaceAllItems, window.btnReplaceAllEvents})
                hints << window.barActions->widgetForAction(a)->toolTip();
            for (int i = 0; i < window.model->rowCount(); ++i) {
                database << window.model->item(i, TfrmConflicts::colDatabase)->text();
                outlook << window.model->item(i, TfrmConflicts::colOutlook)->text();
            }
            initial = actions(window);
            testsupport::pressShown(window.btnCancel);
        });
        QVERIFY2(rows == 2, qPrintable((database + outlook).join(QStringLiteral(" | "))));
        QCOMPARE(header, QStringLiteral("Agendix"));
        QCOMPARE(calendarHeader, calendarName);
        QCOMPARE(explanation,
                 QStringLiteral("The items below have been modified in both Agendix and %1. "
                                "To resolve the conflicts, choose which items to replace.")
                     .arg(calendarName));
        QCOMPARE(hints, (QStringList{
                            QStringLiteral("Agendix replaces %1 in every row").arg(calendarName),
                            QStringLiteral("%1 replaces Agendix in every row").arg(calendarName)}));
        QCOMPARE(initial, (QList<int>{caReplaceItem, caReplaceItem}));
        // Each side by its caption, on the second line.
        QMap<QString, QString> heads;
        for (const QString& text : database + outlook)
            heads.insert(text.section(QLatin1Char('\n'), 1), text.section(QLatin1Char('\n'), 0, 0));
        QCOMPARE(heads.size(), 4);
        QVERIFY2(
            heads.value(QStringLiteral("Daily stand-up")).startsWith(QStringLiteral("Every day")),
            qPrintable(heads.value(QStringLiteral("Daily stand-up"))));
        QVERIFY2(heads.value(QStringLiteral("Stand-up")).startsWith(QStringLiteral("Every week")),
                 qPrintable(heads.value(QStringLiteral("Stand-up"))));
        const QLocale locale;
        QCOMPARE(heads.value(QStringLiteral("Dentist")),
                 locale.toString(today(10), QLocale::ShortFormat));
        QCOMPARE(heads.value(QStringLiteral("Dentist, moved")),
                 locale.toString(today(14), QLocale::ShortFormat));
        // The two sides of a pair share a row.
        int dentistRow = -1;
        for (int i = 0; i < database.size(); ++i) {
            if (database.at(i).endsWith(QStringLiteral("\nDentist")))
                dentistRow = i;
        }
        QVERIFY(dentistRow >= 0);
        QVERIFY(outlook.at(dentistRow).endsWith(QStringLiteral("\nDentist, moved")));
    }

    void toolbarAndOneRow_data() { backends(); }
    // The three toolbar buttons set every row; one row is then changed in its drop-down.
    void toolbarAndOneRow() {
        QFETCH(db::Provider, provider);
        Fixture f(provider);
        for (int hour : {9, 11, 13}) {
            const auto item = f.addItem(QStringLiteral("Item %1").arg(hour), today(hour));
            f.addPairedEvent(QStringLiteral("Event %1").arg(hour), today(hour), item);
        }
        f.data.start();
        QList<QList<int>> seen;
        const int rows = f.runWindow([&](TfrmConflicts& window) {
            pressTool(window, window.btnReplaceAllEvents);
            seen << actions(window);
            pressTool(window, window.btnSkipAll);
            seen << actions(window);
            pressTool(window, window.btnReplaceAllItems);
            seen << actions(window);
            chooseAction(window, 1, 2);
            seen << actions(window);
            chooseAction(window, 2, 1);
            seen << actions(window);
            testsupport::pressShown(window.btnCancel);
        });
        QCOMPARE(rows, 3);
        const QList<QList<int>> expected{{2, 2, 2}, {0, 0, 0}, {1, 1, 1}, {1, 0, 1}, {1, 0, 2}};
        QCOMPARE(seen, expected);
    }

    void syncApplies_data() { backends(); }
    // "Replace all" with the calendar's side, one row skipped, "Sync": every event but that
    // one takes its item's data; the skipped pair is listed again at the next run.
    void syncApplies() {
        QFETCH(db::Provider, provider);
        Fixture f(provider);
        QStringList guids;
        for (int hour : {9, 11, 13}) {
            const auto item = f.addItem(QStringLiteral("Item %1").arg(hour), today(hour));
            guids << f.addPairedEvent(QStringLiteral("Event %1").arg(hour), today(hour), item);
        }
        f.data.start();
        QString skipped;
        const int rows = f.runWindow([&](TfrmConflicts& window) {
            pressTool(window, window.btnReplaceAllEvents);
            chooseAction(window, 1, 2);
            skipped = window.model->item(1, TfrmConflicts::colDatabase)
                          ->text()
                          .section(QLatin1Char('\n'), 1);
            testsupport::pressShown(window.btnSync);
        });
        QCOMPARE(rows, 3);
        QStringList captions;
        for (const QString& guid : guids)
            captions << f.caption(guid);
        QCOMPARE(captions.count(skipped), 1);
        QCOMPARE(captions.filter(QStringLiteral("Item ")).size(), 2);
        QStringList again;
        QCOMPARE(f.runWindow([&](TfrmConflicts& window) {
            again << window.model->item(0, TfrmConflicts::colDatabase)
                         ->text()
                         .section(QLatin1Char('\n'), 1);
            testsupport::pressShown(window.btnCancel);
        }),
                 1);
        QCOMPARE(again, QStringList{skipped});
    }

    void cancelAppliesNothing_data() { backends(); }
    // "Cancel" leaves both sides as they were; the next run lists the same conflicts.
    void cancelAppliesNothing() {
        QFETCH(db::Provider, provider);
        Fixture f(provider);
        const auto item = f.addItem(QStringLiteral("Calendar side"), today(9));
        const QString guid = f.addPairedEvent(QStringLiteral("Program side"), today(9), item);
        f.data.start();
        const auto chooseAndCancel = [](TfrmConflicts& window) {
            pressTool(window, window.btnReplaceAllEvents);
            testsupport::pressShown(window.btnCancel);
        };
        QCOMPARE(f.runWindow(chooseAndCancel), 1);
        QCOMPARE(f.caption(guid), QStringLiteral("Program side"));
        QCOMPARE(item->Subject(), QStringLiteral("Calendar side"));
        QCOMPARE(f.runWindow(chooseAndCancel), 1);
        QCOMPARE(f.caption(guid), QStringLiteral("Program side"));
    }

    void noConflictsNoWindow_data() { backends(); }
    void noConflictsNoWindow() {
        QFETCH(db::Provider, provider);
        Fixture f(provider);
        f.data.addEvent(today(9), QStringLiteral("New here"));
        f.addItem(QStringLiteral("New there"), today(10));
        f.data.start();
        QCOMPARE(f.runWindow(), 0);
        QCOMPARE(f.itemCount(), 2);
        QCOMPARE(f.eventsCaptioned(QStringLiteral("New there")), 1);
    }
};

AGENDIX_BACKEND_TEST_MAIN(TestSyncWindows)
#include "tst_syncwindows.moc"
