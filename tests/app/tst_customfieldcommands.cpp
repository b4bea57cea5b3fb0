// The main window's custom fields: the command enabled for users who may manage custom fields
// and opening the dialog, the program's editor registered with the scheduler, and the creation
// time line switched on in Settings.ini.
#include "app/eventeditorform.h"
#include "app/frmcustomfields.h"
#include "app/resourcesschedulerform.h"
#include "mainwindowfixture.h"
#include "platform/ui/inifile.h"
#include "platform/ui/promptservice.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using mainwindowtest::kWexor;
using mainwindowtest::ScriptedLogin;

// Qt Test calls init and cleanup around every test function and every data row, so each row gets a
// fresh temporary folder and a prompt handler that answers OK and records the text.
class TestCustomFieldCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QStringList prompts;
    std::unique_ptr<ui::PromptService::ScopedHandler> handler;

private Q_SLOTS:
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        handler = mainwindowtest::recordPrompts(prompts);
    }
    void cleanup() {
        handler.reset();
        dir.reset();
    }

    void commandFollowsThePermission_data() {
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << true;
        QTest::newRow("not granted") << false;
    }
    void commandFollowsThePermission() {
        QFETCH(bool, granted);
        {
            // The workstation is kept in its own scope so that its second connection is closed
            // before the window opens the same folder.
            mainwindowtest::Workstation station(dir->path());
            station.addUser(QStringLiteral("ann"), QStringLiteral("ann"));
            if (granted)
                station.grant(QStringLiteral("ann"), QStringLiteral("Manage custom fields"));
        }
        // The script holds one answer. A second login prompt would find the list empty and cancel.
        ScriptedLogin login({{QStringLiteral("ann"), QStringLiteral("ann")}});
        TResourcesSchedulerForm form(dir->path());
        QVERIFY(!form.Aborted());
        auto* command = form.findChild<QAction*>(QStringLiteral("bbEditCustomFields"));
        QVERIFY(command != nullptr);
        QCOMPARE(command->text(), QStringLiteral("Edit &custom fields..."));
        auto* configuration = form.menuBar()->findChild<QMenu*>(QStringLiteral("bsiManagement"));
        QVERIFY(configuration != nullptr && configuration->actions().contains(command));
        // Without the permission, the command is still in the menu but disabled, and the test ends
        // there.
        QCOMPARE(command->isEnabled(), granted);
        if (!granted)
            return;
        QString opened;
        // The dialog is modal, so trigger() blocks. The zero-delay timer fires inside the dialog's
        // event loop, reads the title of the active modal widget and clicks Cancel, which lets
        // trigger() return.
        QTimer::singleShot(0, &form, [&opened] {
            auto* dialog = qobject_cast<TfrmCustomFields*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            opened = dialog->windowTitle();
            QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
        });
        command->trigger();
        // opened stays empty if no TfrmCustomFields dialog was modal when the timer fired.
        QCOMPARE(opened, QStringLiteral("Custom fields"));
    }

    void editorRegistered_data() {
        QTest::addColumn<bool>("creationTime");
        QTest::newRow("creation time shown") << true;
        QTest::newRow("creation time hidden") << false;
    }
    void editorRegistered() {
        QFETCH(bool, creationTime);
        { mainwindowtest::Workstation station(dir->path()); }
        // The first start has already created the folder's files, so the setting is written before
        // the window reads Settings.ini.
        ui::IniFile(dir->filePath(QStringLiteral("Settings.ini")))
            .writeBool(QStringLiteral("view"), QStringLiteral("showCreationTime"), creationTime);
        ScriptedLogin login({kWexor});
        {
            TResourcesSchedulerForm form(dir->path());
            // Building the window registers its editor factory and copies the ini setting into the
            // static ShowCreationTime.
            QVERIFY(scheduler::cxEventEditorClass != nullptr);
            QCOMPARE(TEventEditorForm::ShowCreationTime, creationTime);
            scheduler::EventEditorRequest request;
            request.event = form.Storage->createEvent();
            request.storage = form.Storage;
            auto editor = scheduler::cxEventEditorClass(request);
            QVERIFY(dynamic_cast<TEventEditorForm*>(editor.get()) != nullptr);
            editor.reset();
            request.event->CancelEditing();
        }
        // The registration ends with the window.
        QVERIFY(scheduler::cxEventEditorClass == nullptr);
        // The static flag outlives the window, so it is reset so that the next row or test does
        // not start with the value this row set.
        TEventEditorForm::ShowCreationTime = false;
    }
};

QTEST_MAIN(TestCustomFieldCommands)
#include "tst_customfieldcommands.moc"
