// The main window's dock panels over a real SQLite database: the View commands that show them,
// the task pad's groups, incremental search and double click, the search result's double
// click, the folding title bar, the layout kept across starts, the owner of a new event and what
// the task pad shows after a save that failed.
#include "app/agendixapplication.h"
#include "app/eventeditorform.h"
#include "app/listviewfiller.h"
#include "app/resourcesschedulerform.h"
#include "app/taskpadmodel.h"
#include "mainwindowfixture.h"

#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerevent.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/inifile.h"
#include "search/eventsearchframe.h"
#include "security/plannersecuritymanager.h"
#include "tests/scheduler/widgettestsetup.h"
#include "tests/support/eventloopturn.h"
#include "tests/support/linkbreaker.h"
#include "tests/support/pressing.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QDialog>
#include <QDockWidget>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using mainwindowtest::kWexor;

class TestDockPanels : public QObject {
    Q_OBJECT

    mainwindowtest::WindowTestFolder folder;
    std::unique_ptr<mainwindowtest::Workstation>& station = folder.station;
    QStringList& prompts = folder.prompts;
    int zulu = 0;
    int alpha = 0;
    QUuid zuluEvent;
    QUuid alphaEvent;
    QUuid farEvent;
    const QDate today = QDate::currentDate();

    std::unique_ptr<TResourcesSchedulerForm> openForm(
        std::pair<QString, QString> account = kWexor) {
        auto form = mainwindowtest::openForm(folder.dir->path(), std::move(account));
        QCoreApplication::processEvents();  // the task pad fills after the load
        return form;
    }

    // The caption of the modal dialog that opens while `act` runs; it is cancelled.
    static QString modalTitleDuring(const std::function<void()>& act) {
        QString title;
        QTimer::singleShot(0, [&title] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                title = dialog->windowTitle();
                dialog->reject();
            }
        });
        act();
        QCoreApplication::processEvents();
        return title;
    }

    static QModelIndex taskPadRow(const TResourcesSchedulerForm& form, const QString& caption) {
        const QAbstractItemModel* m = form.TaskPad->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, 0).data().toString() == caption)
                return m->index(r, 0);
        }
        return {};
    }

    // The captions of the task pad's rows, a group row as "[name]".
    static QStringList taskPadRows(const TResourcesSchedulerForm& form) {
        QStringList rows;
        const QAbstractItemModel* m = form.TaskPad->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, 0);
            rows << (i.data(TaskPadModel::kGuidRole).isNull()
                         ? QStringLiteral("[%1]").arg(i.data().toString())
                         : i.data().toString());
        }
        return rows;
    }

    static void doubleClick(QAbstractItemView* view, const QModelIndex& index) {
        view->scrollTo(index);
        const QPoint p = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, p);
    }

private Q_SLOTS:
    void init() {
        schedulertest::failOnUnexpectedWarnings();
        folder.setUp();
        // Listed in this order; the task pad sorts its groups by name.
        zulu = station->addResource(QStringLiteral("Zulu"), 0);
        alpha = station->addResource(QStringLiteral("Alpha"), 1);
        for (const char* p : {"View Zulu", "View Alpha", "Edit Zulu", "Edit Alpha"})
            station->grant(QStringLiteral("wexor"), QString::fromLatin1(p));
        zuluEvent = station->addEvent(zulu, QDateTime(today, QTime(9, 0)), 60,
                                      QStringLiteral("Bravo call"));
        alphaEvent = station->addEvent(alpha, QDateTime(today, QTime(11, 0)), 60,
                                       QStringLiteral("Charlie review"));
        station->addEvent(alpha, QDateTime(today, QTime(14, 0)), 60, QStringLiteral("Delta plan"));
        farEvent = station->addEvent(alpha, QDateTime(today.addDays(40), QTime(10, 0)), 90,
                                     QStringLiteral("Far away audit"));
        prompts.clear();
    }
    void cleanup() { folder.tearDown(); }

    // Each View command shows its panel after it was closed; a shown panel stays as it is.
    void viewCommandsShowPanels() {
        auto form = openForm();
        QVERIFY(form);
        auto* view = form->menuBar()->findChild<QMenu*>(QStringLiteral("bbResources"));
        QVERIFY(view);
        const QList<QAction*> items = view->actions();
        const auto at = items.indexOf(form->bbViewResources);
        QCOMPARE(items.mid(at, 4),
                 (QList<QAction*>{form->bbViewResources, form->bbViewTaskPad, form->bbViewSearch,
                                  form->bbViewSearchResults}));
        QCOMPARE(form->bbViewSearchResults->text(), QStringLiteral("Search resu&lts"));
        QVERIFY(!form->dpSearchResults->isVisible());
        const std::pair<QAction*, QDockWidget*> pairs[] = {
            {form->bbViewResources, form->dpResources},
            {form->bbViewTaskPad, form->dpTaskPad},
            {form->bbViewSearch, form->dpSearch},
            {form->bbViewSearchResults, form->dpSearchResults}};
        for (const auto& pair : pairs) {
            pair.second->close();
            QVERIFY(!pair.second->isVisible());
            QTest::mouseClick(form->menuBar(), Qt::LeftButton, {},
                              form->menuBar()->actionGeometry(view->menuAction()).center());
            QVERIFY(QTest::qWaitForWindowExposed(view));
            QTest::mouseClick(view, Qt::LeftButton, {}, view->actionGeometry(pair.first).center());
            QVERIFY2(pair.second->isVisible(), qPrintable(pair.second->objectName()));
            const QRect before = pair.second->geometry();
            pair.first->trigger();
            QVERIFY(pair.second->isVisible());
            QCOMPARE(pair.second->geometry(), before);
        }
        form->dockPanelViewClick(4);  // no such panel: nothing happens
        QVERIFY(prompts.isEmpty());
    }

    // The loaded events grouped by resource name in ascending order; typing finds a caption in
    // any group; a double click goes to the event and opens it; a group row opens nothing.
    void taskPad() {
        auto form = openForm();
        QVERIFY(form);
        QAbstractItemModel* m = form->TaskPad->model();
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The far event is not loaded.
        QCOMPARE(taskPadRows(*form),
                 (QStringList{QStringLiteral("[Alpha]"), QStringLiteral("Charlie review"),
                              QStringLiteral("Delta plan"), QStringLiteral("[Zulu]"),
                              QStringLiteral("Bravo call")}));
        QCOMPARE(form->TaskPad->columnSpan(0, 0), 3);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Caption"));
        QCOMPARE(m->index(4, 1).data().toDateTime(), QDateTime(today, QTime(9, 0)));
        QVERIFY(!(m->flags(m->index(4, 0)) & Qt::ItemIsEditable));
        // A change elsewhere comes in with the next refresh.
        station->addEvent(zulu, QDateTime(today, QTime(15, 0)), 30, QStringLiteral("Echo"));
        form->bbRefreshClick();
        QCOMPARE(taskPadRows(*form).mid(3),
                 (QStringList{QStringLiteral("[Zulu]"), QStringLiteral("Bravo call"),
                              QStringLiteral("Echo")}));

        form->TaskPad->setFocus();
        QTest::keyClicks(form->TaskPad, QStringLiteral("de"));
        QCOMPARE(form->TaskPad->currentIndex().data().toString(), QStringLiteral("Delta plan"));

        // A group row: nothing opens.
        QCOMPARE(modalTitleDuring([&] { doubleClick(form->TaskPad, m->index(3, 0)); }), QString());
        // The month shown first: the double click goes to the event's day.
        form->Scheduler->goToDate(today, scheduler::SchedulerViewType::Month);
        QCoreApplication::processEvents();
        QVERIFY(form->Scheduler->selectedDays().size() > 1);
        const QModelIndex charlie = taskPadRow(*form, QStringLiteral("Charlie review"));
        QVERIFY(charlie.isValid());
        const QString title = modalTitleDuring([&] { doubleClick(form->TaskPad, charlie); });
        QVERIFY2(title.contains(QStringLiteral("Charlie review")), qPrintable(title));
        QCOMPARE(form->Scheduler->selectedDays(), QList<QDate>{today});
        QCOMPARE(form->Scheduler->selectedEvents().size(), 1);
        QCOMPARE(form->Scheduler->selectedEvents().first().event->id(), alphaEvent);
        QVERIFY(prompts.isEmpty());
    }

    // A save that fails in the editor opened from the task pad keeps the editor open with what
    // was typed; closed without saving, the task pad and the view show the stored event.
    void failedSaveShowsTheStoredEvent() {
        auto form = openForm();
        QVERIFY(form);
        const QModelIndex charlie = taskPadRow(*form, QStringLiteral("Charlie review"));
        QVERIFY(charlie.isValid());
        testsupport::LinkBreaker breaker({db::Provider::SQLite,
                                          {},
                                          folder.dir->filePath(QStringLiteral("Agendix.db")),
                                          {},
                                          {},
                                          5});
        bool stayedOpen = false;
        QString kept;
        testsupport::whenReady(
            form.get(),
            [] {
                return qobject_cast<TEventEditorForm*>(QApplication::activeModalWidget()) !=
                       nullptr;
            },
            [&] {
                auto* editor = qobject_cast<TEventEditorForm*>(QApplication::activeModalWidget());
                // Whatever fails below, the editor is closed so that the test goes on.
                const auto closed = qScopeGuard([editor] {
                    if (editor->isVisible())
                        editor->reject();
                });
                auto* subject = editor->findChild<QLineEdit*>(QStringLiteral("teSubject"));
                QTest::mouseClick(subject, Qt::LeftButton);
                QTest::keyClick(subject, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(subject, QStringLiteral("Charlie moved"));
                QString error;
                QVERIFY2(breaker.cut(&error), qPrintable(error));
                testsupport::pressShown(editor->findChild<QPushButton*>(QStringLiteral("btnOk")));
                stayedOpen = editor->isVisible();
                kept = subject->text();
                QVERIFY2(breaker.restore(&error), qPrintable(error));
                testsupport::pressShown(
                    editor->findChild<QPushButton*>(QStringLiteral("btnCancel")));
            });
        doubleClick(form->TaskPad, charlie);
        QCoreApplication::processEvents();
        QVERIFY(!breaker.isCut());
        QVERIFY(stayedOpen);
        QCOMPARE(kept, QStringLiteral("Charlie moved"));
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts.first().startsWith(QStringLiteral("The connection to the database was "
                                                           "lost: ")),
                 qPrintable(prompts.first()));
        QCOMPARE(form->Storage->findEvent(alphaEvent)->caption(), QStringLiteral("Charlie review"));
        QCOMPARE(taskPadRows(*form),
                 (QStringList{QStringLiteral("[Alpha]"), QStringLiteral("Charlie review"),
                              QStringLiteral("Delta plan"), QStringLiteral("[Zulu]"),
                              QStringLiteral("Bravo call")}));
        QCOMPARE(station->other()
                     .scalar(QStringLiteral("SELECT \"Caption\" FROM \"SchedulerTable\" WHERE "
                                            "\"GUID\" = :g"),
                             {{QStringLiteral(":g"), alphaEvent.toString(QUuid::WithoutBraces)}})
                     .toString(),
                 QStringLiteral("Charlie review"));
    }

    // A result of a resource that is not shown: the resource comes into the view, the day of
    // the result is shown and the event selected; the editor stays closed.
    void searchResultOfHiddenResource() {
        ui::IniFile(folder.dir->filePath(QStringLiteral("Settings.ini")))
            .writeString(QStringLiteral("view"), QStringLiteral("resourceIDs"),
                         QString::number(zulu));
        auto form = openForm();
        QVERIFY(form);
        const int alphaRow = form->Storage->resourceIndexOf(alpha);
        QVERIFY(!form->Storage->resource(alphaRow).visible);
        TEventSearchFrame* frame = form->eventSearchFrame;
        frame->editCaption->setText(QStringLiteral("audit"));
        QTest::mouseClick(frame->imSearch, Qt::LeftButton, {}, frame->imSearch->rect().center());
        QVERIFY(form->dpSearchResults->isVisible());
        QCOMPARE(form->searchResultsModel->rowCount(), 1);
        const QModelIndex row = form->searchResultsModel->index(0, TEventSearchFrame::Caption);
        const QString title = modalTitleDuring([&] { doubleClick(form->gridSearchResults, row); });
        QCOMPARE(title, QString());
        QVERIFY(form->Storage->resource(alphaRow).visible);
        QVERIFY(form->ResourcesListView->item(alphaRow)->isSelected());
        QCOMPARE(form->Scheduler->selectedDays(), QList<QDate>{today.addDays(40)});
        QCOMPARE(form->Scheduler->selectedEvents().size(), 1);
        QCOMPARE(form->Scheduler->selectedEvents().first().event->id(), farEvent);
        QVERIFY(prompts.isEmpty());
    }

    // A side panel folds to its title bar and opens again.
    void sidePanelFolds() {
        auto form = openForm();
        QVERIFY(form);
        auto* fold =
            form->dpTaskPad->titleBarWidget()->findChild<QToolButton*>(QStringLiteral("collapse"));
        QVERIFY(fold);
        QVERIFY(fold->isVisible());
        QTest::mouseClick(fold, Qt::LeftButton, {}, fold->rect().center());
        QVERIFY(!form->TaskPad->isVisible());
        QVERIFY(form->dpTaskPad->isVisible());
        QTest::mouseClick(fold, Qt::LeftButton, {}, fold->rect().center());
        QVERIFY(form->TaskPad->isVisible());
        // A double click on the caption floats the panel, another docks it again.
        QWidget* title = form->dpSearch->titleBarWidget();
        const QPoint caption =
            title->findChild<QLabel*>(QStringLiteral("caption"))->geometry().center();
        QTest::mouseDClick(title, Qt::LeftButton, {}, caption);
        QVERIFY(form->dpSearch->isFloating());
        // A floating panel does not fold.
        QVERIFY(title->findChild<QToolButton*>(QStringLiteral("collapse"))->isHidden());
        QTest::mouseDClick(title, Qt::LeftButton, {}, caption);
        QVERIFY(!form->dpSearch->isFloating());
        // Not for the panel along the bottom.
        form->dockPanelViewClick(3);
        auto* none = form->dpSearchResults->titleBarWidget();
        QVERIFY(none == nullptr || !none->findChild<QToolButton*>(QStringLiteral("collapse")) ||
                !none->findChild<QToolButton*>(QStringLiteral("collapse"))->isVisible());
    }

    // The search panel names itself once, in its title bar, docked or floating: every caption
    // the user sees in it is counted.
    void searchPanelNamedOnce_data() {
        QTest::addColumn<bool>("floating");
        QTest::newRow("docked") << false;
        QTest::newRow("floating") << true;
    }
    void searchPanelNamedOnce() {
        QFETCH(bool, floating);
        auto form = openForm();
        QVERIFY(form);
        form->dpSearch->setFloating(floating);
        QVERIFY(form->eventSearchFrame->isVisible());
        QStringList shown;
        for (const QWidget* w : form->dpSearch->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            if (const auto* label = qobject_cast<const QLabel*>(w))
                shown << label->text();
            else if (const auto* group = qobject_cast<const QGroupBox*>(w))
                shown << group->title();
            else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
                shown << button->text();
        }
        for (QString& text : shown)
            text.remove(u'&');
        QCOMPARE(shown.count(QStringLiteral("Search")), 1);
        QVERIFY(shown.contains(QStringLiteral("Search for:")));
    }

    // The panels come back as they were left; the search results start hidden every time.
    void layoutKeptAcrossStarts() {
        {
            auto form = openForm();
            QVERIFY(form);
            form->dpSearch->close();
            form->dockPanelViewClick(3);
            form->addDockWidget(Qt::LeftDockWidgetArea, form->dpTaskPad);
            form->close();
        }
        auto form = openForm();
        QVERIFY(form);
        QVERIFY(!form->dpSearch->isVisible());
        QVERIFY(!form->dpSearchResults->isVisible());
        QVERIFY(form->dpTaskPad->isVisible());
        QCOMPARE(form->dockWidgetArea(form->dpTaskPad), Qt::LeftDockWidgetArea);
    }

    // A new event carries the logged-in user as its owner.
    void newEventOwner() {
        station->addUser(QStringLiteral("anna"), QStringLiteral("secret"));
        for (const char* p : {"View Alpha", "Edit Alpha"})
            station->grant(QStringLiteral("anna"), QString::fromLatin1(p));
        const int anna = station->other()
                             .scalar(QStringLiteral("SELECT \"UserID\" FROM \"PlannerUsers\" "
                                                    "WHERE \"LoginName\" = 'anna'"))
                             .toInt();
        QVERIFY(anna > 0);
        auto form = openForm({QStringLiteral("anna"), QStringLiteral("secret")});
        QVERIFY(form);
        QCOMPARE(form->SecurityManager()->CurrentUserId(), anna);
        scheduler::SchedulerEvent* e = form->Storage->createEvent();
        e->setCaption(QStringLiteral("Owned"));
        e->setResourceId(alpha);
        e->setTimes(QDateTime(today, QTime(16, 0)), QDateTime(today, QTime(17, 0)));
        const QUuid id = e->id();
        form->Storage->postEvent(e);
        QCOMPARE(station->other()
                     .scalar(QStringLiteral("SELECT \"OwnerID\" FROM \"SchedulerTable\" WHERE "
                                            "\"Caption\" = 'Owned'"))
                     .toInt(),
                 anna);
        QVERIFY(!id.isNull());
    }
};

int main(int argc, char** argv) {
    AgendixApplication app(argc, argv);
    TestDockPanels test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dockpanels.moc"
