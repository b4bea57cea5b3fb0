// The resource panel and the resource permissions of the main window: the list and its
// pictures, clicking and restoring the selection, a saved selection, and what a user without
// View or Edit of a resource sees, also after logging out and after changes made elsewhere.
#include "app/agendixapplication.h"
#include "app/listviewfiller.h"
#include "app/resourcesschedulerform.h"
#include "mainwindowfixture.h"

#include "common/datasetguards.h"
#include "data/frmdm.h"
#include "data/schedulerdatamanager.h"
#include "platform/db/dataset.h"
#include "platform/scheduler/eventlabels.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/scheduler/schedulerstorage.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"
#include "schedule/resourcesform.h"
#include "security/plannersecuritymanager.h"
#include "tests/support/pressing.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <algorithm>

using mainwindowtest::centreOf;
using mainwindowtest::kWexor;
using mainwindowtest::ScriptedLogin;
using mainwindowtest::solidPicture;

using Answers = QList<std::pair<QString, QString>>;

namespace {

struct Room {
    const char* name;
    QColor picture;
    QColor label;
};
// Picture and label colours appear nowhere else in the window.
const Room kRooms[] = {{"Alpha", QColor(230, 20, 20), QColor(200, 120, 10)},
                       {"Bravo", QColor(20, 200, 20), QColor(10, 110, 200)},
                       {"Charlie", QColor(20, 20, 230), QColor(150, 30, 160)},
                       {"Delta", QColor(230, 230, 20), QColor(20, 160, 150)}};

}  // namespace

class TestResourcePanel : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<mainwindowtest::Workstation> station;
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;
    QStringList prompts;
    QList<int> ids;       // of kRooms
    QList<QUuid> events;  // one per room, today 10:00 to 12:00
    const QDate today = QDate::currentDate();

    void grantAll(const QString& user) {
        for (const Room& r : kRooms) {
            station->grant(user, QStringLiteral("View ") + QString::fromLatin1(r.name));
            station->grant(user, QStringLiteral("Edit ") + QString::fromLatin1(r.name));
        }
    }

    void saveSelection(const QString& text) {
        ui::IniFile(dir->filePath(QStringLiteral("Settings.ini")))
            .writeString(QStringLiteral("view"), QStringLiteral("resourceIDs"), text);
    }

    std::unique_ptr<TResourcesSchedulerForm> openForm(
        std::pair<QString, QString> account = kWexor) {
        return mainwindowtest::openForm(dir->path(), std::move(account), QSize(1200, 800), today);
    }

    // Where the user sees a colour in the shown window, in the list's viewport.
    static QPoint inList(TResourcesSchedulerForm& form, QColor color) {
        const QPoint p = centreOf(form.grab().toImage(), color);
        if (p.x() < 0)
            return p;
        return form.ResourcesListView->viewport()->mapFrom(&form, p);
    }

    static std::set<int> shownResources(const TResourcesSchedulerForm& form) {
        std::set<int> shown;
        for (int i = 0; i < form.Storage->resourceCount(); ++i) {
            if (form.Storage->resource(i).visible)
                shown.insert(form.Storage->resource(i).id.toInt());
        }
        return shown;
    }

    static QStringList listCaptions(const TResourcesSchedulerForm& form) {
        QStringList captions;
        for (int i = 0; i < form.ResourcesListView->count(); ++i)
            captions << form.ResourcesListView->item(i)->text();
        return captions;
    }

    static QStringList storageNames(const TResourcesSchedulerForm& form) {
        QStringList names;
        for (int i = 0; i < form.Storage->resourceCount(); ++i)
            names << form.Storage->resource(i).name;
        return names;
    }

    // Every row the events dataset holds, filtered or not.
    static std::set<int> loadedEventResources(TResourcesSchedulerForm& form) {
        db::DataSet* ds = form.frmDM()->SchedulerDataSet;
        RaiiClearFilter all(ds);
        std::set<int> resources;
        const db::Field& field = ds->fieldByName(QStringLiteral("ResourceID"));
        for (int row = 0; row < ds->recordCount(); ++row)
            resources.insert(ds->valueAt(row, field).toInt());
        return resources;
    }

    static QStringList shownCaptions(const TResourcesSchedulerForm& form) {
        QStringList captions;
        for (const auto& o : form.Scheduler->shownEvents())
            captions << o.event->caption();
        captions.sort();
        return captions;
    }

    QString storedStart(const QUuid& id) {
        return station->other()
            .scalar(QStringLiteral("SELECT \"Start\" FROM \"SchedulerTable\" WHERE \"GUID\" = :g"),
                    {{QStringLiteral(":g"), id.toString(QUuid::WithoutBraces)}})
            .toString();
    }

    // Where an event is painted: the pixels of its label colour in a grab of the view.
    static QPoint inView(TResourcesSchedulerForm& form, QColor label) {
        return centreOf(form.Scheduler->viewArea()->grab().toImage(), label);
    }

    void drag(QWidget* area, QPoint from, QPoint to) {
        QTest::mousePress(area, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 3; ++step)
            QTest::mouseMove(area, from + (to - from) * step / 3);
        QTest::mouseRelease(area, Qt::LeftButton, {}, to);
    }

private Q_SLOTS:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        handler = mainwindowtest::recordPrompts(prompts);
        station = std::make_unique<mainwindowtest::Workstation>(dir->path());
        ids.clear();
        events.clear();
        int order = 0;
        for (const Room& r : kRooms) {
            const int id = station->addResource(QString::fromLatin1(r.name), order++,
                                                solidPicture(r.picture, QSize(32, 32)));
            ids << id;
            events << station->addEvent(id, QDateTime(today, QTime(10, 0)), 120,
                                        QStringLiteral("Booking ") + QString::fromLatin1(r.name),
                                        scheduler::colorValue(r.label));
        }
        prompts.clear();
    }
    void cleanup() {
        station.reset();
        handler.reset();
        dir.reset();
    }

    void pictureRect_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("wide") << QSize(128, 64) << QSize(64, 64) << QRect(0, 16, 64, 32);
        QTest::newRow("tall") << QSize(64, 128) << QSize(64, 64) << QRect(16, 0, 32, 64);
        QTest::newRow("enlarged") << QSize(32, 32) << QSize(64, 64) << QRect(0, 0, 64, 64);
        QTest::newRow("odd") << QSize(100, 30) << QSize(64, 64) << QRect(0, 22, 64, 19);
        QTest::newRow("into a wide box") << QSize(32, 32) << QSize(96, 48) << QRect(24, 0, 48, 48);
    }
    void pictureRect() {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QRect, drawn);
        QCOMPARE(ListViewFiller::pictureRect(picture, box), drawn);
    }

    // The list holds the resources in their order with their pictures at the list's size; a
    // 32 by 32 picture fills the whole 64 by 64 icon.
    void listShowsPictures() {
        grantAll(QStringLiteral("wexor"));
        saveSelection(QString::number(ids[3]));
        auto form = openForm();
        QVERIFY(form);
        QCOMPARE(listCaptions(*form),
                 (QStringList{QStringLiteral("Alpha"), QStringLiteral("Bravo"),
                              QStringLiteral("Charlie"), QStringLiteral("Delta")}));
        const QImage icon =
            form->ResourcesListView->item(0)->icon().pixmap(QSize(64, 64)).toImage();
        QCOMPARE(icon.size(), QSize(64, 64));
        for (const QPoint p : {QPoint(1, 1), QPoint(62, 62), QPoint(1, 62)})
            QCOMPARE(QColor(icon.pixel(p)), kRooms[0].picture);
        // The user sees the pictures in the panel (those of selected items are tinted).
        for (int i = 0; i < 3; ++i)
            QVERIFY2(inList(*form, kRooms[i].picture).x() >= 0, kRooms[i].name);
    }

    // A picture that cannot be decoded: the item without one, and one message naming it.
    void unreadablePicture() {
        const int id = station->addResource(QStringLiteral("Echo"), 9, QByteArray("not a picture"));
        grantAll(QStringLiteral("wexor"));
        station->grant(QStringLiteral("wexor"), QStringLiteral("View Echo"));
        auto form = openForm();
        QVERIFY(form);
        QCOMPARE(prompts.size(), 1);
        QVERIFY(prompts.first().contains(QStringLiteral("\"Echo\"")));
        const int row = listCaptions(*form).indexOf(QStringLiteral("Echo"));
        QVERIFY(row >= 0);
        QVERIFY(form->ResourcesListView->item(row)->icon().isNull());
        QCOMPARE(form->ResourcesListView->item(row)->data(ListViewFiller::kIdRole).toInt(), id);
        // Said once, not at every refresh.
        form->frmDM()->RefreshAll();
        QCOMPARE(prompts.size(), 1);
    }

    // Every item of the list has a place of its own, whole: pictures at the icon size, names not
    // drawn over each other, each picture clicked where it is seen selects its resource. Tried
    // with a resource without a picture (or with an unreadable one) after the pictured ones, at
    // the size saved by the last run, a negative size saved, and after OK in the resources
    // editor with a new size.
    void listLayout_data() {
        QTest::addColumn<QString>("echoPicture");  // "none", "unreadable"
        QTest::addColumn<int>("savedSide");        // 0: nothing saved
        QTest::addColumn<QString>("editorSize");   // chosen in the resources editor, or empty
        QTest::addColumn<QSize>("iconSize");
        QTest::addColumn<int>("prompted");
        QTest::newRow("no picture last, restart at 48")
            << QStringLiteral("none") << 48 << QString() << QSize(48, 48) << 0;
        QTest::newRow("unreadable picture last")
            << QStringLiteral("unreadable") << 0 << QString() << QSize(64, 64) << 1;
        QTest::newRow("negative size saved")
            << QStringLiteral("none") << -32 << QString() << QSize(64, 64) << 0;
        QTest::newRow("after OK in the resources editor")
            << QStringLiteral("none") << 0 << QStringLiteral("80 x 80") << QSize(80, 80) << 0;
    }
    void listLayout() {
        QFETCH(QString, echoPicture);
        QFETCH(int, savedSide);
        QFETCH(QString, editorSize);
        QFETCH(QSize, iconSize);
        QFETCH(int, prompted);
        const int echo = station->addResource(
            QStringLiteral("Echo conference room on the third floor"), 9,
            echoPicture == QLatin1String("none") ? QByteArray() : QByteArray("not a picture"));
        grantAll(QStringLiteral("wexor"));
        station->grant(QStringLiteral("wexor"),
                       QStringLiteral("View Echo conference room on the third floor"));
        saveSelection(QString::number(echo));
        if (savedSide != 0) {
            ui::IniFile settings(dir->filePath(QStringLiteral("Settings.ini")));
            for (const char* key : {"resIconWidth", "resIconHeight"})
                settings.writeInteger(QStringLiteral("view"), QString::fromLatin1(key), savedSide);
        }
        auto form = openForm();
        QVERIFY(form);
        if (!editorSize.isEmpty()) {
            QTimer::singleShot(0, this, [&] {
                auto* editor = qobject_cast<TResourcesForm*>(QApplication::activeModalWidget());
                if (editor == nullptr)
                    return;
                editor->SizeComboBox->setFocus();
                while (editor->SizeComboBox->currentText() != editorSize &&
                       editor->SizeComboBox->currentIndex() < editor->SizeComboBox->count() - 1)
                    QTest::keyClick(editor->SizeComboBox, Qt::Key_Down);
                testsupport::pressShown(editor->btnOk);
            });
            form->bbEditResources->trigger();
            QVERIFY(QApplication::activeModalWidget() == nullptr);
        }
        QCOMPARE(prompts.size(), prompted);
        QListWidget* list = form->ResourcesListView;
        QCOMPARE(list->iconSize(), iconSize);
        QCOMPARE(list->count(), 5);

        // Every item takes at least its picture's room, and no two items share any of it.
        for (int i = 0; i < list->count(); ++i) {
            const QRect r = list->visualItemRect(list->item(i));
            QVERIFY2(r.width() >= iconSize.width() && r.height() >= iconSize.height(),
                     qPrintable(list->item(i)->text()));
            for (int j = i + 1; j < list->count(); ++j)
                QVERIFY2(!r.intersects(list->visualItemRect(list->item(j))),
                         qPrintable(list->item(i)->text() + QStringLiteral(" overlaps ") +
                                    list->item(j)->text()));
        }
        // Each picture is seen whole where its item is and selects its resource when clicked
        // (a selected item's picture is tinted: Echo, without a picture, is selected first).
        list->scrollToItem(list->item(4));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(4)).center());
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(4)});
        for (int i = 0; i < 4; ++i) {
            list->scrollToItem(list->item(i));
            const QImage shown = list->viewport()->grab().toImage();
            const QRect item = list->visualItemRect(list->item(i));
            int pixels = 0;
            for (int y = std::max(0, item.top()); y <= std::min(shown.height() - 1, item.bottom());
                 ++y) {
                for (int x = std::max(0, item.left());
                     x <= std::min(shown.width() - 1, item.right()); ++x) {
                    if (QColor(shown.pixel(x, y)) == kRooms[i].picture)
                        ++pixels;
                }
            }
            QVERIFY2(pixels >= iconSize.width() * iconSize.height() * 9 / 10, kRooms[i].name);
            const QPoint at = centreOf(shown, kRooms[i].picture);
            QVERIFY2(item.contains(at), kRooms[i].name);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(i)});
        }
    }

    // Clicking an item while three are selected leaves only that resource shown; the restore
    // requests the four changes posted restore nothing.
    void clickReplacesSelection() {
        grantAll(QStringLiteral("wexor"));
        saveSelection(QStringLiteral("%1,%2,%3").arg(ids[0]).arg(ids[1]).arg(ids[2]));
        auto form = openForm();
        QVERIFY(form);
        QCOMPARE(shownResources(*form), (std::set<int>{ids[0], ids[1], ids[2]}));
        const QPoint delta = inList(*form, kRooms[3].picture);
        QVERIFY(delta.x() >= 0);
        QTest::mouseClick(form->ResourcesListView->viewport(), Qt::LeftButton, {}, delta);
        QCOMPARE(shownResources(*form), std::set<int>{ids[3]});
        QCOMPARE(form->SelectedResourceIDs(), std::set<int>{ids[3]});
        QTest::qWait(50);  // the posted restore requests run
        QCOMPARE(shownResources(*form), std::set<int>{ids[3]});
        QCOMPARE(form->frmDM()->dataManager()->GetResources(form->Scheduler),
                 SchedulerDataManager::ResourceIDSet{ids[3]});
        QCOMPARE(shownCaptions(*form), QStringList{QStringLiteral("Booking Delta")});
    }

    // Deselecting the only selected item hides its resource, then the selection comes back.
    void lastResourceComesBack() {
        grantAll(QStringLiteral("wexor"));
        saveSelection(QString::number(ids[1]));
        auto form = openForm();
        QVERIFY(form);
        const QPoint alpha = inList(*form, kRooms[0].picture);  // not selected: seen as it is
        QVERIFY(alpha.x() >= 0);
        QTest::mouseClick(form->ResourcesListView->viewport(), Qt::LeftButton, {}, alpha);
        QCOMPARE(shownResources(*form), std::set<int>{ids[0]});
        QTest::qWait(20);  // the restore requests of the click run before the next one
        QTest::mouseClick(form->ResourcesListView->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          alpha);
        QTRY_COMPARE(shownResources(*form), std::set<int>{ids[0]});
        QVERIFY(form->ResourcesListView->item(0)->isSelected());
        QCOMPARE(form->SelectedResourceIDs(), std::set<int>{ids[0]});
        QCOMPARE(shownCaptions(*form), QStringList{QStringLiteral("Booking Alpha")});
    }

    void savedSelection_data() {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("forbidCharlie");
        QTest::addColumn<QList<int>>("shown");  // indexes into kRooms
        QTest::newRow("a missing resource") << QStringLiteral("A,999") << false << QList<int>{0};
        QTest::newRow("a forbidden resource") << QStringLiteral("A,C") << true << QList<int>{0};
        QTest::newRow("none exists") << QStringLiteral("998,999") << false << QList<int>{};
    }
    void savedSelection() {
        QFETCH(QString, saved);
        QFETCH(bool, forbidCharlie);
        QFETCH(QList<int>, shown);
        for (int i = 0; i < 4; ++i) {
            const QString name = QString::fromLatin1(kRooms[i].name);
            if (!(forbidCharlie && i == 2))
                station->grant(QStringLiteral("wexor"), QStringLiteral("View ") + name);
        }
        saved.replace(u'A', QString::number(ids[0])).replace(u'C', QString::number(ids[2]));
        saveSelection(saved);
        auto form = openForm();
        QVERIFY(form);
        std::set<int> expected;
        for (int i : shown)
            expected.insert(ids[i]);
        QCOMPARE(shownResources(*form), expected);
        QCOMPARE(form->SelectedResourceIDs(), expected);
        QCOMPARE(listCaptions(*form).contains(QStringLiteral("Charlie")), !forbidCharlie);
    }

    // A schedule without a resource to show says why in its middle, until a resource is shown.
    void emptyScheduleSaysWhy_data() {
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing selected")
            << QStringLiteral("saved selection gone")
            << QStringLiteral("No resource is selected. Select one in the Resources panel.");
        QTest::newRow("nothing viewable")
            << QStringLiteral("no View")
            << QStringLiteral("You do not have permission to view any resource.");
        QTest::newRow("logged out")
            << QStringLiteral("logged out") << QStringLiteral("Nobody is logged in.");
    }
    void emptyScheduleSaysWhy() {
        QFETCH(QString, cause);
        QFETCH(QString, text);
        if (cause != QLatin1String("no View"))
            grantAll(QStringLiteral("wexor"));
        if (cause == QLatin1String("saved selection gone"))
            saveSelection(QStringLiteral("998,999"));
        auto form = openForm();
        QVERIFY(form);
        if (cause == QLatin1String("logged out")) {
            const std::pair<QString, QString> wrong{QStringLiteral("wexor"), QStringLiteral("no")};
            ScriptedLogin login({wrong, wrong, wrong});
            form->bbLoginClick();
            QVERIFY(!form->SecurityManager()->LoggedIn());
        }
        QVERIFY(shownResources(*form).empty());
        QWidget* area = form->Scheduler->viewArea();
        const auto* why = area->findChild<QLabel*>(QStringLiteral("schedulerEmptyText"));
        QVERIFY(why);
        QVERIFY(why->isVisible());
        QCOMPARE(why->text(), text);
        QVERIFY(area->rect().contains(why->geometry()));
        QVERIFY(why->width() > 0 && why->height() > 0);
        if (cause != QLatin1String("saved selection gone"))
            return;
        // A resource clicked in the list takes its place.
        QListWidget* list = form->ResourcesListView;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(shownResources(*form), std::set<int>{ids[1]});
        QVERIFY(!why->isVisible());
    }

    // Without View a resource is nowhere: not in the list, not in the scheduler, its events not
    // loaded at all. Without Edit it is shown read-only and a drag changes nothing.
    void viewAndEditApplied() {
        station->addUser(QStringLiteral("limited"), QStringLiteral("secret"));
        station->grant(QStringLiteral("limited"), QStringLiteral("View Alpha"));
        station->grant(QStringLiteral("limited"), QStringLiteral("Edit Alpha"));
        station->grant(QStringLiteral("limited"), QStringLiteral("View Bravo"));
        auto form = openForm({QStringLiteral("limited"), QStringLiteral("secret")});
        QVERIFY(form);
        const QStringList visible{QStringLiteral("Alpha"), QStringLiteral("Bravo")};
        QCOMPARE(listCaptions(*form), visible);
        QCOMPARE(storageNames(*form), visible);
        QCOMPARE(loadedEventResources(*form), (std::set<int>{ids[0], ids[1]}));
        QCOMPARE(shownCaptions(*form),
                 (QStringList{QStringLiteral("Booking Alpha"), QStringLiteral("Booking Bravo")}));
        QVERIFY(!form->Storage->resource(0).readOnly);
        QVERIFY(form->Storage->resource(1).readOnly);
        // Selecting all shows the two, still nothing of the others.
        form->bbAllResources->trigger();
        QCOMPARE(loadedEventResources(*form), (std::set<int>{ids[0], ids[1]}));
        QVERIFY(!form->CanViewResource(ids[2]));

        // A drag of Bravo's booking is refused; one of Alpha's moves it.
        QWidget* area = form->Scheduler->viewArea();
        const QString bravoBefore = storedStart(events[1]);
        const QPoint bravo = inView(*form, kRooms[1].label);
        QVERIFY(bravo.x() >= 0);
        drag(area, bravo, bravo + QPoint(0, 80));
        QCOMPARE(storedStart(events[1]), bravoBefore);
        const QString alphaBefore = storedStart(events[0]);
        const QPoint alpha = inView(*form, kRooms[0].label);
        QVERIFY(alpha.x() >= 0);
        drag(area, alpha, alpha + QPoint(0, 80));
        QVERIFY(storedStart(events[0]) != alphaBefore);
    }

    // Logged out (a re-login that failed, or was cancelled after a failure, has logged the
    // previous user out), nothing is shown or loaded, also after a refresh. Cancelling at once
    // keeps the session.
    void loggedOutShowsNothing_data() {
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<bool>("loggedOut");
        const std::pair<QString, QString> wrong{QStringLiteral("wexor"), QStringLiteral("no")};
        const std::pair<QString, QString> cancel{QString(), QString()};
        QTest::newRow("failed") << Answers{wrong, wrong, wrong} << true;
        QTest::newRow("cancelled after a failure") << Answers{wrong, cancel} << true;
        QTest::newRow("cancelled at once") << Answers{cancel} << false;
    }
    void loggedOutShowsNothing() {
        QFETCH(Answers, answers);
        QFETCH(bool, loggedOut);
        grantAll(QStringLiteral("wexor"));
        auto form = openForm();
        QVERIFY(form);
        QCOMPARE(shownCaptions(*form).size(), 4);
        {
            ScriptedLogin login(answers);
            form->bbLoginClick();
        }
        QCOMPARE(form->SecurityManager()->LoggedIn(), !loggedOut);
        if (!loggedOut) {
            QCOMPARE(shownCaptions(*form).size(), 4);
            return;
        }
        const auto nothing = [&] {
            QVERIFY(shownCaptions(*form).isEmpty());
            QVERIFY(shownResources(*form).empty());
            QVERIFY(listCaptions(*form).isEmpty());
            QVERIFY(loadedEventResources(*form).empty());
            for (int id : ids)
                QVERIFY(!form->CanViewResource(id));
        };
        nothing();
        form->frmDM()->RefreshAll();
        nothing();
        // Logging in again shows them.
        {
            ScriptedLogin login({kWexor});
            form->bbLoginClick();
        }
        form->SetAllResourcesSelected();
        QCOMPARE(shownCaptions(*form).size(), 4);
    }

    // The account deleted on another workstation: the next refresh logs the user out with one
    // message and shows nothing; never the grants of whichever user the table stands on then.
    void removedAccountLogsOut() {
        grantAll(QStringLiteral("wexor"));
        station->addUser(QStringLiteral("limited"), QStringLiteral("secret"));
        station->grant(QStringLiteral("limited"), QStringLiteral("View Alpha"));
        auto form = openForm({QStringLiteral("limited"), QStringLiteral("secret")});
        QVERIFY(form);
        QCOMPARE(shownCaptions(*form), QStringList{QStringLiteral("Booking Alpha")});
        prompts.clear();
        station->other().execute(
            QStringLiteral("DELETE FROM \"PlannerUsers\" WHERE \"LoginName\" = 'limited'"));
        form->frmDM()->RefreshAll();
        QTRY_COMPARE(prompts.size(), 1);
        QVERIFY(prompts.first().contains(QStringLiteral("\"limited\" no longer exists")));
        QVERIFY(!form->SecurityManager()->LoggedIn());
        QVERIFY(shownCaptions(*form).isEmpty());
        QVERIFY(listCaptions(*form).isEmpty());
        QVERIFY(loadedEventResources(*form).empty());
        QTest::qWait(20);
        QCOMPARE(prompts.size(), 1);
    }

    // A resource renamed (with its permissions) or added on another workstation is visible
    // here after the next refresh, whichever way the refresh comes.
    void changesElsewhereKeepEventsVisible_data() {
        QTest::addColumn<bool>("fullRefresh");
        QTest::newRow("full refresh") << true;
        QTest::newRow("reload of the data") << false;
    }
    void changesElsewhereKeepEventsVisible() {
        QFETCH(bool, fullRefresh);
        grantAll(QStringLiteral("wexor"));
        auto form = openForm();
        QVERIFY(form);
        QCOMPARE(shownCaptions(*form).size(), 4);
        db::Connection& other = station->other();
        other.execute(QStringLiteral("UPDATE \"ResourcesTable\" SET \"Name\" = 'Alpha Two' "
                                     "WHERE \"ID\" = :id"),
                      {{QStringLiteral(":id"), ids[0]}});
        for (const char* prefix : {"View ", "Edit ", "Reminders of "})
            other.execute(
                QStringLiteral("UPDATE \"PlannerPermissions\" SET \"Permission\" = :n "
                               "WHERE \"Permission\" = :o"),
                {{QStringLiteral(":n"), QString::fromLatin1(prefix) + QStringLiteral("Alpha Two")},
                 {QStringLiteral(":o"), QString::fromLatin1(prefix) + QStringLiteral("Alpha")}});
        const int echo = station->addResource(QStringLiteral("Echo"), 9);
        station->grant(QStringLiteral("wexor"), QStringLiteral("View Echo"));
        if (fullRefresh)
            form->frmDM()->RefreshAll();
        else
            form->frmDM()->RefreshData();
        QCOMPARE(shownCaptions(*form).size(), 4);
        QVERIFY(shownCaptions(*form).contains(QStringLiteral("Booking Alpha")));
        QVERIFY(listCaptions(*form).contains(QStringLiteral("Alpha Two")));
        QVERIFY(listCaptions(*form).contains(QStringLiteral("Echo")));
        QVERIFY(form->CanViewResource(ids[0]));
        QVERIFY(form->CanViewResource(echo));
    }

    // The refresh timer leaves the user alone while events are selected in the view.
    void busyWhileEventsSelected() {
        grantAll(QStringLiteral("wexor"));
        auto form = openForm();
        QVERIFY(form);
        form->activateWindow();
        QWidget* area = form->Scheduler->viewArea();
        const QPoint alpha = inView(*form, kRooms[0].label);
        QVERIFY(alpha.x() >= 0);
        QTest::mouseClick(area, Qt::LeftButton, {}, alpha);
        QCOMPARE(form->Scheduler->selectedEvents().size(), 1);
        QCOMPARE(form->focusWidget(), area);
        QVERIFY(form->SchedulerBusy());
        form->Scheduler->clearEventSelection();
        QVERIFY(!form->SchedulerBusy());
        form->ResourcesListView->setFocus();
        QTest::mouseClick(area, Qt::LeftButton, {}, alpha);
        form->ResourcesListView->setFocus();
        QVERIFY(!form->SchedulerBusy());
    }

    // Going to an event shows its resource and day and selects it.
    void goToEvent() {
        grantAll(QStringLiteral("wexor"));
        saveSelection(QString::number(ids[0]));
        auto form = openForm();
        QVERIFY(form);
        form->Scheduler->goToDate(today.addDays(40), scheduler::SchedulerViewType::Day);
        const auto shown = form->GoToEvent(events[2], ids[2], today);
        QVERIFY(shown.has_value());
        QCOMPARE(shown->event->caption(), QStringLiteral("Booking Charlie"));
        QVERIFY(form->ResourcesListView->item(2)->isSelected());
        QVERIFY(shownResources(*form).contains(ids[2]));
        QCOMPARE(form->Scheduler->selectedEvents().size(), 1);
        QVERIFY(!form->GoToEvent(QUuid::createUuid(), ids[2], today).has_value());
    }

    // Tab leaves the view for the controls beside it.
    void tabLeavesTheView() {
        grantAll(QStringLiteral("wexor"));
        auto form = openForm();
        QVERIFY(form);
        form->activateWindow();
        QWidget* area = form->Scheduler->viewArea();
        area->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(area, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != area);
        QWidget* next = QApplication::focusWidget();
        QTest::keyClick(next, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), area);
    }
};

int main(int argc, char** argv) {
    AgendixApplication app(argc, argv);
    TestResourcePanel test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_resourcepanel.moc"
