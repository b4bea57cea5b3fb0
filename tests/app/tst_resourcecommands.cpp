// The main window's commands over the shared lists: "Edit resources..." with its permission,
// the picture size it keeps and the list it leaves selected, and "Edit Labels..." in the label
// menu of every event menu.
#include "app/resourcesschedulerform.h"
#include "mainwindowfixture.h"

#include "platform/scheduler/eventlabels.h"
#include "platform/scheduler/schedulercontrol.h"
#include "platform/ui/inifile.h"
#include "schedule/dlgeditlabels.h"
#include "schedule/resourcesform.h"
#include "tests/support/pressing.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;
using mainwindowtest::kWexor;
using mainwindowtest::ScriptedLogin;
using testsupport::pressShown;

// Each test starts from init's two resources that wexor may view and edit, plus a third that wexor
// may not view. Forms are opened with a scripted login and no reminder clock.
class TestResourceCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<mainwindowtest::Workstation> station;
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;
    QStringList prompts;

    // Returns nullptr if the start is aborted or the window is never exposed.
    std::unique_ptr<TResourcesSchedulerForm> openForm(std::pair<QString, QString> account) {
        ScriptedLogin login({account});
        auto form = std::make_unique<TResourcesSchedulerForm>(dir->path());
        if (form->Aborted())
            return nullptr;
        form->resize(1200, 800);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }
    // The tool button the barManagement toolbar shows for bbEditResources, or nullptr when the
    // toolbar is missing or the widget is not a QToolButton.
    QToolButton* editResourcesButton(TResourcesSchedulerForm& form) {
        auto* bar = form.findChild<QToolBar*>(u"barManagement"_s);
        return bar ? qobject_cast<QToolButton*>(bar->widgetForAction(form.bbEditResources))
                   : nullptr;
    }
    // Item texts in list order, so a test can check both the membership and the order of the
    // panel.
    QStringList listNames(TResourcesSchedulerForm& form) {
        QStringList names;
        for (int i = 0; i < form.ResourcesListView->count(); ++i)
            names << form.ResourcesListView->item(i)->text();
        return names;
    }

private Q_SLOTS:
    // The handler is installed after the Workstation is built, so prompts raised during
    // construction are not recorded, while later set-up steps are.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        station = std::make_unique<mainwindowtest::Workstation>(dir->path());
        handler = mainwindowtest::recordPrompts(prompts);
        for (const char* name : {"Alpha", "Bravo"}) {
            const QString n = QString::fromLatin1(name);
            // The second argument orders the resources, Alpha 0 and Bravo 1, which is the order
            // listNames expects.
            station->addResource(n, n == u"Alpha"_s ? 0 : 1);
            station->grant(u"wexor"_s, u"View "_s + n);
            station->grant(u"wexor"_s, u"Edit "_s + n);
        }
        // A resource the account may not view.
        station->addResource(u"Secret"_s, 2);
    }
    void cleanup() {
        handler.reset();
        station.reset();
        dir.reset();
    }

    void editResources() {
        auto form = openForm(kWexor);
        QVERIFY(form);
        QCOMPARE(listNames(*form), (QStringList{u"Alpha"_s, u"Bravo"_s}));
        QCOMPARE(form->bbEditResources->text(), u"Edit &resources..."_s);
        QCOMPARE(form->bbEditResources->toolTip(), u"Edit resources"_s);
        QToolButton* button = editResourcesButton(*form);
        QVERIFY(button != nullptr);
        QVERIFY(button->isEnabled());

        int rowsShown = -1;
        QSize cell;
        // Runs in the event loop of the modal editor opened by pressShown(button). A QVERIFY
        // failing here leaves only this lambda; rowsShown then stays -1, and the comparisons after
        // the press fail as well.
        QTimer::singleShot(0, this, [&] {
            auto* editor = qobject_cast<TResourcesForm*>(QApplication::activeModalWidget());
            QVERIFY(editor != nullptr);
            QVERIFY(QTest::qWaitForWindowExposed(editor));
            rowsShown = editor->tableView->model()->rowCount();
            // Adds the resource that is later listed as "Untitled resource".
            pressShown(editor->btnNew);
            // From "64 x 64" two items up the list.
            editor->SizeComboBox->setFocus();
            QTest::keyClick(editor->SizeComboBox, Qt::Key_Up);
            QTest::keyClick(editor->SizeComboBox, Qt::Key_Up);
            QCOMPARE(editor->SizeComboBox->currentText(), u"32 x 32"_s);
            // Measured after the size change, while the editor is still open: the image column's
            // width and the default row height.
            cell = QSize(editor->tableView->columnWidth(TResourcesForm::ImageColumn),
                         editor->tableView->verticalHeader()->defaultSectionSize());
            // OK closes the editor, and the size is applied to the panel and saved.
            pressShown(editor->btnOk);
        });
        pressShown(button);
        // Every resource was editable, also the one the account may not view.
        QCOMPARE(rowsShown, 3);
        QCOMPARE(cell, QSize(35, 35));
        QVERIFY(prompts.isEmpty());
        QCOMPARE(form->ResourcesListView->iconSize(), QSize(32, 32));
        ui::IniFile settings(QDir(dir->path()).filePath(u"Settings.ini"_s));
        // A default of 0 makes a missing key fail the comparison instead of passing silently.
        QCOMPARE(settings.readInteger(u"view"_s, u"resIconWidth"_s, 0), 32);
        QCOMPARE(settings.readInteger(u"view"_s, u"resIconHeight"_s, 0), 32);
        // The new resource's permissions were granted to its creator: it is listed, and every
        // listed resource is selected.
        QCOMPARE(listNames(*form), (QStringList{u"Alpha"_s, u"Bravo"_s, u"Untitled resource"_s}));
        // Every item must be selected, the new one included.
        for (int i = 0; i < form->ResourcesListView->count(); ++i)
            QVERIFY(form->ResourcesListView->item(i)->isSelected());
    }

    void editResourcesNeedsItsPermission_data() {
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << true;
        QTest::newRow("not granted") << false;
    }
    // anna may view only Alpha; the data row decides whether she also holds "Manage resources".
    void editResourcesNeedsItsPermission() {
        QFETCH(bool, granted);
        station->addUser(u"anna"_s, u"secret"_s);
        station->grant(u"anna"_s, u"View Alpha"_s);
        if (granted)
            station->grant(u"anna"_s, u"Manage resources"_s);
        auto form = openForm({u"anna"_s, u"secret"_s});
        QVERIFY(form);
        QCOMPARE(form->bbEditResources->isEnabled(), granted);
        QCOMPARE(editResourcesButton(*form)->isEnabled(), granted);
        auto* configuration = form->findChild<QMenu*>(u"bsiManagement"_s);
        QVERIFY(configuration != nullptr);
        // Second in the menu, after "Edit custom fields...".
        QCOMPARE(configuration->actions().value(1), form->bbEditResources);
        // Run anyway (a shortcut, say): without the permission no editor opens.
        bool opened = false;
        QTimer::singleShot(0, this, [&] {
            if (auto* editor = qobject_cast<TResourcesForm*>(QApplication::activeModalWidget())) {
                opened = true;
                pressShown(editor->btnCancel);
            }
        });
        // Called directly, bypassing the disabled action and button, so only the permission check
        // inside the handler stands between the call and the editor.
        form->bbEditResourcesClick();
        QCOMPARE(opened, granted);
        // Logging in as the account that holds it enables the command.
        ScriptedLogin login({kWexor});
        form->bbLoginClick();
        QVERIFY(form->bbEditResources->isEnabled());
    }

    // The entry is appended to each freshly built label menu; Cancel still brings the list in
    // step with the table.
    void editLabelsEntry() {
        auto form = openForm(kWexor);
        QVERIFY(form);
        // The first start filled the empty table from the list.
        const int stored =
            station->other().scalar(u"SELECT COUNT(*) FROM \"VW_LabelColor\""_s).toInt();
        QCOMPARE(stored, scheduler::EventLabels::defaultLabels().size() - 1);
        // A list that strayed from the table's rows.
        const QString caption = scheduler::eventLabels().at(2).caption;
        scheduler::eventLabels().setCaption(2, u"Stray"_s);
        scheduler::eventLabels().add(0x123456, u"Extra"_s);
        for (int round = 0; round < 2; ++round) {
            // Owned by the unique_ptr, so each round's menu is deleted at the end of its
            // iteration, and the next round builds a new one.
            const std::unique_ptr<QMenu> menu = form->Scheduler->createEventPopupMenu();
            auto* labels = menu->findChild<QMenu*>(u"schedulerLabelMenu"_s);
            QVERIFY(labels != nullptr);
            const QList<QAction*> actions = labels->actions();
            QVERIFY(actions.size() >= 3);
            QCOMPARE(actions.last()->objectName(), u"Editlabels"_s);
            QCOMPARE(actions.last()->text(), u"&Edit Labels..."_s);
            QVERIFY(actions.last()->isEnabled());
            QVERIFY(actions.at(actions.size() - 2)->isSeparator());
            // Counts the children named Editlabels, so a second copy of the entry would fail here
            // even if the last action looked right.
            QCOMPARE(labels->findChildren<QAction*>(u"Editlabels"_s).size(), 1);
            if (round == 1) {
                bool shown = false;
                QTimer::singleShot(0, this, [&] {
                    auto* dialog = qobject_cast<TdlgEditLabels*>(QApplication::activeModalWidget());
                    QVERIFY(dialog != nullptr);
                    shown = true;
                    pressShown(dialog->btnCancel);
                });
                // trigger blocks in the dialog's modal loop until the lambda presses Cancel.
                actions.last()->trigger();
                QVERIFY(shown);
            }
        }
        // Checked after both rounds, against the caption and row count read before the stray
        // edits.
        QCOMPARE(scheduler::eventLabels().at(2).caption, caption);
        QCOMPARE(scheduler::eventLabels().count(), stored + 1);
    }
};

// Unlike tst_reminders, this uses QTEST_MAIN's default application instead of AgendixApplication.
QTEST_MAIN(TestResourceCommands)
#include "tst_resourcecommands.moc"
